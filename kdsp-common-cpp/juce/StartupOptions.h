#pragma once

#include <juce_core/juce_core.h>

#include <toml++/toml.h>

#include <functional>
#include <string>

/** Options read once from the user's TOML options file; read-only after construction. */
class StartupOptions
{
public:
    /** Reads the file when it exists as a file; a file that fails to load leaves every option at its default. */
    explicit StartupOptions (const juce::File& file);

    using Loader = std::function<void (StartupOptions&, const juce::File&)>;

    /** The same, with the loading step replaced; lets tests make loading fail in any way. */
    StartupOptions (const juce::File& file, const Loader& load);

    /** Parses the file and replaces the loaded values; throws what the parser throws. */
    void loadFromFile (const juce::File& file);

    /** Declares a known option; an option already declared under this key stays as it is. */
    template <typename Type>
    void addOption (const std::string& key, const std::string& description, Type defaultValue)
    {
        toml::table option;
        option.insert ("description", description);
        option.insert ("defaultValue", defaultValue);
        options.insert (key, std::move (option));
    }

    /** A boolean option: a boolean gives its value, an integer true when non-zero, anything else the default. */
    bool getBool (const std::string& key, bool defaultValue) const;

    const toml::table& getOptions() const noexcept { return options; }
    const toml::table& getValues() const noexcept { return values; }

private:
    toml::table options;
    toml::table values;
};
