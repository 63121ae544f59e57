#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Makes DelayLookAndFeel the default look-and-feel while at least one scope is alive.

    Every open editor holds one. The first scope installs the module's look-and-feel as JUCE's
    default; the last one to go clears the default again, provided it is still ours. JUCE keeps
    the default after the editors close, and the module's look-and-feel is a static: without
    this, it would be destroyed at unload while still the default. Message thread only.
*/
class DefaultLookAndFeelScope
{
public:
    DefaultLookAndFeelScope();
    ~DefaultLookAndFeelScope();

    /** How many scopes are alive. */
    static int getNumActiveScopes() noexcept;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DefaultLookAndFeelScope)
};
