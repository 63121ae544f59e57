/*
 * Asks the host's info command about the built plug-in and compares the JSON report with values
 * written out here: its identity, its parameters and the channel layouts it accepts. Each test
 * calls runInfo, which starts one host process, checks its exit code and hands the output to
 * parseReport. A deliberate change to the plug-in's identity, parameters or layouts therefore
 * needs the matching change here.
 */
#include "HostProcess.h"

#include <gtest/gtest.h>

#include <map>

using namespace host_testing;

namespace
{
// A row's position in the table is the index expected in the report, so the rows cannot be
// reordered freely.
struct ExpectedParameter
{
    const char* id;
    const char* name;
    // Normalised from 0 to 1, while defaultText is what the user reads: LowPass at 1.0 shows
    // 20000.0, and Pan at 0.5 shows 0.
    float defaultValue;
    const char* defaultText;
    // Decides both the discrete flag and the step count: 2 for a switch, JUCE's default number of
    // steps otherwise.
    bool isSwitch;
};

// The host's parameter order is the plug-in's own: automation and saved projects rely on it.
const ExpectedParameter expectedParameters[] {
    { "Volume", "Global Volume", 0.5f, "+0.00 dB", false },
    { "Center", "Global Center", 0.5f, "50", false },
    { "LFE", "Global LFE", 0.5f, "+0.00 dB", false },
    { "Pan", "Global Pan", 0.5f, "0", false },
    { "FrontRear", "Global FrontRear", 0.5f, "0", false },
    { "TopBottom", "Global TopBottom", 0.5f, "0", false },
    { "HiPass", "Global Hi-Pass", 0.0f, "20.0", false },
    { "LowPass", "Global Low-Pass", 1.0f, "20000.0", false },
    { "Pitch", "Global Pitch", 0.5f, "0.00", false },
    { "VolumeEnabled", "Volume Enabled", 1.0f, "On", true },
    { "PanEnabled", "Pan Enabled", 1.0f, "On", true },
    { "HiPassLowPassEnabled", "Hi-Pass/Low-Pass Enabled", 1.0f, "On", true },
    { "PitchEnabled", "Pitch Enabled", 0.0f, "Off", true },
    { "DryWet", "Dry-Wet", 0.5f, "50", false },
};

// A VST3 host sees numeric ids only; JUCE's wrapper derives them from the string IDs.
juce::String vst3IdFor (const char* stringId)
{
    // The mask clears the top bit, so a negative hash still gives a positive id: -1 becomes
    // 2147483647. The result is decimal text because the report's id is compared as a string;
    // "LFE" hashes to 75275.
    return juce::String (static_cast<juce::uint32> (juce::String (stringId).hashCode()) & 0x7fffffffu);
}

// ctest runs every test in a process of its own, so each asks the host once.
juce::var runInfo()
{
    const auto run = runHost ({ "info", "--plugin", getPluginBundle().getFullPathName(), "--json" });
    EXPECT_EQ (run.exitCode, 0) << run.err;
    return parseReport (run);
}
} // namespace

TEST (HostInfo, LoadsWithItsIdentity)
{
    const auto info = runInfo();
    // Refers into info, which must therefore stay a named variable for the whole test.
    const auto& plugin = info["plugin"];

    EXPECT_EQ (plugin["name"].toString(), "Ormelt Delay");
    EXPECT_EQ (plugin["vendor"].toString(), "Kestrelmoors DSP");
    EXPECT_EQ (plugin["version"].toString(), "2.5.3.386");
    EXPECT_EQ (plugin["format"].toString(), "VST3");
    // The category is one string with several parts, so each is looked for without relying on
    // their order or separator.
    EXPECT_TRUE (plugin["category"].toString().contains ("Fx")) << plugin["category"].toString();
    EXPECT_TRUE (plugin["category"].toString().contains ("Spatial")) << plugin["category"].toString();
    EXPECT_EQ (plugin["manufacturerCode"].toString(), "Ksml");
    EXPECT_EQ (plugin["pluginCode"].toString(), "Zade");
    EXPECT_FALSE (static_cast<bool> (plugin["acceptsMidi"]));
    EXPECT_FALSE (static_cast<bool> (plugin["isInstrument"]));
    EXPECT_TRUE (static_cast<bool> (plugin["hasEditor"]));
    EXPECT_EQ (static_cast<double> (plugin["tailSeconds"]), 10.0);
    EXPECT_EQ (static_cast<int> (plugin["latencySamples"]), 0); // no pitch shifting by default
}

TEST (HostInfo, ShowsTheFourteenParametersInOrder)
{
    const auto info = runInfo();
    const auto* parameters = info["parameters"].getArray();
    ASSERT_NE (parameters, nullptr);

    // The fourteen, then the bypass switch that JUCE's VST3 wrapper adds for the host.
    ASSERT_EQ (parameters->size(), 15);

    for (int i = 0; i < 14; ++i)
    {
        const auto& expected = expectedParameters[i];
        const auto& p = (*parameters)[i];
        // Adds the parameter's string id to any failure in this pass of the loop.
        SCOPED_TRACE (expected.id);

        EXPECT_EQ (static_cast<int> (p["index"]), i);
        EXPECT_EQ (p["id"].toString(), vst3IdFor (expected.id));
        EXPECT_EQ (p["name"].toString(), expected.name);
        EXPECT_NEAR (static_cast<double> (p["default"]), expected.defaultValue, 1e-6);
        EXPECT_EQ (p["defaultText"].toString(), expected.defaultText);
        EXPECT_EQ (static_cast<bool> (p["discrete"]), expected.isSwitch);
        EXPECT_EQ (static_cast<int> (p["steps"]), expected.isSwitch ? 2 : juce::AudioProcessor::getDefaultNumParameterSteps());
        EXPECT_TRUE (static_cast<bool> (p["automatable"]));
        EXPECT_FALSE (static_cast<bool> (p["bypass"]));
    }

    EXPECT_TRUE (static_cast<bool> ((*parameters)[14]["bypass"]));
}

TEST (HostInfo, AcceptsMonoOrStereoIntoAnyWiderLayoutAndSurroundPassThrough)
{
    const auto info = runInfo();
    const auto* layouts = info["layouts"].getArray();
    ASSERT_NE (layouts, nullptr);
    // Five input layouts times five outputs, the names in the map below.
    ASSERT_EQ (layouts->size(), 25);

    const std::map<juce::String, int> channels { { "mono", 1 }, { "stereo", 2 }, { "5.1", 6 }, { "7.1.2", 10 }, { "7.1.4", 12 } };

    for (const auto& layout : *layouts)
    {
        const auto in = layout["input"].toString();
        const auto out = layout["output"].toString();
        // Mono and stereo may go to any layout with at least as many channels; the others only to
        // themselves. So mono:5.1 passes (6 >= 1), stereo:mono fails (1 < 2), and 5.1:7.1.4 fails
        // although the output is wider. That makes 5 + 4 + 3 = 12 supported pairs of the 25.
        const auto expected = ((in == "mono" || in == "stereo") && channels.at (out) >= channels.at (in)) || in == out;

        EXPECT_EQ (static_cast<bool> (layout["supported"]), expected) << in << ":" << out;
    }
}
