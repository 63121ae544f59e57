/*
 * Turns a sub-command's arguments into a map from option name to the values given, and throws
 * UsageError for anything the command's option list does not accept. The constructor does all the
 * parsing; the getters only read the map and convert text on demand, so a malformed number is
 * reported when a command asks for it, not while parsing. A flag is stored as a name with an empty
 * list, which is how presence is told apart from a value.
 */
#include "CommandLine.h"

#include <cmath>
#include <cstdlib>

namespace ormelt_host
{
namespace
{
const OptionSpec* findSpec (std::initializer_list<OptionSpec> accepted, const juce::String& name)
{
    for (const auto& spec : accepted)
        if (name == spec.name)
            return &spec;

    return nullptr;
}
} // namespace

Options::Options (const juce::StringArray& arguments, std::initializer_list<OptionSpec> accepted)
{
    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        // A bare "--" is refused here, and so is a word that no option takes: in "--json x" the
        // flag leaves x to be read as an argument of its own.
        if (! argument.startsWith ("--") || argument.length() == 2)
            throw UsageError ("unexpected argument '" + argument.toStdString() + "'");

        auto name = argument.substring (2);
        std::optional<juce::String> inlineValue;

        if (name.containsChar ('='))
        {
            // Only the first '=' splits, so "--automate=a=0:1@2:3" gives the name "automate" and
            // the value "a=0:1@2:3". The value has to be cut out before name is shortened.
            inlineValue = name.fromFirstOccurrenceOf ("=", false, false);
            name = name.upToFirstOccurrenceOf ("=", false, false);
        }

        const auto* spec = findSpec (accepted, name);

        if (spec == nullptr)
            throw UsageError ("unknown option '--" + name.toStdString() + "'");

        if (values.count (name) != 0 && ! spec->repeatable)
            throw UsageError ("option '--" + name.toStdString() + "' given more than once");

        if (! spec->takesValue)
        {
            if (inlineValue)
                throw UsageError ("option '--" + name.toStdString() + "' takes no value");

            // operator[] creates the empty list that makes has() true for a flag.
            values[name];
            continue;
        }

        if (! inlineValue)
        {
            if (i + 1 >= arguments.size())
                throw UsageError ("option '--" + name.toStdString() + "' needs a value");

            // The next argument is taken whatever it looks like, so negative numbers work, but
            // "--plugin --json" makes "--json" the value.
            inlineValue = arguments[++i];
        }

        values[name].add (*inlineValue);
    }
}

bool Options::has (const juce::String& name) const
{
    return values.count (name) != 0;
}

juce::String Options::get (const juce::String& name, const juce::String& fallback) const
{
    const auto it = values.find (name);
    // For a repeated option the last value wins; getAll() returns them in the order given.
    return it == values.end() || it->second.isEmpty() ? fallback : it->second[it->second.size() - 1];
}

juce::String Options::require (const juce::String& name) const
{
    // "--plugin=" stores an empty value and counts as missing.
    if (! has (name) || get (name).isEmpty())
        throw UsageError ("missing --" + name.toStdString());

    return get (name);
}

juce::StringArray Options::getAll (const juce::String& name) const
{
    const auto it = values.find (name);
    return it == values.end() ? juce::StringArray() : it->second;
}

std::optional<double> Options::getNumber (const juce::String& name, double minimum, double maximum) const
{
    if (! has (name))
        return {};

    const auto number = parseNumber (get (name));

    if (! number || *number < minimum || *number > maximum)
        throw UsageError ("--" + name.toStdString() + " must be a number from " + juce::String (minimum).toStdString()
                          + " to " + juce::String (maximum).toStdString() + ", not '" + get (name).toStdString() + "'");

    return number;
}

std::optional<int> Options::getInteger (const juce::String& name, int minimum, int maximum) const
{
    const auto number = getNumber (name, minimum, maximum);

    if (! number)
        return {};

    if (std::floor (*number) != *number)
        throw UsageError ("--" + name.toStdString() + " must be a whole number, not '" + get (name).toStdString() + "'");

    // getNumber() has already held the value between two int bounds, so the cast cannot overflow.
    return static_cast<int> (*number);
}

std::optional<double> parseNumber (const juce::String& text)
{
    const auto trimmed = text.trim().toStdString();

    if (trimmed.empty())
        return {};

    char* end = nullptr;
    const auto value = std::strtod (trimmed.c_str(), &end);

    // strtod stops at the first character it cannot use: "12abc" leaves end at 'a' and is refused.
    // "inf", "nan" and an overflowing "1e999" are read to the end, so the finite check has to
    // catch them.
    if (end != trimmed.c_str() + trimmed.size() || ! std::isfinite (value))
        return {};

    return value;
}
} // namespace ormelt_host
