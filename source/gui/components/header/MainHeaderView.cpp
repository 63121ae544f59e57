/*
 * Fills the header's content area with the feature buttons, the settings button and the dry/wet
 * section. The constructor binds the knob to its parameter and the settings button to shared view
 * state. Layout works from both ends: the bar sits left, dry/wet right, and the settings button is
 * centred between them.
 */
#include "MainHeaderView.h"

#include <model/TypedParameter.h>

#include <BinaryData.h>

namespace
{
constexpr int barLeftMargin = 22;
constexpr int barTop = 16;
constexpr int barHeight = 39;
constexpr int rightMargin = 7;
constexpr int dryWetWidth = 190;
constexpr int settingsWidth = 56;
constexpr int settingsHeight = 39;
constexpr int settingsBelowCentre = 5;
} // namespace

MainHeaderView::MainHeaderView (PluginContext& context) : buttonBar (context)
{
    // Parameters of other classes fail the cast and are skipped. Without a DryWet parameter the
    // knob is shown unbound.
    for (auto* parameter : context.getParameters())
        if (auto* typed = dynamic_cast<TypedParameter*> (parameter); typed != nullptr && typed->getType() == flat::ParameterType::DryWet)
            dryWetSection.attachToParameter (*typed);

    addAndMakeVisible (dryWetSection);

    const auto off = juce::Drawable::createFromImageData (BinaryData::setting_button_off_png, (size_t) BinaryData::setting_button_off_pngSize);
    const auto on = juce::Drawable::createFromImageData (BinaryData::setting_button_on_png, (size_t) BinaryData::setting_button_on_pngSize);
    settingsButton.setImages (off.get(), nullptr, on.get(), nullptr, on.get());
    settingsButton.setClickingTogglesState (true);
    // Both share one value: a click changes settingsMenuOpen, and a change made elsewhere updates
    // the button.
    settingsButton.getToggleStateValue().referTo (context.getViewSettings().settingsMenuOpen);
    settingsButton.setTooltip ("Opens the Settings menu.");

    addAndMakeVisible (settingsButton);
    addAndMakeVisible (buttonBar);
}

MainHeaderView::~MainHeaderView() = default;

void MainHeaderView::resized()
{
    // Comes first, since it computes the content area read next.
    HeaderView::resized();
    const auto area = getContentArea();

    const auto margin = juce::jmin (area.getWidth(), barLeftMargin);
    const auto barWidth = juce::jmin (area.getWidth() - margin, buttonBar.getPreferredWidth());
    buttonBar.setBounds (area.getX() + margin, area.getY() + barTop, barWidth, barHeight);

    // With a content area 733 px wide and a 300 px bar, 411 remain, or 404 after the right margin.
    auto rest = area.getWidth() - margin - barWidth;
    rest -= juce::jmin (rest, rightMargin);

    const auto restX = area.getX() + margin + barWidth;
    const auto dryWet = juce::jmin (rest, dryWetWidth);
    dryWetSection.setBounds (restX + rest - dryWet, area.getY(), dryWet, area.getHeight());

    // In that example the gap is 214, so the settings button starts 79 px after the bar.
    const auto gap = rest - dryWet;
    settingsButton.setBounds (restX + (gap - settingsWidth) / 2, area.getY() + (area.getHeight() - settingsHeight) / 2 + settingsBelowCentre, settingsWidth, settingsHeight);
}
