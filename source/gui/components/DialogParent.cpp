#include "DialogParent.h"

#include "RootView.h"

juce::Component* findEditorRoot (juce::Component& from)
{
    return from.findParentComponentOfClass<RootView>();
}

juce::Component* findDialogParent (juce::Component& from)
{
    if (auto* root = findEditorRoot (from))
        return root;

    // A view shown on its own, outside an editor: the outermost component of its window.
    auto* top = from.getTopLevelComponent();

    if (top == &from || dynamic_cast<juce::DialogWindow*> (top) != nullptr)
        return nullptr;

    return top;
}
