/*
 * Composes the editor's content from member components that work on one PluginContext. Members are
 * built in declaration order and some take an earlier one as an argument, so the order below
 * matters. The size constants feed both resized and the size getters, which keeps the layout and
 * the reported limits in agreement.
 */
#pragma once

#include "CustomViewport.h"
#include "MenuView.h"
#include "RequestedSizeProvider.h"
#include "header/MainHeaderView.h"
#include "meter/LevelMeterComponent.h"
#include "parameters/MainParametersSection.h"
#include "rows/GridView.h"
#include "timeline/BeatsHeader.h"
#include "widgets/HorizontalDropShadow.h"
#include "widgets/ScrollbarButton.h"

#include <juce/StartupOptions.h>
#include <juce/gui/ValueListener.h>
#include <model/PluginContext.h>

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The editor's content: the header, the beats header with the zoom buttons, the grid and the
    parameter column in viewports that scroll together, the optional level meter, and the
    settings menu over everything. Owns the editor's keyboard commands and reports the window
    size the grid needs.
*/
class MainView : public juce::Component
    , public RequestedSizeProvider
    , public juce::ApplicationCommandTarget
    , private juce::ComponentListener
{
public:
    /* JUCE does not accept 0 as a command id, so the values start at 1. */
    enum CommandId : juce::CommandID
    {
        zoomIn = 1,
        zoomOut = 2,
        resetZoom = 3,
        undo = 4
    };

    explicit MainView (PluginContext& context);
    ~MainView() override;

    void resized() override;

    /* The three heights are the grid's answers plus 99 px for the headers: a grid answer of 450
       gives 549. */
    std::optional<int> getRequestedHeight() const override;
    std::optional<int> getMinimumHeight() const override;
    std::optional<int> getMaximumHeight() const override;
    /* A grid 2000 px wide gives 2167, or 2311 with the meter shown. */
    std::optional<int> getMaximumWidth() const override;

    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    CustomViewport& getGridViewport() noexcept { return gridViewport; }
    CustomViewport& getParametersViewport() noexcept { return parametersViewport; }
    BeatsHeader& getBeatsHeader() noexcept { return beatsHeader; }
    juce::Component& getGridComponent() noexcept { return gridView; }
    juce::Component& getParametersComponent() noexcept { return mainParametersSection; }
    MenuView& getMenuComponent() noexcept { return menuView; }
    juce::Component& getHeaderComponent() noexcept { return mainHeaderView; }
    juce::Component& getHeaderShadow() noexcept { return headerShadow; }
    ScrollbarButton& getZoomInButton() noexcept { return zoomInButton; }
    ScrollbarButton& getZoomOutButton() noexcept { return zoomOutButton; }
    /* The meter object exists even when the option is off; it is then not a child of this view and
       has no subscription. */
    LevelMeterComponent& getLevelMeterComponent() noexcept { return levelMeterComponent; }
    bool isLevelMeterShown() const noexcept { return showLevelMeter; }

    static constexpr int headerHeight = 70;
    static constexpr int beatsHeaderHeight = 29;
    static constexpr int shadowHeight = 8;
    static constexpr int parametersWidth = 167;
    static constexpr int levelMeterWidth = 144;

    /** Each zoom step changes the zoom by this share of itself. */
    static constexpr double zoomStep = 0.2;

private:
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void zoomBy (double step);
    void anchorMenuToSettingsButton();

    /* Must outlive this view, whose destructor still uses its command manager. */
    PluginContext& context;
    MainHeaderView mainHeaderView { context };
    MenuView menuView { context };
    /* Declared before gridView, which receives it in its constructor and is destroyed before it. */
    CustomViewport gridViewport;
    GridView gridView { context, gridViewport };
    BeatsHeader beatsHeader { context };
    ScrollbarButton zoomInButton { "Zoom In" };
    ScrollbarButton zoomOutButton { "Zoom Out" };
    CustomViewport parametersViewport;
    MainParametersSection mainParametersSection { context };
    LevelMeterComponent levelMeterComponent { LevelMeterScale::getDefault(), LevelMeterComponent::Options {} };
    HorizontalDropShadow headerShadow;
    /* Its callback uses menuView, so it is declared later and destroyed earlier. */
    kdsp::ValueListener settingsMenuListener;
    /* Read once, while the view is built, and off when the option is absent. It needs context to
       be initialised already. */
    const bool showLevelMeter = context.getStartupOptions().getBool ("show_level_meter", false);
    /* Declared after the viewports, so it is destroyed first and leaves their subscriber lists
       while those still exist. */
    CustomViewport::Synchronizer viewportSynchronizer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainView)
};
