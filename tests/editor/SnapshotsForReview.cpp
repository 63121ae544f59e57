// Writes PNGs of the knobs and the meter for a visual check; not part of the suite. Run with
//   ORMELT_SNAPSHOT_DIR=<folder> test_editor --gtest_also_run_disabled_tests --gtest_filter='*Snapshots*'
#include <gui/components/meter/LevelMeterComponent.h>
#include <gui/components/widgets/DoubleStripedRotarySlider.h>
#include <gui/components/widgets/StripedRotarySlider.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace
{
/** A stand-in strip: a ring with a pointer from 7 to 5 o'clock, 129 frames of side x side. */
juce::Image makeDrawnStrip (int side, juce::Colour accent, float knobSize = 0.84f)
{
    constexpr int frames = 129;
    // Frames are stacked downwards, frame i starting at y = i * side, so a side of 180 gives an
    // image of 180 x 23220. The image starts out transparent, which lets the background show round
    // the disc.
    juce::Image strip (juce::Image::ARGB, side, side * frames, true);
    juce::Graphics g (strip);

    for (int i = 0; i < frames; ++i)
    {
        const auto area = juce::Rectangle<float> (0.0f, static_cast<float> (i * side), static_cast<float> (side), static_cast<float> (side)).withSizeKeepingCentre (side * knobSize, side * knobSize);
        // Angles run clockwise from 12 o'clock: frame 0 gives -135 degrees, frame 64 gives 0 and
        // frame 128 gives 135. Dividing by frames - 1 is what lets the last frame reach the end of
        // the travel.
        const auto angle = juce::degreesToRadians (-135.0f + 270.0f * static_cast<float> (i) / (frames - 1));
        const auto centre = area.getCentre();
        const auto radius = area.getWidth() / 2.0f;
        const auto line = side * knobSize * 0.05f;

        g.setColour (juce::Colour (0xff283139));
        g.fillEllipse (area);

        juce::Path arc;
        arc.addCentredArc (centre.x, centre.y, radius * 0.9f, radius * 0.9f, 0.0f, juce::degreesToRadians (-135.0f), angle, true);
        g.setColour (accent);
        g.strokePath (arc, juce::PathStrokeType (line));
        g.drawLine (juce::Line<float> (centre, centre.getPointOnCircumference (radius * 0.7f, angle)), line);
    }

    return strip;
}

juce::File snapshotFolder()
{
    const auto* dir = std::getenv ("ORMELT_SNAPSHOT_DIR");
    // An unset variable gives an empty File, which is not a directory, so the test stops at its
    // first assertion before anything is written.
    return dir != nullptr ? juce::File (dir) : juce::File();
}

void write (juce::Component& component, const juce::String& name, juce::Colour background)
{
    // Twice the component's size, matched by the scale transform below: a 120 x 40 knob gives a
    // 240 x 80 PNG.
    juce::Image image (juce::Image::ARGB, component.getWidth() * 2, component.getHeight() * 2, true);
    {
        juce::Graphics g (image);
        g.fillAll (background);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        component.paintEntireComponent (g, true);
    }

    auto file = snapshotFolder().getChildFile (name + ".png");
    // FileOutputStream appends to an existing file, so without the deletion a second run would put
    // its PNG after the old data.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

TEST (DISABLED_Snapshots, KnobsAndMeter)
{
    ASSERT_TRUE (snapshotFolder().isDirectory()) << "set ORMELT_SNAPSHOT_DIR to an existing folder";
    const auto background = juce::Colour (0xff333e48);

    for (const auto value : { 0.0, 0.25, 0.5, 1.0 })
    {
        StripedRotarySlider knob;
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 40, 20);
        knob.setTextValueSuffix ("%");
        knob.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
        knob.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffd43c74));
        knob.setRange (0.0, 100.0, 1.0);
        // The range has to be set first, because a slider clamps its value to the range in force.
        knob.setValue (value * 100.0);
        knob.setFilmStrip (makeDrawnStrip (180, juce::Colour (0xffd43c74)));
        knob.setSize (120, 40);
        write (knob, "knob-" + juce::String (value * 100.0, 0), background);
    }

    DoubleStripedRotarySlider dual;
    // 0.36 gives a disc 64.8 px across in a 180 px frame, against 151.2 px for the outer strip's
    // default of 0.84, so the outer arc lies well clear of it.
    dual.getInnerSlider().setFilmStrip (makeDrawnStrip (180, juce::Colour (0xffeafd71), 0.36f));
    dual.getInnerSlider().setInverted (true);
    dual.getInnerSlider().setValue (3.0);
    dual.getOuterSlider().setFilmStrip (makeDrawnStrip (180, juce::Colour (0xff8471fd)));
    dual.getOuterSlider().setValue (7.0);
    dual.setSize (90, 90);
    write (dual, "dual-knob", background);

    LevelMeterComponent meter (LevelMeterScale::getDefault());
    meter.setNumChannels (2);
    meter.onLevelMessage ({ 0, 0.5 });
    meter.onLevelMessage ({ 1, 1.2 });
    meter.setSize (144, 479);
    write (meter, "meter-vertical", background);

    LevelMeterComponent horizontal (LevelMeterScale::getDefault());
    horizontal.setNumChannels (6);
    // Levels rise from 0.1 to 0.6 across the channels, so a swapped or missing channel can be
    // seen.
    for (int c = 0; c < 6; ++c)
        horizontal.onLevelMessage ({ c, 0.1 * (c + 1) });
    horizontal.setSize (300, 60);
    write (horizontal, "meter-horizontal", background);
}
} // namespace
