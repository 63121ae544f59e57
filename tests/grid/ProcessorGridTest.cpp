/*
 * Runs the grid view on a real plugin processor's context and checks that both follow the same
 * taps. State and layout changes made on a host thread have to arrive in the rows through the
 * message thread, so that test pumps messages before it looks. The others check the rows' child
 * components, send an impulse through a tap made by a click and compare a rendered picture with
 * the points' colours. ProcessorGrid supplies the view, and ThreadWatch records which thread
 * touches the components.
 */
#include "GridRig.h"

#include <dsp/DelayLineList.h>
#include <gui/lookandfeel/Palette.h>

#include <atomic>
#include <thread>

using namespace grid_testing;
using namespace testing_support;

namespace
{
/** Counts changes of a component's bounds, visibility and children made off the message thread. */
struct ThreadWatch : juce::ComponentListener
{
    void watch (juce::Component& c)
    {
        c.addComponentListener (this);
        watched.push_back (&c);
    }

    // The safe pointers turn null when their component is deleted, so the watch may outlive what
    // it watches; components still alive must drop the listener before it goes.
    ~ThreadWatch() override
    {
        for (auto& c : watched)
            if (c != nullptr)
                c->removeComponentListener (this);
    }

    void record()
    {
        // Both counters are needed: offThread at 0 proves nothing unless changes shows that
        // callbacks came at all.
        ++changes;

        if (! juce::MessageManager::existsAndIsCurrentThread())
            ++offThread;
    }

    void componentMovedOrResized (juce::Component&, bool, bool) override { record(); }
    void componentVisibilityChanged (juce::Component&) override { record(); }
    void componentChildrenChanged (juce::Component&) override { record(); }

    std::vector<juce::Component::SafePointer<juce::Component>> watched;
    // Atomic because a change made on the wrong thread would call record() there, at the same time
    // as the message thread.
    std::atomic<int> changes { 0 }, offThread { 0 };
};

/** A grid on a processor's context, as the editor builds it. */
struct ProcessorGrid
{
    // The viewport gets its size before the grid is built on it. At zoom 1 a width of 1260 is the
    // 60 px label margin plus four bars of 300 px.
    explicit ProcessorGrid (PluginContext& context)
    {
        viewport.setSize (1260, 600);
        grid = std::make_unique<GridView> (context, viewport);
    }

    SingleParameterRow& single (PT type) const { return rowOfKind (*grid, type); }

    // Declared before the grid, which is handed a reference to it, so that the grid is destroyed
    // first.
    CustomViewport viewport;
    std::unique_ptr<GridView> grid;
};
} // namespace

TEST (ProcessorGrid, TheFourDefaultTapsShowInEveryRow)
{
    PluginUnderTest plugin (CS::stereo(), CS::create7point1point4());
    ProcessorGrid view (plugin.getContext());

    // A dual row holds three components per tap, two points and their connector, so four taps give
    // 12; a single row holds one point per tap.
    for (auto& row : view.grid->getRows())
        EXPECT_EQ (row->getNumChildComponents(), dynamic_cast<DualParameterRow*> (row.get()) != nullptr ? 12 : 4);

    for (auto kind : { PT::Volume, PT::Center, PT::LFE, PT::Pan, PT::FrontRear, PT::TopBottom, PT::Pitch })
        EXPECT_EQ (positionsIn (view.single (kind)), (std::vector<double> { 0.25, 0.5, 0.75, 1.0 }));
}

TEST (ProcessorGrid, ARestoreAndALayoutFromHostThreadsReachTheRowsOnTheMessageThread)
{
    // The state to restore: two taps at 1.5 and 2.5 bars.
    juce::MemoryBlock state;
    {
        PluginUnderTest other;
        auto& list = other.getContext().getDelayLineList();
        list.removeAllDelayLines();
        list.addDelayLineAtPosition (1.5);
        list.addDelayLineAtPosition (2.5);
        other.getProcessor().getStateInformation (state);
    }

    PluginUnderTest plugin;
    ProcessorGrid view (plugin.getContext());
    // The default layout shows four rows, so the eight awaited below can only come from the new
    // layout.
    ASSERT_EQ (view.grid->getNumVisibleRows(), 4);

    ThreadWatch watch;
    watch.watch (*view.grid);

    for (auto& row : view.grid->getRows())
        watch.watch (*row);

    // The message thread sits in join() while these calls run, so a call that waited for the
    // message thread would hang the test. Whatever the calls leave to that thread happens in the
    // pumping afterwards.
    std::thread host ([&] {
        auto& processor = plugin.getProcessor();
        processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));

        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (CS::stereo());
        layout.outputBuses.add (CS::create7point1point4());
        processor.setBusesLayout (layout);
        processor.prepareToPlay (48000.0, 512);
    });
    host.join();

    ASSERT_TRUE (pumpMessagesUntil ([&] {
        return view.grid->getNumVisibleRows() == 8 && positionsIn (view.single (PT::Volume)) == std::vector<double> { 1.5, 2.5 };
    }));

    // Eight rows at 150 px each, twice the viewport's height.
    EXPECT_EQ (view.grid->getHeight(), 1200);
    EXPECT_EQ (positionsIn (view.single (PT::TopBottom)), (std::vector<double> { 1.5, 2.5 }));
    EXPECT_GT (watch.changes.load(), 0);
    EXPECT_EQ (watch.offThread.load(), 0);
}

TEST (ProcessorGrid, AClickAtHalfABarSoundsHalfABarLater)
{
    constexpr int blockSize = 512;
    PluginUnderTest plugin (CS::stereo(), CS::stereo(), 48000.0, blockSize);
    auto& processor = plugin.getProcessor();
    auto& context = plugin.getContext();
    context.getDelayLineList().removeAllDelayLines();

    // Takes the value in the parameter's own units and normalises it, since the host-facing setter
    // expects 0 to 1.
    const auto setReal = [&] (PT type, float value) {
        for (auto* p : context.getParameters())
            if (auto* typed = dynamic_cast<TypedParameter*> (p); typed != nullptr && typed->getType() == type)
                typed->setValueNotifyingHost (typed->convertTo0to1 (value));
    };

    // The wet signal alone, unfiltered.
    setReal (PT::HiPassLowPassEnabled, 0.0f);
    setReal (PT::DryWet, 100.0f);

    ProcessorGrid view (context);
    auto& volume = view.single (PT::Volume);
    // Without snapping, x 211 would be 151 / 300 = 0.5033 bar and the click would sound at sample
    // 48320 instead of 48000.
    ASSERT_TRUE (static_cast<bool> (context.getViewSettings().snapToGrid.getValue()));

    // 0.5 bar at zoom 1 is x 210; a pixel off, the snapping puts it on the beat.
    HeadlessMouse (volume).click ({ 211.0f, 70.0f });
    ASSERT_EQ (volume.getPoints().size(), 1u);
    ASSERT_DOUBLE_EQ (volume.getPoints()[0]->getPosition(), 0.5);

    // 120 bpm (no host tempo), 4/4: half a bar is one second.
    const int expectedSample = 48000;
    const int total = expectedSample + 4 * blockSize;
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> block (2, blockSize);

    // Silence goes through first and is not recorded, so index 0 of the output is the very sample
    // that carries the impulse.
    for (int i = 0; i < 10; ++i)
    {
        block.clear();
        processor.processBlock (block, midi);
    }

    std::vector<float> output;

    // Whole blocks until 50048 samples are covered: 98 blocks, 50176 samples, which leaves room
    // after the expected one.
    for (int start = 0; start < total; start += blockSize)
    {
        // processBlock works in place, so the last block's output has to be wiped or it would be
        // fed back in as input.
        block.clear();

        if (start == 0)
            block.setSample (0, 0, 1.0f), block.setSample (1, 0, 1.0f);

        processor.processBlock (block, midi);

        for (int i = 0; i < blockSize; ++i)
            output.push_back (block.getSample (0, i));
    }

    // Compared by magnitude, so an inverted impulse would count too.
    const auto loudest = std::max_element (output.begin(), output.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
    EXPECT_EQ (std::distance (output.begin(), loudest), expectedSample);
    EXPECT_GT (std::abs (*loudest), 0.01f);

    double elsewhere = 0.0;

    for (size_t i = 0; i < output.size(); ++i)
        if (static_cast<int> (i) != expectedSample)
            elsewhere += std::abs (output[i]);

    // The sum over all other samples is bounded, so a dry copy at index 0 or a second echo would
    // fail here even if quieter than the peak.
    EXPECT_LT (elsewhere, 1.0e-4);
}

TEST (ProcessorGrid, TheDefaultGridAsAUserSeesIt)
{
    PluginUnderTest plugin (CS::stereo(), CS::create7point1point4());
    ProcessorGrid view (plugin.getContext());
    // Tall enough for all eight rows, 8 x 150 px.
    view.viewport.setSize (1260, 1200);

    const auto image = snapshot (*view.grid);
    saveForReview (image, "grid-default-7.1.4");
    ASSERT_EQ (image.getHeight(), 1200);

    // Every default tap's dot, in its row's plain colour (silence), at its place on the axis.
    for (auto& row : view.grid->getRows())
    {
        for (auto* child : row->getChildren())
        {
            auto* point = dynamic_cast<DelayLinePoint*> (child);

            // Dual rows also hold connectors, which are no points.
            if (point == nullptr)
                continue;

            SCOPED_TRACE (testing::Message() << "tap at " << point->getPosition() << " in the row at y " << row->getY());
            const auto centre = view.grid->getLocalPoint (point, point->getLocalBounds().getCentre());
            // The default taps at 0.25, 0.5, 0.75 and 1 bar belong at x 135, 210, 285 and 360;
            // whole-pixel bounds may shift a centre by up to one.
            EXPECT_NEAR (centre.x, 60.0 + point->getPosition() * 300.0, 1.0);

            // A dot on the row's edge shows its inner half only; the pitch row is off by default.
            const auto inside = centre.translated (0, point->getValue() > 0.5f ? 3 : -3);
            const auto expected = point->isEnabled() ? point->getColour() : Palette::iconGrey;
            EXPECT_TRUE (coloursMatch (pixelAt (image, inside.x, inside.y), expected, 1)) << pixelAt (image, inside.x, inside.y).toDisplayString (true);
        }
    }

    // The gaps between the rows show what lies behind the grid.
    EXPECT_EQ (pixelAt (image, 500, 145).getAlpha(), 0);
}
