/*
 * Counts live scopes so that only the change from zero to one installs the look-and-feel and only
 * the return to zero can remove it.
 */
#include "DefaultLookAndFeelScope.h"

#include "DelayLookAndFeel.h"

namespace
{
// Needs no lock, since scopes are created and destroyed on the message thread.
int activeScopes = 0;
} // namespace

DefaultLookAndFeelScope::DefaultLookAndFeelScope()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (activeScopes++ == 0)
        juce::LookAndFeel::setDefaultLookAndFeel (&DelayLookAndFeel::getInstance());
}

DefaultLookAndFeelScope::~DefaultLookAndFeelScope()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (--activeScopes == 0 && &juce::LookAndFeel::getDefaultLookAndFeel() == &DelayLookAndFeel::getInstance())
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

int DefaultLookAndFeelScope::getNumActiveScopes() noexcept
{
    return activeScopes;
}
