#pragma once

#include <juce_dsp/juce_dsp.h>

#include <PluginState_generated.h>
#include <dsp/AddAndPeak.h>
#include <dsp/BlockDelayLine.h>
#include <dsp/HighLowPassFilter.h>
#include <dsp/InputHistory.h>
#include <dsp/PitchShifter.h>
#include <dsp/TapResources.h>
#include <dsp/meter/LevelMeter.h>
#include <juce/ChannelConfiguration.h>
#include <juce/dsp/SurroundPanner.h>
#include <juce/subscribers/Subscription.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TypedParameter;

namespace juce
{
class AudioProcessorParameter;
}

/**
    One tap of the multi-tap delay: its position in bars, its offsets from the global
    parameters and its chain: the delayed input with its gain, high-pass and low-pass, the pitch
    shifter of its own while pitch is on, the panner and the meter.

    Per-kind values are never stored absolutely: each kind keeps a normalised offset from its
    global parameter, so turning a global knob moves every tap at once. The four enable
    switches follow the global parameter alone; their offsets are kept and saved but unused.

    The message thread edits offsets and position. The values the chain renders with are
    atomics that, once the tap is shared, only the thread rendering it stores: an edit marks its
    value for that thread to compute again from the offset and the global parameter as they are
    then, so the last edit always wins over a global change followed at the same moment.
*/
class DelayLine
{
public:
    /** A float that the message thread writes while a host thread saving the state may read it. */
    class SharedFloat
    {
    public:
        SharedFloat (float v = 0.0f) noexcept : value (v) {}
        SharedFloat (const SharedFloat& other) noexcept : value (static_cast<float> (other)) {}
        SharedFloat& operator= (const SharedFloat& other) noexcept { return *this = static_cast<float> (other); }
        SharedFloat& operator= (float v) noexcept
        {
            value.store (v, std::memory_order_relaxed);
            return *this;
        }
        operator float() const noexcept { return value.load (std::memory_order_relaxed); }

    private:
        std::atomic<float> value;
    };

    /** A tap's hold on one global parameter. */
    struct MainAndGridParameter
    {
        TypedParameter* main = nullptr;
        flat::ParameterType type = flat::ParameterType::Volume;
        SharedFloat offset;
        bool inverted = false;
        std::function<void (const MainAndGridParameter&)> onChange;

        /** The global normalised value plus the offset, clamped, converted and snapped. */
        float getRealValue() const;
        /** Stores getRealValue (or the switch) into the tap's atomic of the kind. */
        void notify() const;
        /** Sets the offset a new tap has; the value is the caller's to update. */
        void resetOffset();
    };

    explicit DelayLine (const juce::Array<juce::AudioProcessorParameter*>& parameters);
    DelayLine (const juce::Array<juce::AudioProcessorParameter*>& parameters, double positionInBars);
    ~DelayLine();

    int getId() const noexcept { return id; }

    double getPosition() const noexcept { return position.load(); }
    void setPosition (double bars) noexcept { position.store (bars); }

    //==============================================================================
    float getNormalisedValue (flat::ParameterType kind) const;
    void setNormalisedValue (flat::ParameterType kind, float value);
    /** Message thread: the tap's value of that kind is to follow the global parameter; the
        thread that renders the tap computes it before its next block (updateValues). */
    void mainParameterChanged (const TypedParameter& parameter);

    /** The thread that renders the tap: its value of that kind follows the global parameter now. */
    void followMainParameter (const TypedParameter& parameter) noexcept;

    /** The thread that renders the tap, before a block: computes again every value that an edit
        or mainParameterChanged has marked since, from the offsets and global values as they are
        now. process does it itself; a list that renders through startBlock calls it first. */
    void updateValues() noexcept;
    void resetParameter (flat::ParameterType kind);
    juce::String getValueText (flat::ParameterType kind) const;
    void setValueFromText (flat::ParameterType kind, const juce::String& text);

    /** The tap's value of a kind in that kind's units (0 for a kind the tap does not have). */
    float getRealValue (flat::ParameterType kind) const;

    /** The normalised offset of a kind from its global parameter (0 for an unknown kind). */
    float getOffset (flat::ParameterType kind) const;

    //==============================================================================
    /** With a shared history, the tap reads the input from it, and whoever owns it writes each
        block into it before the tap's process; the history must outlive the tap's use of it and
        reach the longest delay. Without one, the tap keeps a history of its own and writes the
        block itself. Allocates (the pitch shifter takes about a millisecond): makeResources and
        install in one, for a tap that nothing renders meanwhile. */
    void prepare (juce::dsp::ProcessSpec spec, const kdsp::ChannelConfiguration& configuration, InputHistory* sharedHistory = nullptr);

    /** Any thread: what prepare allocates for a layout, made without touching any tap. With the
        chain reused, only the filters and the panner are made: see TapResources. */
    static std::unique_ptr<TapResources> makeResources (const TapLayout& layout, bool withOwnHistory, TapResources::Chain chain);

    /** Under the lock of whoever renders the tap (the list's), or while nothing does: takes the
        resources in and hands back, in them, what the tap had, to be freed outside the lock.
        Allocates nothing and takes a moment. False, changing nothing, for resources that reuse
        a chain the tap no longer has for their layout. A shared history as for prepare. */
    bool install (TapResources& resources, InputHistory* sharedHistory) noexcept;

    /** Whether resources made to reuse the chain would install: the tap has a chain for the
        layout, and a history of its own exactly when it is to have none shared. */
    bool canReuseChainFor (const TapLayout& target, bool sharedHistory) const noexcept
    {
        return pitchShifter != nullptr && layout == target && sharedHistory == (ownHistory == nullptr);
    }

    /** The tap falls silent until its next install: for a tap whose shared history goes away
        before it has resources for the new one. */
    void detach() noexcept { history = nullptr; }

    /** What the tap was last installed for, and whether it renders (installed and not detached).
        Read under the lock of whoever renders it. */
    const TapLayout& getLayout() const noexcept { return layout; }
    bool isReady() const noexcept { return history != nullptr; }

    /** Renders the tap's share of the block's input. The tap hears the input from its first
        block after a prepare or reset on; before that it is silent. */
    void process (const juce::dsp::AudioBlock<float>& block, double bpm, const juce::AudioPlayHead::TimeSignature& timeSignature);
    /** process in three steps, so that a list can filter several taps together in between:
        startBlock renders what the tap reads (false: nothing to render, skip the rest); the filter
        job, if the filters are on, must then run (alone, or through
        HighLowPassFilter::processTogether) before finishBlock pans. */
    bool startBlock (const juce::dsp::AudioBlock<float>& block, double bpm, const juce::AudioPlayHead::TimeSignature& timeSignature);
    std::optional<HighLowPassFilter::Job> getFilterJob() noexcept;
    void finishBlock();

    //==============================================================================
    /** Audio thread, before startBlock: reads the tap's pitch and delay for the coming block,
        which startBlock then renders with. */
    void latchBlock (double bpm, const juce::AudioPlayHead::TimeSignature& timeSignature) noexcept;

    /** A switch of the tap's pitch crossfades between the delay and the shifter's output (one
        latency later) over this many samples; the processor moves the dry path alike. */
    static constexpr int pitchSwitchFadeSamples = 1024;

    /** Adds what the last process rendered into the block, and feeds the tap's meter with it. */
    void addTo (juce::dsp::AudioBlock<float>& block);

    /** After process, for a list that sums several taps channel by channel: how the block's
        output reaches each of the first numChannels output channels, or false when it cannot be
        had so (a block that is not the one rendered, or a layout the block does not match);
        addTo then does it. The caller meters the tap through pushLevel. */
    bool getMixTerms (int numChannels, int numSamples, MixTerm* terms) const noexcept;
    void pushLevel (int channel, float peak) { levelMeter.push ({ channel, static_cast<double> (peak) }); }

    /** Where in the spacing of its pitch frames this tap makes its own (0 ... 1): taps given
        different ones spread the frames' work over different blocks. Kept for every shifter the
        tap is given; applies when its frames next start. */
    void setPitchStagger (double fraction) noexcept;

    /** A hint before process: fetches the delay memory the coming block reads and writes. */
    void prefetch (int numSamples) const noexcept;
    void reset();
    int getLatencyInSamples() const noexcept;
    /** The latency the tap has while pitch is on, as prepared (0 unprepared). */
    int getPitchLatencyInSamples() const noexcept { return pitchLatency.load(); }

    //==============================================================================
    /** The latency of the taps' pitch shifters with pitch on, for a layout. */
    static int getPitchLatency (double sampleRate, int numInputs);

    /** How far back a history shared by taps must reach: the longest delay. */
    static int getHistoryReach (double sampleRate, int maximumBlockSize);

    sbkt::Subscription subscribeToLevelMeter (LevelMeter::Subscriber* subscriber);

    //==============================================================================
    std::unique_ptr<flat::DelayLineT> toFlat() const;
    bool fromFlat (const std::unique_ptr<flat::DelayLineT>& state);

    static double positionToMilliseconds (double bars, double bpm, const juce::AudioPlayHead::TimeSignature& timeSignature);
    static double millisecondsToPosition (double milliseconds, double bpm, const juce::AudioPlayHead::TimeSignature& timeSignature);

    /** The longest delay a tap renders. */
    static constexpr double maximumDelayMilliseconds = 10000.0;

private:
    MainAndGridParameter* findEntry (flat::ParameterType kind);
    const MainAndGridParameter* findEntry (flat::ParameterType kind) const;
    /** Message thread: the entry's offset changed; its value is computed again before the next block. */
    void markChanged (const MainAndGridParameter& entry) noexcept;
    void createEntries (const juce::Array<juce::AudioProcessorParameter*>& parameters);
    void measureSourcePeaks() noexcept;
    double computeDelayInSamples (double bpm, const juce::AudioPlayHead::TimeSignature& timeSignature) const;
    float limitCutOff (float hz) const;

    const int id;
    TapLayout layout;
    std::atomic<double> sampleRate { 48000.0 };
    juce::AudioBuffer<float> chainOutputBuffer;
    juce::AudioBuffer<float> pannerOutputBuffer;
    // The chain: what the reader gives (the delayed input, shifted or not, with the gain applied
    // on its way out of the history), then high-pass and low-pass.
    InputHistory* history = nullptr;
    std::unique_ptr<InputHistory> ownHistory;
    BlockDelayLine::Delay delay;
    int maximumDelay = 0;
    // Audio thread: the number of the first input sample the tap hears, once it has heard a block.
    std::int64_t heardSince = 0;
    bool listening = false;
    HighLowPassFilter filters;
    std::unique_ptr<PitchShifter> pitchShifter;
    double pitchStagger = 0.0;
    juce::AudioBuffer<float> pitchOutputBuffer;
    std::atomic<int> pitchLatency { 0 };
    // Audio thread: how much of the shifter's output is heard (0 with pitch off, 1 with it on,
    // in between while a switch crossfades), and whether the tap has rendered since it was
    // prepared or reset (a tap that starts has nothing to crossfade from).
    float pitchMix = 0.0f;
    bool pitchStarted = false;
    kdsp::SurroundPanner surroundPanner;
    std::atomic<double> position { 0.0 };

    std::atomic<float> volumeDb { 0.0f };
    std::atomic<float> pan { 0.0f };
    std::atomic<float> topBottom { 0.0f };
    std::atomic<float> frontRear { 0.0f };
    std::atomic<float> center { 0.0f };
    std::atomic<float> lfeDb { 0.0f };
    std::atomic<float> hiPassHz { 0.0f };
    std::atomic<float> lowPassHz { 20000.0f };
    std::atomic<float> pitchSemitones { 0.0f };

    std::atomic<bool> volumeEnabled { false };
    std::atomic<bool> panEnabled { false };
    std::atomic<bool> hiPassLowPassEnabled { false };
    std::atomic<bool> pitchEnabled { false };

    std::vector<MainAndGridParameter> parameters;
    // One bit per entry whose value the rendering thread is to compute again: set by the message
    // thread after it has stored the offset, taken by updateValues. A new tap starts with every
    // bit set, since a global value may move between its construction and its first block.
    std::atomic<std::uint32_t> valuesToUpdate { 0 };
    LevelMeter levelMeter;

    // Audio thread: what latchBlock read for the coming block.
    BlockDelayLine::Delay latchedDelay;
    float latchedFactor = 1.0f;
    bool latchedPitchOn = false;
    bool blockLatched = false;

    // Between startBlock and finishBlock: what the block renders.
    struct PendingBlock
    {
        int numSamples = 0;
        int numInputs = 0;
        bool filtersOn = false;
    };

    PendingBlock pending;
    /** Runs the pitch stage on the filtered chain output: the source the panner reads. */
    juce::AudioBuffer<float>& renderPitch (int numSamples) noexcept;

    // Samples rendered by the last process, which addTo adds: from pannerOutputBuffer, or from
    // mixedSource through outputGains when the panner held still and gave its gains instead.
    int renderedSamples = 0;
    const juce::AudioBuffer<float>* mixedSource = nullptr;
    kdsp::SurroundPanner::OutputGains outputGains;
    // The peaks of mixedSource's channels over the block, where outputs fed from one of them
    // outnumber its channels (the surround layouts): those outputs are metered from them.
    // Negative where not measured.
    std::array<float, 2> sourcePeaks { -1.0f, -1.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayLine)
};
