/*
 * Lays out the editor's parts, links their scrolling and turns keys, buttons and the wheel into
 * zoom changes. A zoom command edits the context's timeline settings; when the grid's width
 * changes, componentMovedOrResized asks the context to update the editor's size limits, and the
 * size getters answer from the grid. The settings menu's visibility follows one value in the
 * context's view settings.
 */
#include "MainView.h"

#include <BinaryData.h>
#include <juce/logging/Log.h>

namespace
{
std::unique_ptr<juce::Drawable> makeIcon (const char* data, int size)
{
    return juce::Drawable::createFromImageData (data, static_cast<size_t> (size));
}

/**
    Both forms of a shifted key: X11 reports Ctrl+Shift+'=' as '+', Windows as '=', so each
    command answers to either.
*/
struct DefaultKeys
{
    int unshifted;
    int shifted;
};
// Searches depth first, so a match inside an earlier child wins over a later direct child. It
// compares the component's name, not the text on the button.
juce::Button* findButtonNamed (juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getName() == name)
            return button;

        if (auto* found = findButtonNamed (*child, name))
            return found;
    }

    return nullptr;
}
} // namespace

MainView::MainView (PluginContext& c) : context (c)
{
    auto& commandManager = context.getCommandManager();
    commandManager.registerAllCommandsForTarget (this);

    // The manager looks for a target from the focused component upwards, which never reaches
    // this view while the editor itself, or nothing, has focus.
    commandManager.setFirstCommandTarget (this);

    addAndMakeVisible (mainHeaderView);
    addAndMakeVisible (gridViewport);
    addAndMakeVisible (beatsHeader);
    addAndMakeVisible (headerShadow);

    // The section is a member of this view, so the viewport must not own it.
    parametersViewport.setViewedComponent (&mainParametersSection, false);
    parametersViewport.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::all);
    parametersViewport.setScrollBarsShown (false, false, true, false);
    addAndMakeVisible (parametersViewport);

    // Writes the shared value instead of hiding the menu directly, so everything that refers to
    // the value stays in step; the listener below then hides the menu.
    menuView.onClickOutside = [this] { settingsMenuListener.setValue (false); };
    addAndMakeVisible (menuView);

    settingsMenuListener.onValueChanged = [this] (const juce::Value& value) { menuView.setVisible (static_cast<bool> (value.getValue())); };
    settingsMenuListener.listenTo (context.getViewSettings().settingsMenuOpen);

    // Without the start-up option the meter is neither shown nor fed.
    if (showLevelMeter)
    {
        addAndMakeVisible (levelMeterComponent);
        levelMeterComponent.subscribe (context.getLevelMeter());
    }

    // The grid passes on both axes, the beats header its x and the column its y: scrolling the
    // column to y 40 puts the grid at y 40 and keeps the grid's x.
    viewportSynchronizer.add (gridViewport, CustomViewport::Synchronizer::Mode::Both);
    viewportSynchronizer.add (beatsHeader.getViewport(), CustomViewport::Synchronizer::Mode::Horizontal);
    viewportSynchronizer.add (parametersViewport, CustomViewport::Synchronizer::Mode::Vertical);

    // Runs the command on this target at once, as false means not asynchronous, so the button and
    // the key both end in perform.
    zoomInButton.onClick = [this] { invokeDirectly (zoomIn, false); };
    zoomInButton.setIcon (makeIcon (BinaryData::zoom_in_plus_svg, BinaryData::zoom_in_plus_svgSize));
    addAndMakeVisible (zoomInButton);

    zoomOutButton.onClick = [this] { invokeDirectly (zoomOut, false); };
    zoomOutButton.setIcon (makeIcon (BinaryData::zoom_out_minus_svg, BinaryData::zoom_out_minus_svgSize));
    addAndMakeVisible (zoomOutButton);

    // Ctrl + wheel over the ruler does what it does over the grid.
    beatsHeader.onZoomWheel = [this] (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) {
        // The event's position is relative to the ruler, so it is converted to the grid's
        // coordinates first.
        gridView.mouseWheelMove (e.getEventRelativeTo (&gridView), wheel);
    };

    // The maximum width follows the grid's width, whatever changed the zoom.
    gridView.addComponentListener (this);
}

MainView::~MainView()
{
    gridView.removeComponentListener (this);
    // The manager keeps a plain pointer to its first target, which would dangle once this view is
    // gone.
    context.getCommandManager().setFirstCommandTarget (nullptr);
}

void MainView::resized()
{
    // Each part cuts its strip off r, so the order of the cuts is the layout; the grid gets what
    // remains at the end.
    auto r = getLocalBounds();
    menuView.setBounds (r);

    mainHeaderView.setBounds (r.removeFromTop (headerHeight));
    // Must follow the header's setBounds, which lays out the button that the anchor is read from.
    anchorMenuToSettingsButton();
    headerShadow.setBounds (r.getX(), r.getY(), r.getWidth(), std::min (shadowHeight, r.getHeight()));

    if (showLevelMeter)
        levelMeterComponent.setBounds (r.removeFromRight (levelMeterWidth));

    auto column = r.removeFromLeft (parametersWidth);
    // The trimmed top leaves the height of the beats header free, so the column starts level with
    // the grid and both can share a vertical position.
    parametersViewport.setBounds (column.withTrimmedTop (beatsHeaderHeight));
    mainParametersSection.setSize (parametersWidth, mainParametersSection.getRequestedHeight().value_or (300));

    auto strip = r.removeFromTop (beatsHeaderHeight);
    beatsHeader.setBounds (strip);

    // A strip 29 px high gives buttons of 19 px. In a 900-px view without the meter, zoom in lands
    // at x 875 and zoom out at x 854.
    const auto side = std::max (0, strip.getHeight() - 10);
    strip.removeFromRight (6);
    zoomInButton.setBounds (strip.removeFromRight (side).withY (strip.getY() + 5).withHeight (side));
    strip.removeFromRight (2);
    zoomOutButton.setBounds (strip.removeFromRight (side).withY (strip.getY() + 5).withHeight (side));

    gridViewport.setBounds (r);
    // Sets the height alone; the width is the grid's own and is passed back unchanged.
    gridView.setSize (gridView.getWidth(), gridView.getMaximumHeight().value_or (300));
}

std::optional<int> MainView::getRequestedHeight() const
{
    const auto grid = gridView.getRequestedHeight();
    // The fallback is a 300-px grid plus the 70 and 29 px of the two headers; the minimum and
    // maximum below do the same with 150 and 450.
    return grid.has_value() ? *grid + headerHeight + beatsHeaderHeight : 399;
}

std::optional<int> MainView::getMinimumHeight() const
{
    const auto grid = gridView.getMinimumHeight();
    return grid.has_value() ? *grid + headerHeight + beatsHeaderHeight : 249;
}

std::optional<int> MainView::getMaximumHeight() const
{
    const auto grid = gridView.getMaximumHeight();
    return grid.has_value() ? *grid + headerHeight + beatsHeaderHeight : 549;
}

std::optional<int> MainView::getMaximumWidth() const
{
    // As wide as the content: the column, the whole grid and, when shown, the meter beside it.
    return gridView.getWidth() + parametersWidth + (showLevelMeter ? levelMeterWidth : 0);
}

juce::ApplicationCommandTarget* MainView::getNextCommandTarget()
{
    return findFirstTargetParentComponent();
}

void MainView::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    commands.addArray ({ zoomIn, zoomOut, resetZoom, undo });
}

void MainView::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    const auto ctrlShift = juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier;

    const auto setZoomCommand = [&result, ctrlShift] (const juce::String& name, DefaultKeys keys) {
        result.setInfo (name, name, "Zoom", 0);
        result.addDefaultKeypress (keys.unshifted, ctrlShift);
        result.addDefaultKeypress (keys.shifted, ctrlShift);
    };

    switch (commandID)
    {
        case zoomIn: setZoomCommand ("Zoom In", { '=', '+' }); break;
        case zoomOut: setZoomCommand ("Zoom Out", { '-', '_' }); break;
        case resetZoom: setZoomCommand ("Reset Zoom", { '0', ')' }); break;
        case undo:
            result.setInfo ("Undo", "Undo", "Undo/Redo", 0);
            result.addDefaultKeypress ('z', juce::ModifierKeys::commandModifier);
            break;
        default: break;
    }
}

bool MainView::perform (const InvocationInfo& info)
{
    switch (info.commandID)
    {
        case zoomIn: zoomBy (zoomStep); return true;
        case zoomOut: zoomBy (-zoomStep); return true;
        case resetZoom:
            context.updateTimelineSettings ([] (flat::TimelineSettingsT& s) { s.zoom = 1.0; }, kdsp::CallbackStrategy::Asynchronous);
            return true;
        // Returning true marks the command as handled, so JUCE does not offer it to the next
        // target.
        case undo: KDSP_LOG_INFO ("Silently ignoring undo command."); return true;
        default: return false;
    }
}

void MainView::zoomBy (double step)
{
    // The step is relative, so zooming in and then out does not return to the start: 1.0 becomes
    // 1.2, then 0.96.
    context.updateTimelineSettings ([step] (flat::TimelineSettingsT& s) { s.zoom = s.zoom + step * s.zoom; }, kdsp::CallbackStrategy::Asynchronous);
    context.scheduleEditorSizeLimitsUpdate();
}

// The header lays out its Settings button as it is resized; the menu opens under it.
void MainView::anchorMenuToSettingsButton()
{
    // Converts the button's bounds from its own coordinates to this view's. If no such button is
    // found, the menu keeps its previous anchor.
    if (auto* button = findButtonNamed (mainHeaderView, "Settings"))
        menuView.setAnchor (getLocalArea (button, button->getLocalBounds()));
}

void MainView::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // Scrolling moves the grid inside its viewport without resizing it, so plain moves are
    // ignored.
    if (wasResized)
        context.scheduleEditorSizeLimitsUpdate();
}
