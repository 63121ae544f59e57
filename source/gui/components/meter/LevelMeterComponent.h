#pragma once

#include <dsp/meter/LevelMeterSubscriber.h>

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The editor's level meter: one bar per channel of a LevelMeter, each with the decaying level,
    a peak line and a clip area. Wider than high it is horizontal (bars stacked top to bottom,
    full scale at the right), otherwise vertical (bars side by side, full scale at the top).

    It repaints on the meter's ticks only while something is visible, plus once to clear the bars.
*/
class LevelMeterComponent : public juce::Component
    , public LevelMeter::Subscriber
{
public:
    struct Options
    {
        /** A meter with more channels is shown as one bar that follows the loudest channel. */
        int maxChannels = 64;
    };

    /** Not subscribed: the owner subscribes it with LevelMeter::Subscriber::subscribe. */
    explicit LevelMeterComponent (const LevelMeterScale& scale);
    LevelMeterComponent (const LevelMeterScale& scale, const Options& options);

    /** Subscribed to the meter at once. */
    LevelMeterComponent (LevelMeter& meter, const LevelMeterScale& scale, const Options& options);

    ~LevelMeterComponent() override;

    void paint (juce::Graphics& g) override;

    void onLevelMessagesProcessed() override;
    void onNumChannelsChanged (int numChannels) override;

    /** Height of the clip area of a vertical meter, width of that of a horizontal one. */
    static constexpr float clipAreaSize = 10.0f;

    /** Scale position up to which a channel counts as silent (about -99.76 dB on the main scale). */
    static constexpr double visibleThreshold = 0.001;

private:
    /** True after the repaint that cleared the bars, until something is visible again. */
    bool quiet = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeterComponent)
};
