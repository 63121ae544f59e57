#include "DialogParent.h"

juce::Component* findDialogParent (juce::Component& from)
{
    auto* top = from.getTopLevelComponent();

    if (top == &from || dynamic_cast<juce::DialogWindow*> (top) != nullptr)
        return nullptr;

    return top;
}
