/*
 * Shows the preferred input and output formats on two buttons and lets each open a list to change
 * its side. A choice goes only to the channel configuration; the click itself leaves the button
 * texts alone. They change when the configuration reports an update, which is passed to the
 * message thread and read afresh there.
 */
#include "ChannelConfigurationPopup.h"

#include "DialogParent.h"
#include "PopupMenu.h"

#include <gui/lookandfeel/Fonts.h>
#include <juce/gui/MessageThreadHandover.h>
#include <juce/logging/Log.h>

#include <BinaryData.h>

ChannelConfigurationPopup::ChannelConfigurationPopup (PluginChannelConfiguration& configuration)
{
    title.setFont (getRobotoBoldFont (0.0f));
    title.setJustificationType (juce::Justification::topLeft);
    addAndMakeVisible (title);

    inputLabel.setFont (getRalewayMediumFont (-1.0f));
    addAndMakeVisible (inputLabel);

    auto arrow = juce::Drawable::createFromImageData (BinaryData::down_arrow_svg, (size_t) BinaryData::down_arrow_svgSize);

    inputButton.onClick = [this] { showList (true); };
    // A placeholder, shown until showPreferredConfiguration first sets the text.
    inputButton.setButtonText ("Mono");
    inputButton.font = getRalewayMediumFont (-1.0f);
    // Each button needs a drawable of its own: this one gets a copy, and the output button later
    // takes the original by move, so the copy must come first. If the image fails to load, both
    // get null.
    inputButton.setIcon (arrow != nullptr ? arrow->createCopy() : nullptr);
    addAndMakeVisible (inputButton);

    outputLabel.setFont (getRalewayMediumFont (-1.0f));
    addAndMakeVisible (outputLabel);

    outputButton.onClick = [this] { showList (false); };
    outputButton.setButtonText ("Mono");
    outputButton.font = getRalewayMediumFont (-1.0f);
    outputButton.setIcon (std::move (arrow));
    addAndMakeVisible (outputButton);

    closeButton.font = getRalewayMediumFont (-1.0f);
    closeButton.setButtonText ("Close");
    closeButton.textIndent = 10;
    closeButton.justification = juce::Justification::centred;
    closeButton.onClick = [this] {
        // The window is looked up at the click, since the popup has no such ancestor yet while it
        // is being constructed. Outside a DialogWindow the button does nothing.
        if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
            window->exitModalState (0);
    };
    addAndMakeVisible (closeButton);

    // Subscribing comes last, so that a report arriving from here on finds the buttons fully set
    // up.
    subscribe (configuration);
}

ChannelConfigurationPopup::~ChannelConfigurationPopup() = default;

void ChannelConfigurationPopup::onPreferredChannelConfigurationUpdated (const kdsp::ChannelConfiguration&)
{
    // The host may change its layout on its own thread: touch the buttons on the message thread
    // only, with the configuration as it is by then.
    kdsp::runOnMessageThread (self, [] (ChannelConfigurationPopup& popup) { popup.showPreferredConfiguration(); });
}

void ChannelConfigurationPopup::showPreferredConfiguration()
{
    // Without a configuration the buttons keep their last texts.
    if (auto* channels = getPluginChannelConfiguration())
    {
        const auto preferred = channels->getPreferredChannelConfiguration();
        inputButton.setButtonText (channels->getChannelSetName (preferred.input, true));
        outputButton.setButtonText (channels->getChannelSetName (preferred.output, false));
    }
}

void ChannelConfigurationPopup::showList (bool isInput)
{
    auto* channels = getPluginChannelConfiguration();

    if (channels == nullptr)
    {
        KDSP_LOG_ERROR ("Failed to get PluginChannelConfiguration");
        return;
    }

    PopupMenu list;
    // A default-constructed set has no channels; it stands for the automatic choice and is offered
    // first, even when no other format is available.
    const juce::AudioChannelSet automatic;
    // The callbacks capture the configuration's pointer and the set by value, not this popup, so a
    // choice does not depend on the popup still existing; the configuration must.
    list.addItem (channels->getChannelSetName (automatic, isInput), [channels, automatic, isInput] { channels->setPreferredChannelSet (automatic, isInput); });

    for (const auto& set : isInput ? channels->getAvailableInputChannelSets() : channels->getAvailableOutputChannelSets())
        list.addItem (set.getDescription(), [channels, set, isInput] { channels->setPreferredChannelSet (set, isInput); });

    list.show (isInput ? &inputButton : &outputButton, findDialogParent (*this));
}

void ChannelConfigurationPopup::resized()
{
    const auto bounds = getLocalBounds();
    // The margin is 20 px at the left, right and top, but the height loses only the top one, so
    // rows may run to the bottom edge. At 260 x 230 the area is 220 x 210 at (20, 20).
    const juce::Rectangle<int> area (bounds.getX() + 20, bounds.getY() + 20, juce::jmax (bounds.getWidth() - 40, 0), juce::jmax (bounds.getHeight() - 20, 0));
    auto y = area.getY();
    auto available = area.getHeight();

    // Hands out height from the top down and never more than is left: with 15 px available, a
    // request for 20 gets 15 and every later one gets 0. Rows in a box that is too small therefore
    // shrink to nothing instead of spilling out.
    const auto take = [&] (int wanted) {
        const auto taken = juce::jmin (available, wanted);
        const auto top = y;
        available -= taken;
        y += taken;
        return std::pair { top, taken };
    };

    const auto placeRow = [&] (juce::Component& c, int height, int gap, bool inset) {
        const auto [top, taken] = take (height);
        c.setBounds (inset ? juce::Rectangle<int> (area.getX() + 3, top, juce::jmax (area.getWidth() - 6, 0), taken)
                           : juce::Rectangle<int> (area.getX(), top, area.getWidth(), taken));
        // The gap is drawn from the same supply, so it moves the next row down and counts against
        // the height left.
        take (gap);
    };

    // Rows and gaps add up to 184 px, so at the default height the last one ends at y = 204, 26 px
    // above the bottom. The call order is the order on screen.
    placeRow (title, 20, 10, false);
    placeRow (inputLabel, 20, 10, false);
    placeRow (inputButton, 24, 10, true);
    placeRow (outputLabel, 20, 10, false);
    placeRow (outputButton, 24, 12, true);
    placeRow (closeButton, 24, 0, true);
}
