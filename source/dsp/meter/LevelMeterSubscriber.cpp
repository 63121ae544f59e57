/*
 * Turns level messages into the decaying values a display draws. Messages only raise a pending
 * maximum per channel; the read-outs then spend the hold, apply the decay for the time since the
 * last read-out and take over the pending maximum. Reading therefore changes state, and since no
 * lock is taken here, messages and read-outs must not overlap. setNumChannels has to run before
 * the first message, because without channels messages are dropped and read-outs return 0.
 */
#include "LevelMeterSubscriber.h"

#include <cmath>

LevelMeter::Subscriber::Subscriber (const LevelMeterScale& scaleIn, int maxChannelsIn)
    : scale (&scaleIn), maxChannels (maxChannelsIn), clock (&juce::Time::getMillisecondCounter)
{
}

LevelMeter::Subscriber::~Subscriber()
{
    channels.clear();
    subscription.unsubscribe();
}

void LevelMeter::Subscriber::subscribe (LevelMeter& meter)
{
    setSubscription (meter.subscribe (this));
}

void LevelMeter::Subscriber::setSubscription (sbkt::Subscription newSubscription)
{
    subscription.unsubscribe();
    subscription = std::move (newSubscription);
}

void LevelMeter::Subscriber::unsubscribe()
{
    subscription.unsubscribe();
    reset();
}

void LevelMeter::Subscriber::setNumChannels (int n)
{
    // With maxChannels at 2, n = 6 gives one collecting channel, while a negative n gives none.
    const auto count = juce::jmax (0, n <= maxChannels ? n : 1);

    channels.resize (count);

    // Kept channels are set up again along with new ones, so values from setDecayRate and
    // setPeakHoldTime are lost here and must be set again afterwards.
    for (auto& record : channels)
    {
        record.level.floorDb = scale->getMinimumDecibels();
        record.peak.floorDb = scale->getMinimumDecibels();
        record.level.holdMs = levelHoldMs;
        record.peak.holdMs = peakHoldMs;
        record.level.decayDbPerSecond = defaultDecayDbPerSecond;
        record.peak.decayDbPerSecond = defaultDecayDbPerSecond;
    }

    onNumChannelsChanged (count);
}

void LevelMeter::Subscriber::reset()
{
    for (auto& record : channels)
    {
        for (auto* b : { &record.level, &record.peak })
        {
            b->pendingMax = 0.0;
            b->displayed = 0.0;
            b->lastMillis = 0;
            b->holdRemainingMs = 0;
        }

        record.clipped = false;
    }

    // Counted before the hook runs, so that an override comparing getNumResets already sees the
    // change.
    ++numResets;
    onLevelMessagesProcessed();
}

void LevelMeter::Subscriber::onLevelMessage (const LevelMessage& message)
{
    if (message.channel < 0)
        return;

    auto index = message.channel;

    if (index >= channels.size())
    {
        // A one-channel display follows the loudest channel.
        if (channels.size() != 1)
            return;

        index = 0;
    }

    auto& record = channels.getReference (index);

    for (auto* b : { &record.level, &record.peak })
    {
        if (message.peak > b->pendingMax)
        {
            b->pendingMax = message.peak;

            // Only a peak above what is shown restarts the hold; a quieter one waits in pendingMax
            // while the display keeps falling. A negative hold time counts as none, since the
            // unsigned cast would make it enormous.
            if (message.peak > b->displayed)
                b->holdRemainingMs = static_cast<juce::uint32> (juce::jmax (0, b->holdMs));
        }
    }

    // The flag stays set through later, quieter messages until clearClips or reset.
    if (message.peak >= clipThreshold)
        record.clipped = true;
}

double LevelMeter::Subscriber::decayFactor (juce::uint32 elapsedMs, double dbPerSecond, double floorDb)
{
    // The displays of one tick read out after the same time at the same rate: one power per tick
    // instead of one per display (hundreds of points in a dense editor).
    struct Factor
    {
        bool known = false;
        juce::uint32 elapsedMs = 0;
        double dbPerSecond = 0.0, floorDb = 0.0, value = 0.0;
    };

    thread_local Factor last;

    if (last.known && elapsedMs == last.elapsedMs && dbPerSecond == last.dbPerSecond && floorDb == last.floorDb)
        return last.value;

    // One second at 11.7 dB per second gives -11.7 dB, a factor of about 0.26. An attenuation that
    // reaches the floor in one step gives exactly 0, which lets readOut skip the display from then
    // on.
    const auto attenuationDb = -(static_cast<double> (elapsedMs) / 1000.0 * dbPerSecond);
    last = { true, elapsedMs, dbPerSecond, floorDb, attenuationDb > floorDb ? std::pow (10.0, attenuationDb * 0.05) : 0.0 };
    return last.value;
}

double LevelMeter::Subscriber::readOut (MeterBallistics& b, juce::uint32 now)
{
    const juce::uint32 elapsed = now - b.lastMillis; // unsigned: the counter's wrap is harmless
    b.lastMillis = now;

    // Once the hold runs out within an interval, the whole interval decays: 20 ms left and 33 ms
    // elapsed means 33 ms of decay.
    b.holdRemainingMs = b.holdRemainingMs > elapsed ? b.holdRemainingMs - elapsed : 0;

    // A silent display stays at zero whatever the factor: the many silent displays read every
    // tick without a power.
    if (b.holdRemainingMs == 0 && b.displayed != 0.0)
        b.displayed *= decayFactor (elapsed, b.decayDbPerSecond, b.floorDb);

    // Taken after the decay, so a new maximum is shown at full height. A pending value below the
    // display is kept until the decay has fallen under it.
    if (b.pendingMax > b.displayed)
    {
        b.displayed = b.pendingMax;
        b.pendingMax = 0.0;
    }

    return b.displayed;
}

double LevelMeter::Subscriber::getLevel (int channel)
{
    if (! juce::isPositiveAndBelow (channel, channels.size()))
        return 0.0;

    return readOut (channels.getReference (channel).level, clock());
}

double LevelMeter::Subscriber::getPeak (int channel)
{
    if (! juce::isPositiveAndBelow (channel, channels.size()))
        return 0.0;

    return readOut (channels.getReference (channel).peak, clock());
}

void LevelMeter::Subscriber::catchUpReadOuts (juce::uint32 millisAgo)
{
    const juce::uint32 then = clock() - millisAgo;

    // Records read since then are skipped: going back in time would wrap the unsigned elapsed time
    // to nearly 2^32 ms, ending the hold and wiping out the display.
    for (auto& record : channels)
        for (auto* b : { &record.level, &record.peak })
            if (static_cast<juce::int32> (then - b->lastMillis) > 0) // later than its last read-out, across the wrap
                readOut (*b, then);
}

bool LevelMeter::Subscriber::isClipping (int channel) const
{
    return juce::isPositiveAndBelow (channel, channels.size()) && channels.getReference (channel).clipped;
}

void LevelMeter::Subscriber::clearClips()
{
    for (auto& record : channels)
        record.clipped = false;
}

void LevelMeter::Subscriber::setDecayRate (double dbPerSecond)
{
    for (auto& record : channels)
    {
        record.level.decayDbPerSecond = dbPerSecond;
        record.peak.decayDbPerSecond = dbPerSecond;
    }
}

// A hold already running keeps its remaining time; the new length counts from the next maximum
// that exceeds the display.
void LevelMeter::Subscriber::setPeakHoldTime (int ms)
{
    for (auto& record : channels)
        record.peak.holdMs = ms;
}

void LevelMeter::Subscriber::setClock (Clock newClock)
{
    // Calling an empty std::function throws, so an empty clock brings back JUCE's counter.
    clock = newClock ? std::move (newClock) : Clock (&juce::Time::getMillisecondCounter);
}
