#pragma once

#include <JuceHeader.h>

#include <initializer_list>
#include <map>
#include <optional>
#include <stdexcept>

namespace ormelt_host
{
/** The command line is wrong: the host exits with code 2. */
struct UsageError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

/** The command could not do its job (plug-in, file, layout): the host exits with code 1. */
struct CommandFailure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

struct OptionSpec
{
    const char* name; // without the leading dashes
    bool takesValue;
    bool repeatable = false;
};

/** The options of one sub-command, checked against what that command accepts. */
class Options
{
public:
    Options (const juce::StringArray& arguments, std::initializer_list<OptionSpec> accepted);

    bool has (const juce::String& name) const;
    juce::String get (const juce::String& name, const juce::String& fallback = {}) const;
    juce::String require (const juce::String& name) const;
    juce::StringArray getAll (const juce::String& name) const;

    std::optional<double> getNumber (const juce::String& name, double minimum, double maximum) const;
    std::optional<int> getInteger (const juce::String& name, int minimum, int maximum) const;

private:
    std::map<juce::String, juce::StringArray> values;
};

/** A number written out in full ("0.5", "1e-3"); nothing else, no trailing text. */
std::optional<double> parseNumber (const juce::String& text);
} // namespace ormelt_host
