// The whole processor as a host drives it: 48 kHz, 512-sample blocks, the default state with the
// taps replaced by the case's number of taps spread over four bars, pitch off, every tap at +7
// semitones, the taps over four pitches ("four": +7, +5, -5, +3 in turn), or every tap at a pitch
// of its own ("each": +7, +6.9, +6.8, ...); the ":spread" cases also place the taps apart from
// front to rear.
//
// Counters:
//   realtime      seconds of audio rendered per second of CPU time;
//   MiB_per_tap   memory that one tap holds once it has played ten seconds (delay memory,
//                 buffers, pitch shifter while pitch is on, panner).

#include "BenchmarkSupport.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

namespace
{
using CS = juce::AudioChannelSet;

using namespace bench_support;

struct Layout
{
    const char* name;
    CS (*in)
    ();
    CS (*out)
    ();
};

const Layout layouts[] {
    { "stereo>stereo", &CS::stereo, &CS::stereo },
    { "mono>5.1", &CS::mono, &CS::create5point1 },
    { "stereo>7.1.4", &CS::stereo, &CS::create7point1point4 },
    { "7.1.4>7.1.4", &CS::create7point1point4, &CS::create7point1point4 },
};

enum class Pitch
{
    off,
    same,
    four,
    each
};

const char* nameOf (Pitch pitch)
{
    switch (pitch)
    {
        case Pitch::same: return "+7";
        case Pitch::four: return "four";
        case Pitch::each: return "each";
        case Pitch::off:
        default: return "off";
    }
}

/** Gives each tap its pitch. */
bool setTapPitches (DelayLineList& list, Pitch pitch, int numTaps)
{
    struct Ids : DelayLineList::Subscriber
    {
        std::vector<int> ids;
        void onDelayLineUpdated (int id, const DelayLine* line) override
        {
            if (line != nullptr)
                ids.push_back (id);
        }
    } taps;

    taps.subscribe (list);
    const float fourValues[] { 7.0f, 5.0f, -5.0f, 3.0f };

    for (size_t i = 0; i < taps.ids.size(); ++i)
    {
        const auto semitones = pitch == Pitch::four ? fourValues[i % 4] : 7.0f - 0.1f * static_cast<float> (i);
        list.setTextValue (taps.ids[i], flat::ParameterType::Pitch, juce::String (semitones), false);
    }

    return true;
}

void processorBenchmark (benchmark::State& state, const Layout& layout, int numTaps, Pitch pitchCase, bool spread = false)
{
    const auto pitch = pitchCase != Pitch::off;

    ensureMessageThread();

    auto processor = std::make_unique<MainPluginProcessor>();
    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add (layout.in());
    buses.outputBuses.add (layout.out());

    if (! processor->setBusesLayout (buses))
    {
        state.SkipWithError ("layout refused");
        return;
    }

    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);

    auto& list = processor->getDelayLineList();
    pumpUntil ([&] { return list.getNumDelayLines() == 4; });
    list.removeAllDelayLines();

    const auto residentBefore = residentBytes();

    // Spread, each tap sits at its own place from front to rear, so no two reach the outputs alike.
    for (int i = 0; i < numTaps; ++i)
        if (spread)
            list.addDelayLineAtPosition (4.0 * (i + 1) / numTaps, flat::ParameterType::FrontRear, 0.05f + 0.9f * static_cast<float> (i) / static_cast<float> (numTaps));
        else
            list.addDelayLineAtPosition (4.0 * (i + 1) / numTaps);

    if (pitch)
    {
        setGlobal (*processor, flat::ParameterType::Pitch, 7.0f);
        setGlobal (*processor, flat::ParameterType::PitchEnabled, 1.0f);
    }

    pumpUntil ([&] { return processor->getLatencySamples() == (pitch ? 4800 : 0); });

    if ((pitchCase == Pitch::four || pitchCase == Pitch::each) && ! setTapPitches (list, pitchCase, numTaps))
    {
        state.SkipWithError ("the taps did not take their pitches");
        return;
    }

    const auto numChannels = std::max (layout.in().size(), layout.out().size());
    const auto numInputs = layout.in().size();

    // A second of noise at about -12 dB, fed in turn so the taps always have signal.
    juce::AudioBuffer<float> noise (numInputs, static_cast<int> (sampleRate));
    std::minstd_rand random (7);
    std::uniform_real_distribution<float> uniform (-0.25f, 0.25f);
    for (int ch = 0; ch < numInputs; ++ch)
        for (int i = 0; i < noise.getNumSamples(); ++i)
            noise.setSample (ch, i, uniform (random));

    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;
    int position = 0;

    const auto renderBlock = [&] {
        for (int ch = 0; ch < numInputs; ++ch)
            buffer.copyFrom (ch, 0, noise, ch, position, blockSize);

        position = (position + blockSize) % (noise.getNumSamples() - blockSize);
        processor->processBlock (buffer, midi);
    };

    // Past the shifter's start-up and the first pass through the taps' delay memory, whose
    // pages are mapped as they are first written (FirstPass/... measures that).
    for (int i = 0; i < blocksToFillTheDelayMemory; ++i)
        renderBlock();

    const auto residentAfter = residentBytes();

    for (auto _ : state)
    {
        renderBlock();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.counters["realtime"] = benchmark::Counter (static_cast<double> (state.iterations()) * blockSize / sampleRate,
                                                     benchmark::Counter::kIsRate);
    state.counters["MiB_per_tap"] = (residentAfter - residentBefore) / numTaps / (1024.0 * 1024.0);

    processor.reset();
}

// Pitch shifting costs per input channel and shifter; the heaviest pitch cases would take
// minutes per run, so pitch is measured where it is a realistic load.
bool worthMeasuring (const Layout& layout, int numTaps, Pitch pitch)
{
    switch (pitch)
    {
        case Pitch::off: return true;
        case Pitch::same: return numTaps * layout.in().size() <= 32;
        case Pitch::four:
        case Pitch::each:
        default: return numTaps == 16 && layout.in().size() <= 2;
    }
}

const bool registered = [] {
    for (const auto& layout : layouts)
        for (const auto numTaps : { 1, 4, 16, 64 })
            for (const auto pitch : { Pitch::off, Pitch::same, Pitch::four, Pitch::each })
                if (worthMeasuring (layout, numTaps, pitch))
                {
                    const auto name = std::string ("Processor/") + layout.name + "/taps:" + std::to_string (numTaps) + "/pitch:" + nameOf (pitch);

                    benchmark::RegisterBenchmark (name.c_str(), [&layout, numTaps, pitch] (benchmark::State& state) {
                        processorBenchmark (state, layout, numTaps, pitch);
                    })->Unit (benchmark::kMicrosecond);
                }

    // Onto 7.1.4 with every tap at its own place from front to rear.
    for (const auto numTaps : { 16, 64 })
    {
        const auto name = "Processor/stereo>7.1.4:spread/taps:" + std::to_string (numTaps) + "/pitch:off";
        benchmark::RegisterBenchmark (name.c_str(), [numTaps] (benchmark::State& state) {
            processorBenchmark (state, layouts[2], numTaps, Pitch::off, true);
        })->Unit (benchmark::kMicrosecond);
    }

    return true;
}();
} // namespace
