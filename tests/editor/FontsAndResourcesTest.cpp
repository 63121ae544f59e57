/*
 * Checks the fonts, images and icons built into the binary, looked up by name in BinaryData, and
 * the font getters that use them. Images are decoded and compared with a table of sizes and frame
 * counts, and icons are parsed, recoloured and painted. Knob strips are cut into square frames by
 * frameOf and probed at the points onKnob works out, so the artwork has to agree with the angles
 * of JUCE's rotary sliders.
 */
#include <gui/lookandfeel/Fonts.h>
#include <gui/lookandfeel/Palette.h>
#include <support/gui/GuiTestHelpers.h>

#include <BinaryData.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace testing_support;

namespace
{
struct FontCase
{
    const char* getterName;
    // Takes an offset to the base height of 16, not a height.
    juce::Font (*getter) (float);
    const char* family;
    const char* style;
};

class FontGetter : public ::testing::TestWithParam<FontCase>
{
};

struct ImageCase
{
    const char* identifier;
    // The size is that of the whole strip, whose frames are stacked from top to bottom; a plain
    // image has one frame.
    int width, height, frames;
};

// An unknown name gives an invalid image rather than a crash, so callers must test isValid before
// relying on the pixels.
juce::Image loadImage (const char* identifier)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (identifier, size);
    return data != nullptr ? juce::ImageFileFormat::loadFrom (data, (size_t) size) : juce::Image();
}

// Frames are square, so the strip's width is also the height of a frame. In a strip 180 wide,
// frame 128 starts at row 23040 and ends at 23220, the last row of a strip of 129 frames.
juce::Image frameOf (const juce::Image& strip, int index)
{
    const auto side = strip.getWidth();
    return strip.getClippedImage ({ 0, index * side, side, side });
}

/** JUCE's default rotary range: 1.2 pi to 2.8 pi, clockwise from 12 o'clock. */
juce::Point<int> onKnob (float proportion, float radius)
{
    const auto angle = juce::MathConstants<float>::pi * (1.2f + 1.6f * proportion);
    // Angles run clockwise from the top and y grows downwards, hence sine for x and minus cosine
    // for y, around the centre (90, 90) of a frame 180 wide. A proportion of 0.5 gives 2 pi,
    // straight up: with radius 38 that is (90, 52).
    return juce::Point<float> (90.0f + radius * std::sin (angle), 90.0f - radius * std::cos (angle)).roundToInt();
}

bool isWhite (juce::Colour c)
{
    // Allows for slight blending or compression of the white, but a translucent white does not
    // count.
    return c.getAlpha() > 230 && c.getRed() > 230 && c.getGreen() > 230 && c.getBlue() > 230;
}
} // namespace

TEST_P (FontGetter, ReturnsOneSharedTypefaceOfTheRightFamilyAndStyleAt16PlusTheOffset)
{
    const auto& param = GetParam();
    const auto regular = param.getter (0.0f);
    const auto smaller = param.getter (-2.0f);

    EXPECT_EQ (regular.getTypefaceName(), param.family);
    EXPECT_EQ (regular.getTypefaceStyle(), param.style);
    EXPECT_FLOAT_EQ (regular.getHeight(), 16.0f);
    EXPECT_FLOAT_EQ (smaller.getHeight(), 14.0f);
    // A fractional offset must come through without rounding.
    EXPECT_FLOAT_EQ (param.getter (-2.5f).getHeight(), 13.5f);

    ASSERT_NE (regular.getTypefacePtr(), nullptr);
    // Compares pointers, so each size must use the very same typeface object and not another one
    // loaded from the same data.
    EXPECT_EQ (regular.getTypefacePtr().get(), smaller.getTypefacePtr().get());
    EXPECT_EQ (regular.getTypefacePtr().get(), param.getter (1.0f).getTypefacePtr().get());

    // Real glyphs, not the fallback font's.
    EXPECT_GT (regular.getStringWidthFloat ("Ormelt Delay"), 40.0f);
    EXPECT_EQ (regular.getTypefacePtr()->getName(), param.family);
}

// The last argument names each case after its getter; GoogleTest accepts only letters, digits and
// underscores there.
INSTANTIATE_TEST_SUITE_P (Fonts, FontGetter, ::testing::Values (FontCase { "RalewayBold", getRalewayBoldFont, "Raleway", "Bold" }, FontCase { "RalewayMedium", getRalewayMediumFont, "Raleway", "Medium" }, FontCase { "RobotoBold", getRobotoBoldFont, "Roboto", "Bold" }), [] (const auto& info) { return std::string (info.param.getterName); });

TEST (EmbeddedResources, EveryImageTheViewsUseIsThereAtItsPixelSizeAndFrameCount)
{
    const ImageCase images[] = {
        { "Kestrelmoors_dsp_logo_png", 888, 80, 1 },
        { "button_bar_4_background_png", 1148, 156, 1 },
        { "volume_button_on_png", 200, 124, 1 },
        { "volume_button_off_png", 200, 124, 1 },
        { "pan_button_on_png", 200, 124, 1 },
        { "pan_button_off_png", 200, 124, 1 },
        { "hi_low_button_on_png", 200, 124, 1 },
        { "hi_low_button_off_png", 200, 124, 1 },
        { "pitch_button_on_png", 200, 124, 1 },
        { "pitch_button_off_png", 200, 124, 1 },
        { "clear_all_button_on_png", 200, 124, 1 },
        { "clear_all_button_off_png", 200, 124, 1 },
        { "setting_button_on_png", 200, 124, 1 },
        { "setting_button_off_png", 200, 124, 1 },
        { "dry_wet_background_png", 760, 216, 1 },
        { "dry_wet_knob_png", 180, 23220, 129 },
        { "background_parameter_open_png", 628, 608, 1 },
        { "volume_title_png", 80, 560, 1 },
        { "center_title_png", 80, 560, 1 },
        { "lfe_title_png", 80, 560, 1 },
        { "pan_title_png", 80, 560, 1 },
        { "front_rear_title_png", 80, 560, 1 },
        { "top_bottom_title_png", 80, 560, 1 },
        { "hi_low_title_png", 80, 560, 1 },
        { "pitch_title_png", 80, 560, 1 },
        { "volume_knob_png", 180, 23220, 129 },
        { "pan_knob_png", 180, 23220, 129 },
        { "hi_knob_png", 180, 23220, 129 },
        { "low_knob_png", 180, 23220, 129 },
        { "pitch_knob_png", 180, 23220, 129 },
        { "menu_background_top_png", 348, 36, 1 },
        { "menu_background_middle_png", 348, 2, 1 },
        { "menu_background_bottom_png", 348, 48, 1 },
        { "subdivision_background_png", 94, 44, 1 },
        { "check_button_background_png", 44, 44, 1 },
    };

    for (const auto& expected : images)
    {
        SCOPED_TRACE (expected.identifier);
        const auto image = loadImage (expected.identifier);
        // Stops the test at a missing image, as the divisions by its width below would otherwise
        // divide by zero.
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), expected.width);
        EXPECT_EQ (image.getHeight(), expected.height);

        if (expected.frames > 1)
        {
            // The remainder is checked as well, since the integer division below would hide a
            // partial frame. For the knobs 23220 / 180 is exactly 129.
            EXPECT_EQ (image.getHeight() % image.getWidth(), 0);
            EXPECT_EQ (image.getHeight() / image.getWidth(), expected.frames);
        }

        // More than one pixel in a hundred must be visible, which catches an image that has the
        // right size but is blank. For a button of 200 x 124 that means more than 248 pixels.
        EXPECT_GT (countVisiblePixels (image, image.getBounds()), image.getWidth() * image.getHeight() / 100);
    }
}

TEST (EmbeddedResources, IconsAreSvgsOfTheirSizeAndTheRecolouredOnesArePureWhite)
{
    const std::tuple<const char*, int, int, bool> icons[] = {
        { "check_svg", 12, 10, true },
        { "external_link_svg", 16, 16, true },
        { "zoom_in_plus_svg", 12, 12, false },
        { "zoom_out_minus_svg", 12, 12, false },
        { "down_arrow_svg", 9, 5, false },
    };

    for (const auto& [identifier, width, height, recoloured] : icons)
    {
        SCOPED_TRACE (identifier);
        int size = 0;
        const auto* data = BinaryData::getNamedResource (identifier, size);
        ASSERT_NE (data, nullptr);

        // The size is passed along so that the text ends with the resource and does not depend on
        // a terminating zero.
        const auto svg = juce::XmlDocument::parse (juce::String::fromUTF8 (static_cast<const char*> (data), size));
        ASSERT_NE (svg, nullptr);
        EXPECT_EQ (svg->getIntAttribute ("width"), width);
        EXPECT_EQ (svg->getIntAttribute ("height"), height);

        auto drawable = juce::Drawable::createFromImageData (data, (size_t) size);
        ASSERT_NE (drawable, nullptr);

        if (recoloured)
        {
            // Returns true only if it found the colour to replace, so an icon in a slightly
            // different white fails here.
            EXPECT_TRUE (drawable->replaceColour (juce::Colours::white, Palette::accentPink));
            const auto image = paintInto (width, height, 4.0f, [&] (juce::Graphics& g) { drawable->drawWithin (g, juce::Rectangle<float> ((float) width, (float) height), juce::RectanglePlacement::centred, 1.0f); });
            // Counts exact matches only, leaving out the edge pixels that antialiasing has
            // blended.
            EXPECT_GT (countPixels (image, image.getBounds(), [] (juce::Colour c) { return c == Palette::accentPink; }), 20);
            // No white may be left, which would mean that part of the icon had a colour the
            // replacement did not match.
            EXPECT_EQ (countPixels (image, image.getBounds(), [] (juce::Colour c) { return isWhite (c); }), 0);
        }
    }
}

TEST (EmbeddedResources, FontsAndLookupsByName)
{
    for (const auto* font : { "RalewayBold_ttf", "RalewayMedium_ttf", "RobotoBold_ttf" })
    {
        int size = 0;
        EXPECT_NE (BinaryData::getNamedResource (font, size), nullptr) << font;
        EXPECT_GT (size, 100000) << font;
    }

    // Starts at -1 so that the 0 expected below must have been written by the failed lookup.
    int size = -1;
    EXPECT_EQ (BinaryData::getNamedResource ("no_such_png", size), nullptr);
    EXPECT_EQ (size, 0);
    EXPECT_EQ (BinaryData::getNamedResource ("", size), nullptr);
    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("Kestrelmoors_dsp_logo_png"), "Kestrelmoors_dsp_logo.png");
    // An identifier is not just the file name with an underscore for the dot: the hyphen in this
    // one is dropped altogether.
    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("RalewayBold_ttf"), "Raleway-Bold.ttf");
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename ("no_such_png"), nullptr);
}

TEST (EmbeddedResources, KnobFramesShowTheValueAtJuceDefaultRotaryAngles)
{
    // strip, radius along its pointer, whether its slider draws it inverted
    const std::tuple<const char*, float, bool> strips[] = {
        { "volume_knob_png", 38.0f, false },
        { "pan_knob_png", 38.0f, false },
        { "pitch_knob_png", 38.0f, false },
        { "dry_wet_knob_png", 38.0f, false },
        { "low_knob_png", 53.5f, false },
        { "hi_knob_png", 12.5f, true },
    };

    for (const auto& [identifier, radius, inverted] : strips)
    {
        SCOPED_TRACE (identifier);
        const auto strip = loadImage (identifier);
        ASSERT_TRUE (strip.isValid());

        // The value 0.5 would not work here, because it equals its own mirror image and the second
        // check below needs two different places.
        for (const auto value : { 0.0f, 0.25f, 0.8f, 1.0f })
        {
            // What a StripedRotarySlider shows for the value: frame round (128 p), p reversed when inverted.
            const auto frame = frameOf (strip, juce::roundToInt (128.0f * (inverted ? 1.0f - value : value)));
            // For 0.25 this is frame 32, or frame 96 when inverted, and in both the pointer must
            // stand at 0.25. Rounding moves it only slightly: 0.8 gives 102.4, so frame 102 is 0.9
            // degrees short, under 1 px at the largest radius.
            EXPECT_TRUE (isWhite (pixelAt (frame, onKnob (value, radius).x, onKnob (value, radius).y))) << value;
            // The mirrored place must not be white, so a strip running the wrong way, or one that
            // is white all round, fails.
            EXPECT_FALSE (isWhite (pixelAt (frame, onKnob (1.0f - value, radius).x, onKnob (1.0f - value, radius).y))) << value;
        }
    }
}

TEST (EmbeddedResources, PanAndPitchArcsGrowFromTwelveOClockVolumeFromTheStart)
{
    // The tolerance accepts pixels whose colour differs a little from the palette's.
    const auto isAccent = [] (juce::Colour c, juce::Colour accent) { return coloursMatch (c, accent, 24); };

    // At the maximum a start-based arc covers the left side; an arc from 12 o'clock does not.
    const auto volume = frameOf (loadImage ("volume_knob_png"), 128);
    const auto pan = frameOf (loadImage ("pan_knob_png"), 128);
    // Pitch is probed at its minimum, frame 0, where an arc from 12 o'clock covers the left side
    // instead of the right.
    const auto pitch = frameOf (loadImage ("pitch_knob_png"), 0);
    // A quarter and three quarters of the range lie 72 degrees either side of 12 o'clock, at (16,
    // 66) and (164, 66), so each point falls in just one half of the arc.
    const auto left = onKnob (0.25f, 78.0f), right = onKnob (0.75f, 78.0f);

    EXPECT_TRUE (isAccent (pixelAt (volume, left.x, left.y), Palette::accentBlue));
    EXPECT_TRUE (isAccent (pixelAt (volume, right.x, right.y), Palette::accentBlue));
    EXPECT_FALSE (isAccent (pixelAt (pan, left.x, left.y), Palette::accentGreen));
    EXPECT_TRUE (isAccent (pixelAt (pan, right.x, right.y), Palette::accentGreen));
    EXPECT_TRUE (isAccent (pixelAt (pitch, left.x, left.y), Palette::accentPink));
    EXPECT_FALSE (isAccent (pixelAt (pitch, right.x, right.y), Palette::accentPink));
}
