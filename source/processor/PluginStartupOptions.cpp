/*
 * Locates the options file and declares the one startup option, the level meter, which defaults to
 * false.
 */
#include "PluginStartupOptions.h"

juce::File getStartupOptionsFile()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".ormeltdelay");
}

void declareStartupOptions (StartupOptions& options)
{
    options.addOption ("show_level_meter", "When set to true, the main level meter will be shown.", false);
}
