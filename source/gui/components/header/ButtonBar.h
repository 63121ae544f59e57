#pragma once

#include <model/PluginContext.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/**
    The feature switches of the top bar (volume, pan, high-/low-pass, pitch), each attached to
    its enable parameter, and Clear All, which deletes every tap once the user confirms.

    The confirmation is an AlertWindow of the bar's own, with fixed return codes: "Ok" is
    clearAllResult, "Cancel", Escape and closing the window are 0, whatever the platform's
    native boxes would number them. A new confirmation replaces the open one, whose answer then
    counts for nothing, and the bar closes its box when it goes.
*/
class ButtonBar : public juce::Component
{
public:
    static constexpr int clearAllResult = 1;
    static constexpr int cancelResult = 0;

    explicit ButtonBar (PluginContext& context);
    ~ButtonBar() override;

    /** The background's width on screen: a quarter of the image's. */
    int getPreferredWidth() const;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The open confirmation box, or nullptr. */
    juce::AlertWindow* getConfirmation() const noexcept { return confirmation.get(); }

private:
    void confirmAndClearAllDelayPoints();
    void onConfirmationFinished (int serial, int result);

    juce::WeakReference<PluginContext> context;
    juce::Image background;
    juce::DrawableButton volumeButton { "Volume", juce::DrawableButton::ImageFitted };
    juce::DrawableButton panButton { "Pan", juce::DrawableButton::ImageFitted };
    juce::DrawableButton hiLowPassButton { "HiLowPass", juce::DrawableButton::ImageFitted };
    juce::DrawableButton pitchButton { "Pitch", juce::DrawableButton::ImageFitted };
    juce::DrawableButton clearAllButton { "ClearAll", juce::DrawableButton::ImageFitted };
    std::vector<std::unique_ptr<juce::ButtonParameterAttachment>> attachments;
    std::unique_ptr<juce::AlertWindow> confirmation;
    int confirmationSerial = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ButtonBar)
};
