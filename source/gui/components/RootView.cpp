/*
 * Builds the view stack with the main view at its base, then subscribes to the context, whose
 * tooltip setting creates or removes the tooltip window. Size queries are forwarded to whichever
 * view is on top. Tooltip changes are handed to the message thread before they touch the window.
 */
#include "RootView.h"

#include "MainView.h"

#include <gui/lookandfeel/Palette.h>
#include <juce/gui/MessageThreadHandover.h>

RootView::RootView (PluginContext& c) : context (c)
{
    addAndMakeVisible (componentStack);
    componentStack.push (std::make_unique<MainView> (context));

    // The replay creates the tooltip window at once when tooltips are on.
    subscribe (context);
}

RootView::~RootView()
{
    // Goes here, ahead of the members, so the look-and-feel scope and the views still exist.
    tooltipWindow.reset();
}

void RootView::paint (juce::Graphics& g)
{
    g.fillAll (Palette::background);
}

void RootView::resized()
{
    componentStack.setBounds (getLocalBounds());
}

const RequestedSizeProvider* RootView::getTopView() const
{
    // Null when the top view states no size wishes; the getters below then answer nullopt.
    return dynamic_cast<const RequestedSizeProvider*> (componentStack.top());
}

std::optional<int> RootView::getRequestedHeight() const
{
    auto* top = getTopView();
    return top != nullptr ? top->getRequestedHeight() : std::nullopt;
}

std::optional<int> RootView::getRequestedWidth() const
{
    auto* top = getTopView();
    return top != nullptr ? top->getRequestedWidth() : std::nullopt;
}

std::optional<int> RootView::getMinimumHeight() const
{
    auto* top = getTopView();
    return top != nullptr ? top->getMinimumHeight() : std::nullopt;
}

std::optional<int> RootView::getMaximumHeight() const
{
    auto* top = getTopView();
    return top != nullptr ? top->getMaximumHeight() : std::nullopt;
}

std::optional<int> RootView::getMaximumWidth() const
{
    auto* top = getTopView();
    return top != nullptr ? top->getMaximumWidth() : std::nullopt;
}

void RootView::onTooltipsEnabledUpdated (bool enabled)
{
    // Only the flag is captured; the view arrives as a reference. Enabling twice keeps the
    // existing window.
    kdsp::runOnMessageThread (self, [enabled] (RootView& view) {
        if (! enabled)
            view.tooltipWindow.reset();
        else if (view.tooltipWindow == nullptr)
            view.tooltipWindow = std::make_unique<juce::TooltipWindow> (nullptr, tooltipDelayMilliseconds);
    });
}
