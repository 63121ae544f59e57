#include "GridRig.h"

#include <dsp/DelayLine.h>
#include <dsp/meter/LevelMeterSharedTimer.h>
#include <gui/lookandfeel/DelayLookAndFeel.h>
#include <gui/lookandfeel/Palette.h>
#include <processor/MainPluginProcessor.h>
#include <support/TestHelpers.h>

#include <random>

using namespace grid_testing;
using namespace testing_support;

namespace
{
/** Counts the shared meter timer's drains through a display of the processor's own meter. */
struct DrainCounter : LevelMeter::Subscriber
{
    explicit DrainCounter (LevelMeter& meter) : LevelMeter::Subscriber (LevelMeterScale::getDefault(), 64) { subscribe (meter); }

    void onLevelMessagesProcessed() override { ++drains; }
    void onNumChannelsChanged (int) override {}

    int drains = 0;
};

/** Every delay point in the component and below it. */
std::vector<DelayLinePoint*> pointsBelow (juce::Component& root)
{
    std::vector<DelayLinePoint*> found;

    if (auto* point = dynamic_cast<DelayLinePoint*> (&root))
        found.push_back (point);

    for (auto* child : root.getChildren())
        for (auto* point : pointsBelow (*child))
            found.push_back (point);

    return found;
}

/** A tap of the scene: where it sits, how loud it plays, and its values in the other rows. */
struct SceneTap
{
    double bars;
    float volume; // 0.5 is 0 dB, 1 is +24 dB, 0 silences the tap
    float pan;
    float frontRear;
    bool sounds; // it has played within the audio given, and not silently
};

// Stereo noise at about -6 dB reaches the taps up to 0.45 bars (0.9 s at 120 bpm). The taps at
// 0.1 and 0.12 bars overlap, the second one loud enough to clip; the tap at 0.75 bars has not
// played yet and the one at 0.4 bars plays silently.
const SceneTap sceneTaps[] {
    { 0.05, 0.5f, 0.2f, 0.5f, true },
    { 0.1, 0.35f, 0.8f, 0.9f, true },
    { 0.12, 0.95f, 0.5f, 0.1f, true },
    { 0.2, 0.15f, 0.5f, 0.5f, true },
    { 0.3, 0.45f, 0.0f, 1.0f, true },
    { 0.4, 0.0f, 0.5f, 0.5f, false },
    { 0.75, 0.5f, 0.5f, 0.5f, false },
};
} // namespace

TEST (SoundingPoints, EveryRowLightsThePointsOfTheTapsThatSound)
{
    PluginUnderTest plugin (CS::stereo(), CS::create7point1point4());
    auto& processor = plugin.getProcessor();
    auto& list = plugin.getContext().getDelayLineList();
    list.removeAllDelayLines();

    std::vector<int> ids;

    for (const auto& tap : sceneTaps)
    {
        auto line = std::make_unique<DelayLine> (processor.getParameters(), tap.bars);
        ids.push_back (line->getId());
        list.addDelayLine (std::move (line));
        list.setPosition (ids.back(), tap.bars, PT::Volume, tap.volume);
        list.setPosition (ids.back(), tap.bars, PT::Pan, tap.pan);
        list.setPosition (ids.back(), tap.bars, PT::FrontRear, tap.frontRear);
    }

    auto& editor = plugin.openEditor();
    auto* grid = findComponent<GridView> (editor);
    ASSERT_NE (grid, nullptr);

    // A clock that stands still: every point shows the largest level it was handed, whenever
    // the drains and paints come.
    const auto points = pointsBelow (*grid);
    ASSERT_EQ (points.size(), std::size (sceneTaps) * 9);

    for (auto* point : points)
        point->setClock ([] { return juce::uint32 (50000); });

    DrainCounter drains (processor.getLevelMeter());
    juce::AudioBuffer<float> buffer (12, 512);
    juce::MidiBuffer midi;
    std::minstd_rand random (7);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);

    for (int block = 0; block < 90; ++block)
    {
        buffer.clear();

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, noise (random));

        processor.processBlock (buffer, midi);

        // A meter's queue holds a few blocks: the timer drains it between them, as it does
        // while a host plays.
        if (block % 4 == 3)
        {
            const auto drained = drains.drains;
            ASSERT_TRUE (pumpMessagesUntil ([&] { return drains.drains > drained; }));
        }
    }

    const auto drained = drains.drains;
    ASSERT_TRUE (pumpMessagesUntil ([&] { return drains.drains >= drained + 2; }));

    saveForReview (snapshot (*grid), "sounding-grid");
    saveForReview (snapshot (*grid, 2.0f), "sounding-grid-2x");
    saveForReview (snapshot (editor), "sounding-editor");

    // The window paints through the look-and-feel's renderer, which draws the points' images its
    // own way: over a clip of several areas, as the window's are, it gives JUCE's own bytes.
    {
        juce::RectangleList<int> areas;
        areas.add ({ 0, 0, grid->getWidth(), grid->getHeight() / 3 });
        areas.add ({ 20, grid->getHeight() / 2, grid->getWidth() / 2, grid->getHeight() / 3 });
        const auto paintThrough = [&] (auto makeContext) {
            juce::Image image (juce::Image::ARGB, grid->getWidth(), grid->getHeight(), true);
            const auto context = makeContext (image);
            juce::Graphics g (*context);
            grid->paintEntireComponent (g, true);
            return image;
        };

        const auto juces = paintThrough ([&] (juce::Image& i) { return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (i, juce::Point<int>(), areas); });
        const auto windows = paintThrough ([&] (juce::Image& i) { return DelayLookAndFeel::getInstance().createGraphicsContext (i, {}, areas); });
        saveForReview (windows, "sounding-grid-window-renderer");
        int differing = 0;

        for (int y = 0; y < juces.getHeight(); ++y)
            for (int x = 0; x < juces.getWidth(); ++x)
                differing += juces.getPixelAt (x, y) != windows.getPixelAt (x, y) ? 1 : 0;

        EXPECT_EQ (differing, 0);
    }

    for (auto* point : points)
    {
        const auto& tap = sceneTaps[(size_t) std::distance (ids.begin(), std::find (ids.begin(), ids.end(), point->getId()))];
        const auto* row = point->getParentComponent();
        SCOPED_TRACE (juce::String (tap.bars) + " bars, row at y " + juce::String (row->getY()));

        const auto centre = pixelAt (snapshot (*point), point->getWidth() / 2, point->getHeight() / 2);

        if (! point->isEnabled())
        {
            EXPECT_TRUE (coloursMatch (centre, Palette::iconGrey, 1)) << "the pitch row is off";
            continue;
        }

        const auto onVolumeRow = row == &rowOfKind (*grid, PT::Volume);
        const auto base = onVolumeRow && tap.volume > 0.9f ? juce::Colours::red : point->getColour();

        if (tap.sounds)
        {
            EXPECT_FALSE (coloursMatch (centre, base, 8)) << centre.toDisplayString (true);
        }
        else
        {
            EXPECT_TRUE (coloursMatch (centre, base, 1)) << centre.toDisplayString (true);
        }

        if (onVolumeRow && tap.volume > 0.9f)
        {
            EXPECT_GT (centre.getRed(), 200) << "clipping";
        }
    }
}

TEST (SoundingPoints, AnEditorOnTheDesktopDrainsTheMetersOnItsDisplaysRefresh)
{
    PluginUnderTest plugin (CS::stereo(), CS::stereo());
    auto& processor = plugin.getProcessor();
    DrainCounter drains (processor.getLevelMeter());
    const auto timer = LevelMeter::SharedTimer::getInstance();

    // Without a window there is no refresh: the timer drains on its own.
    plugin.openEditor();
    EXPECT_FALSE (timer->isPaced());

    plugin.openEditorOnDesktop();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return timer->isPaced(); }));

    // Paced, the meters go on draining and the points go on following them.
    auto drained = drains.drains;
    EXPECT_TRUE (pumpMessagesUntil ([&] { return drains.drains >= drained + 3; }));
    EXPECT_TRUE (timer->isPaced());

    plugin.closeEditor();
    EXPECT_FALSE (timer->isPaced());
    drained = drains.drains;
    EXPECT_TRUE (pumpMessagesUntil ([&] { return drains.drains >= drained + 3; }));
}
