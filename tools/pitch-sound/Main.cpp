// The sound check of the pitch shifters we weigh for the taps (bench/ShifterCandidates.h).
//
//   ormelt-pitch-sound <output folder> [--only <candidate id>]... [--soundtouch <sequence>/<seek>/<overlap>]...
//
// Renders four synthesised signals (a sine, a voice, a chord, drums; bench/PitchTestSignals.h)
// through every candidate at -12, -5, +7 and +12 semitones, stereo, 48 kHz, in 512-sample
// blocks, and prints tables of objective measures (Analysis.h), which it also writes to
// results.md in the folder. Every render goes into the folder as a WAV (the candidate's output
// stream as it came, so its own delay is in it) and a spectrogram PNG, with the inputs and one
// sheet per signal that puts all renders of it side by side.
//
// --only keeps the named candidates (ids as in the file names), --soundtouch adds SoundTouch's
// setPitch with other WSOLA lengths (milliseconds; 0 lets SoundTouch choose) as one more.

#include "Analysis.h"
#include "Pictures.h"
#include "PitchTestSignals.h"
#include "ShifterCandidates.h"

#include <JuceHeader.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace pitch_sound;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double semitoneSteps[] { -12.0, -5.0, 7.0, 12.0 };

/** What a candidate gave for one signal. */
struct Render
{
    Channels stream;
    int reportedLatency = 0;

    /** How far the stream fell behind the input at worst: what a shifter that hands out a whole
        block for every block must wait on top of the stream's own delay. */
    int extraForWholeBlocks = 0;
};

/** A candidate as the tables and the file names know it. */
struct Entry
{
    std::string id;
    std::string description;
    std::function<std::unique_ptr<shifter_candidates::Candidate> (double semitones)> make;
};

Render render (const Entry& entry, double semitones, const Channels& input)
{
    auto candidate = entry.make (semitones);
    Render result;
    result.reportedLatency = candidate->getReportedLatency();

    // Silence after the signal, so that every candidate's delayed output comes out whole.
    const auto length = (int) input[0].size();
    const auto total = (length + (int) (0.6 * sampleRate) + blockSize - 1) / blockSize * blockSize;
    constexpr int capacity = 16384;

    Channels block (2, std::vector<float> (blockSize));
    Channels ready (2, std::vector<float> (capacity));
    result.stream.assign (2, {});
    for (auto& channel : result.stream)
        channel.reserve ((size_t) total + capacity);

    for (int fed = 0; fed < total; fed += blockSize)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                block[(size_t) ch][(size_t) i] = fed + i < length ? input[(size_t) ch][(size_t) (fed + i)] : 0.0f;

        const float* in[] { block[0].data(), block[1].data() };
        float* out[] { ready[0].data(), ready[1].data() };
        const auto got = candidate->process (in, blockSize, out, capacity);

        for (int ch = 0; ch < 2; ++ch)
            result.stream[(size_t) ch].insert (result.stream[(size_t) ch].end(), ready[(size_t) ch].begin(), ready[(size_t) ch].begin() + got);

        result.extraForWholeBlocks = std::max (result.extraForWholeBlocks, fed + blockSize - (int) result.stream[0].size());
    }

    return result;
}

std::string number (double value, int decimals)
{
    if (! std::isfinite (value))
        return "n/a";
    char text[32];
    std::snprintf (text, sizeof (text), "%.*f", decimals, value);

    // What rounds to zero is zero, whichever side it came from.
    std::string result (text);
    if (result.front() == '-' && result.find_first_not_of ("-0.") == std::string::npos)
        result.erase (0, 1);
    return result;
}

std::string pitchText (double semitones)
{
    auto text = number (semitones, 0);
    if (semitones > 0.0)
        text.insert (0, 1, '+');
    return text;
}

struct Row
{
    std::string candidate;
    std::string pitch;
    ToneMeasures tone;
    DrumMeasures drums;
    SteadyMeasures chord, voice;
    int reported = 0;
    double drumsDelay = 0.0, voiceDelay = 0.0;
    int extra = 0;
};

std::string tables (const std::vector<Row>& rows)
{
    std::string out;
    const auto line = [&] (std::initializer_list<std::string> cells) {
        out += "|";
        for (const auto& cell : cells)
            out += " " + cell + " |";
        out += "\n";
    };

    out += "Tone: the 440 Hz sine, over 2.2 s of its steady part\n\n";
    line ({ "candidate", "pitch", "error, cents", "FM rms, cents", "FM peak, cents", "AM rms, dB", "level, dB" });
    line ({ "---", "---", "---", "---", "---", "---", "---" });
    for (const auto& r : rows)
        line ({ r.candidate, r.pitch, number (r.tone.errorCents, 2), number (r.tone.fmRmsCents, 2), number (r.tone.fmPeakCents, 1), number (r.tone.amRmsDb, 2), number (r.tone.levelDb, 1) });

    out += "\nTransients: the eight drum hits on the beats\n\n";
    line ({ "candidate", "pitch", "pre-echo, dB", "attack 10-90 %, ms", "peaks per hit", "hit jitter, ms", "weakest hit, dB" });
    line ({ "---", "---", "---", "---", "---", "---", "---" });
    for (const auto& r : rows)
        line ({ r.candidate, r.pitch, number (r.drums.preEchoDb, 1), number (r.drums.attackMs, 1), number (r.drums.peaksPerHit, 2), number (r.drums.jitterMs, 2), number (r.drums.weakestHitDb, 1) });

    out += "\nArtefacts: the chord (0.6 to 2.6 s) and the sustained vowel (0.5 to 1.7 s)\n\n";
    line ({ "candidate", "pitch", "chord warble, dB", "chord noise/harmonic, dB", "voice warble, dB", "voice noise/harmonic, dB" });
    line ({ "---", "---", "---", "---", "---", "---" });
    for (const auto& r : rows)
        line ({ r.candidate, r.pitch, number (r.chord.warbleDb, 2), number (r.chord.noiseToHarmonicDb, 1), number (r.voice.warbleDb, 2), number (r.voice.noiseToHarmonicDb, 1) });

    out += "\nTiming, in samples at 48 kHz\n\n";
    line ({ "candidate", "pitch", "reported", "measured, drums", "measured, voice", "extra for whole blocks", "real-time latency" });
    line ({ "---", "---", "---", "---", "---", "---", "---" });
    for (const auto& r : rows)
    {
        if (r.candidate == "input")
            continue;
        const double latency = r.drumsDelay + r.extra;
        line ({ r.candidate, r.pitch, std::to_string (r.reported), number (r.drumsDelay, 0), number (r.voiceDelay, 0), std::to_string (r.extra), number (latency, 0) + " (" + number (latency / sampleRate * 1000.0, 1) + " ms)" });
    }

    return out;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray only;
    std::vector<Entry> extra;
    bool understood = argc >= 2 && ! juce::String (argv[1]).startsWith ("-");
    for (int i = 2; understood && i < argc; i += 2)
    {
        const juce::String option (argv[i]);
        const juce::String value (i + 1 < argc ? argv[i + 1] : "");
        const auto lengths = juce::StringArray::fromTokens (value, "/", {});

        if (option == "--only" && std::any_of (shifter_candidates::allKinds.begin(), shifter_candidates::allKinds.end(), [&] (auto kind) { return value == shifter_candidates::getId (kind); }))
            only.add (value);
        else if (option == "--soundtouch" && lengths.size() == 3 && value.containsOnly ("0123456789/"))
        {
            const shifter_candidates::SoundTouchSettings settings { lengths[0].getIntValue(), lengths[1].getIntValue(), lengths[2].getIntValue() };
            extra.push_back ({ "st-" + lengths.joinIntoString ("-").toStdString(),
                               "SoundTouch setPitch, " + value.toStdString() + " ms",
                               [settings] (double semitones) { return shifter_candidates::makeSoundTouchCandidate (settings, 2, sampleRate, blockSize, semitones); } });
        }
        else
            understood = false;
    }

    if (! understood)
    {
        std::cerr << "usage: ormelt-pitch-sound <output folder> [--only <candidate id>]... [--soundtouch <sequence>/<seek>/<overlap>]...\n"
                     "candidate ids:";
        for (auto kind : shifter_candidates::allKinds)
            std::cerr << " " << shifter_candidates::getId (kind);
        std::cerr << "\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto started = std::chrono::steady_clock::now();

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1])));
    if (! folder.createDirectory())
    {
        std::cerr << "cannot make " << folder.getFullPathName() << "\n";
        return 1;
    }

    try
    {
        const TestSignal signals[] { pitch_signals::makeSine (sampleRate),
                                     pitch_signals::makeVoice (sampleRate),
                                     pitch_signals::makeChord (sampleRate),
                                     pitch_signals::makeDrums (sampleRate) };
        const auto& sine = signals[0];
        const auto& voice = signals[1];
        const auto& chord = signals[2];
        const auto& drums = signals[3];

        std::vector<std::vector<float>> inputs;
        std::vector<std::vector<std::vector<juce::Image>>> sheets (std::size (signals));
        for (size_t s = 0; s < std::size (signals); ++s)
        {
            const auto& signal = signals[s];
            inputs.push_back (midOf (signal.channels));
            const auto name = juce::String (signal.name) + "_input";
            writeWav (signal.channels, sampleRate, folder.getChildFile (name + ".wav"));
            auto picture = drawSpectrogram (inputs.back(), sampleRate, juce::String (signal.name) + " | input");
            writePng (picture, folder.getChildFile (name + ".png"));
            sheets[s].push_back ({ picture });
        }

        std::vector<Row> rows;
        {
            // The inputs measured as if they were renders: the floor of every measure.
            Row row;
            row.candidate = "input";
            row.pitch = "0";
            row.tone = measureTone (sine, inputs[0], 1.0, 0.0, sampleRate);
            row.voice = measureVoice (voice, inputs[1], 1.0, 0.0, sampleRate);
            row.chord = measureChord (chord, inputs[2], 1.0, 0.0, sampleRate);
            row.drums = measureDrums (drums, inputs[3], inputs[3], 0.0, sampleRate);
            rows.push_back (row);
        }

        const int maximumLead = (int) (0.1 * sampleRate);
        const int maximumLag = (int) (0.4 * sampleRate);
        std::vector<Entry> entries;
        for (auto kind : shifter_candidates::allKinds)
            if (only.isEmpty() || only.contains (shifter_candidates::getId (kind)))
                entries.push_back ({ shifter_candidates::getId (kind), shifter_candidates::getDescription (kind), [kind] (double semitones) {
                                        return shifter_candidates::makeCandidate (kind, 2, sampleRate, blockSize, semitones);
                                    } });
        entries.insert (entries.end(), extra.begin(), extra.end());

        for (const auto& entry : entries)
        {
            for (auto& sheet : sheets)
                sheet.emplace_back();

            for (double semitones : semitoneSteps)
            {
                std::cerr << entry.id << " " << pitchText (semitones) << " st\n";
                const double factor = std::pow (2.0, semitones / 12.0);
                Row row;
                row.candidate = entry.description;
                row.pitch = pitchText (semitones);

                std::vector<float> outputs[std::size (signals)];
                for (size_t s = 0; s < std::size (signals); ++s)
                {
                    const auto result = render (entry, semitones, signals[s].channels);
                    outputs[s] = midOf (result.stream);
                    row.reported = result.reportedLatency;
                    row.extra = std::max (row.extra, result.extraForWholeBlocks);

                    const auto name = juce::String (signals[s].name) + "_" + entry.id + "_" + pitchText (semitones) + "st";
                    writeWav (result.stream, sampleRate, folder.getChildFile (name + ".wav"));

                    const double delay = envelopeDelay (inputs[s], outputs[s], maximumLead, maximumLag);
                    const auto title = juce::String (signals[s].name) + " | " + entry.description + " | "
                        + pitchText (semitones) + " st | stream delay " + juce::String (juce::roundToInt (delay)) + " samples";
                    auto picture = drawSpectrogram (outputs[s], sampleRate, title);
                    writePng (picture, folder.getChildFile (name + ".png"));
                    sheets[s].back().push_back (picture);
                }

                row.drumsDelay = envelopeDelay (inputs[3], outputs[3], maximumLead, maximumLag);
                row.voiceDelay = envelopeDelay (inputs[1], outputs[1], maximumLead, maximumLag);
                const double chordDelay = envelopeDelay (inputs[2], outputs[2], maximumLead, maximumLag);

                // The sine's envelope is flat: it goes by the drums' delay, which the same
                // candidate at the same pitch gave.
                row.tone = measureTone (sine, outputs[0], factor, row.drumsDelay, sampleRate);
                row.voice = measureVoice (voice, outputs[1], factor, row.voiceDelay, sampleRate);
                row.chord = measureChord (chord, outputs[2], factor, chordDelay, sampleRate);
                row.drums = measureDrums (drums, inputs[3], outputs[3], row.drumsDelay, sampleRate);
                rows.push_back (row);
            }
        }

        for (size_t s = 0; s < std::size (signals); ++s)
        {
            juce::StringArray captions { juce::String (signals[s].name) + ": input" };
            for (const auto& entry : entries)
                captions.add (entry.description + ": -12, -5, +7, +12 semitones");
            writePng (drawSheet (sheets[s], captions, 0.5f), folder.getChildFile (juce::String ("sheet_") + signals[s].name + ".png"));
        }

        const auto text = tables (rows);
        std::cout << text;
        folder.getChildFile ("results.md").replaceWithText (text);

        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
        std::cerr << "wrote " << folder.getFullPathName() << " in " << number (elapsed.count(), 0) << " s\n";
    }
    catch (const std::exception& e)
    {
        std::cerr << e.what() << "\n";
        return 1;
    }

    return 0;
}
