/*
 * Paints one rounded tile for each parameter kind that the running channel configuration supports.
 * The subscription made in the constructor delivers the configuration; its handler stores the
 * count, from which the height, the painting and getRequestedHeight all follow.
 */
#include "MainParametersSectionStandIn.h"

#include <gui/lookandfeel/Palette.h>
#include <juce/gui/MessageThreadHandover.h>
#include <plugin/ParameterTypes.h>

#include <algorithm>
#include <array>

MainParametersSectionStandIn::MainParametersSectionStandIn (PluginContext& context)
{
    subscribe (context.getPluginChannelConfiguration());
}

MainParametersSectionStandIn::~MainParametersSectionStandIn() = default;

void MainParametersSectionStandIn::paint (juce::Graphics& g)
{
    g.setColour (Palette::tileBackground);

    // At a width of 167, tile 1 is drawn at x 12 and y 156, 149 px wide and 138 px high.
    for (int tile = 0; tile < visibleTiles; ++tile)
        g.fillRoundedRectangle (juce::Rectangle<int> (6, tile * tileHeight, getWidth() - 6, tileHeight).reduced (6).toFloat(), 6.0f);
}

void MainParametersSectionStandIn::onRunningChannelConfigurationUpdated (const kdsp::ChannelConfiguration& configuration)
{
    using PT = flat::ParameterType;
    const auto supported = [&configuration] (PT type) { return isParameterTypeSupported (type, configuration); };

    // The filter tile shows while either cut-off applies.
    const std::array<bool, 8> tiles { supported (PT::Volume), supported (PT::Center), supported (PT::LFE), supported (PT::Pan), supported (PT::FrontRear), supported (PT::TopBottom), supported (PT::LowPass) || supported (PT::HiPass), supported (PT::Pitch) };
    const auto count = static_cast<int> (std::count (tiles.begin(), tiles.end(), true));

    // The count is worked out before the handover, so the lambda carries a plain number and no
    // reference to the configuration.
    kdsp::runOnMessageThread (*this, [count] (MainParametersSectionStandIn& section) {
        section.visibleTiles = count;
        section.setSize (section.getWidth(), section.visibleTiles * tileHeight);
        section.repaint();
    });
}
