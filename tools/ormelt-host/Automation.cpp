/*
 * Moves plugin parameters along straight ramps while audio is rendered block by block. Each ramp
 * text is first parsed into a key, two value texts and two times, and the constructor then
 * resolves these against the plugin into normalised values and sample positions. After that,
 * beforeBlock is to be called with rising block starts, and finish once at the end. Gestures are
 * tracked per parameter, not per ramp, so ramps that overlap on one parameter share a gesture. The
 * plugin must outlive the object, which keeps pointers to its parameters.
 */
#include "Automation.h"

#include "CommandLine.h"
#include "Parameters.h"

#include <algorithm>
#include <cmath>

namespace ormelt_host
{
namespace
{
constexpr double maximumSeconds = 3600.0;

UsageError malformed (const juce::String& text)
{
    return UsageError ("--automate needs ID=FROM:TO@START:END (FROM and TO normalised from 0 to 1 or text:TEXT, "
                       "START and END in seconds), not '"
                       + text.toStdString() + "'");
}

/** "0:1", "text:0:text:7", "0.5:text:-6 dB": a "text" piece takes the piece after it along. */
juce::StringArray splitValues (const juce::String& values)
{
    juce::StringArray pieces;
    pieces.addTokens (values, ":", {});

    juce::StringArray result;

    for (int i = 0; i < pieces.size(); ++i)
    {
        if (pieces[i] == "text" && i + 1 < pieces.size())
        {
            // The prefix stays on, so the value still reads as text later. A colon inside the text
            // splits it further: "0:text:a:b" gives three values, which parseAutomationRamp
            // rejects.
            result.add ("text:" + pieces[i + 1]);
            ++i;
        }
        else
        {
            result.add (pieces[i]);
        }
    }

    return result;
}

ParameterAssignment resolve (juce::AudioPluginInstance& plugin, const juce::String& key, const juce::String& value)
{
    // Rebuilds the ID=VALUE form so that both ends of a ramp go through the same parser as a
    // single assignment.
    return parseAssignment (plugin, key + "=" + value);
}
} // namespace

AutomationRampText parseAutomationRamp (const juce::String& text)
{
    if (! text.containsChar ('=') || ! text.containsChar ('@'))
        throw malformed (text);

    AutomationRampText ramp;
    ramp.text = text;
    ramp.key = text.upToFirstOccurrenceOf ("=", false, false).trim();

    const auto rest = text.fromFirstOccurrenceOf ("=", false, false);
    // Cutting at the first '=' and the last '@' lets a value text contain either sign:
    // "mix=text:a@b:1@0:2" gives the values "text:a@b" and "1" and the times 0 and 2.
    const auto values = splitValues (rest.upToLastOccurrenceOf ("@", false, false));
    const auto times = juce::StringArray::fromTokens (rest.fromLastOccurrenceOf ("@", false, false), ":", {});

    if (ramp.key.isEmpty() || values.size() != 2 || values[0].isEmpty() || values[1].isEmpty() || times.size() != 2)
        throw malformed (text);

    ramp.from = values[0];
    ramp.to = values[1];

    const auto start = parseNumber (times[0]);
    const auto end = parseNumber (times[1]);

    if (! start || ! end)
        throw malformed (text);

    // Equal times are allowed and make a jump. As START may not exceed END, these three tests keep
    // both within 0 to maximumSeconds.
    if (*start < 0.0 || *end > maximumSeconds || *start > *end)
        throw UsageError ("--automate's START and END must be seconds from 0 to " + juce::String (maximumSeconds).toStdString()
                          + " with START no later than END, not '" + text.toStdString() + "'");

    ramp.startSeconds = *start;
    ramp.endSeconds = *end;
    return ramp;
}

Automation::Automation (juce::AudioPluginInstance& plugin, const std::vector<AutomationRampText>& texts, double sampleRate, bool withGestures)
    : gestures (withGestures)
{
    for (const auto& text : texts)
    {
        const auto from = resolve (plugin, text.key, text.from);

        Ramp ramp;
        ramp.parameter = from.parameter;
        ramp.from = from.normalisedValue;
        ramp.to = resolve (plugin, text.key, text.to).normalisedValue;
        // Times become sample positions to compare with block starts: 0.5 s at 44100 Hz is sample
        // 22050.
        ramp.start = std::llround (text.startSeconds * sampleRate);
        ramp.end = std::llround (text.endSeconds * sampleRate);
        ramps.push_back (ramp);

        // One entry per parameter, however many ramps it has; beforeBlock relies on finding it.
        if (std::none_of (gestureOpen.begin(), gestureOpen.end(), [&] (const auto& g) { return g.first == ramp.parameter; }))
            gestureOpen.emplace_back (ramp.parameter, false);
    }
}

void Automation::beforeBlock (juce::int64 blockStart)
{
    for (auto& ramp : ramps)
    {
        // A ramp that starts inside a block takes effect at the next block's start.
        if (ramp.finished || blockStart < ramp.start)
            continue;

        auto value = ramp.to;

        // The first block at or past the end sends the exact target once, and the ramp then stays
        // silent. This branch also keeps a jump, where end equals start, away from the division
        // below. Before the end the value is linear: 0 to 1 over 48000 samples gives 0.25 at
        // sample 12000.
        if (blockStart >= ramp.end)
            ramp.finished = true;
        else
            value = static_cast<float> (ramp.from + (static_cast<double> (ramp.to) - ramp.from) * static_cast<double> (blockStart - ramp.start) / static_cast<double> (ramp.end - ramp.start));

        if (gestures)
        {
            auto& open = std::find_if (gestureOpen.begin(), gestureOpen.end(), [&] (const auto& g) { return g.first == ramp.parameter; })->second;

            // The gesture has to open before the first value is sent, and a second ramp on the
            // parameter must not open it again.
            if (! open)
                ramp.parameter->beginChangeGesture();

            open = true;
        }

        ramp.started = true;
        ramp.parameter->setValueNotifyingHost (value);
        ++numChanges;
    }

    // A gesture lasts while any ramp of its parameter is still on its way.
    for (auto& [parameter, open] : gestureOpen)
    {
        if (! open)
            continue;

        // This runs after all ramps have moved, so when one ramp ends and the next begins in the
        // same block, the gesture stays open. A ramp that has not started yet does not hold it
        // open.
        const auto stillMoving = std::any_of (ramps.begin(), ramps.end(), [p = parameter] (const Ramp& r) { return r.parameter == p && r.started && ! r.finished; });

        if (! stillMoving)
        {
            parameter->endChangeGesture();
            open = false;
        }
    }
}

void Automation::finish()
{
    // Closes gestures left open when rendering stops before a ramp's end; the parameter keeps the
    // last value sent. Clearing the flag makes a second call do nothing.
    for (auto& [parameter, open] : gestureOpen)
    {
        if (open)
            parameter->endChangeGesture();

        open = false;
    }
}
} // namespace ormelt_host
