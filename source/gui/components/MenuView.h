#pragma once

#include "DivisionMenu.h"
#include "PopupMenuBase.h"
#include "widgets/CheckBoxWithLabel.h"
#include "widgets/MenuLabel.h"
#include "widgets/MenuTextEditor.h"
#include "widgets/TextButton.h"

#include <juce/gui/IconButton.h>
#include <model/PluginContext.h>

#include <functional>
#include <memory>

/**
    The settings menu: grid subdivision (opening the division menu), tempo, host sync, snap to
    grid, tooltips, the channel configuration popup, the About link and the version.

    The view covers the whole main view and draws its panel under the Settings button; every
    press outside the panel, in this window or any other of the process, calls onClickOutside.
    It hears the presses twice over: as a component (its transparent area) and as a global mouse
    listener of the desktop (everything else).

    The two text fields (tempo and version) live only while the menu may show: they are made
    with the view, dropped when it hides and made again when it shows. Every juce::TextEditor
    keeps a global mouse listener, and while any is set the desktop asks the X server for the
    pointer ten times a second; a closed menu should cost nothing.

    The panels keep their size: a window shorter than the settings panel's bottom (about 390 px)
    cuts off its last rows, one shorter than about 430 px the division menu's last note types.
*/
class MenuView : public PopupMenuBase
    , public PluginContext::Subscriber
{
public:
    explicit MenuView (PluginContext& context);
    ~MenuView() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void resized() override;
    void visibilityChanged() override;

    /**
        The Settings button's bounds in this view's coordinates. The panel opens below it (the
        division menu beside the panel), kept inside the view's width. Until it is set the panel
        sits where it belongs in a 900 px wide editor.
    */
    void setAnchor (juce::Rectangle<int> settingsButtonBounds);

    /** Called on a press outside the panel; the owner closes the menu. */
    std::function<void()> onClickOutside;

    /** Opens a web address; true when it could. Opens the default browser unless replaced. */
    std::function<bool (const juce::URL&)> urlLauncher;

    /** The division menu while it is open. */
    DivisionMenu* getDivisionMenu() const noexcept { return divisionMenu.get(); }

    /** The maker's web site, a build setting. */
    static juce::URL getAboutUrl();

    /** "v", the version, " | build " and the build number of this build. */
    static juce::String getVersionText();

    /** "1/" and the division, with "." for dotted and "t" for triplet notes. */
    static juce::String getSubdivisionText (const flat::GridSettingsT& settings);

    /** A typed tempo as it goes to the context: its leading number, and 0 unless that is finite and not negative. */
    static double parseTempo (const juce::String& text);

    /** Where the Settings button of a 900 px wide editor lies: the panels' offsets are taken from it. */
    static inline const juce::Rectangle<int> defaultAnchor { 611, 20, 56, 39 };
    static constexpr int panelWidth = 162;
    static constexpr int panelHeight = 335;

private:
    void onBpmUpdated (double bpm, bool isHostBpm) override;
    void onGridSettingsUpdated (const flat::GridSettingsT& settings) override;
    void onHostSyncEnabledUpdated (bool enabled) override;
    void onTooltipsEnabledUpdated (bool enabled) override;

    void createTextFields();
    void toggleDivisionMenu();
    void applyTempo();
    void openChannelConfiguration();
    void openAboutLink();
    juce::Point<int> getDivisionPanelPosition() const;

    juce::Label subdivisionLabel { "Subdivision", "Subdivision" };
    MenuLabel divisionValue;
    juce::Label tempoLabel { "BPM", "BPM" };
    std::unique_ptr<MenuTextEditor> tempoField;
    CheckBoxWithLabel snapCheckBox;
    CheckBoxWithLabel hostSyncCheckBox;
    CheckBoxWithLabel tooltipsCheckBox;
    TextButton channelButton { "Channel config" };
    PopupMenuBase::Rectangle separator;
    juce::Label aboutLabel { "About", "About" };
    kdsp::IconButton aboutButton;
    std::unique_ptr<juce::TextEditor> versionField;
    std::unique_ptr<DivisionMenu> divisionMenu;

    juce::Value settingsMenuOpen;
    double shownBpm = 0.0;
    bool shownBpmIsHost = false;
    juce::Rectangle<int> anchor { defaultAnchor };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuView)
};
