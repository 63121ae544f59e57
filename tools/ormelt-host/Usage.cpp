/*
 * Builds the console host's help from one table of command names and text blocks. A known command
 * name yields its own block behind a usage prefix; any other string yields the general page, which
 * joins all blocks between an introduction and the exit codes. Both forms draw on the same table,
 * so each command is described once. The text is not derived from the option parsing and has to be
 * kept in step with it by hand.
 */
#include "Commands.h"

namespace ormelt_host
{
namespace
{
// Both pointers refer to string literals, which live as long as the program, so the table owns
// nothing.
struct CommandUsage
{
    const char* name;
    const char* text;
};

// The order here is the order on the general page. Blocks are joined without separators, so each
// must end in a newline and bring its own indent. Options and defaults are declared again where a
// command runs: runSaveState lists --set, and runBundleSnapshot holds the stereo:stereo default,
// so a change there needs one here too.
const CommandUsage usages[] {
    { "info",
      "  info --plugin PATH [--json]\n"
      "      The plug-in's identity, latency and tail, its parameters (index, id, name, default,\n"
      "      text of the default, steps) and which input:output layouts it accepts among mono,\n"
      "      stereo, 5.1, 7.1.2 and 7.1.4.\n" },
    { "render",
      "  render --plugin PATH (--input IN.wav | --generate demo|impulse|silence) --output OUT.wav\n"
      "         [--seconds S] [--layout IN:OUT] [--sample-rate HZ] [--block N]\n"
      "         [--bpm BPM] [--time-signature N/D] [--no-playhead]\n"
      "         [--set ID=VALUE ...] [--state STATE.bin] [--bypass] [--preroll S]\n"
      "         [--automate ID=FROM:TO@START:END ...] [--gesture] [--realtime] [--json]\n"
      "      Renders through the plug-in and writes a 32-bit float WAV with the output layout's\n"
      "      channels. Defaults: layout stereo:stereo (an input file's own channel count picks the\n"
      "      input side), 48000 Hz (an input file's own rate), block 512, 120 bpm in 4/4 on a\n"
      "      playing transport, 4 s of demo or 1 s of impulse or silence, an input file's length.\n"
      "      VALUE is normalised (0..1), or text:TEXT for the plug-in to convert. ID is the id\n"
      "      that 'info' lists, the plug-in's own string ID (e.g. DryWet) or the exact name.\n"
      "      --preroll runs S seconds of silence first and drops their output, so that settings\n"
      "      and the plug-in's smoothing have settled when the input starts (default 0).\n"
      "      --automate ramps a parameter from FROM to TO (each as VALUE above, text without ':'\n"
      "      or '@') between START and END, in seconds of the input after the pre-roll: before\n"
      "      each block that starts in that stretch the host sets the value at the block's start,\n"
      "      and TO before the first block at or after END (START = END: a step). It goes to the\n"
      "      plug-in as a DAW's automation does, in the next process call. --gesture wraps each\n"
      "      parameter's run of changes in a change gesture, as a user turning a knob.\n"
      "      --realtime renders as a live host does, not offline, each block at its time.\n"
      "      The demo signal: clicks on every beat, then a sustained chord, then room for echoes.\n" },
    { "save-state",
      "  save-state --plugin PATH --output STATE.bin [--set ID=VALUE ...]\n"
      "      Saves the state of a fresh instance (after the settings) as the plug-in writes it.\n" },
    { "load-state",
      "  load-state --plugin PATH --state STATE.bin [--output AGAIN.bin]\n"
      "      Loads a state into a fresh instance, and optionally saves that instance's state.\n" },
    { "snapshot",
      "  snapshot --plugin PATH --output EDITOR.png [--layout IN:OUT]\n"
      "  snapshot (--state NAME --output EDITOR.png | --all --output-dir DIR | --list)\n"
      "      Opens the editor on the X display (e.g. under xvfb-run -a) and saves what the\n"
      "      display shows of it as a PNG. With --plugin: a bundle's editor as it opens on the\n"
      "      layout (default stereo:stereo) at 120 bpm, as 'render' drives it. With\n"
      "      --state or --all: this build's own editor (the code the host links) in a named\n"
      "      state, set up by clicks through its window; --all writes every state as\n"
      "      NAME.png.\n"
      "      --list names the states.\n" },
};
} // namespace

// An unknown command is not signalled: the caller just receives the general page. The match is
// exact and case-sensitive, so "render" finds its block and "Render" does not.
juce::String getUsage (const juce::String& command)
{
    // Trimming removes the block's leading indent so that its first line joins the prefix, as in
    // "usage: ormelt-host info --plugin PATH [--json]". Later lines keep their indent, including
    // the second form of snapshot.
    for (const auto& usage : usages)
        if (command == usage.name)
            return juce::String ("usage: ormelt-host ") + juce::String (usage.text).trimStart();

    juce::String text = "usage: ormelt-host COMMAND [OPTIONS]\n"
                        "A console host for VST3 plug-ins.\n\n"
                        "Commands:\n";

    for (const auto& usage : usages)
        text << usage.text;

    // The last block already ends its line, so the leading newline here produces a blank one. The
    // codes are only text at this point: the commands return 0 or throw, and whatever turns those
    // exceptions into exit codes must agree with this wording.
    text << "\nExit codes: 0 success, 1 the command failed (plug-in, file, layout), 2 a wrong command line.\n"
            "'ormelt-host COMMAND --help' shows one command.";
    return text;
}
} // namespace ormelt_host
