#pragma once

#include "DelayLinePoint.h"

#include <dsp/DelayLineList.h>
#include <gui/components/timeline/Timeline.h>
#include <juce/ChannelConfiguration.h>

#include <array>
#include <vector>

class MainParameter;

/**
    One lane of the grid: time in bars left to right, the row's value 0 (bottom) to 1 (top).
    Paints the lane with its value lines, the merged bar, beat and grid lines and its three axis
    labels; a click on an empty spot creates a tap there, snapped to the grid.

    Grid settings that would make the lines or the snapping divide by zero or never end (a
    division outside 1..64) are replaced by the defaults when they arrive; see
    getUsableGridSettings. Time signatures arrive usable already (usableTimeSignature).

    The points' meter repaints are gathered into fewer, larger areas (see repaintPointArea).

    The row hears the tap list: a tap's change reaches the subclass on the message thread (see
    showDelayLine and removeDelayLine), and the feature's switch, a global parameter, enables
    or disables the row.
*/
class ParameterRowBase : public Timeline
    , public DelayLinePoint::RepaintGatherer
    , public DelayLineList::Subscriber
{
public:
    /** Top, middle and bottom axis labels. */
    using Labels = std::array<juce::String, 3>;

    ParameterRowBase (Labels labels, PluginContext& context, flat::ParameterType enableType, int valueSteps);
    ~ParameterRowBase() override;

    virtual bool isParameterSupported (const kdsp::ChannelConfiguration& configuration) const = 0;
    virtual void createDelayLine (double positionInBars, float value) = 0;
    bool isSnapToGridEnabled() const;

    void onDelayLineUpdated (int id, const DelayLine* line) final;
    void onMainParameterUpdated (const MainParameter& parameter) final;

    flat::ParameterType getEnableType() const noexcept { return enableType; }

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;

    /**
        Repaints a point's area, joined to an area already asked for since the last paint when
        the two together are no larger than apart: the points of a meter tick then reach the
        window as a few strips along the row instead of one small area each, which JUCE clears,
        clips to and hands to the window server one by one.
    */
    void repaintPointArea (juce::Rectangle<int> area) override;

    /** True when the area lies outside what the parent and the grandparent show of this row. */
    bool isClippedAwayAbove (juce::Rectangle<int> area) const;

    PointImages* getPointImages() noexcept override { return &pointImages; }

    /** The areas asked for since the last paint, in this row's coordinates. */
    const std::vector<juce::Rectangle<int>>& getPendingPointAreas() const noexcept { return pendingPointAreas; }

    void onTimeSignatureUpdated (const juce::AudioPlayHead::TimeSignature& signature) override;
    void onGridSettingsUpdated (const flat::GridSettingsT& settings) override;

    /** A position in bars moved to the nearest bar, beat or grid line while snapping is on. */
    double snapPosition (double positionInBars) const;

    /** A height in pixels moved to the nearest value line on rows of more than two value steps. */
    double snapValue (double y) const;

    const flat::GridSettingsT& getGridSettings() const noexcept { return gridSettings; }
    juce::AudioPlayHead::TimeSignature getTimeSignature() const noexcept { return timeSignature; }
    int getValueSteps() const noexcept { return valueSteps; }
    const Labels& getLabels() const noexcept { return labels; }

    static flat::GridSettingsT getUsableGridSettings (const flat::GridSettingsT& settings);

    /** Kind of a vertical line of the lane. */
    enum class LineKind
    {
        bar,
        beat,
        grid
    };

    /**
        Walks the lane's vertical lines left to right as they are painted: calls draw with the
        pixel column and the kind of each line that shows between the columns first and last
        (inclusive), the first line beyond last included. Where lines coincide only one is drawn,
        the bar before the beat before the grid. Several lines in one pixel column are walked as
        the last of each kind in it, which paints the same pixels and keeps the walk as long as
        the row is wide, whatever the time signature.
    */
    void walkVerticalLines (int firstColumn, int lastColumn, const std::function<void (int column, LineKind kind)>& draw) const;

protected:
    /**
        Joins the tap list, which replays every tap and then every global parameter (the enable
        switch among them), and the context. Called last by each row's constructor, when the
        subclass is ready for the replay.
    */
    void subscribeToModels();

    /** A tap added or changed: create or move its points. The row is laid out afterwards. */
    virtual void showDelayLine (int id, const DelayLine& line) = 0;

    /** A tap gone: remove its points. The row is laid out afterwards. */
    virtual void removeDelayLine (int id) = 0;

    /** Moves the tap from the point's drag: the point's centre at mouse-down plus the (scaled) movement. */
    void onPointDragged (int id, juce::Rectangle<int> boundsAtMouseDown, const juce::MouseEvent& e, bool precision, flat::ParameterType kind);

    /** The horizontal part of a point's drag: the new position in bars, never before 0. */
    double getDraggedPosition (juce::Rectangle<int> boundsAtMouseDown, const juce::MouseEvent& e, bool precision) const;

    static double getDragFactor (bool precision) noexcept { return precision ? 0.1 : 1.0; }

    /** The same event without Alt: an Alt-drag handed back to its point as a plain drag. */
    static juce::MouseEvent withoutAlt (const juce::MouseEvent& e);

    PluginContext& context;

    /** Made on the message thread, for work that host-thread notifications post there. */
    const juce::Component::SafePointer<ParameterRowBase> messageThreadSelf;

private:
    /** Enables the row (its points look grey while disabled) from its feature's switch. */
    void followEnableParameter (const MainParameter& parameter);

    /** Where each label's glyphs may draw: a paint that does not reach them leaves the text out. */
    void updateLabelAreas (juce::Rectangle<int> textArea);

    Labels labels;
    const juce::Font labelFont;
    std::array<juce::Rectangle<int>, 3> labelAreas;
    juce::Rectangle<int> labelAreasFor;
    std::vector<juce::Rectangle<int>> pendingPointAreas;
    PointImages pointImages;
    flat::GridSettingsT gridSettings;
    juce::AudioPlayHead::TimeSignature timeSignature;
    int valueSteps;
    const flat::ParameterType enableType;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterRowBase)
};
