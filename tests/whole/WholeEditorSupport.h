#pragma once

// Driving the whole editor as a user does, through its window, while a host's audio thread plays.

#include <support/gui/GuiTestHelpers.h>

#include <atomic>
#include <thread>

#include <gui/components/ChannelConfigurationPopup.h>
#include <gui/components/MainView.h>
#include <gui/components/MenuView.h>
#include <gui/components/PopupMenu.h>
#include <gui/components/header/MainHeaderView.h>
#include <gui/components/rows/DelayLinePoint.h>
#include <gui/components/rows/GridView.h>
#include <gui/components/rows/SingleParameterContextMenu.h>

namespace whole_editor
{
/** The first showing component of the type below root that satisfies the predicate. */
template <typename ComponentType>
ComponentType* findShowing (juce::Component& root, const std::function<bool (ComponentType&)>& predicate = {})
{
    return testing_support::findComponent<ComponentType> (root, [&predicate] (ComponentType& c) { return c.isShowing() && (! predicate || predicate (c)); });
}

inline juce::Point<float> centreOf (juce::Component& c)
{
    return c.getLocalBounds().getCentre().toFloat();
}

/** A host's audio thread: blocks of noise through the processor, one after the other, until stopped. */
class AudioThread
{
public:
    explicit AudioThread (MainPluginProcessor& p) : processor (p), thread ([this] { run(); }) {}
    ~AudioThread() { stop(); }

    void stop()
    {
        running = false;

        if (thread.joinable())
            thread.join();
    }

    int getBlocks() const noexcept { return blocks.load(); }

    /** Pumps the message loop until the audio thread has rendered more blocks. */
    bool waitForMoreBlocks (int howMany = 4)
    {
        const auto target = getBlocks() + howMany;
        return testing_support::pumpMessagesUntil ([this, target] { return getBlocks() >= target; });
    }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()), 512);
        juce::MidiBuffer midi;
        juce::Random random (11);

        while (running)
        {
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (ch, i, ch < processor.getTotalNumInputChannels() ? random.nextFloat() * 0.5f - 0.25f : 0.0f);

            processor.processBlock (buffer, midi);
            ++blocks;
            std::this_thread::yield();
        }
    }

    MainPluginProcessor& processor;
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread thread;
};

/** Opens the settings menu with a click on the header's Settings button (null: no header or no menu). */
inline MenuView* openSettingsMenu (juce::Component& editor, testing_support::PeerMouse& mouse)
{
    auto* header = findShowing<MainHeaderView> (editor);

    if (header == nullptr)
        return nullptr;

    auto& settingsButton = header->getSettingsButton();
    mouse.click (settingsButton, centreOf (settingsButton));

    MenuView* menu = nullptr;
    testing_support::pumpMessagesUntil ([&] { return (menu = findShowing<MenuView> (editor)) != nullptr; });
    return menu;
}

/** The delay points a click can reach (not scrolled out of sight), top row first, left to right. */
inline std::vector<DelayLinePoint*> showingPoints (juce::Component& editor)
{
    std::vector<DelayLinePoint*> points;
    findShowing<DelayLinePoint> (editor, [&points, &editor] (DelayLinePoint& p) {
        if (editor.getComponentAt (editor.getLocalPoint (&p, p.getLocalBounds().getCentre())) == &p)
            points.push_back (&p);

        return false;
    });
    std::sort (points.begin(), points.end(), [&editor] (auto* a, auto* b) {
        const auto pa = editor.getLocalPoint (a, juce::Point<int>()), pb = editor.getLocalPoint (b, juce::Point<int>());
        return pa.y != pb.y ? pa.y < pb.y : pa.x < pb.x;
    });
    return points;
}

/** Right-clicks a point and waits for its menu's call-out box. */
inline juce::CallOutBox* openPointMenu (juce::Component& editor, DelayLinePoint& point, testing_support::PeerMouse& mouse)
{
    mouse.click (point, centreOf (point), juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    juce::CallOutBox* box = nullptr;
    testing_support::pumpMessagesUntil ([&] { return (box = findShowing<juce::CallOutBox> (editor)) != nullptr; });
    return box;
}

/** Opens the settings menu, then the channel configuration popup from its button. */
inline ChannelConfigurationPopup* openChannelPopup (juce::Component& editor, testing_support::PeerMouse& mouse)
{
    auto* menu = openSettingsMenu (editor, mouse);

    if (menu == nullptr)
        return nullptr;

    auto* button = findShowing<juce::Button> (*menu, [] (juce::Button& b) { return b.getButtonText() == "Channel config"; });

    if (button == nullptr)
        return nullptr;

    mouse.click (*button, centreOf (*button));
    ChannelConfigurationPopup* popup = nullptr;
    testing_support::pumpMessagesUntil ([&] { return (popup = findShowing<ChannelConfigurationPopup> (editor)) != nullptr; });
    return popup;
}
} // namespace whole_editor
