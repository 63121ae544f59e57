#pragma once

#include "DelayLinePoint.h"
#include "ParameterRowBase.h"

#include <memory>
#include <vector>

/** A row of one parameter kind: one point per tap, at the tap's position and its value of the kind. */
class SingleParameterRow : public ParameterRowBase
{
public:
    SingleParameterRow (PluginContext& context,
                        flat::ParameterType type,
                        flat::ParameterType enableType,
                        Labels labels,
                        juce::Colour colour,
                        int valueSteps);
    ~SingleParameterRow() override;

    bool isParameterSupported (const kdsp::ChannelConfiguration& configuration) const override;
    void createDelayLine (double positionInBars, float value) override;

    void resized() override;

    flat::ParameterType getType() const noexcept { return type; }
    juce::Colour getColour() const noexcept { return colour; }

    /** The point of a tap, or null. */
    DelayLinePoint* findPoint (int id) const;
    const std::vector<std::unique_ptr<DelayLinePoint>>& getPoints() const noexcept { return points; }

    /** Side of a point's square. */
    static constexpr int pointSize = 32;

private:
    void showDelayLine (int id, const DelayLine& line) override;
    void removeDelayLine (int id) override;
    void addPoint (int id);
    DelayLinePointBase::ContextMenuFactory makeContextMenuFactory();

    const flat::ParameterType type;
    std::vector<std::unique_ptr<DelayLinePoint>> points;
    const juce::Colour colour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SingleParameterRow)
};
