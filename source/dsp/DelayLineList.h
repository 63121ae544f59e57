#pragma once

#include <juce_dsp/juce_dsp.h>
#include <juce_events/juce_events.h>

#include <PluginState_generated.h>
#include <dsp/DelayLine.h>
#include <dsp/GroupSum.h>
#include <dsp/InputHistory.h>
#include <dsp/SlicedTask.h>
#include <dsp/TapListPreparation.h>
#include <dsp/meter/LevelMeter.h>
#include <juce/ChannelConfiguration.h>
#include <juce/subscribers/SubscriberList.h>
#include <juce/subscribers/Subscription.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class PluginContext;
class MainParameter;
class TypedParameter;

/**
    The taps of one plug-in instance, in insertion order.

    The audio thread renders them under a recursive mutex. Only the message thread changes the
    array, so message-thread readers search it without the lock; edits of a tap's position and
    offsets touch only its atomics and message-thread floats and take no lock either.

    Whatever a prepare allocates (the input history, the taps' buffers, shifters, filters and
    panners) is made outside the mutex, on the preparing thread, and swapped in under it in a
    moment (planPrepare, install). A tap that joins while a prepare is being made is silent
    until prepareStaleTaps has made its resources too. On the message thread, a restore's and
    the stale taps' preparation is spread over the message loop (SlicedTask).

    Notifications are synchronous on the calling thread. Those of locking operations run with
    the mutex held, so a subscriber may call back into the list.
*/
class DelayLineList
{
public:
    class Subscriber
    {
    public:
        virtual ~Subscriber();

        /** A non-null line: the tap was added or changed. Null: the tap is gone. */
        virtual void onDelayLineUpdated (int id, const DelayLine* line) = 0;
        virtual void onMainParameterUpdated (const MainParameter&) {}

        /** Leaves any previous list, joins this one and replays every tap, then every global parameter. */
        void subscribe (DelayLineList& list);

    private:
        sbkt::Subscription subscription;
    };

    explicit DelayLineList (PluginContext& context);
    ~DelayLineList();

    void setLatencyCallback (std::function<void (int)> callback);

    //==============================================================================
    void addDelayLine (std::unique_ptr<DelayLine>&& line);
    void addDelayLineAtPosition (double bars);
    void addDelayLineAtPosition (double bars, flat::ParameterType kind, float normalisedValue);
    int duplicateDelayLine (int id);
    bool removeDelayLine (int id);
    void removeAllDelayLines();
    DelayLine* findDelayLine (int id) const;
    int getNumDelayLines() const noexcept { return taps.size(); }

    //==============================================================================
    void setPosition (int id, double bars, flat::ParameterType kind, float normalisedValue);
    void setPosition (int id, double bars, flat::ParameterType kind1, float value1, flat::ParameterType kind2, float value2);
    void setPosition (int id, double bars, bool notify);
    void setTextValue (int id, flat::ParameterType kind, const juce::String& text, bool notify);
    void resetDelayLineParameter (int id, flat::ParameterType kind);

    void notifyUpdatedMainParameter (const MainParameter& parameter);

    /** Audio thread, before process: every tap follows these global parameters at once, whatever
        the message thread is doing (its callback then only tells the subscribers), and takes in
        the message thread's edits since the last block. Returns the latency of the taps as they
        render the coming block, which the dry path is to have. Allocates nothing. */
    int followChanges (const TypedParameter* const* parameters, int numParameters);

    /** The latency the host is to hear of: the pitch shifters' while Pitch Enabled is on and a
        tap is prepared, else 0, as the global parameter and the taps are now. What the audio
        thread's next followChanges gives, unless something changes before it. */
    int getLatencyInSamples();

    //==============================================================================
    /** Prepares every tap, each with a pitch shifter of its own: what the audio thread renders
        then depends on nothing but the blocks, the parameters and the taps it meets. On the
        calling thread, all of it (planPrepare, install, prepareStaleTaps), then the latency
        callback. */
    void prepare (const juce::dsp::ProcessSpec& spec, const kdsp::ChannelConfiguration& configuration);

    /** Any thread, the lock for a moment: what a prepare for the layout is to make, in the order
        of prepares. Make it (TapListPreparation::makeNext) outside every lock, then install it. */
    std::unique_ptr<TapListPreparation> planPrepare (const juce::dsp::ProcessSpec& spec, const kdsp::ChannelConfiguration& configuration);

    enum class Installed
    {
        yes,
        superseded, // older than the prepare installed last (stale taps: made for another)
        remake // made to keep a history another prepare has replaced since: plan it again
    };

    /** Any thread (inside the processor's mutex, if the caller holds it), the lock for a
        moment: swaps in what the preparation made; the list's old history, buffers and the
        taps' old resources go back in it, to be freed after. A tap the preparation has nothing
        for falls silent (prepareStaleTaps). Unless it answers yes, nothing has changed. */
    Installed install (TapListPreparation& preparation);

    /** Prepares the taps that missed the last install, having joined while it was made: at
        once on a thread other than the message thread, spread over the loop on it. */
    void prepareStaleTaps();

    /** Message thread: finishes now what a restore or prepareStaleTaps has left to the loop, so
        that every tap renders from the next block (a host's prepare, which the host waits for). */
    void finishPreparations();

    /** Calls the latency callback with getLatencyInSamples: after an install. */
    void announceLatency();
    void process (juce::dsp::AudioBlock<float>& block, double bpm, const juce::AudioPlayHead::TimeSignature& timeSignature);
    void reset();

    //==============================================================================
    std::unique_ptr<flat::DelayLineListT> toFlat();

    /** Message thread: replaces the taps with those of the state, once their resources are made
        for the list's layout, which is spread over the message loop (the taps are built at
        once). onFinished follows on the message thread, with false when making them failed;
        a removal of all taps or another restore before then drops this one (onFinished (true)).
        False at once for a null state, which changes nothing. */
    bool fromFlat (const flat::DelayLineListT* state, std::function<void (bool)> onFinished = {});

    sbkt::Subscription subscribeToLevelMeter (int id, LevelMeter::Subscriber* subscriber);

private:
    struct PreparedLayout
    {
        juce::dsp::ProcessSpec spec { 0.0, 0, 0 };
        kdsp::ChannelConfiguration configuration;
        std::uint64_t generation = 0;

        bool isPrepared() const noexcept { return spec.sampleRate > 0.0 && spec.maximumBlockSize != 0 && spec.numChannels != 0; }
        TapLayout getTapLayout() const { return TapLayout (spec, configuration); }
    };

    /** A restore on its way: its taps, built, and their resources as they are made. */
    struct Restore
    {
        std::vector<std::unique_ptr<DelayLine>> taps;
        std::vector<std::unique_ptr<TapResources>> resources;
        PreparedLayout layout;
        size_t next = 0;
        bool planned = false;
        std::function<void (bool)> onFinished;
    };

    /** Under the lock: whether the tap renders with the list's layout and history. */
    bool isCurrent (const DelayLine& tap, const TapLayout& current) const;
    /** Under the lock: whether the list's history is the one a layout needs. */
    bool historyFits (const TapLayout& layout) const;
    std::unique_ptr<TapListPreparation> planStaleTaps();
    bool continueRestore (Restore& restore);
    void commitRestore (Restore& restore);
    void cancelRestore();
    void removeAll();

    void notifyUpdated (int id, const DelayLine* line);
    /** Adds the outputs of taps first..end - 1, which have just rendered, into the wet sum; the
        group of the first tap begins the block's sum, the group of the last finishes it. */
    void addGroupTo (juce::dsp::AudioBlock<float>& wet, int first, int end);
    void updateLatency();
    /** The latency of the taps as they render (their own switches), under the lock. */
    int computeLatency() const;

    PluginContext* context;
    std::recursive_mutex mutex;
    // The input of the last blocks, written once per block and read by every tap at its delay.
    // Before the taps, which read it, so that it outlives them. Swapped by install.
    std::unique_ptr<InputHistory> history = std::make_unique<InputHistory>();
    juce::OwnedArray<DelayLine> taps;
    sbkt::SubscriberList<Subscriber> subscribers;
    // Guarded by the mutex: the layout the taps were last prepared with, and its place in the
    // order of prepares, so that resources made outside the lock can tell whether they went stale.
    PreparedLayout prepared;
    std::uint64_t lastPlannedGeneration = 0;
    std::atomic<double> unsupportedRateLogged { 0.0 };
    // The wet sum, built tap by tap while each tap's output is still in cache.
    juce::AudioBuffer<float> wetBuffer;
    // Audio thread: which output channels of the wet sum share their samples, group by group.
    GroupSum groupSum;
    std::function<void (int)> latencyCallback;

    // Message thread: preparations spread over its loop. Last, so that they stop first.
    std::shared_ptr<Restore> restore;
    SlicedTask restoreTask;
    SlicedTask staleTapsTask;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayLineList)
};
