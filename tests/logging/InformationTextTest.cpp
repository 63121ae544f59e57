/*
 * Checks the texts that describe the build, the user and the machine. The formatters are given
 * hand-filled structures, so spacing, units and line ends can be compared exactly; the collecting
 * functions are then compared with the project's constants or with what JUCE reports here. The
 * last test captures the log to see how the build text is entered.
 */
#include "LogTestSupport.h"

#include <juce/logging/Logging.h>

#include <gtest/gtest.h>

namespace
{
using namespace logging_test;

TEST (InformationTexts, BuildInformationLinesUpTheValuesInOneColumn)
{
    // The fields are filled by position, so reordering the structure's members would swap values
    // here without a compile error between strings.
    const Logging::BuildInformation info { "Maker", "Product", "v1.2.3", "45", "com.maker.product", "Release" };

    // The longest label, "Project application name:", has 25 characters; with one space after it,
    // values start after 26. Lines end in a bare "\n" here, unlike the user and system texts.
    EXPECT_EQ (Logging::formatBuildInformation (info),
               "Project manufacturer:     Maker\n"
               "Project application name: Product\n"
               "Project version string:   v1.2.3\n"
               "Project build number:     45\n"
               "Project bundle id:        com.maker.product\n"
               "Build config:             Release\n");
}

TEST (InformationTexts, BuildInformationDescribesThisProduct)
{
    const auto info = Logging::collectBuildInformation();

    EXPECT_EQ (info.manufacturer, "Kestrelmoors DSP");
    EXPECT_EQ (info.applicationName, "Ormelt Delay");
    EXPECT_EQ (info.versionString, "v2.5.3");
    EXPECT_EQ (info.buildNumber, "386");
    // The bundle id is compared with the build's own macro, the other values with literals that
    // must change along with the project's settings.
    EXPECT_EQ (info.bundleId, ORMELT_BUNDLE_ID);
#if JUCE_DEBUG
    EXPECT_EQ (info.buildConfig, "Debug");
#else
    EXPECT_EQ (info.buildConfig, "Release");
#endif
    EXPECT_EQ (Logging::getBuildInformation(), Logging::formatBuildInformation (info));
}

TEST (InformationTexts, UserInformationHasFourCrLfLines)
{
    // Values start after 20 characters: two of indent, the 17 of "Display language:" and one
    // space.
    EXPECT_EQ (Logging::formatUserInformation ({ "GB", "en", "English (United Kingdom)" }),
               "User information: \r\n"
               "  Region:           GB\r\n"
               "  Language:         en\r\n"
               "  Display language: English (United Kingdom)\r\n");
}

TEST (InformationTexts, SystemInformationWritesNumbersPlainWithUnitsAndTheBitnessAsWord)
{
    Logging::SystemInformation info;
    info.operatingSystem = "Windows 11";
    info.device = "Desk";
    info.deviceManufacturer = "Acme";
    info.logicalCores = 16;
    info.physicalCores = 8;
    // Memory and clock speed are numbers without a unit; the formatter appends "MB" and "MHz" with
    // no space or digit grouping, so 32768 becomes "32768MB".
    info.memoryMegabytes = 32768;
    info.cpuVendor = "GenuineIntel";
    info.cpuModel = "Some CPU @ 3.00GHz";
    info.cpuSpeedMegahertz = 3000;
    info.juceVersion = "JUCE v7.0.5";
    info.is64Bit = true;

    const juce::String expected = "System information:    \r\n"
                                  "  OS:                  Windows 11\r\n"
                                  "  Device:              Desk\r\n"
                                  "  Device manufacturer: Acme\r\n"
                                  "  CPU logical cores:   16\r\n"
                                  "  CPU physical cores:  8\r\n"
                                  "  Memory size:         32768MB\r\n"
                                  "  CPU Vendor:          GenuineIntel\r\n"
                                  "  CPU Model:           Some CPU @ 3.00GHz\r\n"
                                  "  CPU Speed:           3000MHz\r\n"
                                  "  JUCE Version:        JUCE v7.0.5\r\n"
                                  "  64bit (OS):          true\r\n";
    EXPECT_EQ (Logging::formatSystemInformation (info), expected);

    // Only the flag changes, so checking the end of the text is enough.
    info.is64Bit = false;
    EXPECT_TRUE (Logging::formatSystemInformation (info).endsWith ("  64bit (OS):          false\r\n"));
}

TEST (InformationTexts, CollectedTextsComeFromThisMachine)
{
    const auto system = Logging::getSystemInformation();
    EXPECT_TRUE (system.startsWith ("System information:    \r\n  OS:                  " + juce::SystemStats::getOperatingSystemName() + "\r\n"));
    // The empty third argument means no quote characters, so a quotation mark in a device name
    // cannot hide a line break. The heading and eleven fields make the 12 lines.
    EXPECT_EQ (juce::StringArray::fromTokens (system, "\n", {}).size(), 13); // 12 lines and what follows the last
    EXPECT_TRUE (system.contains ("  JUCE Version:        " + juce::SystemStats::getJUCEVersion() + "\r\n"));
    // Expects a 64-bit operating system; on a 32-bit one this line would fail.
    EXPECT_TRUE (system.endsWith ("  64bit (OS):          true\r\n"));

    const auto user = Logging::getUserInformation();
    EXPECT_TRUE (user.startsWith ("User information: \r\n  Region:           " + juce::SystemStats::getUserRegion() + "\r\n"));
    EXPECT_TRUE (user.endsWith ("  Display language: " + juce::SystemStats::getDisplayLanguage() + "\r\n"));
}

TEST (InformationTexts, BuildInformationIsLoggedAtInfoUnderItsHeading)
{
    // Capturing has to begin before the call, or the entry would go to the previous default
    // logger.
    ScopedCapturingLogger capture;
    Logging::logBasicBuildInformation();

    const auto entries = capture.log.lines();
    // The heading and all six values form one entry, not one per line, so other threads' lines
    // cannot fall between them.
    ASSERT_EQ (entries.size(), 1u);
    EXPECT_EQ (entries[0].level, spdlog::level::info);
    EXPECT_EQ (entries[0].text, "Project and build info:\n" + Logging::getBuildInformation());
}
} // namespace
