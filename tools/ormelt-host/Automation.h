#pragma once

#include <JuceHeader.h>

#include <utility>
#include <vector>

namespace ormelt_host
{
/** One --automate as written: ID=FROM:TO@START:END, the values not yet resolved. */
struct AutomationRampText
{
    juce::String text; // the whole option value, for messages
    juce::String key;
    juce::String from;
    juce::String to;
    double startSeconds = 0.0;
    double endSeconds = 0.0;
};

/**
    Checks the form of "ID=FROM:TO@START:END" without the plug-in. FROM and TO are normalised
    numbers or text:TEXT (the text without ':' or '@'); START and END are seconds, START <= END.
    Throws UsageError.
*/
AutomationRampText parseAutomationRamp (const juce::String& text);

/**
    The ramps of one render, resolved against the plug-in, played as a DAW's automation lanes
    play: the rendering thread sets each value between blocks, and it reaches the plug-in in the
    next process call.

    In JUCE's VST3 host, a value set on a hosted parameter is flagged in the instance's cache,
    and the next process call hands every flagged value to the plug-in in its input parameter
    changes, at the block's first sample. The same value also goes to the edit controller, at
    once when it was set on the message thread, otherwise from a 60 Hz timer on the message
    thread (JUCE's plug-in wrapper hands it on to its processor only while the transport stands
    still). Set from the message thread, a value would reach the controller first and the audio
    path after it; a lane goes the other way round, which is why these are set from the
    rendering thread. Gestures on a hosted parameter stay in the host: VST3 has no call through
    which a host tells a plug-in about one, so only the host's own listeners see them.
*/
class Automation
{
public:
    /** Throws UsageError for an unknown parameter or a value out of range. */
    Automation (juce::AudioPluginInstance& plugin, const std::vector<AutomationRampText>& ramps, double sampleRate, bool withGestures);

    /** Before the block that starts at this sample of the input (pre-roll excluded): sets every
        ramp whose stretch the block's start lies in, and each ramp's end value once, before the
        first block that starts at or after its end. With gestures, each parameter's run of
        changes is wrapped in beginChangeGesture and endChangeGesture. */
    void beforeBlock (juce::int64 blockStart);

    /** After the last block: ends any gesture the render cut short. */
    void finish();

    /** How many values have been set so far. */
    int getNumChanges() const noexcept { return numChanges; }

private:
    struct Ramp
    {
        juce::AudioProcessorParameter* parameter = nullptr;
        float from = 0.0f;
        float to = 0.0f;
        juce::int64 start = 0;
        juce::int64 end = 0;
        bool started = false;
        bool finished = false;
    };

    std::vector<Ramp> ramps;
    std::vector<std::pair<juce::AudioProcessorParameter*, bool>> gestureOpen; // in the order of the first ramp of each
    bool gestures = false;
    int numChanges = 0;
};
} // namespace ormelt_host
