/*
 * Renders the header and the parameter column at several widths, layouts and scales and hands the
 * images to saveForReview(). The parameter values and the channel layout are set on the shared
 * context, and pending messages are delivered where values have changed, so that the components
 * have caught up before they are painted.
 */
#include <gui/components/header/MainHeaderView.h>
#include <gui/components/parameters/MainParametersSection.h>
#include <gui/lookandfeel/DefaultLookAndFeelScope.h>
#include <gui/lookandfeel/Palette.h>
#include <support/TestContext.h>
#include <support/gui/GuiTestHelpers.h>

#include <gtest/gtest.h>

using namespace testing_support;
using Set = juce::AudioChannelSet;

// Pictures of the header and the column for a person to look at (written when
// ORMELT_SNAPSHOT_DIR is set), with the few pixel facts a picture could get wrong.

TEST (HeaderSnapshots, HeaderAtTwoWidthsAndTwoScales)
{
    DefaultLookAndFeelScope scope;
    TestContext context;
    // Switched on before the header is made, so the pictures show the button bar with a button in
    // its on state.
    context.getParameter (flat::ParameterType::PitchEnabled).setValueNotifyingHost (1.0f);
    MainHeaderView header (context);
    deliverPostedMessages();

    for (const auto width : { 900, 1400 })
    {
        header.setSize (width, 70);
        const auto image = snapshot (header);
        saveForReview (image, "header-" + juce::String (width));

        // The bottom line runs under everything, the dry/wet text sits in its field.
        EXPECT_TRUE (coloursMatch (pixelAt (image, width - 3, 69), Palette::headerLine));
        const auto dryWet = header.getDryWetSection().getBounds();
        // The accent colour has to cover more than 20 pixels, so an empty field without its text
        // fails.
        EXPECT_GT (countPixels (image, dryWet, [] (juce::Colour c) { return coloursMatch (c, Palette::dryWetAccent, 40); }), 20) << width;
    }

    header.setSize (900, 70);
    saveForReview (paintAtScale (header, 2.0f), "header-900-at-2x");
    saveForReview (paintAtScale (header.getDryWetSection(), 3.0f), "dry-wet-at-3x");
    saveForReview (paintAtScale (header.getButtonBar(), 3.0f), "button-bar-at-3x");
}

TEST (HeaderSnapshots, ColumnPerLayout)
{
    DefaultLookAndFeelScope scope;
    TestContext context;
    MainParametersSection section (context);
    section.setSize (167, 300);

    struct Case
    {
        const char* name;
        Set input, output;
    };

    for (const auto& c : { Case { "stereo", Set::stereo(), Set::stereo() }, Case { "mono", Set::mono(), Set::mono() }, Case { "7.1.4", Set::stereo(), Set::create7point1point4() } })
    {
        context.prepare (c.input, c.output);
        const auto image = snapshot (section);
        saveForReview (image, juce::String ("column-") + c.name);
        // The image is as high as the section, so this shows that the section took its requested
        // height: 600 for four stereo tiles, 450 for three mono ones and 1200 for the eight of
        // 7.1.4, not the 300 set at the start.
        EXPECT_EQ (image.getHeight(), *section.getRequestedHeight());
    }

    // Relies on the 7.1.4 order left by the last case, where the filter tile is the seventh of
    // eight, just before Pitch.
    auto* filterTile = section.getTiles()[6];
    // Has to be saved before the values below are set, or it would no longer show the defaults.
    saveForReview (paintAtScale (*filterTile, 4.0f), "filter-tile-defaults-at-4x");

    // Values at or close to the ends of their ranges give long texts, the ones most likely to
    // outgrow their labels.
    context.setParameterValue (flat::ParameterType::Volume, -99.99f);
    context.setParameterValue (flat::ParameterType::HiPass, 19999.0f);
    context.setParameterValue (flat::ParameterType::LowPass, 20.0f);
    context.setParameterValue (flat::ParameterType::Pitch, -12.0f);
    context.setParameterValue (flat::ParameterType::Pan, -100.0f);
    deliverPostedMessages();
    saveForReview (snapshot (section), "column-7.1.4-long-values");
    saveForReview (paintAtScale (section, 2.0f), "column-7.1.4-long-values-at-2x");
    saveForReview (paintAtScale (*filterTile, 4.0f), "filter-tile-extremes-at-4x");
}
