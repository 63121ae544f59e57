#pragma once

#include "DelayLinePoint.h"
#include "ParameterRowBase.h"

#include <memory>
#include <vector>

/**
    The high-pass/low-pass row: two points per tap, one per kind, joined by a connector line
    that moves both at once and keeps their distance.
*/
class DualParameterRow : public ParameterRowBase
{
public:
    /** The line between a tap's two points; a handle of its own that drags, duplicates and resets the pair. */
    class ConnectorLine : public DelayLinePointBase
    {
    public:
        ConnectorLine (int id, DelayLineList& list);

        void paint (juce::Graphics& g) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConnectorLine)
    };

    struct Entry
    {
        std::unique_ptr<DelayLinePoint> first;
        std::unique_ptr<DelayLinePoint> second;
        std::unique_ptr<ConnectorLine> connector;
    };

    DualParameterRow (PluginContext& context,
                      flat::ParameterType firstType,
                      flat::ParameterType secondType,
                      flat::ParameterType enableType,
                      Labels labels,
                      int valueSteps);
    ~DualParameterRow() override;

    bool isParameterSupported (const kdsp::ChannelConfiguration& configuration) const override;
    void createDelayLine (double positionInBars, float value) override;

    void resized() override;

    flat::ParameterType getFirstType() const noexcept { return firstType; }
    flat::ParameterType getSecondType() const noexcept { return secondType; }

    /** The entry of a tap, or null. */
    const Entry* findEntry (int id) const;
    const std::vector<Entry>& getEntries() const noexcept { return entries; }

    /** Side of a point's square, and width of the connector. */
    static constexpr int pointSize = 33;
    static constexpr int connectorWidth = 13;

private:
    void showDelayLine (int id, const DelayLine& line) override;
    void removeDelayLine (int id) override;
    void addEntry (int id);
    void onConnectorDragged (int id, juce::Rectangle<int> boundsAtMouseDown, const juce::MouseEvent& e, bool precision);
    std::unique_ptr<DelayLinePoint> makePoint (int id, juce::Colour colour, flat::ParameterType kind, std::unique_ptr<DelayLinePoint> Entry::*member);
    DelayLinePointBase::ContextMenuFactory makeContextMenuFactory();

    const flat::ParameterType firstType;
    const flat::ParameterType secondType;
    std::vector<Entry> entries;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DualParameterRow)
};
