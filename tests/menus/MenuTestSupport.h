#pragma once

#include <dsp/DelayLineList.h>
#include <gui/components/CallOutBoxCallback.h>
#include <gui/lookandfeel/DefaultLookAndFeelScope.h>
#include <juce/DiagnosticsFile.h>
#include <support/gui/GuiTestHelpers.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace menus_test
{
/** Stands in for the editor's root view: a plain parent of the editor's size. */
class Parent : public juce::Component
{
public:
    Parent() { setSize (900, 550); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff1e1f24)); }
};

/** Remembers how a box and its content went: whether the box was gone when the content was destroyed. */
struct Lifetime
{
    juce::Component::SafePointer<ContextMenu> box;
    int contentDestructions = 0;
    bool boxGoneBeforeContent = false;

    bool isClosed() const { return contentDestructions > 0; }
};

/** Wraps content so that its destruction is recorded; sized like the content it holds. */
class Probe : public juce::Component
{
public:
    Probe (Lifetime& l, std::unique_ptr<juce::Component> inner = {}) : lifetime (l), content (std::move (inner))
    {
        if (content != nullptr)
        {
            addAndMakeVisible (*content);
            setSize (content->getWidth(), content->getHeight());
        }
        else
        {
            setSize (160, 39);
        }
    }

    ~Probe() override
    {
        lifetime.boxGoneBeforeContent = lifetime.box == nullptr && getParentComponent() == nullptr;
        ++lifetime.contentDestructions;
    }

    void resized() override
    {
        if (content != nullptr)
            content->setBounds (getLocalBounds());
    }

    juce::Component* getContent() const noexcept { return content.get(); }

private:
    Lifetime& lifetime;
    std::unique_ptr<juce::Component> content;
};

/** The ids of the taps a list holds, in the order it reported them (the default state's by position). */
struct Ids : DelayLineList::Subscriber
{
    void onDelayLineUpdated (int id, const DelayLine* line) override
    {
        if (line != nullptr)
            ids.addIfNotAlreadyThere (id);
    }

    juce::Array<int> ids;
};

/** Launches content in a box that points at area of the parent; records the box in the lifetime. */
inline ContextMenu& launchProbe (Lifetime& lifetime,
                                 juce::Component& parent,
                                 std::unique_ptr<juce::Component> content = {},
                                 juce::Rectangle<int> area = { 300, 200, 32, 32 },
                                 CallOutBoxCallback::BackgroundCheck check = &CallOutBoxCallback::isInBackground)
{
    auto& box = CallOutBoxCallback::launch (std::make_unique<Probe> (lifetime, std::move (content)), area, &parent, std::move (check));
    lifetime.box = &box;
    return box;
}

/** Options with folders under a temporary one and dialogs that only record what they were asked. */
struct FakeDialogs
{
    FakeDialogs()
    {
        folder.getChildFile ("logs").createDirectory();
        folder.getChildFile ("logs/Ormelt_Delay.log").replaceWithText ("a log line\r\n");
    }

    kdsp::DiagnosticsFile::Options makeOptions()
    {
        kdsp::DiagnosticsFile::Options options;
        options.productName = "Ormelt Delay";
        options.logsDirectory = folder.getChildFile ("logs");
        options.diagnosticsDirectory = folder.getChildFile ("diagnostics");
        options.suggestedFile = folder.getChildFile ("Ormelt Delay diagnostics.zip");
        options.buildInformation = "build\n";
        options.userInformation = "user\n";
        options.systemInformation = "system\n";
        options.launchFileChooser = [this] (const kdsp::DiagnosticsFile::SaveDialog& dialog, std::function<void (const juce::File&)> onChosen) {
            dialogs.add (dialog.title);
            suggested = dialog.initialFile;
            juce::MessageManager::callAsync ([this, onChosen] { onChosen (chosen); });
            return std::unique_ptr<juce::FileChooser>();
        };
        options.showResultBox = [this] (juce::AlertWindow& box, std::function<void (int)> onClosed) {
            boxes.add (box.getName());
            juce::MessageManager::callAsync ([onClosed] { onClosed (kdsp::DiagnosticsFile::okButton); });
        };
        options.revealFile = [this] (const juce::File&) { ++reveals; };
        return options;
    }

    juce::TemporaryFile temporary;
    juce::File folder { temporary.getFile() };
    juce::File chosen;
    juce::StringArray dialogs, boxes;
    juce::File suggested;
    int reveals = 0;
};
} // namespace menus_test
