#include "TapLevelFanOut.h"

#include <dsp/DelayLineList.h>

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

    auto entry = std::make_shared<sbkt::Subscription> (displays.add (display));
    return sbkt::Subscription ([self = shared_from_this(), entry] { entry->unsubscribe(); });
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
        displays.call ([] (LevelMeter::Subscriber& s) { s.reset(); });
        return;
    }

    // A level of zero or below changes no display, so a silent tick hands on none.
    const LevelMessage loudest { 0, std::exchange (tickPeak, 0.0) };
    const auto sounded = loudest.peak > 0.0;

    displays.call ([&loudest, sounded] (LevelMeter::Subscriber& s) {
        if (sounded)
            s.onLevelMessage (loudest);

        s.onLevelMessagesProcessed();
    });
}

void TapLevelFanOut::onNumChannelsChanged (int numChannels)
{
    displays.call ([numChannels] (LevelMeter::Subscriber& s) { s.setNumChannels (numChannels); });
}
