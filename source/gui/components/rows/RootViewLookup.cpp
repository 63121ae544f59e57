#include "RootViewLookup.h"

#include <juce_audio_processors/juce_audio_processors.h>

juce::Component* findRootView (const juce::Component& component)
{
    // The editor stands in for its root view, which fills it, until the root view exists.
    return component.findParentComponentOfClass<juce::AudioProcessorEditor>();
}
