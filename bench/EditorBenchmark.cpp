// What the editor costs the message thread, stereo to 7.1.4 (every row shown):
//
//   Editor/Paint/<width>x<height>/taps:N   one full paint of the whole editor into an image, as
//       the window's first paint or a resize does: every component is marked dirty first, so
//       components that cache their image draw again (the shadow renderer keeps its own cache,
//       as it does on screen). 1800 x 1000 is reached at zoom 1.5, where four bars fill the width.
//   Editor/Idle/taps:N   the editor open in a window while audio plays on another thread in real
//       time (noise at about -12 dB through every tap, meters delivered at 30 Hz): the message
//       thread's CPU time per second of wall time, in percent of one core (counter cpu_percent),
//       with the message loop blocking between messages as a host's does.
//   Editor/Idle/closed/taps:N   the same without the editor: what the processor's timers and
//       the meters' delivery cost the message thread on their own.
//   Editor/Idle/silent/taps:N   the editor open while silence plays: what the open window
//       costs when no point changes (silent points cost nothing per meter tick, whatever N is).
//
// Both need an X display (run under xvfb-run -a); without one they are skipped.

#include "BenchmarkSupport.h"
#include "WindowSystemSync.h"

#include <dsp/DelayLineList.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <random>
#include <thread>

namespace juce
{
// JUCE's own wait for the next message, which a host's message loop blocks in. The public
// runDispatchLoopUntil polls with 1 ms sleeps instead, which would cost more than the editor.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
using namespace bench_support;

/** Runs the message loop as a host does, blocking between messages, for the time given. */
void runMessageLoopFor (double seconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + 1000.0 * seconds;

    // A message at the end wakes the loop when nothing else does.
    std::thread alarm ([seconds] {
        std::this_thread::sleep_for (std::chrono::duration<double> (seconds));
        juce::MessageManager::callAsync ([] {});
    });

    while (juce::Time::getMillisecondCounterHiRes() < end)
        juce::dispatchNextMessageOnSystemQueue (false);

    alarm.join();
}

bool hasDisplay()
{
    const auto* display = std::getenv ("DISPLAY");
    return display != nullptr && *display != '\0';
}

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + 1.0e-9 * static_cast<double> (t.tv_nsec);
}

void repaintEverything (juce::Component& c)
{
    c.repaint();

    for (auto* child : c.getChildren())
        repaintEverything (*child);
}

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

/** JUCE's message thread, made before anything that posts to it or starts a timer. */
struct MessageThread
{
    MessageThread() { ensureMessageThread(); }
};

/**
    A stereo to 7.1.4 processor at 120 bpm, prepared, with its taps replaced by N taps over four
    bars, and its editor.
*/
struct EditorRig
{
    explicit EditorRig (int numTaps)
    {
        processor.setPlayHead (&host);
        juce::AudioProcessor::BusesLayout buses;
        buses.inputBuses.add (juce::AudioChannelSet::stereo());
        buses.outputBuses.add (juce::AudioChannelSet::create7point1point4());
        processor.setBusesLayout (buses);
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);

        auto& list = processor.getDelayLineList();

        if (! pumpUntil ([&] { return list.getNumDelayLines() == 4; }))
            throw std::runtime_error ("the processor's default state did not arrive");
        list.removeAllDelayLines();

        for (int i = 0; i < numTaps; ++i)
            list.addDelayLineAtPosition (4.0 * (i + 1) / numTaps);

        editor.reset (processor.createEditorIfNeeded());
        settle();
    }

    ~EditorRig()
    {
        editor.reset();
        settle();
        processor.releaseResources();
    }

    void settle()
    {
        for (int i = 0; i < 5; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    MessageThread messageThread;
    PlayingHost host;
    MainPluginProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

void paintBenchmark (benchmark::State& state, int width, int height, int numTaps)
{
    if (! hasDisplay())
    {
        state.SkipWithError ("needs an X display (xvfb-run -a)");
        return;
    }

    EditorRig rig (numTaps);

    if (width > 900)
        static_cast<PluginContext&> (rig.processor).updateTimelineSettings ([] (flat::TimelineSettingsT& s) { s.zoom = 1.5; }, kdsp::CallbackStrategy::Synchronous);

    rig.settle();
    rig.editor->setSize (width, height);
    rig.settle();

    juce::Image image (juce::Image::ARGB, width, height, true);

    for (auto _ : state)
    {
        repaintEverything (*rig.editor);
        juce::Graphics g (image);
        rig.editor->paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (width / 2, height / 2));
    }

    state.counters["width"] = rig.editor->getWidth();
    state.counters["height"] = rig.editor->getHeight();
}

/** Plays noise through the processor in real time on a thread of its own, as a host's audio thread does. */
class AudioPlayer
{
public:
    AudioPlayer (MainPluginProcessor& p, float level) : processor (p), amplitude (level), thread ([this] { run(); }) {}

    ~AudioPlayer()
    {
        running = false;
        thread.join();
    }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (12, blockSize);
        juce::MidiBuffer midi;
        std::minstd_rand random (3);
        std::uniform_real_distribution<float> noise (-amplitude, amplitude);
        const auto period = std::chrono::microseconds (static_cast<long long> (1.0e6 * blockSize / sampleRate));
        auto next = std::chrono::steady_clock::now();

        while (running)
        {
            buffer.clear();

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, noise (random));

            processor.processBlock (buffer, midi);
            next += period;
            std::this_thread::sleep_until (next);
        }
    }

    MainPluginProcessor& processor;
    const float amplitude;
    std::atomic<bool> running { true };
    std::thread thread;
};

void idleBenchmark (benchmark::State& state, int numTaps, bool withEditor, float amplitude = 0.25f)
{
    if (! hasDisplay())
    {
        state.SkipWithError ("needs an X display (xvfb-run -a)");
        return;
    }

    EditorRig rig (numTaps);

    if (withEditor)
    {
        rig.editor->setTopLeftPosition (0, 0);
        rig.editor->addToDesktop (0);
        rig.editor->setVisible (true);
        syncWithWindowSystem();
    }
    else
    {
        rig.editor.reset();
    }

    AudioPlayer player (rig.processor, amplitude);

    // The first paints (the window's own and its exposure's) and the echoes' first arrival are
    // not idle.
    runMessageLoopFor (1.0);

    double cpu = 0.0, wall = 0.0;

    for (auto _ : state)
    {
        const auto cpuStart = threadCpuSeconds();
        const auto wallStart = juce::Time::getMillisecondCounterHiRes();
        runMessageLoopFor (2.0);
        cpu += threadCpuSeconds() - cpuStart;
        wall += (juce::Time::getMillisecondCounterHiRes() - wallStart) / 1000.0;
    }

    state.counters["cpu_percent"] = wall > 0.0 ? 100.0 * cpu / wall : 0.0;
}

const auto registered = [] {
    for (const auto& [width, height] : { std::pair { 900, 549 }, std::pair { 1800, 1000 } })
        for (const auto numTaps : { 4, 64 })
            benchmark::RegisterBenchmark (("Editor/Paint/" + std::to_string (width) + "x" + std::to_string (height) + "/taps:" + std::to_string (numTaps)).c_str(),
                                          [width, height, numTaps] (benchmark::State& state) { paintBenchmark (state, width, height, numTaps); })
                ->Unit (benchmark::kMillisecond);

    for (const auto withEditor : { false, true })
        for (const auto numTaps : { 4, 64 })
            benchmark::RegisterBenchmark (((withEditor ? "Editor/Idle/taps:" : "Editor/Idle/closed/taps:") + std::to_string (numTaps)).c_str(),
                                          [numTaps, withEditor] (benchmark::State& state) { idleBenchmark (state, numTaps, withEditor); })
                ->Iterations (2)
                ->UseRealTime()
                ->Unit (benchmark::kMillisecond);

    for (const auto numTaps : { 4, 64 })
        benchmark::RegisterBenchmark (("Editor/Idle/silent/taps:" + std::to_string (numTaps)).c_str(),
                                      [numTaps] (benchmark::State& state) { idleBenchmark (state, numTaps, true, 0.0f); })
            ->Iterations (2)
            ->UseRealTime()
            ->Unit (benchmark::kMillisecond);

    return true;
}();
} // namespace
