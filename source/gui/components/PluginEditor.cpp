#include "PluginEditor.h"

#include <plugin/MainPluginProcessor.h>

PluginEditor::PluginEditor (MainPluginProcessor& processor) : juce::AudioProcessorEditor (processor)
{
    applySizeLimits();
    applySize();
    setResizable (true, true);
    applySizeLimits();
    subscribe (processor.getPluginChannelConfiguration());
}

PluginEditor::~PluginEditor() = default;

void PluginEditor::scheduleSizeUpdate()
{
    executor.post ([this] { applySize(); });
}

void PluginEditor::scheduleSizeLimitsUpdate()
{
    executor.post ([this] { applySizeLimits(); });
}

void PluginEditor::applySizeLimits()
{
    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
}

void PluginEditor::applySize()
{
    applySizeLimits();
    setSize (defaultWidth, defaultHeight);
}

void PluginEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1e1f24));
}

void PluginEditor::resized() {}

void PluginEditor::onRunningChannelConfigurationUpdated (const kdsp::ChannelConfiguration&)
{
    scheduleSizeUpdate();
}
