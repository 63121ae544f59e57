/*
 * Runs the plug-in's processor and editor inside this process and drives them as a host and a user
 * would. The constructor goes through a host's start-up (layout, preparation, one silent block)
 * and then pumps messages until the processor's state has arrived. After that, opening, resizing
 * and clicking each end in settle(), so that the plug-in's posted messages have had time to run
 * before the caller looks at the result. All of this runs the dispatch loop, so a session belongs
 * on the message thread.
 */
#include "EditorSession.h"

#include "CommandLine.h"

#include <dsp/DelayLineList.h>

namespace ormelt_host
{
namespace
{
constexpr double sessionSampleRate = 48000.0;
constexpr int sessionBlockSize = 512;
} // namespace

// playHead is declared before processor, which is handed a pointer to it, so it is built first and
// destroyed last.
EditorSession::EditorSession (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output)
    : playHead (120.0, { 4, 4 }, sessionSampleRate), processor (std::make_unique<MainPluginProcessor>()), eventTime (juce::Time::currentTimeMillis())
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (input);
    layout.outputBuses.add (output);

    // The layout has to be in place before prepareToPlay(), since bus layouts are not to be
    // changed on a prepared processor.
    if (! processor->setBusesLayout (layout))
        throw CommandFailure ("the plug-in refused the layout " + input.getDescription().toStdString() + " -> "
                              + output.getDescription().toStdString());

    processor->setRateAndBufferSizeDetails (sessionSampleRate, sessionBlockSize);
    processor->setPlayHead (&playHead);
    processor->prepareToPlay (sessionSampleRate, sessionBlockSize);

    // One block of silence lets the processor read the host's tempo, as a playing host's would.
    juce::AudioBuffer<float> silence (juce::jmax (input.size(), output.size()), sessionBlockSize);
    // A new AudioBuffer holds uninitialised samples. It is as wide as the larger side because
    // processBlock() works in place: stereo to 7.1.4 needs 12 channels.
    silence.clear();
    juce::MidiBuffer midi;
    processor->processBlock (silence, midi);

    // The default state arrives through a posted message.
    if (! pumpUntil ([this] { return processor->getDelayLineList().getNumDelayLines() > 0; }))
        throw CommandFailure ("the plug-in's default state did not arrive");

    if (! pumpUntil ([this] { return juce::approximatelyEqual (getContext().getHostBpm(), 120.0); }))
        throw CommandFailure ("the plug-in did not take the host's tempo");

    settle();
}

EditorSession::~EditorSession()
{
    // The editor refers to its processor and must go first; closeEditor() also runs the messages
    // left over from it while the processor still exists.
    closeEditor();
    processor->releaseResources();
    processor.reset();
}

juce::AudioProcessorEditor& EditorSession::openEditor()
{
    if (editor == nullptr)
    {
        // The caller owns what createEditorIfNeeded() returns, so the unique_ptr is what deletes
        // the editor.
        editor.reset (processor->createEditorIfNeeded());

        if (editor == nullptr)
            throw CommandFailure ("the plug-in's editor could not be opened");

        settle();

        // Hover effects follow the real pointer: keep it out of the window.
        juce::Desktop::setMousePosition ({ 0, 0 });
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);

        if (! pumpUntil ([this] { return editor->isShowing() && editor->getPeer() != nullptr; }))
            throw CommandFailure ("the editor could not be put on the display");

        settle();
    }

    return *editor;
}

void EditorSession::closeEditor()
{
    editor.reset();
    settle();
}

void EditorSession::growEditor (int maximumWidth, int maximumHeight)
{
    if (editor == nullptr)
        return;

    settle();
    auto* constrainer = editor->getConstrainer();
    // Each side is the smaller of the size asked for and the constrainer's limit: 1800 against a
    // limit of 1500 gives 1500. Without a constrainer the size stays as it is.
    const auto width = constrainer != nullptr ? juce::jmin (maximumWidth, constrainer->getMaximumWidth()) : editor->getWidth();
    const auto height = constrainer != nullptr ? juce::jmin (maximumHeight, constrainer->getMaximumHeight()) : editor->getHeight();
    editor->setBoundsConstrained (editor->getBounds().withSize (width, height));
    settle();
}

void EditorSession::click (juce::Component& target, juce::Point<float> position, juce::ModifierKeys mods)
{
    auto* peer = target.getPeer();

    if (peer == nullptr)
        throw CommandFailure ("'" + target.getName().toStdString() + "' is not in a window");

    const auto keys = mods.withoutMouseButtons();
    // When mods names no button, the press uses the left one; keyboard modifiers are kept for all
    // three events.
    const auto buttons = mods.isAnyMouseButtonDown() ? mods : mods.withFlags (juce::ModifierKeys::leftButtonModifier);
    // Worked out once, before the press, because target may no longer exist when the release is
    // sent.
    const auto where = peer->getComponent().getLocalPoint (&target, position);

    // A move, the press and the release, as X reports a click. The press may close or replace
    // the target: the release goes to the same place in the window all the same.
    for (const auto& state : { keys, buttons, keys })
    {
        // An earlier event may have closed the window. isValidPeer() looks the pointer up among
        // the live peers without dereferencing it.
        if (! juce::ComponentPeer::isValidPeer (peer))
            break;

        // Events close together in time count as one double click; keep them apart by a step each.
        eventTime += 20;
        // Code that asks for the current modifiers rather than the event's reads this static, so
        // it has to match each event and is cleared after the last.
        juce::ModifierKeys::currentModifiers = state;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                where,
                                state,
                                juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation,
                                eventTime);
    }

    juce::ModifierKeys::currentModifiers = {};
    settle();
}

void EditorSession::rightClick (juce::Component& target, juce::Point<float> position)
{
    click (target, position, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
}

bool EditorSession::pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMilliseconds);

    // The condition is tested before the clock, so one that already holds returns at once, and it
    // gets a last test after the final 10 ms slice.
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    return true;
}

void EditorSession::settle()
{
    // A handler may post further messages, hence several rounds, about 60 ms in all. Anything
    // slower needs pumpUntil() with a condition of its own.
    for (int round = 0; round < 3; ++round)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}
} // namespace ormelt_host
