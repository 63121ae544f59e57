/*
 * Holds one juce::Value tied to a caller's source and passes its changes to a callback, which may
 * be unset.
 */
#include "ValueListener.h"

namespace kdsp
{
ValueListener::~ValueListener()
{
    if (value.has_value())
        value->removeListener (this);
}

void ValueListener::listenTo (const juce::Value& newValue)
{
    if (value.has_value())
        value->removeListener (this);

    value.emplace();
    value->referTo (newValue);
    value->addListener (this);
    // Adding a listener reports nothing by itself, so the current value is passed on here.
    valueChanged (*value);
}

bool ValueListener::setValue (const juce::var& newValue)
{
    if (! value.has_value())
        return false;

    value->setValue (newValue);
    return true;
}

void ValueListener::valueChanged (juce::Value& changed)
{
    if (onValueChanged)
        onValueChanged (changed);
}
} // namespace kdsp
