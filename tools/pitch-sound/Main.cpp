// The sound check of the pitch shifters we weigh for the taps (bench/ShifterCandidates.h).
//
//   ormelt-pitch-sound <output folder> [--only <candidate id>]... [--soundtouch <sequence>/<seek>/<overlap>]... [--brief]
//
// Renders the test signals (bench/PitchTestSignals.h) through every candidate at -12, -5, +7 and
// +12 semitones in 512-sample blocks: all of them at 48 kHz (stereo, the surround ones 5.1), the
// high tones and the near-Nyquist input at 44.1 kHz as well. Prints tables of objective
// measures (Analysis.h, Tables.h), which it also writes to results.md in the folder. Every
// render goes into the folder as a WAV (the candidate's output stream as it came, so its own
// delay is in it) and a spectrogram PNG of what the measures watch (the mid, or the lone sine's
// channel), with the inputs and one sheet per input that puts all renders of it side by side.
//
// --only keeps the named candidates (ids as in the file names), --soundtouch adds SoundTouch's
// setPitch with other WSOLA lengths (milliseconds; 0 lets SoundTouch choose) as one more,
// --brief renders the brief signals that tests judge by, to set their limits beside the full
// figures. A new Kind in ShifterCandidates.h is measured here without more.

#include "Analysis.h"
#include "Pictures.h"
#include "PitchTestSignals.h"
#include "ShifterCandidates.h"
#include "Tables.h"

#include <JuceHeader.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace pitch_sound;
using pitch_signals::Material;

constexpr double mainRate = 48000.0;
constexpr int blockSize = 512;
constexpr double semitoneSteps[] { -12.0, -5.0, 7.0, 12.0 };

/** A signal at the rate it is rendered at. */
struct Input
{
    TestSignal signal;
    double sampleRate = mainRate;
    std::string name; // as inputName gives it: tables and file names
};

/** What the pictures show: the lone sine's channel where there is one, else the mid. */
std::vector<float> watchedOf (const TestSignal& signal, const Channels& channels)
{
    return signal.probeChannel >= 0 ? channels[(size_t) signal.probeChannel] : midOf (channels);
}

/** Whose measured delay a render is judged with (the same candidate at the same pitch): an
    input whose envelope gives the delay measure little to hold goes by one that is struck. The
    sine's is flat: the drums'. The pad and the lone sines rise slowly or hold: the tempered
    chord's, the 5.1 sine alone the 5.1 sine's beside the drums. Shifted up, the near-Nyquist
    input should leave nothing behind: the high tones' at its rate. */
std::string delaySourceOf (const Input& input)
{
    switch (input.signal.material)
    {
        case Material::sine: return "drums";
        case Material::temperedPad:
        case Material::twoSources:
        case Material::stereoBeside:
        case Material::stereoAlone: return "et-chord";
        case Material::surroundAlone: return "surround-beside";
        case Material::nearNyquist: return inputName ("high-tones", input.sampleRate);
        default: return input.name;
    }
}

/** What a candidate gave for one signal. */
struct Render
{
    Channels stream;
    int reportedLatency = 0;
    int extraForWholeBlocks = 0;
};

/** A candidate as the tables and the file names know it. */
struct Entry
{
    std::string id;
    std::string description;
    std::function<std::unique_ptr<shifter_candidates::Candidate> (int numChannels, double sampleRate, double semitones)> make;
};

Render render (const Entry& entry, double semitones, const Input& input)
{
    const auto& channels = input.signal.channels;
    const auto numChannels = channels.size();
    auto candidate = entry.make ((int) numChannels, input.sampleRate, semitones);
    Render result;
    result.reportedLatency = candidate->getReportedLatency();

    // Silence after the signal, so that every candidate's delayed output comes out whole.
    const auto length = (int) channels[0].size();
    const auto total = (length + (int) (0.6 * input.sampleRate) + blockSize - 1) / blockSize * blockSize;
    constexpr int capacity = 16384;

    Channels block (numChannels, std::vector<float> (blockSize));
    Channels ready (numChannels, std::vector<float> (capacity));
    std::vector<const float*> in (numChannels);
    std::vector<float*> out (numChannels);
    result.stream.assign (numChannels, {});
    for (size_t ch = 0; ch < numChannels; ++ch)
    {
        result.stream[ch].reserve ((size_t) total + capacity);
        in[ch] = block[ch].data();
        out[ch] = ready[ch].data();
    }

    for (int fed = 0; fed < total; fed += blockSize)
    {
        for (size_t ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < blockSize; ++i)
                block[ch][(size_t) i] = fed + i < length ? channels[ch][(size_t) (fed + i)] : 0.0f;

        const auto got = candidate->process (in.data(), blockSize, out.data(), capacity);

        for (size_t ch = 0; ch < numChannels; ++ch)
            result.stream[ch].insert (result.stream[ch].end(), ready[ch].begin(), ready[ch].begin() + got);

        // How far the stream fell behind the input at worst.
        result.extraForWholeBlocks = std::max (result.extraForWholeBlocks, fed + blockSize - (int) result.stream[0].size());
    }

    return result;
}

std::vector<Input> makeInputs (pitch_signals::Length length)
{
    std::vector<Input> inputs;
    const auto add = [&] (Material material, double sampleRate) {
        auto signal = pitch_signals::makeSignal (material, sampleRate, length);
        const auto name = inputName (signal.name, sampleRate);
        inputs.push_back ({ std::move (signal), sampleRate, name });
    };

    for (auto material : pitch_signals::allMaterials)
        add (material, mainRate);
    add (Material::highTones, 44100.0);
    add (Material::nearNyquist, 44100.0);
    return inputs;
}

struct Options
{
    juce::File folder;
    juce::StringArray only;
    std::vector<Entry> extra;
    pitch_signals::Length length = pitch_signals::Length::full;
};

bool parse (int argc, char** argv, Options& options)
{
    if (argc < 2 || juce::String (argv[1]).startsWith ("-"))
        return false;
    options.folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));

    for (int i = 2; i < argc; ++i)
    {
        const juce::String option (argv[i]);
        if (option == "--brief")
        {
            options.length = pitch_signals::Length::brief;
            continue;
        }

        const juce::String value (i + 1 < argc ? argv[++i] : "");
        const auto lengths = juce::StringArray::fromTokens (value, "/", {});

        if (option == "--only" && std::any_of (shifter_candidates::allKinds.begin(), shifter_candidates::allKinds.end(), [&] (auto kind) { return value == shifter_candidates::getId (kind); }))
            options.only.add (value);
        else if (option == "--soundtouch" && lengths.size() == 3 && value.containsOnly ("0123456789/"))
        {
            const shifter_candidates::SoundTouchSettings settings { lengths[0].getIntValue(), lengths[1].getIntValue(), lengths[2].getIntValue() };
            options.extra.push_back ({ "st-" + lengths.joinIntoString ("-").toStdString(),
                                       "SoundTouch setPitch, " + value.toStdString() + " ms",
                                       [settings] (int numChannels, double sampleRate, double semitones) {
                                           return shifter_candidates::makeSoundTouchCandidate (settings, numChannels, sampleRate, blockSize, semitones);
                                       } });
        }
        else
            return false;
    }
    return true;
}

/** The candidates to run, in the order of the tables. */
std::vector<Entry> entriesFor (const Options& options)
{
    std::vector<Entry> entries;
    for (auto kind : shifter_candidates::allKinds)
        if (options.only.isEmpty() || options.only.contains (shifter_candidates::getId (kind)))
            entries.push_back ({ shifter_candidates::getId (kind), shifter_candidates::getDescription (kind), [kind] (int numChannels, double sampleRate, double semitones) {
                                    return shifter_candidates::makeCandidate (kind, numChannels, sampleRate, blockSize, semitones);
                                } });
    entries.insert (entries.end(), options.extra.begin(), options.extra.end());
    return entries;
}

/** Every candidate at every pitch through every input: measured, written, pictured. */
class Check
{
public:
    Check (const juce::File& outputFolder, std::vector<Input> allInputs)
        : folder (outputFolder), inputs (std::move (allInputs)), sheets (inputs.size())
    {
        // The inputs measured as if they were renders: the floor of every measure.
        Row row { "input", "0", {} };
        for (size_t i = 0; i < inputs.size(); ++i)
        {
            const auto& input = inputs[i];
            row.outcomes[input.name] = { measure (input.signal, input.signal.channels, 1.0, 0.0, input.sampleRate), 0.0 };
            writeWav (input.signal.channels, input.sampleRate, fileFor (input.name + "_input", ".wav"));
            auto picture = drawSpectrogram (watchedOf (input.signal, input.signal.channels), input.sampleRate, juce::String (input.name) + " | input");
            writePng (picture, fileFor (input.name + "_input", ".png"));
            sheets[i].push_back ({ picture });
        }
        rows.push_back (row);
    }

    void run (const Entry& entry)
    {
        for (auto& sheet : sheets)
            sheet.emplace_back();
        for (double semitones : semitoneSteps)
            rows.push_back (runAt (entry, semitones));
        captions.add (entry.description + ": -12, -5, +7, +12 semitones");
    }

    void finish() const
    {
        for (size_t i = 0; i < inputs.size(); ++i)
        {
            juce::StringArray sheetCaptions { juce::String (inputs[i].name) + ": input" };
            sheetCaptions.addArray (captions);
            writePng (drawSheet (sheets[i], sheetCaptions, 0.5f), fileFor ("sheet_" + inputs[i].name, ".png"));
        }

        const auto text = tables (rows);
        std::cout << text;
        folder.getChildFile ("results.md").replaceWithText (text);
    }

private:
    Row runAt (const Entry& entry, double semitones)
    {
        std::cerr << entry.id << " " << pitchText (semitones) << " st\n";
        Row row { entry.description, pitchText (semitones), {} };
        std::vector<Channels> streams;
        std::map<std::string, double> delays;

        for (size_t i = 0; i < inputs.size(); ++i)
        {
            const auto& input = inputs[i];
            auto result = render (entry, semitones, input);
            if (input.sampleRate == mainRate)
                row.extraForWholeBlocks = std::max (row.extraForWholeBlocks, result.extraForWholeBlocks);
            if (input.signal.material == Material::drums)
                row.reported = result.reportedLatency;

            const double delay = measureDelay (input.signal, result.stream, input.sampleRate);
            delays[input.name] = delay;

            const auto name = input.name + "_" + entry.id + "_" + pitchText (semitones) + "st";
            writeWav (result.stream, input.sampleRate, fileFor (name, ".wav"));
            const auto title = juce::String (input.name) + " | " + entry.description + " | " + pitchText (semitones) + " st | stream delay "
                + juce::String (juce::roundToInt (delay)) + " samples";
            auto picture = drawSpectrogram (watchedOf (input.signal, result.stream), input.sampleRate, title);
            writePng (picture, fileFor (name, ".png"));
            sheets[i].back().push_back (picture);
            streams.push_back (std::move (result.stream));
        }

        const double factor = std::pow (2.0, semitones / 12.0);
        for (size_t i = 0; i < inputs.size(); ++i)
        {
            const auto& input = inputs[i];
            const double delay = delays.at (delaySourceOf (input));
            row.outcomes[input.name] = { measure (input.signal, streams[i], factor, delay, input.sampleRate), delays.at (input.name) };
        }
        return row;
    }

    juce::File fileFor (const std::string& name, const char* extension) const
    {
        return folder.getChildFile (juce::String (name) + extension);
    }

    juce::File folder;
    std::vector<Input> inputs;
    std::vector<std::vector<std::vector<juce::Image>>> sheets; // per input: a row of pictures per candidate
    juce::StringArray captions;
    std::vector<Row> rows;
};
} // namespace

int main (int argc, char** argv)
{
    Options options;
    if (! parse (argc, argv, options))
    {
        std::cerr << "usage: ormelt-pitch-sound <output folder> [--only <candidate id>]... [--soundtouch <sequence>/<seek>/<overlap>]... [--brief]\n"
                     "candidate ids:";
        for (auto kind : shifter_candidates::allKinds)
            std::cerr << " " << shifter_candidates::getId (kind);
        std::cerr << "\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto started = std::chrono::steady_clock::now();

    if (! options.folder.createDirectory())
    {
        std::cerr << "cannot make " << options.folder.getFullPathName() << "\n";
        return 1;
    }

    try
    {
        Check check (options.folder, makeInputs (options.length));
        for (const auto& entry : entriesFor (options))
            check.run (entry);
        check.finish();

        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
        std::cerr << "wrote " << options.folder.getFullPathName() << " in " << number (elapsed.count(), 0) << " s\n";
    }
    catch (const std::exception& e)
    {
        std::cerr << e.what() << "\n";
        return 1;
    }

    return 0;
}
