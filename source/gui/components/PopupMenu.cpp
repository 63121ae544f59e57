/*
 * Collects text items in a content component and shows them in a dialog window. The menu owns the
 * content only until show() moves it into the dialog, so each filled list is shown once: another
 * show() returns null until addItem starts a new list. A press on an item runs its callback and
 * then ends the dialog's modal state.
 */
#include "PopupMenu.h"

#include "CustomDialogWindow.h"

#include <gui/lookandfeel/Fonts.h>
#include <gui/lookandfeel/Palette.h>

//==============================================================================
PopupMenu::ContentComponent::ContentComponent() = default;
PopupMenu::ContentComponent::~ContentComponent() = default;

void PopupMenu::ContentComponent::addItem (std::unique_ptr<juce::Component> item)
{
    addAndMakeVisible (items.add (item.release()));
}

int PopupMenu::ContentComponent::getContentHeight() const
{
    // The 40 px are the 20 px margins that resized() keeps above and below the items: three items
    // of 30 px need 130.
    auto height = 40;

    for (auto* item : items)
        height += item->getHeight();

    return height;
}

void PopupMenu::ContentComponent::resized()
{
    const auto bounds = getLocalBounds();
    auto y = bounds.getY() + 20;
    auto available = juce::jmax (bounds.getHeight() - 40, 0);

    for (auto* item : items)
    {
        // When space runs short the later items shrink, down to 0: in a height of 100, three items
        // of 30 px get 30, 30 and 0.
        const auto height = juce::jmin (item->getHeight(), available);
        item->setBounds (bounds.getX() + 11, y, juce::jmax (bounds.getWidth() - 22, 0), height);
        y += height;
        available -= height;
    }
}

//==============================================================================
PopupMenu::TextItem::TextItem (const juce::String& itemText, std::function<void()> itemCallback)
    : text (itemText),
      callback (std::move (itemCallback))
{
    // JUCE repaints the item when the pointer enters or leaves, so the hover handlers only set the
    // flag.
    setRepaintsOnMouseActivity (true);
}

PopupMenu::TextItem::~TextItem() = default;

void PopupMenu::TextItem::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
}

void PopupMenu::TextItem::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
}

void PopupMenu::TextItem::mouseDown (const juce::MouseEvent&)
{
    // The callback may delete this item, so the dialog is looked up only if the item still exists.
    const SafePointer<TextItem> self (this);

    if (callback)
        callback();

    if (self != nullptr)
        if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
            window->exitModalState (0);
}

void PopupMenu::TextItem::paint (juce::Graphics& g)
{
    if (hovered)
        g.fillAll (Palette::buttonBackground);

    const auto bounds = getLocalBounds();
    g.setColour (Palette::textWhite);
    g.setFont (getRalewayMediumFont (-1.0f));
    g.drawText (text,
                juce::Rectangle<int> (bounds.getX() + 20, bounds.getY(), juce::jmax (bounds.getWidth() - 40, 0), juce::jmax (bounds.getHeight(), 0)),
                juce::Justification::centredLeft,
                true);
}

//==============================================================================
PopupMenu::PopupMenu() = default;
PopupMenu::~PopupMenu() = default;

void PopupMenu::addItem (const juce::String& text, std::function<void()> callback)
{
    if (content == nullptr)
        content = std::make_unique<ContentComponent>();

    auto item = std::make_unique<TextItem> (text, std::move (callback));
    // The height must be set here, because getContentHeight sums it; the width comes later from
    // the content's layout.
    item->setSize (0, itemHeight);
    content->addItem (std::move (item));
}

juce::Component* PopupMenu::show (juce::Component* anchor, juce::Component* parent)
{
    if (content == nullptr)
        return nullptr;

    // Sized before the launch, while the content is still owned here.
    content->setSize (width, content->getContentHeight());

    CustomDialogWindow::Options options;
    options.anchor = anchor;
    options.placement = 7;
    options.parent = parent;
    return options.launch (std::move (content));
}
