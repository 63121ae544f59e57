// What pitch costs the audio thread, block by block, as a host plays: 48 kHz, 512-sample blocks
// (10.67 ms each), a music-like input (a chord per bar, bass, a melody, noise hits) at 120 bpm,
// the taps spread over four bars. Every processBlock is timed; the figures are the spread over
// the blocks, not an average, since a block late once is heard.
//
//   PitchCost/a/stereo>stereo/taps:16/pitches:16/automated   every tap at a pitch of its own (a
//       staircase from -9 to +9 semitones), Pitch Enabled on, Global Pitch automated on every
//       block from the first (a triangle of +-3 semitones over 8 s, so the taps span -12 to
//       +12), measured once steady;
//   PitchCost/b/stereo>7.1.4/taps:64/pitch:+7/switch-on      every tap at +7, pitch off for a
//       while, then switched on by automation, and from one second later Global Pitch automated
//       as above around +7; every block from the switch on is measured; also with 32 taps, the
//       most that fit in half a block's time on the machines we measure;
//   PitchCost/c/stereo>stereo/taps:16/pitch:+7/steady        every tap at +7, nothing moves.
//
// A case sets its processor up as a host and the editor would (bus layout, prepareToPlay, the
// default state through the message loop, the taps replaced through the tap list, settings on the
// message thread), runs the message loop for two seconds as a session does before the transport
// starts, then renders on a thread of its own while the message loop runs on: 10.5 s as fast as
// the core allows, 1 s in the case's pace, then the measured blocks. Automation is set on the
// rendering thread before processBlock, as JUCE's VST3 wrapper does.
//
// Each case runs free (blocks back to back at normal priority, as a loaded machine would have
// them: the plug-in's other threads on the same core then take their time inside the blocks) and
// paced (each block waits for its real-time deadline, and the rendering thread has real-time
// scheduling as a host's audio thread does, where the system allows it: the plug-in's other
// threads then run between the blocks, as in a host).
//
// Counters, over the measured blocks (at least 2000):
//   cpu_median_us, cpu_p99_us, cpu_max_us   the rendering thread's own CPU time per block
//       (CLOCK_THREAD_CPUTIME_ID), automation included;
//   wall_median_us, wall_p99_us, wall_max_us   the same blocks' wall time, which also holds
//       whatever else took the core meanwhile (free, the plug-in's other threads when pinned to
//       one; paced, little but the system's own interrupts);
//   cpu_p99_of_budget, wall_p99_of_budget   p99 over a block's 10.67 ms (0.5 is half of it);
//   realtime   seconds of audio per second of the rendering thread's CPU time;
//   late_blocks   blocks whose wall time exceeded 10.67 ms;
//   blocks   how many blocks were measured;
//   rt_scheduling   (paced) 1 if the rendering thread got real-time scheduling (SCHED_FIFO), 0 if
//       the system refused it and it ran at normal priority.
// The time column is cpu_median_us.
//
// Pinned to one core, for example:
//   taskset -c 2 build/bench/ormelt_bench --benchmark_filter='PitchCost/'
// bench/compare-pitch-cost.sh runs it against an earlier commit's engine.

#include "BenchmarkSupport.h"

#include <dsp/DelayLineList.h>
#include <model/TypedParameter.h>
#include <processor/MainPluginProcessor.h>

#include <benchmark/benchmark.h>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace juce
{
// JUCE's own wait for the next message, which a host's message loop blocks in; the public
// runDispatchLoopUntil wakes every millisecond, which would take the core from the blocks.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
using CS = juce::AudioChannelSet;
using PT = flat::ParameterType;
using Clock = std::chrono::steady_clock;

// Set here rather than taken from the other benchmarks: the figures are held against the
// budget of a block of this length at this rate.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double blockSeconds = blockSize / sampleRate;

constexpr int blocksPerSecond = static_cast<int> (sampleRate / blockSize);
// Twenty blocks lie above the p99 of 2000: one stray block moves it by a rank, not to the max.
constexpr int measuredBlocks = 2000;
// Rendered as fast as the core allows, first: beyond the longest delay (four bars at 120 bpm,
// 8 s) and the pitch latency, so that every tap has had input and memory that is mapped as it is
// first written has been. In b, pitch is still off then.
constexpr int warmUpBlocks = static_cast<int> (10.5 * sampleRate / blockSize);
// Then rendered in the case's own pace just before the measure, so that a paced case begins
// measured with the plug-in's threads as they are between real-time blocks.
constexpr int preRollBlocks = blocksPerSecond;

enum class Case
{
    eachItsOwnPitch,
    switchedOn,
    onePitch
};

struct CaseSettings
{
    const char* name;
    Case kind;
    CS (*output)
    ();
    int numTaps;
};

const CaseSettings cases[] {
    { "PitchCost/a/stereo>stereo/taps:16/pitches:16/automated", Case::eachItsOwnPitch, &CS::stereo, 16 },
    { "PitchCost/b/stereo>7.1.4/taps:64/pitch:+7/switch-on", Case::switchedOn, &CS::create7point1point4, 64 },
    { "PitchCost/b/stereo>7.1.4/taps:32/pitch:+7/switch-on", Case::switchedOn, &CS::create7point1point4, 32 },
    { "PitchCost/c/stereo>stereo/taps:16/pitch:+7/steady", Case::onePitch, &CS::stereo, 16 },
};

/** A host's transport, playing at 120 bpm in 4/4. */
struct PlayingHost : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setIsPlaying (true);
        return info;
    }
};

double threadCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + 1.0e-9 * static_cast<double> (now.tv_nsec);
}

TypedParameter& parameterOf (MainPluginProcessor& processor, PT kind)
{
    auto* parameter = findParameterOfType (processor.getParameters(), kind);
    jassert (parameter != nullptr);
    return *parameter;
}

/** As a host's automation reaches the plug-in: a change only when the value moves. */
void automate (TypedParameter& parameter, float realValue)
{
    const auto normalised = parameter.convertTo0to1 (realValue);

    if (parameter.getValue() != normalised)
        parameter.setValueNotifyingHost (normalised);
}

/** Runs the message loop (polling, for set-up only) until the condition holds or time runs out. */
bool pumpMessagesUntil (const std::function<bool()>& condition, double seconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + 1000.0 * seconds;

    while (! condition() && juce::Time::getMillisecondCounterHiRes() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

    return condition();
}

void pumpMessagesFor (double seconds)
{
    pumpMessagesUntil ([] { return false; }, seconds);
}

/** From -1 over 0 to 1 and back, starting at 0 going up, one period per `period` seconds. */
float triangle (double seconds, double period)
{
    const auto phase = std::fmod (seconds / period, 1.0);
    const auto value = phase < 0.25 ? 4.0 * phase : (phase < 0.75 ? 2.0 - 4.0 * phase : 4.0 * phase - 4.0);
    return static_cast<float> (value);
}

//==============================================================================
/** One voice of the input: a few harmonics under an exponential decay, with a short attack. */
void addNote (juce::AudioBuffer<float>& out, int start, double hz, int numHarmonics, double decayPerSecond, float gain, float pan)
{
    const auto length = std::min (out.getNumSamples() - start, static_cast<int> (std::log (1.0e4) / decayPerSecond * sampleRate));
    const auto attack = 0.005 * sampleRate;
    const float sides[] { gain * std::sqrt (0.5f * (1.0f - pan)), gain * std::sqrt (0.5f * (1.0f + pan)) };

    for (int i = 0; i < length; ++i)
    {
        const auto t = i / sampleRate;
        auto sample = 0.0;

        for (int h = 1; h <= numHarmonics; ++h)
            sample += std::sin (juce::MathConstants<double>::twoPi * hz * h * t) / h;

        sample *= std::exp (-decayPerSecond * t) * std::min (1.0, i / attack);

        for (int ch = 0; ch < 2; ++ch)
            out.addSample (ch, start + i, sides[ch] * static_cast<float> (sample));
    }
}

/** A hit of noise, brightened (first difference) for a hi-hat or left full for a snare. */
void addNoiseHit (juce::AudioBuffer<float>& out, int start, double decayPerSecond, bool bright, float gain, std::minstd_rand& random)
{
    const auto length = std::min (out.getNumSamples() - start, static_cast<int> (std::log (1.0e4) / decayPerSecond * sampleRate));
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    float previous[2] {};

    for (int i = 0; i < length; ++i)
    {
        const auto envelope = gain * static_cast<float> (std::exp (-decayPerSecond * i / sampleRate));

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto n = noise (random);
            out.addSample (ch, start + i, envelope * (bright ? n - previous[ch] : n));
            previous[ch] = n;
        }
    }
}

double noteHz (int midiNote)
{
    return 440.0 * std::pow (2.0, (midiNote - 69) / 12.0);
}

/** Eight bars at 120 bpm (16 s), looped by the player: what the shifters see of music, tones
    that ring and overlap, hits, and short rests, rather than steady noise. Peaks at -6 dB. */
const juce::AudioBuffer<float>& musicLikeInput()
{
    static const auto music = [] {
        constexpr int samplesPerBeat = static_cast<int> (sampleRate / 2.0);
        constexpr int beatsPerBar = 4;
        constexpr int numBars = 8;
        juce::AudioBuffer<float> out (2, numBars * beatsPerBar * samplesPerBeat);
        out.clear();

        std::minstd_rand random (11);
        const int chords[][3] { { 60, 64, 67 }, { 57, 60, 64 }, { 53, 57, 60 }, { 55, 59, 62 } };
        const int scale[] { 72, 74, 76, 79, 81, 84 };

        for (int bar = 0; bar < numBars; ++bar)
        {
            const auto barStart = bar * beatsPerBar * samplesPerBeat;
            const auto& chord = chords[bar % 4];

            for (int n = 0; n < 3; ++n)
                addNote (out, barStart, noteHz (chord[n]), 4, 1.5, 0.12f, -0.5f + 0.5f * static_cast<float> (n));

            for (int beat = 0; beat < beatsPerBar; ++beat)
            {
                const auto beatStart = barStart + beat * samplesPerBeat;
                addNote (out, beatStart, noteHz (chord[0] - 24), 3, 4.0, 0.25f, 0.0f);

                if (beat % 2 == 1)
                    addNoiseHit (out, beatStart, 15.0, false, 0.2f, random);

                addNoiseHit (out, beatStart + samplesPerBeat / 2, 40.0, true, 0.08f, random);

                // A melody in eighths, with a rest now and then.
                for (int eighth = 0; eighth < 2; ++eighth)
                    if (random() % 4 != 0)
                        addNote (out, beatStart + eighth * samplesPerBeat / 2, noteHz (scale[random() % std::size (scale)]), 3, 6.0, 0.1f, static_cast<float> (random() % 200) / 100.0f - 1.0f);
            }
        }

        out.applyGain (0.5f / std::max (out.getMagnitude (0, out.getNumSamples()), 1.0e-6f));
        return out;
    }();

    return music;
}

//==============================================================================
/** The taps of a list as its subscribers hear of them (message thread). */
struct TapCounter : DelayLineList::Subscriber
{
    void onDelayLineUpdated (int id, const DelayLine* line) override
    {
        if (line != nullptr)
            ids.insert (id);
        else
            ids.erase (id);
    }

    int count() const { return static_cast<int> (ids.size()); }

    std::set<int> ids;
};

/**
    A processor as a host makes it: bus layout, rate, prepareToPlay, the default state through
    the message loop; then its taps replaced by the case's, and its settings made on the message
    thread, as the editor would.
*/
std::unique_ptr<MainPluginProcessor> makeProcessor (const CaseSettings& settings, juce::AudioPlayHead& host)
{
    auto processor = std::make_unique<MainPluginProcessor>();
    processor->setPlayHead (&host);

    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add (CS::stereo());
    buses.outputBuses.add (settings.output());

    if (! processor->setBusesLayout (buses))
        return nullptr;

    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);

    auto& list = processor->getDelayLineList();
    TapCounter taps;
    taps.subscribe (list);

    if (! pumpMessagesUntil ([&] { return taps.count() > 0; }, 10.0))
        return nullptr;

    // Whatever else the default state brings along arrives before the taps are replaced.
    pumpMessagesFor (0.05);
    list.removeAllDelayLines();

    auto& pitch = parameterOf (*processor, PT::Pitch);
    const auto numTaps = settings.numTaps;

    if (settings.kind != Case::eachItsOwnPitch)
        pitch.setValueNotifyingHost (pitch.convertTo0to1 (7.0f));

    for (int i = 0; i < numTaps; ++i)
    {
        const auto bars = 4.0 * (i + 1) / numTaps;

        // A tap's value is the global one plus its offset: with Global Pitch at 0, the offsets
        // are the pitches given here.
        if (settings.kind == Case::eachItsOwnPitch)
            list.addDelayLineAtPosition (bars, PT::Pitch, pitch.convertTo0to1 (-9.0f + 18.0f * static_cast<float> (i) / static_cast<float> (numTaps - 1)));
        else
            list.addDelayLineAtPosition (bars);
    }

    if (taps.count() != numTaps)
        return nullptr;

    if (settings.kind != Case::switchedOn)
    {
        auto& pitchEnabled = parameterOf (*processor, PT::PitchEnabled);
        pitchEnabled.setValueNotifyingHost (1.0f);
        pumpMessagesUntil ([&] { return processor->getLatencySamples() != 0; }, 5.0);
    }

    // As a host's user interface runs a while before the transport starts: what the plug-in does
    // in the background once its taps are set has time to be done, as it would in a session.
    pumpMessagesFor (2.0);
    return processor;
}

/** The case's automation before block `block` of the rendering thread (0 is the first block). */
class Automation
{
public:
    Automation (MainPluginProcessor& processor, Case c, int switchBlock)
        : kind (c),
          switchAt (switchBlock),
          pitch (parameterOf (processor, PT::Pitch)),
          pitchEnabled (parameterOf (processor, PT::PitchEnabled))
    {
    }

    void beforeBlock (int block)
    {
        constexpr double period = 8.0;
        constexpr float swing = 3.0f;

        switch (kind)
        {
            case Case::eachItsOwnPitch:
                automate (pitch, swing * triangle (block * blockSeconds, period));
                break;

            case Case::switchedOn:
                if (block == switchAt)
                    automate (pitchEnabled, 1.0f);
                else if (block >= switchAt + blocksPerSecond)
                    automate (pitch, 7.0f + swing * triangle ((block - switchAt - blocksPerSecond) * blockSeconds, period));
                break;

            case Case::onePitch:
            default:
                break;
        }
    }

private:
    const Case kind;
    const int switchAt;
    TypedParameter& pitch;
    TypedParameter& pitchEnabled;
};

struct BlockTimes
{
    std::vector<double> cpu, wall;
    bool realTimeScheduling = false;
};

/** Gives the calling thread the real-time scheduling a host's audio thread has, where the system
    allows it: the plug-in's other threads then run between the blocks, not inside them. */
bool runInRealTime()
{
    sched_param parameters {};
    parameters.sched_priority = sched_get_priority_min (SCHED_FIFO) + 9;
    return pthread_setschedparam (pthread_self(), SCHED_FIFO, &parameters) == 0;
}

/** Renders the case on a thread of its own, the host's audio thread, while this thread runs the
    message loop as a host's does. Returns the measured blocks' times. */
BlockTimes render (MainPluginProcessor& processor, const CaseSettings& settings, bool paced)
{
    const auto& input = musicLikeInput();
    const auto numChannels = std::max (2, settings.output().size());
    const auto measureFrom = warmUpBlocks + preRollBlocks;
    const auto numBlocks = measureFrom + measuredBlocks;

    BlockTimes times;
    times.cpu.reserve (measuredBlocks);
    times.wall.reserve (measuredBlocks);
    std::atomic<bool> done { false };

    std::thread audio ([&] {
        Automation automation (processor, settings.kind, measureFrom);
        juce::AudioBuffer<float> buffer (numChannels, blockSize);
        juce::MidiBuffer midi;
        const auto period = std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (blockSeconds));
        auto deadline = Clock::now();
        int position = 0;

        for (int block = 0; block < numBlocks; ++block)
        {
            buffer.clear();

            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, input, ch, position, blockSize);

            position = (position + blockSize) % (input.getNumSamples() - blockSize);

            if (paced && block == warmUpBlocks)
                times.realTimeScheduling = runInRealTime();

            if (paced && block >= warmUpBlocks)
            {
                // A host late for one block goes on from there, it does not rush the next ones.
                const auto now = Clock::now();

                if (now < deadline)
                    std::this_thread::sleep_until (deadline);
                else
                    deadline = now;

                deadline += period;
            }

            const auto startWall = Clock::now();
            const auto startCpu = threadCpuSeconds();
            automation.beforeBlock (block);
            processor.processBlock (buffer, midi);
            const auto cpu = threadCpuSeconds() - startCpu;
            const auto wall = std::chrono::duration<double> (Clock::now() - startWall).count();

            if (block >= measureFrom)
            {
                times.cpu.push_back (cpu);
                times.wall.push_back (wall);
            }
        }

        done = true;
        juce::MessageManager::callAsync ([] {});
    });

    while (! done.load())
        juce::dispatchNextMessageOnSystemQueue (false);

    audio.join();
    return times;
}

/** Nearest rank: the value that a fraction p of the blocks do not exceed. */
double percentile (std::vector<double> values, double p)
{
    if (values.empty())
        return 0.0;

    std::sort (values.begin(), values.end());
    const auto rank = static_cast<size_t> (std::ceil (p * static_cast<double> (values.size())));
    return values[std::clamp (rank, size_t { 1 }, values.size()) - 1];
}

void pitchCostBenchmark (benchmark::State& state, const CaseSettings& settings, bool paced)
{
    bench_support::ensureMessageThread();
    musicLikeInput();

    for (auto _ : state)
    {
        PlayingHost host;
        auto processor = makeProcessor (settings, host);

        if (processor == nullptr)
        {
            state.SkipWithError ("the processor could not be set up as the case asks");
            return;
        }

        const auto times = render (*processor, settings, paced);
        processor.reset();

        double cpuTotal = 0.0;
        int late = 0;

        for (size_t i = 0; i < times.cpu.size(); ++i)
        {
            cpuTotal += times.cpu[i];
            late += times.wall[i] > blockSeconds ? 1 : 0;
        }

        state.SetIterationTime (percentile (times.cpu, 0.5));
        state.counters["blocks"] = static_cast<double> (times.cpu.size());
        state.counters["cpu_median_us"] = 1.0e6 * percentile (times.cpu, 0.5);
        state.counters["cpu_p99_us"] = 1.0e6 * percentile (times.cpu, 0.99);
        state.counters["cpu_max_us"] = 1.0e6 * percentile (times.cpu, 1.0);
        state.counters["cpu_p99_of_budget"] = percentile (times.cpu, 0.99) / blockSeconds;
        state.counters["wall_median_us"] = 1.0e6 * percentile (times.wall, 0.5);
        state.counters["wall_p99_us"] = 1.0e6 * percentile (times.wall, 0.99);
        state.counters["wall_max_us"] = 1.0e6 * percentile (times.wall, 1.0);
        state.counters["wall_p99_of_budget"] = percentile (times.wall, 0.99) / blockSeconds;
        state.counters["realtime"] = cpuTotal > 0.0 ? static_cast<double> (times.cpu.size()) * blockSeconds / cpuTotal : 0.0;
        state.counters["late_blocks"] = late;

        if (paced)
            state.counters["rt_scheduling"] = times.realTimeScheduling ? 1.0 : 0.0;
    }
}

const bool registered = [] {
    for (const auto& settings : cases)
        for (const auto paced : { false, true })
            benchmark::RegisterBenchmark ((std::string (settings.name) + (paced ? "/paced" : "/free")).c_str(),
                                          [&settings, paced] (benchmark::State& state) { pitchCostBenchmark (state, settings, paced); })
                ->Unit (benchmark::kMicrosecond)
                ->UseManualTime()
                ->Iterations (1);

    return true;
}();
} // namespace
