/*
 * Draws the header bar and splits its width into margin, logo, margin and a remainder stored for
 * subclasses. The logo button times presses instead of clicking: mouse down starts a timer, mouse
 * up stops it, and a timer that runs out opens the diagnostics menu. Subclasses must run this
 * resized before they read the content area.
 */
#include "HeaderView.h"

#include <gui/components/SecretMenu.h>
#include <gui/lookandfeel/Palette.h>

#include <BinaryData.h>

namespace
{
constexpr int logoLeftMargin = 21;
constexpr int logoWidth = 225;
constexpr int logoRightMargin = 21;

/** Opens the hidden diagnostics menu at the logo: the one place the long press reaches it. */
void openDiagnosticsMenu (juce::Component& anchor)
{
    SecretMenu::show (anchor);
}
} // namespace

const juce::String HeaderView::greetingTooltip = "Hi, and thank you for making music with Ormelt Delay! "
                                                 "Questions, ideas or trouble? Kestrelmoors DSP support is glad to help: "
                                                 "you will find us on the contact page of our website.";

//==============================================================================
HeaderView::LongPressDrawableButton::LongPressDrawableButton (const juce::String& name, juce::DrawableButton::ButtonStyle style)
    : juce::DrawableButton (name, style)
{
}

void HeaderView::LongPressDrawableButton::setOnLongPress (std::function<void()> callback)
{
    onLongPress = std::move (callback);
}

void HeaderView::LongPressDrawableButton::mouseDown (const juce::MouseEvent&)
{
    // The base class is not called, so the button never enters its pressed state. Another press
    // starts the count afresh.
    startTimer (longPressMilliseconds);
}

void HeaderView::LongPressDrawableButton::mouseUp (const juce::MouseEvent&)
{
    // A release within 1000 ms cancels the long press; after it has fired, the timer is already
    // stopped and this changes nothing.
    stopTimer();
}

void HeaderView::LongPressDrawableButton::mouseDrag (const juce::MouseEvent&) {}

void HeaderView::LongPressDrawableButton::timerCallback()
{
    // JUCE timers repeat, so without this the callback would run again every second while the
    // button is held.
    stopTimer();

    if (onLongPress)
        onLongPress();
}

//==============================================================================
HeaderView::HeaderView() : logoButton ("Kestrelmoors DSP", juce::DrawableButton::ImageFitted)
{
    const auto logo = juce::Drawable::createFromImageData (BinaryData::Kestrelmoors_dsp_logo_png, (size_t) BinaryData::Kestrelmoors_dsp_logo_pngSize);
    logoButton.setImages (logo.get());
    logoButton.setTooltip (greetingTooltip);
    // Capturing this is sound because the button that stores the callback is a member.
    logoButton.setOnLongPress ([this] { openDiagnosticsMenu (logoButton); });

    // Keys would click the button where the mouse cannot.
    logoButton.setWantsKeyboardFocus (false);
    addAndMakeVisible (logoButton);
}

HeaderView::~HeaderView() = default;

void HeaderView::paint (juce::Graphics& g)
{
    g.fillAll (Palette::headerBackground);

    // A bar of no height gets no line.
    const auto lineHeight = juce::jmin (1, getHeight());
    g.setColour (Palette::headerLine);
    g.fillRect (0, getHeight() - lineHeight, getWidth(), lineHeight);
}

void HeaderView::resized()
{
    auto bounds = getLocalBounds();
    // Never takes more than is left. At 1000 px the logo spans 21 to 246 and the content starts at
    // 267; at 200 px the logo shrinks to 179 and the content is empty.
    const auto take = [&bounds] (int width) { return bounds.removeFromLeft (juce::jlimit (0, bounds.getWidth(), width)); };

    take (logoLeftMargin);
    logoButton.setBounds (take (logoWidth));
    take (logoRightMargin);
    contentArea = bounds;
}
