#include "PluginEditor.h"

#include <model/PluginContext.h>

PluginEditor::PluginEditor (juce::AudioProcessor& p, PluginContext& c)
    : juce::AudioProcessorEditor (p),
      context (c),
      rootView (c)
{
    addAndMakeVisible (rootView);
    applySize();
    setResizable (true, true);
    applySizeLimits();

    // The keyboard commands are registered by the main view; key presses in the editor reach
    // them through the manager's mappings.
    addKeyListener (context.getCommandManager().getKeyMappings());

    // The replay schedules one limits update, which runs once the views have settled.
    subscribe (context.getPluginChannelConfiguration());
}

PluginEditor::~PluginEditor()
{
    removeKeyListener (context.getCommandManager().getKeyMappings());
}

void PluginEditor::scheduleSizeUpdate()
{
    executor.post ([this] { applySize(); });
}

void PluginEditor::scheduleSizeLimitsUpdate()
{
    executor.post ([this] { applySizeLimits(); });
}

PluginEditor::SizeLimits PluginEditor::getSizeLimits (const RequestedSizeProvider& view)
{
    SizeLimits limits;
    limits.minimumWidth = view.getMinimumWidth().value_or (minimumWidth);
    limits.minimumHeight = view.getMinimumHeight().value_or (minimumHeight);

    // A short timeline zoomed out can be narrower than the minimum width; JUCE's constrainer
    // wants a maximum of at least the minimum.
    limits.maximumWidth = std::max (view.getMaximumWidth().value_or (maximumWidth), limits.minimumWidth);
    limits.maximumHeight = std::max (view.getMaximumHeight().value_or (maximumHeight), limits.minimumHeight);
    return limits;
}

juce::Point<int> PluginEditor::getRequestedSize (const RequestedSizeProvider& view)
{
    return { view.getRequestedWidth().value_or (defaultWidth), view.getRequestedHeight().value_or (defaultHeight) };
}

void PluginEditor::applySizeLimits()
{
    // JUCE constrains the current bounds to the new limits, so the user's size is kept where it fits.
    const auto limits = getSizeLimits (rootView);
    setResizeLimits (limits.minimumWidth, limits.minimumHeight, limits.maximumWidth, limits.maximumHeight);
}

void PluginEditor::applySize()
{
    applySizeLimits();

    const auto limits = getSizeLimits (rootView);
    const auto size = getRequestedSize (rootView);
    setSize (juce::jlimit (limits.minimumWidth, limits.maximumWidth, size.x), juce::jlimit (limits.minimumHeight, limits.maximumHeight, size.y));
}

void PluginEditor::resized()
{
    rootView.setBounds (getLocalBounds());
}

void PluginEditor::onRunningChannelConfigurationUpdated (const kdsp::ChannelConfiguration&)
{
    // Rows and tiles show or hide themselves in this same notification; the limits are measured
    // after them. The window keeps the size the user gave it, within the new limits: the
    // requested size is for opening only.
    scheduleSizeLimitsUpdate();
}
