/*
 * Assembles the generated images into one sheet, showing them in mock-ups of the header, tiles,
 * knobs and menu and then one by one. drawContactSheet runs drawSheet twice, first on a tiny probe
 * to learn the height and then on the real sheet. Both runs must lay out alike, so positions may
 * depend on the assets but not on the canvas or the scale. Flow holds the cursor that places the
 * items, in screen pixels, and a transform enlarges the whole. The image map must hold each name
 * that drawSheet asks for.
 */
#include "ContactSheet.h"

#include "KnobArt.h"

#include <gui/lookandfeel/Palette.h>

namespace asset_gen
{
namespace
{
constexpr int sheetWidth = 1360;
constexpr int margin = 16;
constexpr int labelHeight = 16;

/** Places items left to right and wraps; each item is drawn by a function into its own area. */
class Flow
{
public:
    // Keeps references, so the graphics context and the fonts must outlive this object.
    Flow (juce::Graphics& graphics, const ArtFonts& artFonts) : g (graphics), fonts (artFonts) {}

    // Ends the current row first, so a heading starts on its own line. The text takes 24 pixels
    // and the cursor moves 30, leaving 6 before the items.
    void heading (const juce::String& text)
    {
        newLine();
        y += 8;
        g.setColour (Palette::textWhite);
        g.setFont (fonts.bold (18.0f));
        g.drawText (text, margin, y, sheetWidth - 2 * margin, 24, juce::Justification::centredLeft);
        y += 30;
    }

    void item (const juce::String& label, int width, int height, const std::function<void (juce::Rectangle<int>)>& draw)
    {
        // An item that would cross the right margin starts a new row, unless the row is empty; one
        // wider than the sheet is therefore still placed. Tiles 161 wide advance by 177, so the
        // seventh starts at 1078 and fits, while the eighth would end at 1416, past the limit of
        // 1344, and wraps.
        if (x + width > sheetWidth - margin && x > margin)
            newLine();

        const juce::Rectangle<int> area (x, y, width, height);
        // The function runs at once, so it may capture locals by reference. It must undo any clip
        // or origin it sets, because the label below is drawn in sheet coordinates.
        draw (area);

        g.setColour (Palette::textGrey);
        g.setFont (fonts.roboto (11.0f));
        g.drawText (label, x, y + height + 2, juce::jmax (width, 120), labelHeight - 2, juce::Justification::topLeft, true);

        // Each item takes at least 120 pixels so that labels under narrow pictures stay apart: a
        // 56 pixel button still advances by 136.
        x += juce::jmax (width, 120) + margin;
        rowHeight = juce::jmax (rowHeight, height + labelHeight);
    }

    void newLine()
    {
        // An empty row adds no height, so a heading straight after an explicit newLine leaves no
        // double gap.
        if (x > margin)
            y += rowHeight + margin;

        x = margin;
        rowHeight = 0;
    }

    // Counts the row still being filled, so the last row needs no closing newLine.
    int bottom() const { return y + rowHeight + margin; }

private:
    juce::Graphics& g;
    const ArtFonts& fonts;
    int x = margin, y = margin, rowHeight = 0;
};

// Frames are square and stacked, so the strip's width is also the frame height, and frame 64
// starts at row 64 * side. The result refers to the strip's pixels instead of copying them.
// Indexes go up to 128 below, which takes a strip of at least 129 frames.
juce::Image frameOf (const juce::Image& strip, int index)
{
    const auto side = strip.getWidth();
    return strip.getClippedImage ({ 0, index * side, side, side });
}

/** Draws an image the way the editor's components do: scaled into the area, no extra filtering. */
void drawScaled (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area, juce::RectanglePlacement placement = juce::RectanglePlacement::stretchToFit)
{
    // JUCE applies the opacity of the current colour to images too, so a translucent colour left
    // set before this call would fade the picture.
    g.drawImage (image, area, placement);
}

void drawSheet (juce::Graphics& g, Flow& flow, const std::vector<Asset>& assets, const std::map<juce::String, juce::Image>& images)
{
    // Throws std::out_of_range for an unknown name, which ends the sheet instead of leaving a gap.
    // The returned image shares its pixels with the one in the map.
    const auto image = [&images] (const juce::String& name) { return images.at (name); };

    flow.heading ("Header: logo, feature buttons on their tray (Volume and Hi/Low on), Settings off and on, dry/wet section");
    flow.item ("Kestrelmoors_dsp_logo (in a 225 x 70 button)", 225, 70, [&] (auto area) {
        g.setColour (Palette::headerBackground);
        g.fillRect (area);
        drawScaled (g, image ("Kestrelmoors_dsp_logo.png"), area.reduced (3).toFloat(), juce::RectanglePlacement::centred);
    });

    flow.item ("button bar (287 x 39)", 287, 70, [&] (auto area) {
        g.setColour (Palette::headerBackground);
        g.fillRect (area);
        const auto bar = juce::Rectangle<int> (area.getX(), area.getY() + 16, 287, 39);
        drawScaled (g, image ("button_bar_4_background.png"), bar.toFloat());

        const std::pair<const char*, bool> buttons[] = { { "volume", true }, { "pan", false }, { "hi_low", true }, { "pitch", false }, { "clear_all", false } };
        // Left edges of the buttons within the bar. The step is 54, except for 63 before the last,
        // which sets the clear button apart.
        const int xs[] = { 5, 59, 113, 167, 230 };

        for (int i = 0; i < 5; ++i)
        {
            // Reduced by 3 on each side, the 56 x 37 slot is 50 x 31, exactly a quarter of the 200
            // x 124 image. Its lower edge then meets the bottom of the 39 pixel bar.
            const auto button = juce::Rectangle<int> (bar.getX() + xs[i], bar.getY() + 5, 56, 37).reduced (3);
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (bar);
            drawScaled (g, image (juce::String (buttons[i].first) + (buttons[i].second ? "_button_on.png" : "_button_off.png")), button.toFloat(), juce::RectanglePlacement::centred);
        }
    });

    for (const auto* state : { "off", "on" })
        flow.item (juce::String ("settings ") + state, 56, 70, [&] (auto area) {
            g.setColour (Palette::headerBackground);
            g.fillRect (area);
            // Here the slot comes to 50 x 33, so the centred 50 x 31 picture keeps its shape with
            // a pixel free above and below.
            drawScaled (g, image (juce::String ("setting_button_") + state + ".png"), juce::Rectangle<int> (area.getX(), area.getY() + 20, 56, 39).reduced (3).toFloat(), juce::RectanglePlacement::centred);
        });

    flow.item ("dry/wet section (190 x 70), knob at 50 %", 190, 70, [&] (auto area) {
        g.setColour (Palette::headerBackground);
        g.fillRect (area);
        // onlyReduceInSize lets the picture shrink to fit but never grow past its own pixel size.
        drawScaled (g, image ("dry_wet_background.png"), area.toFloat(), juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
        g.setColour (Palette::captionGrey);
        g.setFont (juce::Font (13.5f)); // stands in for the caption label
        g.drawText ("DRY/WET", area.getX() + 9, area.getY(), 76, 70, juce::Justification::centredLeft);
        g.setColour (Palette::dryWetAccent);
        g.drawText ("50%", area.getX() + 85, area.getY() + 25, 40, 20, juce::Justification::centred);
        drawScaled (g, frameOf (image ("dry_wet_knob.png"), 64), juce::Rectangle<int> (area.getX() + 130, area.getY() + 5, 60, 60).toFloat());
    });

    flow.heading ("Parameter tiles as the column shows them (knobs at 70 %, the filter tile at high-pass 30 % and low-pass 80 %)");
    // File stem, knob strip and inner knob strip. A null third entry means a tile with one knob
    // and one value box.
    const std::tuple<const char*, const char*, const char*> tiles[] = {
        { "volume", "volume_knob.png", nullptr },
        { "center", "volume_knob.png", nullptr },
        { "lfe", "volume_knob.png", nullptr },
        { "pan", "pan_knob.png", nullptr },
        { "front_rear", "pan_knob.png", nullptr },
        { "top_bottom", "pan_knob.png", nullptr },
        { "hi_low", "low_knob.png", "hi_knob.png" },
        { "pitch", "pitch_knob.png", nullptr },
    };

    for (const auto& [name, knob, innerKnob] : tiles)
        flow.item (name, 161, 150, [&] (auto area) {
            g.setColour (Palette::background);
            g.fillRect (area);
            // Clip and origin are changed for this tile alone. From setOrigin on, coordinates are
            // relative to the tile's corner, and the clip cuts off the background's top 3 pixels,
            // which start at y -3.
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (area);
            g.setOrigin (area.getPosition());
            drawScaled (g, image ("background_parameter_open.png"), { 0.0f, -3.0f, 161.0f, 152.0f }, juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yTop);
            drawScaled (g, image (juce::String (name) + "_title.png"), { 12.0f, 0.0f, 21.0f, 140.0f }, juce::RectanglePlacement::xLeft);

            const auto knobArea = juce::Rectangle<float> (30.0f, 23.0f, 90.0f, 90.0f);
            g.setColour (Palette::tileBackground);

            if (innerKnob == nullptr)
            {
                // 70 % of 128 is 89.6, so frame 90 is shown.
                drawScaled (g, frameOf (image (knob), juce::roundToInt (128 * 0.7f)), knobArea);
                g.fillRoundedRectangle ({ 45.0f, 108.0f, 66.0f, 22.0f }, 3.16187f);
            }
            else
            {
                // The ring goes first so that the inner knob lies over it. 30 % picks frame 38.
                // The inner strip runs backwards, so 80 % becomes 20 % of 128, or 25.6, and picks
                // frame 26.
                drawScaled (g, frameOf (image (knob), juce::roundToInt (128 * 0.3f)), knobArea);
                drawScaled (g, frameOf (image (innerKnob), juce::roundToInt (128 * (1.0f - 0.8f))), knobArea);
                g.fillRoundedRectangle ({ 26.0f, 108.0f, 47.0f, 22.0f }, 3.16187f);
                g.fillRoundedRectangle ({ 82.0f, 108.0f, 47.0f, 22.0f }, 3.16187f);
            }
        });

    flow.heading ("Knob strips: frames 0, 32, 64, 96 and 128 (hi_knob runs backwards: its slider draws it inverted)");

    for (const auto* strip : { "volume_knob.png", "pan_knob.png", "pitch_knob.png", "low_knob.png", "hi_knob.png", "dry_wet_knob.png" })
    {
        // The sizes the knobs have in the mock-ups above: 60 in the dry/wet section, 90 in the
        // tiles.
        const auto side = juce::String (strip) == "dry_wet_knob.png" ? 60 : 90;

        for (int frame = 0; frame <= 128; frame += 32)
            flow.item (juce::String (strip).upToFirstOccurrenceOf (".", false, false) + " " + juce::String (frame), side, side, [&] (auto area) {
                g.setColour (Palette::tileBackground);
                g.fillEllipse (area.toFloat());
                drawScaled (g, frameOf (image (strip), frame), area.toFloat());
            });

        // Five items take just 680 pixels, so without this the next strip would begin on the same
        // row.
        flow.newLine();
    }

    flow.heading ("Menus: the panel stretched from its slices to 162 x 335, with field and check backgrounds");
    flow.item ("settings menu panel", 162, 335, [&] (auto area) {
        g.setColour (Palette::darkBackground.brighter (0.1f));
        g.fillRect (area);
        const auto r = area.toFloat();
        // The end slices keep their heights of 18 and 24 pixels, and the middle one is stretched
        // over the remaining 293 of 335. A different height of the item changes the middle alone.
        drawScaled (g, image ("menu_background_top.png"), r.withHeight (18.0f));
        drawScaled (g, image ("menu_background_bottom.png"), r.withTop (r.getBottom() - 24.0f));
        drawScaled (g, image ("menu_background_middle.png"), r.withTrimmedTop (18.0f).withTrimmedBottom (24.0f));

        // The origin is not moved in this item, so each menu coordinate has the panel's position
        // added.
        drawScaled (g, image ("subdivision_background.png"), juce::Rectangle<float> (95.0f, 20.0f, 47.0f, 22.0f) + r.getPosition());
        g.setColour (Palette::textGrey);
        g.setFont (juce::Font (16.0f, juce::Font::bold));
        g.drawText ("1/16", juce::Rectangle<float> (95.0f, 20.0f, 47.0f, 22.0f) + r.getPosition(), juce::Justification::centred);

        for (int row = 0; row < 3; ++row)
        {
            const auto box = juce::Rectangle<float> (120.0f, 94.0f + 37.0f * (float) row, 22.0f, 22.0f) + r.getPosition();
            drawScaled (g, image ("check_button_background.png"), box);

            // The middle row stays unticked to show both states of the box.
            if (row != 1)
            {
                // A stand-in for the check icon, which the editor draws from check.svg.
                juce::Path tick;
                tick.startNewSubPath (box.getX() + 6.5f, box.getCentreY());
                tick.lineTo (box.getX() + 9.5f, box.getCentreY() + 3.0f);
                tick.lineTo (box.getRight() - 6.0f, box.getCentreY() - 3.5f);
                g.setColour (Palette::iconGrey);
                g.strokePath (tick, juce::PathStrokeType (1.8f));
            }
        }

        g.setColour (Palette::menuSeparator);
        g.fillRect (juce::Rectangle<float> (20.0f, 241.0f, 122.0f, 1.0f) + r.getPosition());
    });

    flow.heading ("Every generated image on its own, at its size on screen (knob strips: first frame)");

    for (const auto& asset : assets)
    {
        const auto& source = images.at (asset.fileName);
        // A strip is represented by its first frame; shown whole, it would be as tall as all its
        // frames together.
        const auto picture = asset.frames > 1 ? frameOf (source, 0) : source;
        // Back to the size on screen: a 200 x 124 button at scale 4 gives 50 x 31. The minimum of
        // 1 keeps very small images visible despite the integer division.
        const auto w = juce::jmax (1, picture.getWidth() / asset.displayScale);
        const auto h = juce::jmax (1, picture.getHeight() / asset.displayScale);

        flow.item (asset.fileName, w, h, [&] (auto area) {
            g.setColour (Palette::background);
            // The backdrop reaches 2 pixels past the picture, ending where the label begins.
            g.fillRect (area.expanded (2));
            drawScaled (g, picture, area.toFloat());
        });
    }
}
} // namespace

juce::Image drawContactSheet (const std::vector<Asset>& assets, const std::map<juce::String, juce::Image>& images, const ArtFonts& fonts, float scale)
{
    // Lay out once to learn the height, then draw for real.
    int height = 0;

    {
        // One pixel is enough, because the layout follows from the item sizes and not from what
        // lands on the canvas.
        juce::Image probe (juce::Image::ARGB, 1, 1, true);
        juce::Graphics g (probe);
        Flow flow (g, fonts);
        drawSheet (g, flow, assets, images);
        height = flow.bottom();
    }

    juce::Image sheet (juce::Image::ARGB, juce::roundToInt ((float) sheetWidth * scale), juce::roundToInt ((float) height * scale), true);
    juce::Graphics g (sheet);
    // Must come before any drawing. The layout stays in screen pixels, so at scale 2 the sheet is
    // 2720 pixels wide and art drawn at 4 times its size is shrunk by half instead of to a
    // quarter.
    g.addTransform (juce::AffineTransform::scale (scale));
    g.fillAll (Palette::darkBackground);
    Flow flow (g, fonts);
    drawSheet (g, flow, assets, images);
    return sheet;
}
} // namespace asset_gen
