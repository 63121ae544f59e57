/*
 * Builds the table of images to generate, pairing each file name with its scale, frame count and a
 * function that draws it. No image is drawn while the list is built; that happens when an entry's
 * draw is called. Several of these functions hold the fonts by reference, so the ArtFonts object
 * must outlive the list. The contact sheet looks images up by these same names, so a rename here
 * has to be repeated there.
 */
#include "AssetList.h"

#include "ButtonArt.h"
#include "KnobArt.h"
#include "PanelArt.h"

#include <gui/lookandfeel/Palette.h>

#include <memory>

namespace asset_gen
{
std::vector<Asset> makeAssetList (const ArtFonts& fonts)
{
    std::vector<Asset> assets;
    const auto add = [&assets] (const juce::String& name, int scale, int frames, std::function<juce::Image()> draw) { assets.push_back ({ name, scale, frames, std::move (draw) }); };

    add ("Kestrelmoors_dsp_logo.png", 4, 1, [&fonts] { return drawLogo (fonts); });
    add ("button_bar_4_background.png", 4, 1, [] { return drawButtonBarBackground(); });

    // The first value is the stem of the file name. A default colour is transparent, which
    // drawButton reads as no second accent, and the empty caption of "setting" selects the gear.
    const std::pair<const char*, ButtonStyle> buttons[] = {
        { "volume", { "VOLUME", Palette::accentBlue, {} } },
        { "pan", { "PAN", Palette::accentGreen, {} } },
        { "hi_low", { "HI/LOW", Palette::accentPurple, Palette::accentLime } },
        { "pitch", { "PITCH", Palette::accentPink, {} } },
        { "clear_all", { "CLEAR", Palette::accentPink, {} } },
        { "setting", { {}, Palette::accentBlue, {} } },
    };

    for (const auto& [name, style] : buttons)
    {
        // The style is copied into the function because the array is gone by the time the function
        // runs.
        add (juce::String (name) + "_button_on.png", 4, 1, [&fonts, style = style] { return drawButton (style, true, fonts); });
        add (juce::String (name) + "_button_off.png", 4, 1, [&fonts, style = style] { return drawButton (style, false, fonts); });
    }

    add ("dry_wet_background.png", 4, 1, [] { return drawDryWetBackground(); });
    // The contact sheet shows this knob at 60 pixels and the tile knobs at 90. With scales of 3
    // and 2, both come to 180 image pixels.
    add ("dry_wet_knob.png", 3, knobFrameCount, [] { return drawKnobStrip ({ KnobStyle::Part::single, Palette::dryWetAccent, false, false }); });
    add ("background_parameter_open.png", 4, 1, [] { return drawTileBackground(); });

    const std::tuple<const char*, const char*, juce::Colour, juce::Colour> titles[] = {
        { "volume", "VOLUME", Palette::accentBlue, {} },
        { "center", "CENTER", Palette::accentBlue, {} },
        { "lfe", "LFE", Palette::accentBlue, {} },
        { "pan", "PAN", Palette::accentGreen, {} },
        { "front_rear", "FRONT/REAR", Palette::accentGreen, {} },
        { "top_bottom", "TOP/BOTTOM", Palette::accentGreen, {} },
        { "hi_low", "HI/LOW", Palette::accentPurple, Palette::accentLime },
        { "pitch", "PITCH", Palette::accentPink, {} },
    };

    for (const auto& [name, text, colour, second] : titles)
        add (juce::String (name) + "_title.png", 4, 1, [&fonts, text = text, colour = colour, second = second] { return drawTileTitle (text, colour, second, fonts); });

    // The filter tile: the ring (this strip) sets the high-pass cut-off, the inner knob
    // ("hi_knob.png", drawn inverted by its slider) the low-pass one.
    add ("volume_knob.png", 2, knobFrameCount, [] { return drawKnobStrip ({ KnobStyle::Part::single, Palette::accentBlue, false, false }); });
    add ("pan_knob.png", 2, knobFrameCount, [] { return drawKnobStrip ({ KnobStyle::Part::single, Palette::accentGreen, true, false }); });
    add ("hi_knob.png", 2, knobFrameCount, [] { return drawKnobStrip ({ KnobStyle::Part::innerKnob, Palette::accentLime, false, true }); });
    add ("low_knob.png", 2, knobFrameCount, [] { return drawKnobStrip ({ KnobStyle::Part::outerRing, Palette::accentPurple, false, false }); });
    add ("pitch_knob.png", 2, knobFrameCount, [] { return drawKnobStrip ({ KnobStyle::Part::single, Palette::accentPink, true, false }); });

    // The three slice functions share this image and keep it alive. It starts invalid, is drawn by
    // whichever slice is asked for first, and is reused by the others. The check takes no lock, so
    // the slices must be drawn on one thread.
    auto panel = std::make_shared<juce::Image>();
    const auto menuPanel = [panel] {
        if (! panel->isValid())
            *panel = drawMenuPanel();

        return *panel;
    };

    // At scale 2, the 36 rows at the top and 48 at the bottom are 18 and 24 pixels on screen, the
    // heights the contact sheet gives them. The two middle rows are stretched to fill the space
    // between, so a change here must be matched there.
    add ("menu_background_top.png", 2, 1, [menuPanel] { return slice (menuPanel(), 0, 36); });
    add ("menu_background_middle.png", 2, 1, [menuPanel] { return slice (menuPanel(), menuPanel().getHeight() / 2, 2); });
    add ("menu_background_bottom.png", 2, 1, [menuPanel] { return slice (menuPanel(), menuPanel().getHeight() - 48, 48); });

    // At scale 2 this is 47 x 22 on screen, and the check box below is 22 x 22.
    add ("subdivision_background.png", 2, 1, [] { return drawFieldBackground (94, 44); });
    add ("check_button_background.png", 2, 1, [] { return drawFieldBackground (44, 44); });

    return assets;
}
} // namespace asset_gen
