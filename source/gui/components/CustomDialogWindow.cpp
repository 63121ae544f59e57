#include "CustomDialogWindow.h"

CustomDialogWindow::CustomDialogWindow (const Options& options, std::unique_ptr<juce::Component> content)
    : juce::DialogWindow (options.title,
                          options.backgroundColour,
                          options.escapeKeyCloses,
                          // A window made on the desktop and then moved into a component maps
                          // and unmaps a top-level X window: with a parent, never make one.
                          options.parent == nullptr,
                          options.anchor != nullptr ? juce::Component::getApproximateScaleFactorForComponent (options.anchor) : 1.0f),
      closeOnOutsideClick (options.closeOnOutsideClick),
      parent (options.parent),
      anchor (options.anchor)
{
    // JUCE makes a window's background opaque where the desktop cannot blend windows (X11
    // without a compositor); inside a parent there is nothing to blend, so keep the colour.
    if (options.parent != nullptr)
    {
        setColour (juce::ResizableWindow::backgroundColourId, options.backgroundColour);
        setOpaque (options.backgroundColour.isOpaque());
    }

    setResizable (options.resizable, options.useBottomRightCornerResizer);
    setResizeLimits (10, 10, 1000, 1000);
    setUsingNativeTitleBar (false);
    setTitleBarHeight (0);
    setDropShadowEnabled (options.dropShadow);

    const auto contentWidth = content != nullptr ? content->getWidth() : 0;
    const auto contentHeight = content != nullptr ? content->getHeight() : 0;
    setContentOwned (content.release(), true);

    // The window has a one-pixel border of its own around the content (transparent here): the
    // content, not the border, lies where the placement says, at its full size.
    if (options.anchor != nullptr)
        setBounds (getContentComponentBorder().addedTo (getPlacementBounds (options.parent, *options.anchor, options.placement, contentWidth, contentHeight)));
    else
        centreWithSize (getWidth(), getHeight());

    if (options.anchor != nullptr)
        options.anchor->addComponentListener (this);

    if (options.parent != nullptr)
        options.parent->addComponentListener (this);
}

CustomDialogWindow::~CustomDialogWindow()
{
    if (auto* p = parent.get())
    {
        p->removeComponentListener (this);
        p->repaint();
    }

    if (auto* a = anchor.get())
        a->removeComponentListener (this);
}

juce::Rectangle<int> CustomDialogWindow::getPlacementBounds (juce::Component* parentComponent, juce::Component& anchorComponent, int placement, int width, int height)
{
    const auto area = parentComponent != nullptr ? parentComponent->getLocalArea (&anchorComponent, anchorComponent.getLocalBounds())
                                                 : anchorComponent.getScreenBounds();
    const auto aw = area.getWidth();
    const auto ah = area.getHeight();
    const auto cx = area.getX() + (aw - width) / 2;
    const auto cy = area.getY() + (ah - height) / 2;

    const auto position = [&]() -> juce::Point<int> {
        switch (placement)
        {
            case 0: return { cx - width / 2 - 10, cy };
            case 2: return { cx + width / 2 + 10, cy };
            case 3: return { cx + aw - width / 2, cy - ah - 10 };
            case 4: return { cx, cy - ah - 10 };
            case 5: return { cx + width / 2 - aw, cy - ah - 10 };
            case 6: return { cx + width / 2 - aw, cy + ah + 10 };
            case 7: return { cx, cy + ah + 10 };
            case 8: return { cx + aw - width / 2, cy + ah + 10 };
            default: return { cx, cy };
        }
    }();

    return { position.x, position.y, width, height };
}

CustomDialogWindow* CustomDialogWindow::Options::launch (std::unique_ptr<juce::Component> content) const
{
    if (content == nullptr)
        return nullptr;

    auto* window = new CustomDialogWindow (*this, std::move (content));

    if (parent != nullptr)
    {
        const auto bounds = window->getBounds();
        parent->addAndMakeVisible (window);
        window->setBounds (bounds);
    }

    window->enterModalState (true, nullptr, true);
    window->toFront (false);
    return window;
}

void CustomDialogWindow::inputAttemptWhenModal()
{
    // Without closing on an outside click, such a click does nothing: no alert sound.
    if (closeOnOutsideClick)
        exitModalState (0);
}

void CustomDialogWindow::closeButtonPressed()
{
    exitModalState (0);
}

void CustomDialogWindow::componentBeingDeleted (juce::Component& component)
{
    if (deleting || (&component != anchor.get() && &component != parent.get()))
        return;

    // The modal manager does not delete a modal component whose parent goes away, and a window
    // left behind would keep its content (and the content its subscriptions) alive after the
    // editor has closed: go now, while the parent still knows this window as its child.
    deleting = true;
    delete this;
}
