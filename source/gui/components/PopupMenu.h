#pragma once

#include "PopupBackgroundComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/**
    The editor's own popup list: text items on the popup panel, shown in a modal
    CustomDialogWindow below an anchor. Choosing an item calls its function and closes the list;
    a click outside it closes it too.
*/
class PopupMenu
{
public:
    class ContentComponent : public PopupBackgroundComponent
    {
    public:
        ContentComponent();
        ~ContentComponent() override;

        void resized() override;

        /** Takes the item and shows it below the others. */
        void addItem (std::unique_ptr<juce::Component> item);

        /** The items' heights and 20 px above and below them. */
        int getContentHeight() const;

    private:
        juce::OwnedArray<juce::Component> items;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ContentComponent)
    };

    class TextItem : public juce::Component
    {
    public:
        TextItem (const juce::String& text, std::function<void()> callback);
        ~TextItem() override;

        void mouseEnter (const juce::MouseEvent& event) override;
        void mouseExit (const juce::MouseEvent& event) override;
        void mouseDown (const juce::MouseEvent& event) override;
        void paint (juce::Graphics& g) override;

        const juce::String& getText() const noexcept { return text; }

    private:
        juce::String text;
        std::function<void()> callback;
        bool hovered = false; // from the enter and exit events, which need no pointer query

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextItem)
    };

    PopupMenu();
    ~PopupMenu();

    void addItem (const juce::String& text, std::function<void()> callback);

    /**
        Shows the list below the anchor, inside the parent (on the desktop without one), 150 px
        wide. The window takes the content: the menu is empty afterwards. Returns the window, or
        null when there was nothing to show.
    */
    juce::Component* show (juce::Component* anchor, juce::Component* parent);

    static constexpr int width = 150;
    static constexpr int itemHeight = 26;

private:
    std::unique_ptr<ContentComponent> content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopupMenu)
};
