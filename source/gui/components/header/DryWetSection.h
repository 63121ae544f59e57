#pragma once

#include <gui/components/widgets/StripedRotarySlider.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The dry/wet knob of the top bar, with its caption and a text box that takes typed percentages. */
class DryWetSection : public juce::Component
{
public:
    DryWetSection();
    ~DryWetSection() override;

    /** Binds the knob to the parameter, in place of any earlier one. */
    void attachToParameter (juce::RangedAudioParameter& parameter);

    void paint (juce::Graphics& g) override;
    void resized() override;

    StripedRotarySlider& getKnob() noexcept { return knob; }
    juce::Label& getCaption() noexcept { return caption; }

private:
    juce::Image background;
    StripedRotarySlider knob;
    std::unique_ptr<juce::SliderParameterAttachment> attachment;
    juce::Label caption;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DryWetSection)
};
