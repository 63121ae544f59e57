#pragma once

#include <gui/components/MenuView.h>
#include <gui/lookandfeel/DefaultLookAndFeelScope.h>
#include <gui/lookandfeel/Palette.h>
#include <juce/gui/ValueListener.h>
#include <support/TestContext.h>
#include <support/gui/GuiTestHelpers.h>

namespace testing_support
{
/**
    What the main view and the header do around the settings menu, for tests without them: a
    Settings toggle where the header puts it, sharing the view settings' settingsMenuOpen, and
    the menu over everything, shown while that value is true and anchored to the toggle. As the
    outermost component of its window it is also where the menu's dialogs open.
*/
class MainViewStandIn : public juce::Component
{
public:
    explicit MainViewStandIn (PluginContext& context, int width = 900, int height = 549) : menu (context)
    {
        settingsButton.setClickingTogglesState (true);
        settingsButton.getToggleStateValue().referTo (context.getViewSettings().settingsMenuOpen);
        addAndMakeVisible (settingsButton);

        menu.onClickOutside = [this] { menuOpen.setValue (false); };
        addAndMakeVisible (menu);
        menuOpen.onValueChanged = [this] (const juce::Value& v) { menu.setVisible ((bool) v.getValue()); };
        menuOpen.listenTo (context.getViewSettings().settingsMenuOpen);

        setSize (width, height);
    }

    /** Where the header lays out its Settings button in an editor of this width. */
    static juce::Rectangle<int> settingsButtonBounds (int width)
    {
        const auto contentX = 267;
        const auto contentWidth = width - contentX;
        const auto rest = contentWidth - 22 - 287;
        const auto gap = rest - juce::jmin (rest, 7) - 190;
        return { contentX + 22 + 287 + (gap - 56) / 2, 20, 56, 39 };
    }

    void paint (juce::Graphics& g) override { g.fillAll (Palette::background); }

    void resized() override
    {
        settingsButton.setBounds (settingsButtonBounds (getWidth()));
        menu.setBounds (getLocalBounds());
        menu.setAnchor (settingsButton.getBounds());
    }

    juce::ToggleButton settingsButton { "Settings" };
    MenuView menu;
    kdsp::ValueListener menuOpen;
};

/** The default look-and-feel and a headless context with a stereo host layout. */
class SettingsTest : public ::testing::Test
{
protected:
    SettingsTest() { context.prepare (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo()); }

    DefaultLookAndFeelScope lookAndFeel;
    TestContext context;
};
} // namespace testing_support
