#include "TapLevelFanOut.h"

#include <dsp/DelayLineList.h>

#include <algorithm>
#include <map>
#include <utility>

namespace
{
using Key = std::pair<const DelayLineList*, int>;

/** The fan-outs made by subscribe, by list and tap. Message thread only. */
std::map<Key, TapLevelFanOut*>& sharedFanOuts()
{
    static std::map<Key, TapLevelFanOut*> fanOuts;
    return fanOuts;
}
} // namespace

TapLevelFanOut::TapLevelFanOut (const std::function<sbkt::Subscription (LevelMeter::Subscriber*)>& subscribeToMeter)
    : LevelMeter::Subscriber (LevelMeterScale::getDelayPointScale(), 1)
{
    setSubscription (subscribeToMeter (this));
}

TapLevelFanOut::~TapLevelFanOut()
{
    if (leaveRegistry)
        leaveRegistry();
}

sbkt::Subscription TapLevelFanOut::subscribe (DelayLineList& list, int id, LevelMeter::Subscriber* display)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (display == nullptr || list.findDelayLine (id) == nullptr)
        return {};

    auto& fanOuts = sharedFanOuts();
    const Key key { &list, id };

    if (const auto found = fanOuts.find (key); found != fanOuts.end())
        return found->second->add (display);

    auto fanOut = std::make_shared<TapLevelFanOut> ([&list, id] (LevelMeter::Subscriber* s) { return list.subscribeToLevelMeter (id, s); });
    fanOuts[key] = fanOut.get();
    fanOut->leaveRegistry = [key] { sharedFanOuts().erase (key); };
    return fanOut->add (display);
}

size_t TapLevelFanOut::getNumShared()
{
    return sharedFanOuts().size();
}

sbkt::Subscription TapLevelFanOut::add (LevelMeter::Subscriber* display)
{
    if (display == nullptr)
        return {};

    display->setNumChannels (getNumChannels());
    jassert (display->getNumChannels() <= 1); // the fold below is exact for one-channel displays only

    // A new display sees the next tick, sounding or not.
    allSettled = false;
    auto* settling = dynamic_cast<Settling*> (display);
    entries[display] = { settling, false };

    if (settling != nullptr)
        settling->onWake = [fanOut = weak_from_this()] {
            if (auto live = fanOut.lock())
                live->allSettled = false;
        };

    auto entry = std::make_shared<sbkt::Subscription> (displays.add (display));
    return sbkt::Subscription ([self = shared_from_this(), entry, display] {
        entry->unsubscribe();

        if (self->displays.countOf (display) == 0)
            self->entries.erase (display);
    });
}

void TapLevelFanOut::onLevelMessage (const LevelMessage& message)
{
    // What a one-channel display would take: every channel into its one record, none when it
    // has no record.
    if (message.channel >= 0 && getNumChannels() == 1 && message.peak > tickPeak)
        tickPeak = message.peak;
}

void TapLevelFanOut::onLevelMessagesProcessed()
{
    // The meter resets its subscribers when it goes: the displays drop to zero with it.
    if (getNumResets() != resetsHandedOn)
    {
        resetsHandedOn = getNumResets();
        tickPeak = 0.0;
        allSettled = false;
        leavingOut = false;

        // A reset display starts its ballistics anew: nothing left out to catch up with.
        for (auto& [display, entry] : entries)
            entry.leftOut = false;

        displays.call ([] (LevelMeter::Subscriber& s) { s.reset(); });
        return;
    }

    const auto now = getClockMillis();
    const auto sinceLastTick = now - lastTickMillis;
    lastTickMillis = now;

    // A level of zero or below changes no display, so a silent tick hands on none.
    const LevelMessage loudest { 0, std::exchange (tickPeak, 0.0) };
    const auto sounded = loudest.peak > 0.0;

    if (! sounded && allSettled)
    {
        // Displays added from here on have missed nothing.
        if (! std::exchange (leavingOut, true))
            for (auto& [display, entry] : entries)
                entry.leftOut = true;

        ++ticksLeftOut;
        return;
    }

    if (std::exchange (leavingOut, false))
        for (auto& [display, entry] : entries)
            if (std::exchange (entry.leftOut, false))
                entry.settling->catchUp (sinceLastTick);

    handOnTick (loudest, sounded);
}

void TapLevelFanOut::handOnTick (const LevelMessage& loudest, bool sounded)
{
    displays.call ([&loudest, sounded] (LevelMeter::Subscriber& s) {
        if (sounded)
            s.onLevelMessage (loudest);

        s.onLevelMessagesProcessed();
    });

    allSettled = std::all_of (entries.begin(), entries.end(), [] (const auto& e) { return e.second.settling != nullptr && e.second.settling->isSettled(); });
}

void TapLevelFanOut::onNumChannelsChanged (int numChannels)
{
    allSettled = false;
    displays.call ([numChannels] (LevelMeter::Subscriber& s) { s.setNumChannels (numChannels); });
}
