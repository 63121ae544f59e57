#pragma once

#include <JuceHeader.h>

#include <toml++/toml.h>

/** Options read once from the user's TOML options file; read-only after construction. */
class StartupOptions
{
public:
    explicit StartupOptions (const juce::File& file);

    /** Parses the file and replaces the loaded values; throws what the parser throws. */
    void loadFromFile (const juce::File& file);

    template <typename Type>
    void addOption (const std::string& key, const std::string& description, Type defaultValue)
    {
        toml::table option;
        option.insert_or_assign ("description", description);
        option.insert_or_assign ("defaultValue", defaultValue);
        options.insert_or_assign (key, std::move (option));
    }

    /** A boolean option: a boolean gives its value, an integer true when non-zero, else the default. */
    bool getBool (const std::string& key, bool defaultValue) const;

    const toml::table& getOptions() const noexcept { return options; }
    const toml::table& getValues() const noexcept { return values; }

private:
    toml::table options;
    toml::table values;
};
