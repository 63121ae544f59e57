#include "StartupOptions.h"

#include "logging/Log.h"

#include <sstream>

StartupOptions::StartupOptions (const juce::File& file)
    : StartupOptions (file, [] (StartupOptions& self, const juce::File& f) { self.loadFromFile (f); })
{
}

StartupOptions::StartupOptions (const juce::File& file, const Loader& load)
{
    if (! file.existsAsFile() || ! load)
        return;

    // The options are a convenience: nothing that goes wrong reading them may stop the
    // processor, and so the host, from starting.
    try
    {
        load (*this, file);
    }
    catch (const std::exception& e)
    {
        KDSP_LOG_ERROR ("Failed to load startup options from file: {}", e.what());
        values = {};
    }
    catch (...)
    {
        KDSP_LOG_ERROR ("Caught unknown exception");
        values = {};
    }
}

void StartupOptions::loadFromFile (const juce::File& file)
{
    auto parsed = toml::parse_file (file.getFullPathName().toStdString());
    values = std::move (parsed);

    std::ostringstream printed;
    printed << values << "\n";
    KDSP_LOG_INFO ("Loaded startup options from \"{}\"\n{}", file.getFullPathName().toStdString(), printed.str());
}

bool StartupOptions::getBool (const std::string& key, bool defaultValue) const
{
    // toml++'s permissive read: an integer reads as "non-zero", any other type as absent.
    return values[key].value_or (defaultValue);
}
