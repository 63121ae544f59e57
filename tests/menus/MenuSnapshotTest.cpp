/*
 * Opens each kind of parameter menu over a real editor, saves pictures of it and counts pixels to
 * prove that the panel and its text fields were painted. Each case launches its menu in a probe,
 * dismisses it and waits for the probe's destruction before the next one starts, so the two never
 * overlap.
 */
#include "MenuTestSupport.h"

#include <gui/components/RootView.h>
#include <gui/components/rows/DualParameterContextMenu.h>
#include <gui/components/rows/SingleParameterContextMenu.h>
#include <gui/lookandfeel/Palette.h>

#include <gtest/gtest.h>

using namespace testing_support;
using namespace menus_test;

TEST (MenuSnapshot, EachPointMenuOpenOverTheEditorShowsItsFieldsOnThePanel)
{
    DefaultLookAndFeelScope scope;
    PluginUnderTest plugin;
    auto& editor = plugin.openEditor();
    auto& context = plugin.getContext();
    context.setHostSyncEnabled (false);
    deliverPostedMessages();
    Ids taps;
    taps.subscribe (context.getDelayLineList());
    ASSERT_FALSE (taps.ids.isEmpty());

    struct Case
    {
        const char* name;
        ParameterContextMenu::Factory factory;
    };

    const Case cases[] = {
        { "menu-single", SingleParameterContextMenu::makeFactory (context, flat::ParameterType::Volume) },
        { "menu-dual", DualParameterContextMenu::makeFactory (context, flat::ParameterType::LowPass, flat::ParameterType::HiPass) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Must outlive the box, because the probe writes to it from its destructor. That is why
        // the loop body ends by waiting for the close.
        Lifetime lifetime;
        const juce::Rectangle<int> point { 344, 259, 32, 32 };
        auto* root = findComponent<RootView> (editor);
        ASSERT_NE (root, nullptr);
        auto& box = launchProbe (lifetime, *root, c.factory (taps.ids[1]), point);
        deliverPostedMessages();

        const auto image = snapshot (editor);
        saveForReview (image, c.name);
        saveForReview (snapshot (box, 2.0f), juce::String (c.name) + "-zoomed");

        // The panel lies beside the point, the point stays visible, and the text fields sit on the panel.
        EXPECT_FALSE (box.getBounds().reduced (10).intersects (point));
        // Leaves out the 12 pixels around the panel. The bounds are relative to the box's parent
        // but are used as pixels of the editor's image, so the root has to start at the editor's
        // origin.
        const auto panel = box.getBounds().reduced (12);
        // Fields and text cover part of the panel, so only a third of its area has to show the
        // plain background. The fields together must show more than 65 * 30 = 1950 pixels of
        // theirs.
        EXPECT_GT (countPixels (image, panel, [] (juce::Colour p) { return coloursMatch (p, Palette::headerBackground); }), panel.getWidth() * panel.getHeight() / 3);
        EXPECT_GT (countPixels (image, panel, [] (juce::Colour p) { return coloursMatch (p, Palette::fieldBackground); }), 65 * 30);

        box.dismiss();
        ASSERT_TRUE (pumpMessagesUntil ([&lifetime] { return lifetime.isClosed(); }));
    }
}
