/*
 * Checks that a TestContext, which has no processor behind it, still connects its models the way
 * the views need. A parameter set through the context has to reach the delay line list, and a new
 * channel layout has to re-prepare the taps and resize the level meter. ListWatcher records what
 * the list announces, and renderedMagnitude sends one block through the list to show whether the
 * taps fit the layout. Each test builds its own context, so no state carries over.
 */
#include <model/ParameterTypes.h>

#include <support/TestContext.h>
#include <support/TestHelpers.h>

#include <gtest/gtest.h>

#include <vector>

using testing_support::TestContext;
using PT = flat::ParameterType;
using Set = juce::AudioChannelSet;

namespace
{
struct ListWatcher : DelayLineList::Subscriber
{
    void onDelayLineUpdated (int id, const DelayLine*) override { lastTapId = id; }
    void onMainParameterUpdated (const MainParameter& p) override { kinds.push_back (p.getType()); }

    int lastTapId = -1;
    std::vector<PT> kinds;
};

/** One block of a stereo impulse through the list, in a block as wide as the output. */
float renderedMagnitude (DelayLineList& list, int numOutputChannels)
{
    auto buffer = testing_support::impulse (numOutputChannels, 512);

    // The impulse stays in the first two channels, as the input is stereo. With 12 output
    // channels, channels 2 to 11 start silent, but the magnitude is taken over all 12.
    for (int ch = 2; ch < numOutputChannels; ++ch)
        buffer.clear (ch, 0, 512);

    juce::dsp::AudioBlock<float> block (buffer);
    list.process (block, 120.0, {});
    return buffer.getMagnitude (0, 512);
}
} // namespace

TEST (TestContext, GlobalParametersInHostOrderReachItsTapList)
{
    TestContext context;
    const char* ids[] { "Volume", "Center", "LFE", "Pan", "FrontRear", "TopBottom", "HiPass", "LowPass", "Pitch", "VolumeEnabled", "PanEnabled", "HiPassLowPassEnabled", "PitchEnabled", "DryWet" };

    ASSERT_EQ (context.getParameters().size(), 14);
    // The cast is to a reference, so a parameter of another type throws std::bad_cast instead of
    // passing unnoticed.
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ (dynamic_cast<TypedParameter&> (*context.getParameters()[i]).getParameterID(), ids[i]);

    auto& list = context.getDelayLineList();
    list.addDelayLineAtPosition (0.5);
    ListWatcher watcher;
    watcher.subscribe (list);
    // Drops anything the subscription itself delivered, so that kinds holds only the changes made
    // below.
    watcher.kinds.clear();

    // From the message thread the delivery is immediate, as the processor's is; dry/wet has a
    // callback of its own.
    context.setParameterValue (PT::Volume, -6.0f);
    context.setParameterValue (PT::DryWet, 100.0f);

    EXPECT_EQ (watcher.kinds, std::vector<PT> { PT::Volume });
    EXPECT_NEAR (list.findDelayLine (watcher.lastTapId)->getRealValue (PT::Volume), -6.0f, 1.0e-4f);
    EXPECT_EQ (context.getDryWetProportion(), 1.0f);
}

TEST (TestContext, RunningConfigurationPreparesTheTapsForItsLayout)
{
    TestContext context;
    auto& list = context.getDelayLineList();
    list.addDelayLineAtPosition (0.0);

    context.prepare (Set::stereo(), Set::create7point1point4());
    auto& channels = context.getPluginChannelConfiguration();
    EXPECT_EQ (channels.getRunningChannelConfiguration(), (kdsp::ChannelConfiguration { Set::stereo(), Set::create7point1point4() }));
    // 7.1.4 has 7 + 1 + 4 = 12 channels and 5.1 has 6. The meter has to follow the output layout,
    // and the rendered blocks use the same widths.
    EXPECT_EQ (context.getLevelMeter().getNumChannels(), 12);
    EXPECT_TRUE (isParameterTypeSupported (PT::TopBottom, channels.getRunningChannelConfiguration()));
    EXPECT_GT (renderedMagnitude (list, 12), 0.0f);

    // A narrower preference re-prepares the taps, as the processor's re-prepare does: a tap still
    // on 7.1.4 would render nothing into a 5.1 block.
    ASSERT_TRUE (channels.setPreferredChannelConfiguration ({ Set::disabled(), Set::create5point1() }));
    // The disabled input in the preference leaves the running input at stereo; only the output
    // narrows.
    EXPECT_EQ (channels.getRunningChannelConfiguration(), (kdsp::ChannelConfiguration { Set::stereo(), Set::create5point1() }));
    EXPECT_EQ (context.getLevelMeter().getNumChannels(), 6);
    EXPECT_FALSE (isParameterTypeSupported (PT::TopBottom, channels.getRunningChannelConfiguration()));
    EXPECT_GT (renderedMagnitude (list, 6), 0.0f);
}

TEST (TestContext, GivesViewsEveryModelWithoutAProcessor)
{
    TestContext context;

    auto& commands = context.getCommandManager();
    EXPECT_EQ (&context.getCommandManager(), &commands);
    EXPECT_FALSE (static_cast<bool> (context.getViewSettings().snapToGrid.getValue()));
    // A missing option could read as false too, so its presence is checked before its value.
    EXPECT_TRUE (context.getStartupOptions().getOptions().contains ("show_level_meter"));
    EXPECT_FALSE (context.getStartupOptions().getBool ("show_level_meter", false));
    EXPECT_EQ (context.getDelayLineList().getNumDelayLines(), 0);

    // Nothing is deferred: after the parameters' first deliveries the list still holds no tap.
    ASSERT_TRUE (testing_support::deliverPostedMessages());
    EXPECT_EQ (context.getDelayLineList().getNumDelayLines(), 0);
}
