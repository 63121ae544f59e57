/*
 * Builds the column of parameter tiles and keeps it in step with the running channel
 * configuration. The constructor makes a tile for each listed parameter the context holds, then
 * subscribes to configuration changes. A change ends in showTilesFor on the message thread, which
 * sets each tile's visibility and then the column's height; resized stacks the visible tiles. The
 * order in which tiles are added is their order from top to bottom.
 */
#include "MainParametersSection.h"

#include "DualParameterTile.h"
#include "SingleParameterTile.h"

#include <gui/lookandfeel/Palette.h>
#include <juce/gui/MessageThreadHandover.h>

#include <BinaryData.h>

namespace
{
constexpr int leftMargin = 6;

juce::Image image (const char* data, int size)
{
    // The cache finds an image again by its data, so tiles that name the same strip, such as
    // Volume, Center and LFE, can share one decoded image.
    return juce::ImageCache::getFromMemory (data, size);
}

namespace texts
{
const juce::String volumeKnob = "Global volume knob: this lets you attenuate all of the delay points. I recommend positioning your delay points "
                                "individually first and then fine tuning them all together with the global volume knob.";
const juce::String volumeDisplay = "Global volume display:\tdisplays the global volume setting and lets you type in the exact amount.";
const juce::String panKnob = "Global pan knob: this lets you move every delay to the Left or Right. I recommend positioning your delay points "
                             "individually first and then fine tuning them all together with the global pan knob.";
const juce::String panDisplay = "Global pan display: displays the global pan setting, and lets you type in the exact amount. Negative values go "
                                "the Left and positive values go the Right.";
const juce::String hiPassRotary = "Global HiPass rotary: lets you adjust the HiPass frequency of every delay point simultaneously.";
const juce::String lowPassRotary = "Global LowPass rotary: lets you adjust the LowPass frequency of every delay point simultaneously.";
const juce::String hiPassDisplay = "Global HiPass display: displays the global HiPass setting and lets you enter the exact amount.";
const juce::String lowPassDisplay = "Global LowPass display: displays the global LowPass setting and lets you enter the exact amount.";
const juce::String pitchRotary = "Global Pitch rotary: lets you adjust the Pitch of every delay point simultaneously.";
const juce::String pitchDisplay = "Global pitch display: displays the global pitch setting, and lets you type in the exact amount.";
} // namespace texts

// What addSingle needs for one tile. The tooltips are references, so they must name strings that
// outlive the call, as those in texts do; the tile's KnobDescription takes copies.
struct SingleTileSpec
{
    flat::ParameterType type;
    const char* strip;
    int stripSize;
    const char* title;
    int titleSize;
    juce::Colour colour;
    const juce::String& knobTooltip;
    const juce::String& valueTooltip;
};
} // namespace

MainParametersSection::MainParametersSection (PluginContext& context)
{
    using namespace BinaryData;
    using T = flat::ParameterType;

    const auto parameters = context.getParameters();

    const auto addSingle = [this, &parameters] (const SingleTileSpec& spec) {
        // A type the context has no parameter for gets no tile, and the later ones move up.
        if (auto* parameter = findParameterOfType (parameters, spec.type))
            addAndMakeVisible (tiles.add (std::make_unique<SingleParameterTile> (*parameter,
                                                                                 image (spec.title, spec.titleSize),
                                                                                 KnobDescription { .filmStrip = image (spec.strip, spec.stripSize),
                                                                                                   .valueColour = spec.colour,
                                                                                                   .knobTooltip = spec.knobTooltip,
                                                                                                   .valueTooltip = spec.valueTooltip })));
    };

    // The calls down to Pitch set the column's order. Several tiles share a strip, colour and
    // tooltips and differ in type and title; which of them show is left to isSupported.
    addSingle ({ T::Volume, volume_knob_png, volume_knob_pngSize, volume_title_png, volume_title_pngSize, Palette::accentBlue, texts::volumeKnob, texts::volumeDisplay });
    addSingle ({ T::Center, volume_knob_png, volume_knob_pngSize, center_title_png, center_title_pngSize, Palette::accentBlue, texts::volumeKnob, texts::volumeDisplay });
    addSingle ({ T::LFE, volume_knob_png, volume_knob_pngSize, lfe_title_png, lfe_title_pngSize, Palette::accentBlue, texts::volumeKnob, texts::volumeDisplay });
    addSingle ({ T::Pan, pan_knob_png, pan_knob_pngSize, pan_title_png, pan_title_pngSize, Palette::accentGreen, texts::panKnob, texts::panDisplay });
    addSingle ({ T::FrontRear, pan_knob_png, pan_knob_pngSize, front_rear_title_png, front_rear_title_pngSize, Palette::accentGreen, texts::panKnob, texts::panDisplay });
    addSingle ({ T::TopBottom, pan_knob_png, pan_knob_pngSize, top_bottom_title_png, top_bottom_title_pngSize, Palette::accentGreen, texts::panKnob, texts::panDisplay });

    auto* lowPass = findParameterOfType (parameters, T::LowPass);
    auto* hiPass = findParameterOfType (parameters, T::HiPass);

    // The dual tile needs both parameters by reference, so if one is missing neither filter gets a
    // tile.
    if (lowPass != nullptr && hiPass != nullptr)
    {
        // The low-pass is the inner knob, on the strip that turns the other way; the high-pass the outer ring.
        const KnobDescription inner { .filmStrip = image (hi_knob_png, hi_knob_pngSize),
                                      .valueColour = Palette::accentLime,
                                      .knobTooltip = texts::lowPassRotary,
                                      .valueTooltip = texts::lowPassDisplay,
                                      .inverted = true };
        const KnobDescription outer { .filmStrip = image (low_knob_png, low_knob_pngSize),
                                      .valueColour = Palette::accentPurple,
                                      .knobTooltip = texts::hiPassRotary,
                                      .valueTooltip = texts::hiPassDisplay };
        addAndMakeVisible (tiles.add (std::make_unique<DualParameterTile> (*lowPass, *hiPass, image (hi_low_title_png, hi_low_title_pngSize), inner, outer)));
    }

    addSingle ({ T::Pitch, pitch_knob_png, pitch_knob_pngSize, pitch_title_png, pitch_title_pngSize, Palette::accentPink, texts::pitchRotary, texts::pitchDisplay });

    // Subscribing comes last because a notification walks the tiles, and the list has to be
    // complete by then.
    subscribe (context.getPluginChannelConfiguration());
}

MainParametersSection::~MainParametersSection() = default;

std::optional<int> MainParametersSection::getRequestedHeight() const
{
    // Counts each tile's own visibility flag, which holds even while the column itself is not on
    // screen: five visible tiles ask for 5 * 150 = 750 px, none for 0. The result is never empty,
    // and showTilesFor relies on that when it dereferences it.
    int visible = 0;

    for (auto* tile : tiles)
        visible += tile->isVisible() ? 1 : 0;

    return visible * ParameterTileBase::tileHeight;
}

void MainParametersSection::onRunningChannelConfigurationUpdated (const kdsp::ChannelConfiguration& configuration)
{
    // The lambda takes the configuration by value, since the caller's reference need not last
    // until the message thread runs it. A true result means the work was handed over, and this
    // thread must not touch the tiles.
    if (kdsp::postUnlessOnMessageThread (self, [configuration] (MainParametersSection& section) {
            // What runs by now, should the configuration have moved on meanwhile.
            const auto* model = section.getPluginChannelConfiguration();
            // The configuration from the notification is the fallback for when the section no
            // longer has a model to ask.
            section.showTilesFor (model != nullptr ? model->getRunningChannelConfiguration() : configuration);
        }))
        return;

    showTilesFor (configuration);
}

// Changes component state, so it belongs on the message thread;
// onRunningChannelConfigurationUpdated sees to that. Visibility has to be set before the height is
// requested, because the height is counted from it.
void MainParametersSection::showTilesFor (const kdsp::ChannelConfiguration& configuration)
{
    for (auto* tile : tiles)
        tile->setVisible (tile->isSupported (configuration));

    const auto height = *getRequestedHeight();

    // A change can swap one tile for another and leave the height as it was. setSize does nothing
    // for an unchanged size, so the newly shown tile would get no bounds; resized is therefore
    // called directly. With a different height, setSize triggers it.
    if (getHeight() == height)
        resized();
    else
        setSize (getWidth(), height);
}

void MainParametersSection::resized()
{
    auto bounds = getLocalBounds();
    bounds.removeFromLeft (leftMargin);

    // A hidden tile takes no slot: if the first and third of three are visible, they sit at y 0
    // and 150. Hidden tiles keep their old bounds until they are shown again.
    for (auto* tile : tiles)
        if (tile->isVisible())
            tile->setBounds (bounds.removeFromTop (ParameterTileBase::tileHeight));
}
