/*
 * Checks the pixels of a point: its brightness and glow for a level, red when it clips, carets for
 * values outside 0 to 1, and grey while it is disabled. Most tests use a LoneTap, which is one 32
 * by 32 point without a row, while the others look at points and connectors in a whole grid.
 * Levels are given as linear peaks, and a fixed clock keeps the meter from falling between setting
 * a level and reading a pixel. Colours are compared with a small tolerance for rounding.
 */
#include "GridRig.h"

#include <gui/lookandfeel/Palette.h>

using namespace grid_testing;
using namespace testing_support;

namespace
{
/** A point of its own on the test context's list, its meter on a clock that stands still. */
struct LoneTap
{
    explicit LoneTap (juce::Colour colour = Palette::accentBlue, bool showsClipping = true)
    {
        context.prepare (CS::stereo(), CS::stereo());
        auto line = std::make_unique<DelayLine> (context.getParameters(), 0.5);
        // The id has to be read before the next line moves the delay line away.
        const auto id = line->getId();
        context.getDelayLineList().addDelayLine (std::move (line));

        point = std::make_unique<DelayLinePoint> (id, colour, context.getDelayLineList(), showsClipping);
        point->setSize (32, 32);
        point->setClock ([] { return juce::uint32 (1000); });
        point->update (0.5, 0.5f);
    }

    void level (double peak) { point->onLevelMessage ({ 0, peak }); }

    juce::Image image() { return snapshot (*point); }
    // Paints the point anew on each call, so it shows the state at that moment. Pixel 16, 16 is
    // the middle of the dot.
    juce::Colour centre() { return pixelAt (image(), 16, 16); }

    testing_support::TestContext context;
    std::unique_ptr<DelayLinePoint> point;
};

// Counts the pixels of one colour in an area, each channel within 1 of it, so half-covered edge
// pixels do not count.
int countOf (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    return countPixels (image, area, [colour] (juce::Colour c) { return coloursMatch (c, colour, 1); });
}
} // namespace

TEST (PointLook, BrightnessAndGlowFollowTheTapsLevel)
{
    struct Case
    {
        double level;
        float brightness;
    };

    // Brightness follows the level in decibels, with 0.3 less for each 20 dB: 0.1 is -20 dB and
    // gives 0.7, and 0.01 is -40 dB and gives 0.4. At 1.0e-4, or -80 dB, the line would be at
    // -0.2, so it stops at 0.
    const Case cases[] { { 1.0, 1.0f }, { 0.1, 0.7f }, { 0.01, 0.4f }, { 1.0e-4, 0.0f }, { 0.0, 0.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.level);
        LoneTap tap;
        tap.level (c.level);
        EXPECT_TRUE (coloursMatch (tap.centre(), Palette::accentBlue.brighter (c.brightness), 1));

        // The glow outside the dot: its colour with the brightness as alpha.
        const auto glow = pixelAt (tap.image(), 16, 6);
        if (c.brightness > 0.0f)
            EXPECT_GT (glow.getAlpha(), 0);
        else
            EXPECT_EQ (glow.getAlpha(), 0);
    }
}

TEST (PointLook, AChangingLevelRecoloursTheGlowWithoutNewImages)
{
    LoneTap tap;
    // Starts out transparent, so the first level already has to show a glow to differ from it.
    juce::Colour lastGlow;

    for (const auto level : { 0.02, 0.1, 0.3, 0.5, 1.0, 1.01 }) // rising: the clock stands still
    {
        SCOPED_TRACE (level);
        tap.level (level);
        const auto glow = pixelAt (tap.image(), 16, 6);
        // 1.0 already gives full brightness. The step to 1.01 still changes the colour because the
        // point is clipping there and turns red.
        EXPECT_NE (glow, lastGlow);
        lastGlow = glow;
    }

    // One blurred mask, filled with each new colour as it is painted.
    EXPECT_EQ (tap.point->getGlow().getRenderCount(), 1);
    EXPECT_EQ (tap.point->getGlow().getCompositeCount(), 0);
}

TEST (PointLook, SoundingTapsGlowOnTheGrid)
{
    GridRig rig;
    const double levels[] = { 1.0, 0.1, 0.0, 1.01 };
    std::vector<int> ids;

    // The taps stand 0.75 apart, which is 225 pixels, and each a little higher than the last, so
    // no glow reaches a neighbour.
    for (size_t i = 0; i < std::size (levels); ++i)
        ids.push_back (rig.addTap (0.5 + 0.75 * (double) i, PT::Volume, 0.3f + 0.15f * (float) i));

    for (auto& row : rig.grid->getRows())
        if (auto* single = dynamic_cast<SingleParameterRow*> (row.get()))
            for (size_t i = 0; i < ids.size(); ++i)
                if (auto* point = single->findPoint (ids[i]))
                    point->onLevelMessage ({ 0, levels[i] });

    const auto image = snapshot (*rig.grid);
    saveForReview (image, "grid-sounding-taps");
    saveForReview (paintAtScale (*rig.grid, 2.0f), "grid-sounding-taps-2x");

    // Seven pixels up and right of a dot's centre lies its glow alone: lit over the row while
    // the tap sounds, the row itself while it is silent.
    auto& volume = rig.single (PT::Volume);

    for (size_t i = 0; i < ids.size(); ++i)
    {
        SCOPED_TRACE (levels[i]);
        auto* point = volume.findPoint (ids[i]);
        // The centre in the coordinates of the grid, as the picture was taken of the whole grid.
        const auto centre = rig.grid->getLocalArea (point, point->getLocalBounds()).getCentre();
        const auto glow = pixelAt (image, centre.x + 7, centre.y - 7);
        // At the same height but 30 pixels to the right, beyond the 16 a point reaches from its
        // centre, so this is the bare row.
        const auto row = pixelAt (image, centre.x + 30, centre.y - 7);
        EXPECT_EQ (glow == row, levels[i] == 0.0) << glow.toDisplayString (true) << " over " << row.toDisplayString (true);
    }
}

TEST (PointLook, ClippingTurnsOnlyTheVolumePointRed)
{
    LoneTap volume (Palette::accentBlue, true);
    // Clipping begins between 1.0009 and 1.001, not at 1.0, so a tap at full level keeps its own
    // colour. The last case below tests the lower side of that limit.
    volume.level (1.001f);
    EXPECT_TRUE (coloursMatch (volume.centre(), juce::Colours::red.brighter (1.0f), 1));

    // The same level with showsClipping off: the point lights up fully but stays green.
    LoneTap pan (Palette::accentGreen, false);
    pan.level (1.001f);
    EXPECT_TRUE (coloursMatch (pan.centre(), Palette::accentGreen.brighter (1.0f), 1));

    LoneTap below (Palette::accentBlue, true);
    below.level (1.0009);
    EXPECT_TRUE (coloursMatch (below.centre(), Palette::accentBlue.brighter (1.0f), 1));
}

TEST (PointLook, CaretsBeyondTheRowAndGreyWhileDisabled)
{
    LoneTap tap;
    const auto colour = Palette::accentBlue;
    // The caret for a value above the row lies in the lower half of the point, and the one for a
    // value below it in the upper half. The other half has to stay free of the colour.
    const juce::Rectangle<int> upper (0, 0, 32, 16), lower (0, 16, 32, 16);

    tap.point->update (0.5, 1.2f);
    // The value is held at the limit: 1.2 reads back as 1.0, and -0.1 further down as 0.0. Only
    // the caret tells that the real value lies beyond.
    EXPECT_EQ (tap.point->getValue(), 1.0f);
    auto image = tap.image();
    saveForReview (paintAtScale (*tap.point, 4.0f), "point-caret-up");
    EXPECT_GT (countOf (image, lower, colour), 10);
    EXPECT_EQ (countOf (image, upper, colour), 0);
    // Four pixels left of the centre and five below it; the other caret is tested at the same
    // distance above.
    EXPECT_TRUE (coloursMatch (pixelAt (image, 12, 21), colour, 1)) << "on the caret's left arm";

    tap.point->update (0.5, -0.1f);
    EXPECT_EQ (tap.point->getValue(), 0.0f);
    image = tap.image();
    EXPECT_GT (countOf (image, upper, colour), 10);
    EXPECT_EQ (countOf (image, lower, colour), 0);
    EXPECT_TRUE (coloursMatch (pixelAt (image, 12, 11), colour, 1)) << "on the caret's left arm";

    // Back inside the row, so the point shows a dot again. At full level it would be at its
    // brightest, but disabling it has to win and leave no lit pixel.
    tap.point->update (0.5, 0.5f);
    tap.level (1.0);
    tap.point->setEnabled (false);
    EXPECT_TRUE (coloursMatch (tap.centre(), Palette::iconGrey, 1));
    EXPECT_EQ (countOf (tap.image(), { 0, 0, 32, 32 }, colour.brighter (1.0f)), 0);
}

TEST (PointLook, APointFollowsTheEnablementOfWhereverItSits)
{
    LoneTap tap;
    // JUCE counts a component as enabled only if it and its parents are, so a point can change its
    // look without being touched itself.
    juce::Component enabledParent, disabledParent;
    disabledParent.setEnabled (false);
    const auto lit = Palette::accentBlue.brighter (1.0f);
    tap.level (1.0);

    // Moved between parents, switched through a parent, and switched itself.
    const std::pair<std::function<void()>, bool> steps[] = {
        { [&] { disabledParent.addAndMakeVisible (*tap.point); }, false },
        { [&] { enabledParent.addAndMakeVisible (*tap.point); }, true },
        { [&] { enabledParent.setEnabled (false); }, false },
        { [&] { enabledParent.setEnabled (true); }, true },
        { [&] { tap.point->setEnabled (false); }, false },
        { [&] { enabledParent.removeChildComponent (tap.point.get()); }, false },
        { [&] { tap.point->setEnabled (true); }, true },
    };

    // The steps build on each other and have to run in this order. After the sixth the point has
    // no parent, yet it stays disabled because the fifth switched the point itself off; the last
    // step switches it on again.
    for (size_t i = 0; i < std::size (steps); ++i)
    {
        SCOPED_TRACE (i);
        steps[i].first();
        // Sent again in each step, so an enabled point is at full brightness whatever the step
        // before did.
        tap.level (1.0);
        EXPECT_EQ (tap.point->isEnabled(), steps[i].second);
        EXPECT_TRUE (coloursMatch (tap.centre(), steps[i].second ? lit : Palette::iconGrey, 1));
    }
}

TEST (PointLook, ARowFollowsItsFeatureSwitch)
{
    GridRig rig;
    const auto id = rig.addTap (0.5);
    auto& pitch = rig.single (PT::Pitch);
    auto& filter = rig.dual();

    EXPECT_FALSE (pitch.isEnabled()) << "pitch is off by default";
    EXPECT_TRUE (filter.isEnabled());

    rig.context.setParameterValue (PT::HiPassLowPassEnabled, 0.0f);
    EXPECT_FALSE (filter.isEnabled());
    // The switch acts on the row, and the handles inside follow it as children.
    EXPECT_FALSE (filter.findEntry (id)->first->isEnabled());

    // The connector turns grey with its row.
    auto& connector = *filter.findEntry (id)->connector;
    const auto image = snapshot (connector);
    EXPECT_TRUE (coloursMatch (pixelAt (image, 6, image.getHeight() / 2), Palette::iconGrey, 1));
    // One pixel from the side lies outside the line of the connector, where only the background
    // shows.
    EXPECT_TRUE (coloursMatch (pixelAt (image, 1, image.getHeight() / 2), Palette::darkBackground, 1));

    rig.context.setParameterValue (PT::HiPassLowPassEnabled, 1.0f);
    rig.context.setParameterValue (PT::PitchEnabled, 1.0f);
    EXPECT_TRUE (filter.isEnabled());
    EXPECT_TRUE (pitch.isEnabled());

    const auto lit = snapshot (connector);
    // While enabled, the connector runs from a darker lime at the top to a darker purple at the
    // bottom. The tolerance is 3 here because the end pixels may already lie a little way along
    // that blend.
    EXPECT_TRUE (coloursMatch (pixelAt (lit, 6, 0), Palette::accentLime.darker (0.2f), 3));
    EXPECT_TRUE (coloursMatch (pixelAt (lit, 6, lit.getHeight() - 1), Palette::accentPurple.darker (0.2f), 3));
}

TEST (PointLook, PointsSitOnTheirGridLinesAtEveryZoom)
{
    GridRig rig;
    const auto id = rig.addTap (0.75, PT::Volume, 0.25f);

    for (auto zoom : { 0.3, 1.0, 1.7, 10.0 })
    {
        rig.setTimeline (zoom);
        const auto& point = *rig.single (PT::Volume).findPoint (id);
        // The timeline starts 60 pixels in, so position 0.75 lies at 285 for zoom 1 and at 127.5
        // for zoom 0.3. Bounds are whole pixels, so half a pixel of difference is allowed.
        const auto expectedX = 60.0 + 0.75 * zoom * 300.0;
        EXPECT_NEAR (point.getBounds().toDouble().getCentreX(), expectedX, 0.5) << zoom;
        // The height does not depend on the zoom: a value of 0.25 lies three quarters down the 140
        // pixels of the row, at 105.
        EXPECT_EQ (point.getBounds().getCentreY(), 105) << zoom;

        const auto& pair = *rig.dual().findEntry (id);
        EXPECT_NEAR (pair.first->getBounds().toDouble().getCentreX(), expectedX, 0.5) << zoom;
    }
}

TEST (PointLook, APointPaintsNothingOutsideItselfAsItIsPaintedUnclipped)
{
    // What the point's own paint leaves outside its bounds, painted alone on a wider canvas.
    const auto pixelsOutside = [] (DelayLinePoint& point, float scale) {
        constexpr int margin = 16;
        const auto w = point.getWidth(), h = point.getHeight();
        // The margin surrounds the point on all sides: 32 + 2 * 16 = 64 pixels at scale 1 and 96
        // at scale 1.5. The canvas starts out transparent, so any alpha found later was painted.
        juce::Image canvas (juce::Image::ARGB, juce::roundToInt ((float) (w + 2 * margin) * scale), juce::roundToInt ((float) (h + 2 * margin) * scale), true);

        {
            // The graphics context has its own block so that it is finished before the pixels are
            // read.
            juce::Graphics g (canvas);
            g.addTransform (juce::AffineTransform::scale (scale));
            // Set after the scale, so the margin is scaled too: at 1.5 the point starts at pixel
            // 24.
            g.setOrigin (margin, margin);
            point.paintEntireComponent (g, true);
        }

        // Rounded outwards, so a pixel that the point covers only in part still counts as inside.
        const auto inside = juce::Rectangle<float> ((float) margin, (float) margin, (float) w, (float) h).transformedBy (juce::AffineTransform::scale (scale)).getSmallestIntegerContainer();
        int outside = 0;

        for (int y = 0; y < canvas.getHeight(); ++y)
            for (int x = 0; x < canvas.getWidth(); ++x)
                if (! inside.contains (x, y) && canvas.getPixelAt (x, y).getAlpha() != 0)
                    ++outside;

        return outside;
    };

    // Drawn directly (a point outside a row, or at a scale between whole ones), carets included.
    for (const auto value : { 0.5f, 1.2f, -0.1f })
        for (const auto scale : { 1.0f, 1.5f, 2.0f })
        {
            SCOPED_TRACE (juce::String (value) + " at " + juce::String (scale));
            LoneTap tap;
            tap.point->update (0.5, value);
            // Full level gives the strongest glow, which is the likeliest to reach past the edge.
            tap.level (1.0);
            EXPECT_EQ (pixelsOutside (*tap.point, scale), 0);
        }

    // A row's shared drawings.
    GridRig rig;
    // This point sits in a real row, so at whole scales it paints from the row's drawings, which
    // have to be placed within its bounds as well.
    const auto id = rig.addTap (0.5);
    auto* point = rig.single (PT::Volume).findPoint (id);
    ASSERT_NE (point, nullptr);
    point->setClock ([] { return juce::uint32 (1000); });
    point->onLevelMessage ({ 0, 1.0 });

    // Only whole scales here, because between them the point would draw itself, which the loop
    // above already covers.
    for (const auto scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        EXPECT_EQ (pixelsOutside (*point, scale), 0);
    }
}
