#pragma once

#include <juce_core/juce_core.h>

namespace kdsp
{
/** Forwards everything written through juce::Logger into the module's log, at error level. */
class SpdlogLogger : public juce::Logger
{
public:
    ~SpdlogLogger() override;

    void logMessage (const juce::String& message) override;
};
} // namespace kdsp
