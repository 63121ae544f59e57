/*
 * Lays out four toggle buttons and a push button over a stretched background, and keeps each
 * toggle in step with its parameter through an attachment. Clear All goes through a modal box that
 * answers asynchronously. A serial number ties each answer to the box that was opened last, and
 * only that box's Ok removes the delay lines.
 */
#include "ButtonBar.h"

#include <dsp/DelayLineList.h>
#include <model/TypedParameter.h>

#include <BinaryData.h>

#include <array>

namespace
{
constexpr int buttonWidth = 56;
constexpr int buttonHeight = 37;
constexpr int margin = 5;
constexpr int featureButtonOverlap = 2;
constexpr int clearAllGap = 7;

std::unique_ptr<juce::Drawable> drawable (const char* data, int size)
{
    return juce::Drawable::createFromImageData (data, (size_t) size);
}

/** Off at rest and while hovered; on while pressed and while toggled on. */
void setImages (juce::DrawableButton& button, const char* offData, int offSize, const char* onData, int onSize)
{
    // The button keeps its own copies of the drawables, so these two may go at the end of the
    // function. The null images fall back to the normal one.
    const auto off = drawable (offData, offSize);
    const auto on = drawable (onData, onSize);
    button.setImages (off.get(), nullptr, on.get(), nullptr, on.get());
}
} // namespace

ButtonBar::ButtonBar (PluginContext& contextIn) : context (&contextIn)
{
    background = juce::ImageCache::getFromMemory (BinaryData::button_bar_4_background_png, BinaryData::button_bar_4_background_pngSize);

    // One row of the table below ties a member button to its two images, its tooltip and the
    // parameter it switches. The table lives only as long as the constructor; the buttons it
    // refers to are members.
    struct Feature
    {
        juce::DrawableButton& button;
        const char* off;
        int offSize;
        const char* on;
        int onSize;
        const char* tooltip;
        flat::ParameterType type;
    };

    using namespace BinaryData;
    using T = flat::ParameterType;

    const std::array<Feature, 4> features { {
        { volumeButton, volume_button_off_png, volume_button_off_pngSize, volume_button_on_png, volume_button_on_pngSize, "Enables the volume feature. When disabled, each delay point will be at 100% of the incoming signal.", T::VolumeEnabled },
        { panButton, pan_button_off_png, pan_button_off_pngSize, pan_button_on_png, pan_button_on_pngSize, "Enables the panning feature. When disabled, all delay points will maintain the panning from the incoming signal.", T::PanEnabled },
        { hiLowPassButton, hi_low_button_off_png, hi_low_button_off_pngSize, hi_low_button_on_png, hi_low_button_on_pngSize, "Enables the HiPass/LowPass feature. When disabled, all delay points will be playing at the full frequency spectrum.", T::HiPassLowPassEnabled },
        { pitchButton, pitch_button_off_png, pitch_button_off_pngSize, pitch_button_on_png, pitch_button_on_pngSize, "Enables the pitch feature. When disabled, no pitch shifting will be applied.", T::PitchEnabled },
    } };

    for (const auto& feature : features)
    {
        setImages (feature.button, feature.off, feature.offSize, feature.on, feature.onSize);
        feature.button.setClickingTogglesState (true);
        addAndMakeVisible (feature.button);
        feature.button.setTooltip (feature.tooltip);
    }

    // Clear All is an action, not a state, so it does not toggle and gets no attachment.
    clearAllButton.onClick = [this] { confirmAndClearAllDelayPoints(); };
    setImages (clearAllButton, clear_all_button_off_png, clear_all_button_off_pngSize, clear_all_button_on_png, clear_all_button_on_pngSize);
    clearAllButton.setClickingTogglesState (false);
    addAndMakeVisible (clearAllButton);
    clearAllButton.setTooltip ("Clear All: this button clears every delay point in Ormelt Delay. When clicked, a popup will ask you to confirm.");

    // Each attachment sets its button to the parameter's current value when it is made. Without a
    // matching parameter the button is still shown and toggles, but switches nothing.
    for (const auto& feature : features)
        if (auto* parameter = findParameterOfType (contextIn.getParameters(), feature.type))
            attachments.push_back (std::make_unique<juce::ButtonParameterAttachment> (*parameter, feature.button));
}

// The attachments are declared after the buttons and so are destroyed first, while the buttons
// they listen to still exist.
ButtonBar::~ButtonBar() = default;

int ButtonBar::getPreferredWidth() const
{
    // Depends on the image alone, so a parent can ask before the bar has any bounds.
    return background.getWidth() / 4;
}

void ButtonBar::paint (juce::Graphics& g)
{
    g.drawImage (background, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}

void ButtonBar::resized()
{
    auto row = getLocalBounds().withTrimmedLeft (margin).withTrimmedTop (margin);
    // Gives the button the next 56 px, or what is left of a narrow row, and moves the row on by
    // the same amount.
    const auto place = [&row] (juce::Component& button) {
        button.setBounds (row.getX(), margin, juce::jlimit (0, row.getWidth(), buttonWidth), buttonHeight);
        row.removeFromLeft (buttonWidth);
    };

    for (auto* button : { &volumeButton, &panButton, &hiLowPassButton })
    {
        place (*button);
        // Moves the left edge back while the right edge stays, so neighbours overlap by 2 px. In a
        // wide enough bar the features start at 5, 59, 113 and 167.
        row.setLeft (row.getX() - featureButtonOverlap);
    }

    place (pitchButton);
    // No overlap after the last feature: pitch ends at 223, and the 7 px gap puts Clear All at
    // 230.
    row.removeFromLeft (clearAllGap);
    place (clearAllButton);
}

void ButtonBar::confirmAndClearAllDelayPoints()
{
    // The old box goes first: its answer, delivered later as 0, no longer counts (see onConfirmationFinished).
    confirmation.reset();
    // Every box gets a new number, which its callback carries. If a second box opens as number 2,
    // the late answer of number 1 no longer matches and is dropped.
    const auto serial = ++confirmationSerial;

    juce::MessageBoxOptions options;
    confirmation = std::make_unique<juce::AlertWindow> ("Please confirm",
                                                        "This will delete all your delay points, are you sure?",
                                                        options.getIconType(),
                                                        getTopLevelComponent());
    confirmation->addButton ("Ok", clearAllResult, juce::KeyPress (juce::KeyPress::returnKey));
    confirmation->addButton ("Cancel", cancelResult, juce::KeyPress (juce::KeyPress::escapeKey));
    confirmation->setEscapeKeyCancels (true);

    // The last argument keeps JUCE from deleting the box on dismissal, since the unique_ptr owns
    // it. The callback can arrive after the bar has gone, hence the SafePointer.
    confirmation->enterModalState (true,
                                   juce::ModalCallbackFunction::create ([bar = juce::Component::SafePointer<ButtonBar> (this), serial] (int result) {
                                       if (bar != nullptr)
                                           bar->onConfirmationFinished (serial, result);
                                   }),
                                   false);
}

void ButtonBar::onConfirmationFinished (int serial, int result)
{
    // Must come before the reset below: a stale answer would otherwise delete the newer box that
    // is still open.
    if (serial != confirmationSerial)
        return;

    // JUCE has finished with the box: it is only deleted here.
    confirmation.reset();

    // Every result but Ok leaves the delay lines alone. The context is held weakly and may have
    // gone while the box was open.
    if (result == clearAllResult && context != nullptr)
        context->getDelayLineList().removeAllDelayLines();
}
