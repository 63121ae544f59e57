/*
 * Shows two values of each tap as a pair of points in one row, with a strip between them that
 * moves both. Tap data comes in through showDelayLine, which makes the three handles when the id
 * is new and feeds the points; resized then places the points by their values and the strip by the
 * points. Mouse gestures go the other way: the handles call back into the row, and a connector
 * drag or a reset writes to the tap list without moving a component itself.
 */
#include "DualParameterRow.h"
#include "DualParameterContextMenu.h"

#include <gui/lookandfeel/Palette.h>
#include <model/MainParameter.h>
#include <model/ParameterTypes.h>

#include <algorithm>

DualParameterRow::ConnectorLine::ConnectorLine (int idIn, DelayLineList& list) : DelayLinePointBase (idIn, list)
{
    // paint picks its colours by isMouseOver, so entering and leaving must cause a repaint.
    setRepaintsOnMouseActivity (true);
}

void DualParameterRow::ConnectorLine::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();

    // Hides the grid lines behind the strip.
    g.setColour (Palette::darkBackground);
    g.fillRect (bounds);

    if (isEnabled())
    {
        const auto dim = ! isMouseOver();
        const auto top = dim ? Palette::accentLime.darker (0.2f) : Palette::accentLime;
        const auto bottom = dim ? Palette::accentPurple.darker (0.2f) : Palette::accentPurple;
        // Spans the current height, so each end has the colour of the point it meets: the first at
        // the top, the second at the bottom.
        g.setGradientFill (juce::ColourGradient (top, 0.0f, 0.0f, bottom, 0.0f, static_cast<float> (bounds.getHeight()), false));
    }
    else
    {
        g.setColour (Palette::iconGrey);
    }

    // At a width of 13, 13 / 2 gives 6, so the stroke runs from about 5.95 to 7.15; the rest of
    // the width only makes the strip easier to grab.
    g.fillRect (juce::Rectangle<float> (static_cast<float> (bounds.getX() + bounds.getWidth() / 2) - 0.0450496f,
                                        static_cast<float> (bounds.getY()),
                                        1.19349f,
                                        static_cast<float> (bounds.getHeight())));
}

//==============================================================================
DualParameterRow::DualParameterRow (PluginContext& contextIn,
                                    flat::ParameterType firstTypeIn,
                                    flat::ParameterType secondTypeIn,
                                    flat::ParameterType enableTypeIn,
                                    Labels labelsIn,
                                    int valueStepsIn)
    : ParameterRowBase (std::move (labelsIn), contextIn, enableTypeIn, valueStepsIn),
      firstType (firstTypeIn),
      secondType (secondTypeIn)
{
    subscribeToModels();
}

DualParameterRow::~DualParameterRow() = default;

bool DualParameterRow::isParameterSupported (const kdsp::ChannelConfiguration& configuration) const
{
    return isParameterTypeSupported (firstType, configuration) || isParameterTypeSupported (secondType, configuration);
}

void DualParameterRow::createDelayLine (double positionInBars, float)
{
    // The clicked height means nothing for a pair: the new tap's points sit at the global values.
    context.getDelayLineList().addDelayLineAtPosition (positionInBars);
}

const DualParameterRow::Entry* DualParameterRow::findEntry (int id) const
{
    // The three components of an entry share one id, so asking the first is enough. The returned
    // pointer holds only until an entry is added or removed, as either can move the vector's
    // elements.
    const auto found = std::find_if (entries.begin(), entries.end(), [id] (const Entry& e) { return e.first->getId() == id; });
    return found != entries.end() ? &*found : nullptr;
}

void DualParameterRow::showDelayLine (int id, const DelayLine& line)
{
    if (findEntry (id) == nullptr)
        addEntry (id);

    // Looked up after addEntry, which may have moved the entries.
    const auto* entry = findEntry (id);
    entry->first->update (line.getPosition(), line.getNormalisedValue (firstType));
    entry->second->update (line.getPosition(), line.getNormalisedValue (secondType));
}

void DualParameterRow::removeDelayLine (int id)
{
    const auto found = std::find_if (entries.begin(), entries.end(), [id] (const Entry& e) { return e.first->getId() == id; });

    if (found != entries.end())
    {
        // Out of the list before it is destroyed: one of its three components may be the one
        // whose Ctrl-right-click is being handled, which touches nothing after this.
        auto entry = std::move (*found);
        entries.erase (found);
    }
}

// The member pointer tells which of the two points this is, so that a duplicate drag can reach the
// point of the same kind in another tap's entry.
std::unique_ptr<DelayLinePoint> DualParameterRow::makePoint (int id, juce::Colour colour, flat::ParameterType kind, std::unique_ptr<DelayLinePoint> Entry::*member)
{
    auto point = std::make_unique<DelayLinePoint> (id, colour, context.getDelayLineList(), false);

    point->setOnDrag ([this, kind] (int tap, juce::Rectangle<int> bounds, const juce::MouseEvent& e, bool precision) {
        onPointDragged (tap, bounds, e, precision, kind);
    });

    point->setOnDuplicateDrag ([this, member] (int tap, const juce::MouseEvent& e) {
        // Without an entry for the named tap the event is dropped.
        if (const auto* entry = findEntry (tap))
            ((*entry).*member)->mouseDrag (withoutAlt (e));
    });

    point->setOnReset ([this, kind] (int tap) { context.getDelayLineList().resetDelayLineParameter (tap, kind); });
    point->setContextMenuFactory (makeContextMenuFactory());
    return point;
}

void DualParameterRow::addEntry (int id)
{
    Entry entry;
    entry.first = makePoint (id, Palette::accentLime, firstType, &Entry::first);
    entry.second = makePoint (id, Palette::accentPurple, secondType, &Entry::second);
    entry.connector = std::make_unique<ConnectorLine> (id, context.getDelayLineList());

    entry.connector->setOnDrag ([this] (int tap, juce::Rectangle<int> bounds, const juce::MouseEvent& e, bool precision) {
        onConnectorDragged (tap, bounds, e, precision);
    });

    entry.connector->setOnDuplicateDrag ([this] (int tap, const juce::MouseEvent& e) {
        if (const auto* found = findEntry (tap))
            found->connector->mouseDrag (withoutAlt (e));
    });

    entry.connector->setOnReset ([this] (int tap) {
        auto& list = context.getDelayLineList();
        list.resetDelayLineParameter (tap, firstType);
        list.resetDelayLineParameter (tap, secondType);
    });

    entry.connector->setContextMenuFactory (makeContextMenuFactory());

    // The points lie over the connector.
    addAndMakeVisible (*entry.connector);
    addAndMakeVisible (*entry.first);
    // Later children lie in front, so where the two points overlap the second one gets the mouse.
    addAndMakeVisible (*entry.second);
    // Moves only the pointers; the components keep the addresses that the row's child list already
    // holds.
    entries.push_back (std::move (entry));
}

DelayLinePointBase::ContextMenuFactory DualParameterRow::makeContextMenuFactory()
{
    return DualParameterContextMenu::makeFactory (context, firstType, secondType);
}

// Works from the bounds at mouse-down plus the whole distance dragged, so rounding does not add up
// during a drag. Those bounds run from the first point's centre to the second's, as resized sets
// them, so their edges stand for the two values.
void DualParameterRow::onConnectorDragged (int id, juce::Rectangle<int> boundsAtMouseDown, const juce::MouseEvent& e, bool precision)
{
    const auto position = getDraggedPosition (boundsAtMouseDown, e, precision);
    const auto dy = e.getDistanceFromDragStartY() * getDragFactor (precision);
    const auto h = static_cast<double> (getHeight());

    auto top = snapValue (dy + boundsAtMouseDown.getY());
    auto bottom = snapValue (dy + boundsAtMouseDown.getY() + boundsAtMouseDown.getHeight());

    // Pushed back inside the row as a whole, so the pair keeps its distance.
    if (top < 0.0)
    {
        // Must come before top is zeroed. Leaving snapping aside, in a row 140 high a strip from
        // 35 to 105 dragged up by 50 gives -15 and 55; the shift makes that 0 and 70, hence the
        // values 1.0 and 0.5.
        bottom -= top;
        top = 0.0;
    }

    if (bottom > h)
    {
        top -= bottom - h;
        bottom = h;
    }

    // Pixels grow downwards and values upwards, hence 1 - y / h.
    context.getDelayLineList().setPosition (id, position, firstType, static_cast<float> (1.0 - top / h), secondType, static_cast<float> (1.0 - bottom / h));
}

void DualParameterRow::resized()
{
    const auto h = static_cast<float> (getHeight());
    const auto barWidth = getBarWidth();

    const auto place = [&] (DelayLinePoint& point) {
        const auto v = point.getValue();
        const auto x = juce::roundToInt (static_cast<float> (point.getPosition() * barWidth + leftMargin) - pointSize / 2.0f);
        // Centres the square on the value: with h = 140 and v = 0.5, 70 - 16.5 rounds to 54, and
        // 54 + 33 / 2 is 70 again.
        const auto y = juce::roundToInt (h - v * h - pointSize / 2.0f);
        point.setBounds (x, y, pointSize, pointSize);
    };

    for (auto& entry : entries)
    {
        place (*entry.first);
        place (*entry.second);

        // Read only after both points are placed. The strip starts 6 px left of the first point's
        // centre column, which centres its 13 px there.
        const auto first = entry.first->getBounds();
        const auto second = entry.second->getBounds();
        const auto top = first.getY() + first.getHeight() / 2;
        const auto bottom = second.getY() + second.getHeight() / 2;

        // Gone while the high-pass point lies above the low-pass one.
        entry.connector->setBounds (first.getX() + first.getWidth() / 2 - 6, top, connectorWidth, juce::jmax (0, bottom - top));
        entry.connector->repaint();
    }
}
