/*
 * Plays a sound file or a generated test signal through a plug-in and writes a WAV file and a text
 * or JSON summary. readSettings settles rate, layout and length, and makeInput shapes the input to
 * fit them. Only then is the plug-in loaded and given its state, layout, play head and parameter
 * values, in that order. render runs the block loop on a worker thread while the calling thread
 * pumps messages, and failures from either side reach the caller as exceptions.
 */
#include "Automation.h"
#include "CommandLine.h"
#include "Commands.h"
#include "FixedTempoPlayHead.h"
#include "Layouts.h"
#include "Parameters.h"
#include "PluginHost.h"
#include "Report.h"
#include "StateFile.h"
#include "TestSignals.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <exception>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace ormelt_host
{
namespace
{
using TimeSignature = juce::AudioPlayHead::TimeSignature;

struct InputSignal
{
    juce::String description;
    juce::AudioBuffer<float> audio;
    double sampleRate = 48000.0;
};

// The options after defaults and checks. When an input file is used, readSettings guarantees that
// the rate is the file's and that the layout's input side has as many channels as the file.
struct RenderSettings
{
    LayoutPair layout { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo() };
    double sampleRate = 48000.0;
    int blockSize = 512;
    std::optional<double> bpm = 120.0; // empty: no play head
    // JUCE's default is 4/4, which stays in force unless --time-signature is given.
    TimeSignature timeSignature {};
    double seconds = 0.0;
    double prerollSeconds = 0.0;
    bool bypass = false;
    bool realtime = false;
};

TimeSignature parseTimeSignature (const juce::String& text)
{
    const auto numerator = parseNumber (text.upToFirstOccurrenceOf ("/", false, false));
    const auto denominator = parseNumber (text.fromFirstOccurrenceOf ("/", false, false));
    // The range test comes first so that the cast to int is valid. The floor test rejects
    // fractions the cast would hide: 4.5 becomes 4, a power of two, but differs from its floor.
    const auto isPowerOfTwo = [] (double d) { return d >= 1.0 && d <= 64.0 && juce::isPowerOfTwo (static_cast<int> (d)) && std::floor (d) == d; };

    if (! text.containsChar ('/') || ! numerator || ! denominator
        || *numerator < 1.0 || *numerator > 64.0 || std::floor (*numerator) != *numerator || ! isPowerOfTwo (*denominator))
        throw UsageError ("--time-signature must be N/D with N from 1 to 64 and D a power of two up to 64, not '"
                          + text.toStdString() + "'");

    return { static_cast<int> (*numerator), static_cast<int> (*denominator) };
}

// Picks the first named set with this many channels: 6 gives 5.1 and 12 gives 7.1.4, while 8
// matches nothing and the user has to name a layout.
std::optional<juce::AudioChannelSet> channelSetForFile (int numChannels)
{
    for (const auto& named : getNamedChannelSets())
        if (named.set.size() == numChannels)
            return named.set;

    return {};
}

InputSignal readInputFile (const juce::String& path)
{
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);

    if (! file.existsAsFile())
        throw CommandFailure ("no such input file: " + file.getFullPathName().toStdString());

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        throw CommandFailure ("cannot read audio from " + file.getFullPathName().toStdString());

    // AudioBuffer counts samples in int, so the length is checked before the narrowing cast below.
    // At 48000 Hz the limit is about 12.4 hours.
    if (reader->lengthInSamples > std::numeric_limits<int>::max() || reader->numChannels == 0)
        throw CommandFailure ("unusable audio file " + file.getFullPathName().toStdString());

    InputSignal input;
    input.description = file.getFullPathName();
    input.sampleRate = reader->sampleRate;
    input.audio.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));

    if (! reader->read (&input.audio, 0, input.audio.getNumSamples(), 0, true, true))
        throw CommandFailure ("cannot read audio from " + file.getFullPathName().toStdString());

    return input;
}

// Merges the options with what the input file dictates. The file supplies the default layout and
// length and always decides the sample rate; contradictions between the two throw instead of being
// adjusted.
RenderSettings readSettings (const Options& options, const std::optional<InputSignal>& inputFile)
{
    RenderSettings settings;

    if (options.has ("layout"))
    {
        settings.layout = parseLayoutPair (options.get ("layout"));
    }
    else if (inputFile)
    {
        const auto set = channelSetForFile (inputFile->audio.getNumChannels());

        if (! set)
            throw CommandFailure ("the input has " + std::to_string (inputFile->audio.getNumChannels())
                                  + " channels, which match no known layout; give --layout");

        // A surround file is passed through as it is; mono and stereo play into stereo.
        settings.layout = { *set, set->size() > 2 ? *set : juce::AudioChannelSet::stereo() };
    }

    // This can only fail for an explicit --layout, since a derived one has the file's channel
    // count. makeInput relies on it when it copies channel by channel.
    if (inputFile && inputFile->audio.getNumChannels() != settings.layout.input.size())
        throw CommandFailure ("the input has " + std::to_string (inputFile->audio.getNumChannels()) + " channels but the layout's input "
                              + getChannelSetName (settings.layout.input).toStdString() + " needs "
                              + std::to_string (settings.layout.input.size()));

    const auto requestedRate = options.getNumber ("sample-rate", 8000.0, 384000.0);

    if (inputFile && requestedRate && *requestedRate != inputFile->sampleRate)
        throw CommandFailure ("the input runs at " + juce::String (inputFile->sampleRate).toStdString()
                              + " Hz; this host does not resample, so --sample-rate must match it");

    // A requested rate that differs from the file's was refused above, so taking the file's rate
    // never overrides the user silently.
    settings.sampleRate = inputFile ? inputFile->sampleRate : requestedRate.value_or (48000.0);
    settings.blockSize = options.getInteger ("block", 1, 65536).value_or (512);

    if (options.has ("no-playhead"))
    {
        if (options.has ("bpm") || options.has ("time-signature"))
            throw UsageError ("--no-playhead cannot be combined with --bpm or --time-signature");

        // An empty bpm is the marker for "no play head" from here on: runRender then creates none
        // and the summary says so.
        settings.bpm.reset();
    }
    else
    {
        settings.bpm = options.getNumber ("bpm", 1.0, 999.0).value_or (120.0);

        if (options.has ("time-signature"))
            settings.timeSignature = parseTimeSignature (options.get ("time-signature"));
    }

    // The default length is the whole file, for instance 96000 samples at 48000 Hz give 2 s.
    // Without a file it is 4 s for the demo signal and 1 s for the others.
    const auto defaultSeconds = [&] {
        if (inputFile)
            return inputFile->audio.getNumSamples() / inputFile->sampleRate;

        return options.get ("generate") == "demo" ? 4.0 : 1.0;
    }();

    settings.seconds = options.getNumber ("seconds", 0.001, 3600.0).value_or (defaultSeconds);
    settings.prerollSeconds = options.getNumber ("preroll", 0.0, 60.0).value_or (0.0);
    settings.bypass = options.has ("bypass");
    settings.realtime = options.has ("realtime");
    return settings;
}

// Returns a signal with exactly the layout's input channels, ready for render. The output will
// have the same number of samples as this input.
InputSignal makeInput (const Options& options, const std::optional<InputSignal>& inputFile, const RenderSettings& settings)
{
    // Rounded to the nearest sample: 0.001 s at 44100 Hz is 44.1, so 44 samples. The largest
    // values the options allow, 3600 s at 384000 Hz, make 1382400000 samples, which still fits an
    // int.
    const auto numSamples = static_cast<int> (std::llround (settings.seconds * settings.sampleRate));
    const auto numChannels = settings.layout.input.size();

    if (inputFile)
    {
        // The file is played as it is, padded with silence (for the tail) or cut to --seconds.
        InputSignal input;
        input.description = inputFile->description;
        input.sampleRate = inputFile->sampleRate;
        input.audio.setSize (numChannels, numSamples);
        // setSize leaves new memory uninitialised, so without this the part after the end of the
        // file would be noise.
        input.audio.clear();

        // Copies the shorter of the two lengths. A 1 s file with --seconds 2 at 48000 Hz fills
        // 48000 of 96000 samples and the rest stays silent.
        for (int ch = 0; ch < numChannels; ++ch)
            input.audio.copyFrom (ch, 0, inputFile->audio, ch, 0, juce::jmin (numSamples, inputFile->audio.getNumSamples()));

        return input;
    }

    // The name must be a known one, because the result is dereferenced below; runRender checks
    // this before calling.
    const auto signal = findTestSignal (options.get ("generate"));
    const auto beatsPerBar = settings.timeSignature.numerator;

    InputSignal input;
    input.description = "generated " + options.get ("generate");
    input.sampleRate = settings.sampleRate;
    // With no play head the signal is still generated at 120 bpm.
    input.audio = generateTestSignal (*signal, numChannels, settings.sampleRate, settings.seconds, settings.bpm.value_or (120.0), beatsPerBar);
    return input;
}

/**
    Runs the input through the plug-in block by block. A pre-roll of silence goes first and its
    output is dropped: it lets parameter changes and the plug-in's own smoothing settle, as a
    transport that was already running would have; the play head counts it as time before 0.
    In real time, each block waits until the audio before it would have played.
*/
juce::AudioBuffer<float> render (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input, const RenderSettings& settings, FixedTempoPlayHead* playHead, Automation& automation)
{
    const auto numSamples = input.getNumSamples();
    const auto numInputs = input.getNumChannels();
    const auto numOutputs = settings.layout.output.size();
    // processBlock works in place, so one buffer must hold the larger of the two sides: stereo to
    // 7.1.4 needs 12 channels. The totals include buses beyond the main pair, which receive
    // silence.
    const auto bufferChannels = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    const auto preroll = static_cast<int> (std::llround (settings.prerollSeconds * settings.sampleRate));

    // Allocated at the full block size so that the shorter blocks in the loop reuse the memory.
    juce::AudioBuffer<float> block (bufferChannels, settings.blockSize);
    juce::AudioBuffer<float> output (numOutputs, numSamples);
    juce::MidiBuffer midi;
    const auto began = std::chrono::steady_clock::now();

    // start is the position on the play head's time line, negative during the pre-roll. With 1000
    // pre-roll samples and blocks of 512, the blocks start at -1000, -488 and 0, and the second is
    // only 488 samples long.
    for (int start = -preroll; start < numSamples;)
    {
        // Deadlines are counted from the beginning, not from the previous block, so delays do not
        // add up and a late block starts at once. After a pre-roll of 48000 samples at 48000 Hz,
        // the block at 0 is due at 1 s.
        if (settings.realtime)
            std::this_thread::sleep_until (began + std::chrono::duration_cast<std::chrono::steady_clock::duration> (std::chrono::duration<double> ((start + preroll) / settings.sampleRate)));

        // Pre-roll blocks end at 0 so that the input starts on a block boundary.
        const auto end = start < 0 ? juce::jmin (0, start + settings.blockSize) : juce::jmin (numSamples, start + settings.blockSize);
        const auto length = end - start;
        block.setSize (bufferChannels, length, false, false, true);
        // The buffer still holds the plug-in's last output; clearing it provides the pre-roll's
        // silence and keeps that output from being fed back in.
        block.clear();

        if (start >= 0)
            for (int ch = 0; ch < numInputs; ++ch)
                block.copyFrom (ch, 0, input, ch, start, length);

        if (playHead != nullptr)
            playHead->setTimeInSamples (start);

        // The plug-in may have added MIDI of its own to the buffer, which must not return as
        // input.
        midi.clear();

        // Automation starts with the input at 0 and moves between blocks, so the block size sets
        // how finely it can follow a ramp.
        if (start >= 0)
            automation.beforeBlock (start);

        if (settings.bypass)
            plugin.processBlockBypassed (block, midi);
        else
            plugin.processBlock (block, midi);

        // The main output bus comes first in the buffer, so its channels are 0 to numOutputs - 1;
        // channels of further buses are not kept.
        if (start >= 0)
            for (int ch = 0; ch < numOutputs; ++ch)
                output.copyFrom (ch, start, block, ch, 0, length);

        start = end;
    }

    automation.finish();
    return output;
}

/**
    Runs the render on a thread of its own while this thread, the message thread, goes on
    dispatching, as a DAW's user interface goes on during a bounce: what the plug-in posts runs
    meanwhile, and automation reaches it as a lane's does (see Automation).
*/
juce::AudioBuffer<float> renderOnItsOwnThread (const std::function<juce::AudioBuffer<float>()>& job)
{
    juce::AudioBuffer<float> result;
    std::exception_ptr error;
    std::atomic<bool> done { false };

    // An exception leaving a thread's function would end the process, so it is stored here and
    // thrown again on the calling thread.
    std::thread thread ([&] {
        try
        {
            result = job();
        }
        catch (...)
        {
            error = std::current_exception();
        }

        // Set last and on both paths: the loop below waits for it, and result and error are
        // complete once it reads true.
        done = true;
    });

    // Joining straight away would block the message thread, and whatever the plug-in posts would
    // wait until the render was over.
    while (! done)
        pumpMessages (5);

    // The thread has to be joined before anything is thrown, because destroying a joinable
    // std::thread terminates the process.
    thread.join();

    if (error)
        std::rethrow_exception (error);

    return result;
}

// Resolves the output path and rejects one that cannot work, without creating anything. runRender
// calls it early, so a mistyped folder is reported before any audio is processed.
juce::File checkOutputFile (const juce::String& path)
{
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);

    if (! file.getParentDirectory().isDirectory())
        throw CommandFailure ("cannot write " + file.getFullPathName().toStdString() + ": no such folder");

    if (file.isDirectory())
        throw CommandFailure ("cannot write " + file.getFullPathName().toStdString() + ": it is a folder");

    return file;
}

juce::File writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, const juce::AudioChannelSet& layout)
{
    // JUCE's file stream appends to an existing file, so an old one has to go first.
    file.deleteFile();
    auto stream = file.createOutputStream();

    if (stream == nullptr)
        throw CommandFailure ("cannot write " + file.getFullPathName().toStdString());

    // JUCE writes 32-bit WAV data as floating point, so samples beyond full scale are kept
    // unclipped.
    juce::WavAudioFormat wav;
    // createWriterFor takes over the stream only when it succeeds. Until then out owns it, so the
    // stream is closed even if no writer can be made.
    std::unique_ptr<juce::OutputStream> out (std::move (stream));
    std::unique_ptr<juce::AudioFormatWriter> writer;

    // With the layout the file carries its speaker positions; a layout WAV cannot describe
    // falls back to a plain channel count.
    if (wav.isChannelLayoutSupported (layout))
        writer.reset (wav.createWriterFor (out.get(), sampleRate, layout, 32, {}, 0));
    else
        writer.reset (wav.createWriterFor (out.get(), sampleRate, static_cast<unsigned> (audio.getNumChannels()), 32, {}, 0));

    if (writer == nullptr)
        throw CommandFailure ("cannot write a WAV file with " + std::to_string (audio.getNumChannels()) + " channels");

    out.release(); // the writer owns the stream now

    if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
        throw CommandFailure ("cannot write " + file.getFullPathName().toStdString());

    // Destroying the writer completes the header and closes the file, so it is finished before its
    // path is reported.
    writer.reset();
    return file;
}

juce::String describePeak (float peak)
{
    // Zero has no decibel value, and gainToDecibels would show it as its floor of -100 dB.
    if (peak <= 0.0f)
        return "silent";

    // A peak of 0.5 reads "0.500000 (-6.02 dBFS)".
    return juce::String (peak, 6) + " (" + juce::String (juce::Decibels::gainToDecibels (peak), 2) + " dBFS)";
}
} // namespace

// Runs the whole command on the message thread, apart from the block loop. Returns 0 on success
// and throws otherwise.
int runRender (const juce::StringArray& arguments)
{
    // The first flag says whether an option takes a value. The second marks those that may be
    // repeated, --set and --automate, which are read with getAll.
    const Options options (arguments, { { "plugin", true }, { "input", true }, { "generate", true }, { "seconds", true }, { "output", true }, { "layout", true }, { "sample-rate", true }, { "block", true }, { "bpm", true }, { "time-signature", true }, { "no-playhead", false }, { "set", true, true }, { "state", true }, { "bypass", false }, { "preroll", true }, { "automate", true, true }, { "gesture", false }, { "realtime", false }, { "json", false } });

    const auto pluginPath = options.require ("plugin");
    const auto outputFile = checkOutputFile (options.require ("output"));

    // Equal means that both or neither were given.
    if (options.has ("input") == options.has ("generate"))
        throw UsageError ("give either --input FILE or --generate demo|impulse|silence");

    if (options.has ("generate") && ! findTestSignal (options.get ("generate")))
        throw UsageError ("--generate must be demo, impulse or silence, not '" + options.get ("generate").toStdString() + "'");

    // Everything that can be checked without the plug-in is checked before it loads.
    std::optional<InputSignal> inputFile;

    if (options.has ("input"))
        inputFile = readInputFile (options.require ("input"));

    const auto settings = readSettings (options, inputFile);
    const auto input = makeInput (options, inputFile, settings);
    std::vector<AutomationRampText> rampTexts;

    for (const auto& text : options.getAll ("automate"))
        rampTexts.push_back (parseAutomationRamp (text));

    if (options.has ("gesture") && rampTexts.empty())
        throw UsageError ("--gesture wraps the changes of --automate: give at least one --automate");

    const auto state = options.has ("state") ? std::optional<juce::MemoryBlock> (readBinaryFile (options.require ("state")))
                                             : std::nullopt;

    auto loaded = loadPlugin (pluginPath, settings.sampleRate, settings.blockSize);
    auto& plugin = *loaded.instance;

    // The state goes in before the layout and --set, so explicit parameter values are applied on
    // top of it.
    if (state)
    {
        setPluginState (plugin, *state);
        letPluginSettle();
    }

    // Buses have to be arranged before prepareToPlay, where a plug-in sizes its buffers for them.
    const auto layout = makeBusesLayout (plugin, settings.layout);

    if (! plugin.checkBusesLayoutSupported (layout) || ! plugin.setBusesLayout (layout))
        throw CommandFailure ("the plug-in does not accept the layout " + settings.layout.toString().toStdString());

    std::optional<FixedTempoPlayHead> playHead;

    if (settings.bpm)
        playHead.emplace (*settings.bpm, settings.timeSignature, settings.sampleRate);

    plugin.setPlayHead (playHead ? &*playHead : nullptr);
    // Told before prepareToPlay, so the plug-in can already prepare for offline or real-time work.
    plugin.setNonRealtime (! settings.realtime);
    plugin.prepareToPlay (settings.sampleRate, settings.blockSize);
    letPluginSettle();

    if (options.has ("set"))
    {
        applyAssignments (plugin, options.getAll ("set"));
        letPluginSettle();
    }

    Automation automation (plugin, rampTexts, settings.sampleRate, options.has ("gesture"));
    // Read after the settling above, since a latency report can arrive through the message thread.
    // A change during the render is not reflected.
    const auto latency = plugin.getLatencySamples();
    // Capturing by reference works because renderOnItsOwnThread joins its thread before it
    // returns.
    const auto output = renderOnItsOwnThread ([&] { return render (plugin, input.audio, settings, playHead ? &*playHead : nullptr, automation); });
    plugin.releaseResources();
    // The play head is declared after the plug-in and so destroyed before it; this leaves the
    // plug-in no dangling pointer.
    plugin.setPlayHead (nullptr);

    const auto file = writeWav (outputFile, output, settings.sampleRate, settings.layout.output);
    const auto peak = output.getMagnitude (0, output.getNumSamples());
    const auto tempo = settings.bpm ? juce::String (*settings.bpm) + " bpm in " + juce::String (settings.timeSignature.numerator) + "/"
            + juce::String (settings.timeSignature.denominator) + " (play head, playing)"
                                    : juce::String ("none (no play head)");

    if (options.has ("json"))
    {
        // DynamicObject is reference-counted: the var built for the report takes it over and frees
        // it.
        auto* summary = new juce::DynamicObject();
        summary->setProperty ("plugin", loaded.description.name);
        summary->setProperty ("version", loaded.description.version);
        summary->setProperty ("input", input.description);
        summary->setProperty ("layout", settings.layout.toString());
        summary->setProperty ("sampleRate", settings.sampleRate);
        summary->setProperty ("blockSize", settings.blockSize);
        // An empty var is written as null, which tells "no play head" apart from any tempo.
        summary->setProperty ("bpm", settings.bpm ? juce::var (*settings.bpm) : juce::var());
        summary->setProperty ("timeSignature", settings.bpm ? juce::var (juce::String (settings.timeSignature.numerator) + "/" + juce::String (settings.timeSignature.denominator)) : juce::var());
        summary->setProperty ("bypass", settings.bypass);
        summary->setProperty ("prerollSeconds", settings.prerollSeconds);
        summary->setProperty ("realtime", settings.realtime);
        summary->setProperty ("automationChanges", automation.getNumChanges());
        summary->setProperty ("gestures", options.has ("gesture"));
        // Computed from the rendered samples, so it can differ slightly from --seconds: 44 samples
        // at 44100 Hz are 0.000998 s, not 0.001.
        summary->setProperty ("seconds", output.getNumSamples() / settings.sampleRate);
        summary->setProperty ("samples", output.getNumSamples());
        summary->setProperty ("channels", output.getNumChannels());
        summary->setProperty ("latencySamples", latency);
        summary->setProperty ("peak", peak);
        summary->setProperty ("output", file.getFullPathName());
        report (juce::JSON::toString (juce::var (summary)));
        return 0;
    }

    report ("Rendered through " + loaded.description.name + " " + loaded.description.version + " (" + loaded.description.manufacturerName + ")");
    report ("  input:    " + input.description + ", " + juce::String (output.getNumSamples() / settings.sampleRate, 3) + " s");
    report ("  layout:   " + settings.layout.toString() + (settings.bypass ? ", bypassed" : ""));
    report ("  rate:     " + juce::String (settings.sampleRate) + " Hz, blocks of " + juce::String (settings.blockSize) + " samples");
    report ("  tempo:    " + tempo);

    if (settings.prerollSeconds > 0.0)
        report ("  pre-roll: " + juce::String (settings.prerollSeconds, 3) + " s of silence, not written");

    if (! rampTexts.empty())
        report ("  automate: " + juce::String (static_cast<int> (rampTexts.size())) + " ramp(s), " + juce::String (automation.getNumChanges())
                + " value(s) set between blocks" + (options.has ("gesture") ? ", inside change gestures" : ""));

    if (settings.realtime)
        report ("  paced:    in real time, not an offline render");

    report ("  latency:  " + juce::String (latency) + " samples, as the plug-in reports it (not compensated)");
    report ("  peak:     " + describePeak (peak));
    report ("Wrote " + file.getFullPathName() + " (" + juce::String (output.getNumChannels()) + " channels, "
            + juce::String (output.getNumSamples()) + " samples, 32-bit float)");
    return 0;
}
} // namespace ormelt_host
