/*
 * Shows one parameter kind of each tap as a draggable point. showDelayLine adds a point the first
 * time it meets an id and then updates it, removeDelayLine destroys it, and resized turns position
 * and value into pixels. Creating and resetting go to the shared delay line list rather than to
 * the points.
 */
#include "SingleParameterRow.h"
#include "SingleParameterContextMenu.h"

#include <model/MainParameter.h>
#include <model/ParameterTypes.h>

#include <algorithm>

SingleParameterRow::SingleParameterRow (PluginContext& contextIn,
                                        flat::ParameterType typeIn,
                                        flat::ParameterType enableTypeIn,
                                        Labels labelsIn,
                                        juce::Colour colourIn,
                                        int valueStepsIn)
    : ParameterRowBase (std::move (labelsIn), contextIn, enableTypeIn, valueStepsIn),
      type (typeIn),
      colour (colourIn)
{
    // Runs here, once type, points and colour exist: showDelayLine and removeDelayLine use them,
    // and a virtual call from the base constructor would not reach these overrides.
    subscribeToModels();
    repaint();
}

SingleParameterRow::~SingleParameterRow() = default;

bool SingleParameterRow::isParameterSupported (const kdsp::ChannelConfiguration& configuration) const
{
    return isParameterTypeSupported (type, configuration);
}

void SingleParameterRow::createDelayLine (double positionInBars, float value)
{
    context.getDelayLineList().addDelayLineAtPosition (positionInBars, type, value);
}

DelayLinePoint* SingleParameterRow::findPoint (int id) const
{
    const auto found = std::find_if (points.begin(), points.end(), [id] (const auto& p) { return p->getId() == id; });
    return found != points.end() ? found->get() : nullptr;
}

void SingleParameterRow::showDelayLine (int id, const DelayLine& line)
{
    if (findPoint (id) == nullptr)
        addPoint (id);

    findPoint (id)->update (line.getPosition(), line.getNormalisedValue (type));
}

void SingleParameterRow::removeDelayLine (int id)
{
    const auto found = std::find_if (points.begin(), points.end(), [id] (const auto& p) { return p->getId() == id; });

    if (found != points.end())
    {
        // Out of the list before it is destroyed: the point may be the one whose Ctrl-right-click
        // is being handled, which touches nothing after this.
        auto point = std::move (*found);
        points.erase (found);
        point.reset();
    }
}

void SingleParameterRow::addPoint (int id)
{
    auto point = std::make_unique<DelayLinePoint> (id, colour, context.getDelayLineList(), type == flat::ParameterType::Volume);

    point->setOnDrag ([this] (int tap, juce::Rectangle<int> bounds, const juce::MouseEvent& e, bool precision) {
        onPointDragged (tap, bounds, e, precision, type);
    });

    // The point is looked up when the event comes, so a tap with no point here is ignored. The
    // drag is passed on with Alt taken out.
    point->setOnDuplicateDrag ([this] (int tap, const juce::MouseEvent& e) {
        if (auto* p = findPoint (tap))
            p->mouseDrag (withoutAlt (e));
    });

    point->setOnReset ([this] (int tap) { context.getDelayLineList().resetDelayLineParameter (tap, type); });
    point->setContextMenuFactory (makeContextMenuFactory());

    // The parent does not own the point, the vector does. This must come before the move, which
    // leaves point null.
    addAndMakeVisible (*point);
    points.push_back (std::move (point));
}

DelayLinePointBase::ContextMenuFactory SingleParameterRow::makeContextMenuFactory()
{
    return SingleParameterContextMenu::makeFactory (context, type);
}

void SingleParameterRow::resized()
{
    const auto h = static_cast<float> (getHeight());
    const auto barWidth = getBarWidth();

    for (auto& point : points)
    {
        const auto v = point->getValue();
        const auto x = juce::roundToInt (static_cast<float> (point->getPosition() * barWidth + leftMargin) - pointSize / 2.0f);
        // Values grow upwards from the bottom edge and the point is centred on its value: with a
        // height of 100, 0.25 gives 100 - 25 - 16 = 59, so the centre is at 75. At 1 the centre
        // lies on the top edge and half the point is above the row.
        const auto y = juce::roundToInt (h - v * h - pointSize / 2.0f);
        point->setBounds (x, y, pointSize, pointSize);
    }
}
