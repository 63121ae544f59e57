/*
 * Runs the command-line host with command lines that must fail and checks how it refuses them.
 * Each row of one table holds a function that builds the arguments, the exit code to expect and a
 * fragment of the error text. The parameterised test makes a scratch folder, lets the row's
 * function fill it and name paths in it, passes the arguments to runHost, then checks the exit
 * code, stderr and the absence of out.wav.
 */
#include "HostProcess.h"

#include <gtest/gtest.h>

using namespace host_testing;

namespace
{
// Expected where the command line itself is well formed but a file, a folder, the bundle or the
// plug-in's choice of layouts stands in the way.
constexpr int commandFailed = 1;
constexpr int wrongCommandLine = 2;

struct ErrorCase
{
    const char* description;
    // A function rather than a finished list, because the paths depend on a folder that exists
    // only while the test runs. It may also create files there, which are then in place before the
    // host starts.
    std::function<juce::StringArray (const ScratchFolder&)> arguments;
    int exitCode;
    // Matched as a substring of stderr, so a fragment is enough.
    const char* message;
};

juce::String bundle()
{
    return getPluginBundle().getFullPathName();
}

// The base command is complete without the extra options, so a failure comes from what the row
// adds. The extras go last, after --output.
juce::StringArray renderDemo (const ScratchFolder& s, const juce::StringArray& extra)
{
    juce::StringArray arguments { "render", "--plugin", bundle(), "--generate", "demo", "--seconds", "0.1", "--output", s.path ("out.wav") };
    arguments.addArray (extra);
    return arguments;
}

// Two layout rows show where the codes divide: "stereo:quad" has a name the host does not know and
// gives 2, while "stereo:mono" has two known names that the plug-in refuses and gives 1.
const ErrorCase errorCases[] {
    { "no command", [] (const ScratchFolder&) { return juce::StringArray(); }, wrongCommandLine, "no command" },
    { "unknown command", [] (const ScratchFolder&) { return juce::StringArray { "play" }; }, wrongCommandLine, "unknown command 'play'" },
    { "missing plug-in", [] (const ScratchFolder&) { return juce::StringArray { "info" }; }, wrongCommandLine, "missing --plugin" },
    { "unknown option", [] (const ScratchFolder& s) { return renderDemo (s, { "--speed", "2" }); }, wrongCommandLine, "unknown option '--speed'" },
    { "unknown signal", [] (const ScratchFolder& s) { return juce::StringArray { "render", "--plugin", bundle(), "--generate", "noise", "--output", s.path ("out.wav") }; }, wrongCommandLine, "--generate must be" },
    { "both inputs", [] (const ScratchFolder& s) { return renderDemo (s, { "--input", s.path ("in.wav") }); }, wrongCommandLine, "either --input" },
    { "bad layout name", [] (const ScratchFolder& s) { return renderDemo (s, { "--layout", "stereo:quad" }); }, wrongCommandLine, "unknown channel layout" },
    { "bad time signature", [] (const ScratchFolder& s) { return renderDemo (s, { "--time-signature", "0/4" }); }, wrongCommandLine, "--time-signature" },
    { "play head and none", [] (const ScratchFolder& s) { return renderDemo (s, { "--no-playhead", "--bpm", "100" }); }, wrongCommandLine, "--no-playhead" },
    { "unknown parameter", [] (const ScratchFolder& s) { return renderDemo (s, { "--set", "Feedback=0.5" }); }, wrongCommandLine, "no parameter 'Feedback'" },
    { "value out of range", [] (const ScratchFolder& s) { return renderDemo (s, { "--set", "DryWet=1.5" }); }, wrongCommandLine, "normalised number" },
    { "automation without times", [] (const ScratchFolder& s) { return renderDemo (s, { "--automate", "DryWet=0:1" }); }, wrongCommandLine, "--automate needs ID=FROM:TO@START:END" },
    { "automation with one value", [] (const ScratchFolder& s) { return renderDemo (s, { "--automate", "DryWet=1@0:0.05" }); }, wrongCommandLine, "--automate needs ID=FROM:TO@START:END" },
    { "automation time not a number", [] (const ScratchFolder& s) { return renderDemo (s, { "--automate", "DryWet=0:1@start:0.05" }); }, wrongCommandLine, "--automate needs ID=FROM:TO@START:END" },
    { "automation ending before it starts", [] (const ScratchFolder& s) { return renderDemo (s, { "--automate", "DryWet=0:1@0.05:0.01" }); }, wrongCommandLine, "START no later than END" },
    { "automation of an unknown parameter", [] (const ScratchFolder& s) { return renderDemo (s, { "--automate", "Feedback=0:1@0:0.05" }); }, wrongCommandLine, "no parameter 'Feedback'" },
    { "automated value out of range", [] (const ScratchFolder& s) { return renderDemo (s, { "--automate", "DryWet=0:2@0:0.05" }); }, wrongCommandLine, "normalised number" },
    { "gesture without automation", [] (const ScratchFolder& s) { return renderDemo (s, { "--gesture" }); }, wrongCommandLine, "--gesture wraps the changes of --automate" },
    { "no such bundle", [] (const ScratchFolder& s) { return juce::StringArray { "info", "--plugin", s.path ("Missing.vst3") }; }, commandFailed, "no such plug-in" },
    { "bundle without a module", [] (const ScratchFolder& s) {
          // Creates Empty.vst3 as the parent on the way. The bundle path then exists, so the run
          // gets past "no such plug-in" and fails at loading instead.
          s.file ("Empty.vst3").getChildFile ("Contents").createDirectory();
          return juce::StringArray { "info", "--plugin", s.path ("Empty.vst3") }; }, commandFailed, "no VST3 plug-in could be loaded" },
    { "5.1 into 7.1.4", [] (const ScratchFolder& s) { return renderDemo (s, { "--layout", "5.1:7.1.4" }); }, commandFailed, "does not accept the layout 5.1:7.1.4" },
    { "stereo into mono", [] (const ScratchFolder& s) { return renderDemo (s, { "--layout", "stereo:mono" }); }, commandFailed, "does not accept the layout stereo:mono" },
    { "missing input", [] (const ScratchFolder& s) { return juce::StringArray { "render", "--plugin", bundle(), "--input", s.path ("in.wav"), "--output", s.path ("out.wav") }; }, commandFailed, "no such input file" },
    { "input is not audio", [] (const ScratchFolder& s) {
          // The file has to exist, or the run would stop at "no such input file" before trying to
          // read it.
          s.file ("in.wav").replaceWithText ("not a wave file");
          return juce::StringArray { "render", "--plugin", bundle(), "--input", s.path ("in.wav"), "--output", s.path ("out.wav") }; }, commandFailed, "cannot read audio" },
    { "output folder missing", [] (const ScratchFolder& s) { return juce::StringArray { "render", "--plugin", bundle(), "--generate", "demo", "--output", s.path ("no/out.wav") }; }, commandFailed, "no such folder" },
    { "missing state", [] (const ScratchFolder& s) { return juce::StringArray { "load-state", "--plugin", bundle(), "--state", s.path ("state.bin") }; }, commandFailed, "no such file" },
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ErrorCase. Without it a failure would show the parameter as raw bytes.
void PrintTo (const ErrorCase& c, std::ostream* os)
{
    *os << c.description;
}

class HostErrors : public testing::TestWithParam<ErrorCase>
{
};
} // namespace

TEST_P (HostErrors, ExitWithAReasonAndWriteNothing)
{
    const auto& c = GetParam();
    // Must outlive the run and the checks, since its destructor deletes the folder.
    const ScratchFolder scratch;
    const auto run = runHost (c.arguments (scratch));

    EXPECT_EQ (run.exitCode, c.exitCode) << run.err;
    // The prefix and the fragment are looked for separately, because stderr can also hold what the
    // plug-in printed. For "unknown option", both the prefix and "unknown option '--speed'" must
    // appear somewhere in it.
    EXPECT_TRUE (run.err.contains ("ormelt-host: error: ") && run.err.contains (c.message)) << run.err;
    // No row creates out.wav itself, so if it is there the host wrote it.
    EXPECT_FALSE (scratch.file ("out.wav").exists());
}

// Test names take only letters, digits and underscores, so the descriptions with their spaces
// cannot serve. The index counts from 0, making "unknown command" case1; a row inserted in the
// middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P (Cases, HostErrors, testing::ValuesIn (errorCases), [] (const testing::TestParamInfo<ErrorCase>& info) { return "case" + std::to_string (info.index); });
