/*
 * A non-empty state arriving before the first async update keeps handleAsyncUpdate from resetting
 * to defaults.
 */
#include "MainPluginProcessor.h"

void MainPluginProcessor::getStateInformation (juce::MemoryBlock&)
{
}

void MainPluginProcessor::setStateInformation (const void*, int sizeInBytes)
{
    if (sizeInBytes <= 0)
        return;

    needsDefaultState = false;
}
