#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A shadow that falls from its top edge and fades out quadratically towards its bottom. */
class HorizontalDropShadow : public juce::Component
{
public:
    HorizontalDropShadow();

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HorizontalDropShadow)
};
