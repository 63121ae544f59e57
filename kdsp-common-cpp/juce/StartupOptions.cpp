#include "StartupOptions.h"

#include "logging/Log.h"

#include <sstream>

StartupOptions::StartupOptions (const juce::File& file)
{
    if (! file.existsAsFile())
        return;

    try
    {
        loadFromFile (file);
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
    const auto* node = values.get (key);

    if (node == nullptr)
        return defaultValue;

    if (const auto* b = node->as_boolean())
        return b->get();

    if (const auto* i = node->as_integer())
        return i->get() != 0;

    return defaultValue;
}
