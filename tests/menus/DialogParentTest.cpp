/*
 * Builds one component for each place a dialog can be asked from, then checks the two lookups
 * against one table. Inside the root view both answer with the root. Beside it only the dialog
 * lookup answers, with the outermost component. A component that has no parent, or that is the
 * content of its own dialog window, gets null from both.
 */
#include <gui/components/DialogParent.h>
#include <gui/components/RootView.h>
#include <support/gui/GuiTestHelpers.h>

#include <gtest/gtest.h>

using namespace testing_support;

TEST (DialogParent, TheEditorsRootViewInsideAnEditorTheWindowsOutermostComponentOutsideNothingAlone)
{
    PluginUnderTest plugin;
    auto& editor = plugin.openEditor();
    auto* root = findComponent<RootView> (editor);
    ASSERT_NE (root, nullptr);

    juce::Component inRoot, inEditor, looseParent, inLooseParent, alone, inDialog;
    root->addChildComponent (inRoot);
    editor.addChildComponent (inEditor);
    looseParent.addChildComponent (inLooseParent);
    juce::DialogWindow dialog ("Dialog", juce::Colours::black, true, false);
    // The dialog does not own its content. Being declared after inDialog, it is destroyed first
    // and so never holds a dead component.
    dialog.setContentNonOwned (&inDialog, false);

    struct Case
    {
        const char* name;
        juce::Component& from;
        juce::Component* editorRoot;
        juce::Component* dialogParent;
    };

    const Case cases[] = {
        { "inside the root view", inRoot, root, root },
        { "in the editor beside the root view", inEditor, nullptr, &editor },
        { "in a parent outside an editor", inLooseParent, nullptr, &looseParent },
        { "without a parent", alone, nullptr, nullptr },
        { "in a dialog of its own", inDialog, nullptr, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (findEditorRoot (c.from), c.editorRoot);
        EXPECT_EQ (findDialogParent (c.from), c.dialogParent);
    }

    root->removeChildComponent (&inRoot);
    editor.removeChildComponent (&inEditor);
}
