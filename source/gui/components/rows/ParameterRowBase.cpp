#include "ParameterRowBase.h"

#include <dsp/DelayLineList.h>
#include <gui/lookandfeel/Fonts.h>
#include <gui/lookandfeel/Palette.h>
#include <juce/ApproximatelyEqual.h>
#include <juce/gui/MessageThreadHandover.h>
#include <model/MainParameter.h>

#include <cmath>
#include <limits>

namespace
{
/** One of the three kinds of vertical line: where its lines lie and which one is next. */
struct LineSequence
{
    std::function<double (std::int64_t)> xOf;
    double spacing = 0.0; // pixels between neighbouring lines; only whether there is any is used
    std::int64_t index = 0;

    bool isUsable() const { return std::isfinite (spacing) && spacing > 0.0; }
    double x() const { return isUsable() ? xOf (index) : std::numeric_limits<double>::infinity(); }

    /**
        The first index from `from` on whose line lies at or beyond `limit`. Searched through
        the lines' own positions (galloping, then halving), not from the spacing: with a host's
        extreme time signature a line is a tiny fraction of a pixel wide, and an index computed
        from the rounded spacing may be off by many thousands of lines.
    */
    std::int64_t firstIndexFrom (std::int64_t from, double limit) const
    {
        if (! (xOf (from) < limit))
            return from;

        constexpr std::int64_t maxStep = std::int64_t { 1 } << 52;
        auto below = from; // its line lies before the limit
        std::int64_t step = 1;

        for (;;)
        {
            const auto probe = below + step;

            if (! (xOf (probe) < limit))
            {
                auto atOrBeyond = probe;

                while (atOrBeyond - below > 1)
                {
                    const auto middle = below + (atOrBeyond - below) / 2;
                    (xOf (middle) < limit ? below : atOrBeyond) = middle;
                }

                return atOrBeyond;
            }

            below = probe;
            step = std::min (step * 2, maxStep);
        }
    }

    /** Moves past the line just drawn in the column, to the last line of this kind in that column if several share it. */
    void advancePast (int column)
    {
        const auto next = index + 1;
        index = std::max (next, firstIndexFrom (next, column + 1.0) - 1);
    }
};

bool notAfter (double a, double b)
{
    return a < b || kdsp::approximatelyEqual (a, b);
}

/** Top, middle and bottom label, each against the lane's left edge. */
const juce::Justification labelJustifications[] { juce::Justification::topLeft, juce::Justification::centredLeft, juce::Justification::bottomLeft };
} // namespace

ParameterRowBase::ParameterRowBase (Labels labelsIn, PluginContext& contextIn, flat::ParameterType enableTypeIn, int valueStepsIn)
    : context (contextIn),
      messageThreadSelf (this),
      labels (std::move (labelsIn)),
      labelFont (getRalewayBoldFont (-2.0f)),
      valueSteps (valueStepsIn),
      enableType (enableTypeIn)
{
    // The lane fills its bounds with an opaque colour: a repaint of its points then paints none
    // of the views behind it, nor looks for what they would show through.
    jassert (Palette::darkBackground.isOpaque());
    setOpaque (true);

    PluginContext::Subscriber::subscribe (context);
}

ParameterRowBase::~ParameterRowBase() = default;

void ParameterRowBase::subscribeToModels()
{
    DelayLineList::Subscriber::subscribe (context.getDelayLineList());
    PluginContext::Subscriber::subscribe (context);
}

bool ParameterRowBase::isSnapToGridEnabled() const
{
    return static_cast<bool> (context.getViewSettings().snapToGrid.getValue());
}

void ParameterRowBase::onDelayLineUpdated (int id, const DelayLine* line)
{
    // From a host thread the tap is looked up again on the message thread: it may be gone by then.
    if (kdsp::postUnlessOnMessageThread (messageThreadSelf, [id] (ParameterRowBase& row) {
            row.onDelayLineUpdated (id, row.context.getDelayLineList().findDelayLine (id));
        }))
        return;

    if (line != nullptr)
        showDelayLine (id, *line);
    else
        removeDelayLine (id);

    resized();
}

void ParameterRowBase::onMainParameterUpdated (const MainParameter& parameter)
{
    followEnableParameter (parameter);
}

flat::GridSettingsT ParameterRowBase::getUsableGridSettings (const flat::GridSettingsT& settings)
{
    auto usable = settings;
    const flat::GridSettingsT defaults;

    if (usable.division < 1 || usable.division > 64)
        usable.division = defaults.division;

    if (usable.noteType != flat::NoteType::Normal && usable.noteType != flat::NoteType::Dotted && usable.noteType != flat::NoteType::Triplet)
        usable.noteType = defaults.noteType;

    return usable;
}

void ParameterRowBase::onTimeSignatureUpdated (const juce::AudioPlayHead::TimeSignature& signature)
{
    timeSignature = signature;
    repaint();
}

void ParameterRowBase::onGridSettingsUpdated (const flat::GridSettingsT& settings)
{
    gridSettings = getUsableGridSettings (settings);
    repaint();
}

//==============================================================================
void ParameterRowBase::paint (juce::Graphics& g)
{
    // Whatever was asked for is painted now (or lies outside the window).
    pendingPointAreas.clear();

    const auto bounds = getLocalBounds();
    const auto x = bounds.getX();
    const auto y = bounds.getY();
    const auto w = bounds.getWidth();
    const auto h = bounds.getHeight();
    const auto line = Palette::gridLine;

    g.fillAll (Palette::darkBackground);

    g.setColour (line);
    g.drawRect (x, y, w, 1, 1);
    g.drawRect (x, y + h - 1, w, 1, 1);

    if (valueSteps > 1)
    {
        for (int i = 1; i < valueSteps; ++i)
        {
            g.setColour (i == valueSteps / 2 ? line.brighter (0.5f) : line);
            g.fillRect (x + leftMargin, y + h * i / valueSteps, juce::jmax (0, w - leftMargin), 1);
        }
    }

    const auto clip = g.getClipBounds();
    const auto bright = line.brighter (0.5f);
    const auto dark = line.darker (0.5f);

    walkVerticalLines (juce::jmax (x, clip.getX()), juce::jmin (x + w, clip.getRight()), [&] (int column, LineKind kind) {
        g.setColour (kind == LineKind::bar ? bright : kind == LineKind::beat ? line
                                                                             : dark);
        g.fillRect (column, y, 1, h);
    });

    const auto area = bounds.reduced (6);
    updateLabelAreas (area);

    for (size_t i = 0; i < labels.size(); ++i)
    {
        if (g.clipRegionIntersects (labelAreas[i]))
        {
            g.setColour (Palette::labelGrey);
            g.setFont (labelFont);
            g.drawText (labels[i], area, labelJustifications[i], true);
        }
    }
}

void ParameterRowBase::updateLabelAreas (juce::Rectangle<int> textArea)
{
    const auto& font = labelFont;

    if (textArea == labelAreasFor)
        return;

    labelAreasFor = textArea;

    for (size_t i = 0; i < labels.size(); ++i)
    {
        // Laid out as Graphics::drawText lays it out; widened for glyphs that reach past their advance.
        juce::GlyphArrangement glyphs;
        glyphs.addCurtailedLineOfText (font, labels[i], 0.0f, 0.0f, (float) textArea.getWidth(), true);
        glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), (float) textArea.getX(), (float) textArea.getY(), (float) textArea.getWidth(), (float) textArea.getHeight(), labelJustifications[i]);
        labelAreas[i] = glyphs.getBoundingBox (0, -1, true).getSmallestIntegerContainer().expanded (juce::roundToInt (font.getHeight()));
    }
}

bool ParameterRowBase::isClippedAwayAbove (juce::Rectangle<int> area) const
{
    // A row shows only inside its parent, and its parent inside the viewport's holder: most rows
    // of a dense grid are out of view, and their points' meter ticks would walk up just to be
    // clipped there. Only plain offsets are followed; anything else takes the repaint's own walk.
    const auto* parent = getParentComponent();
    const auto* holder = parent != nullptr ? parent->getParentComponent() : nullptr;

    if (holder == nullptr || isTransformed() || parent->isTransformed())
        return false;

    return ! area.translated (getX() + parent->getX(), getY() + parent->getY()).intersects (holder->getLocalBounds());
}

void ParameterRowBase::repaintPointArea (juce::Rectangle<int> area)
{
    if (isClippedAwayAbove (area))
        return;

    const auto size = [] (juce::Rectangle<int> r) { return (std::int64_t) r.getWidth() * r.getHeight(); };

    for (auto& pending : pendingPointAreas)
    {
        if (const auto joined = pending.getUnion (area); size (joined) <= size (pending) + size (area))
        {
            pending = joined;
            repaint (joined);
            return;
        }
    }

    pendingPointAreas.push_back (area);

    // Past a row's worth of separate areas before the next paint, one that holds them all.
    if (pendingPointAreas.size() > 64)
    {
        auto all = pendingPointAreas.front();

        for (const auto& pending : pendingPointAreas)
            all = all.getUnion (pending);

        pendingPointAreas.assign (1, all);
        repaint (all);
        return;
    }

    repaint (area);
}

void ParameterRowBase::walkVerticalLines (int firstColumn, int lastColumn, const std::function<void (int, LineKind)>& draw) const
{
    const auto barWidth = getBarWidth();

    if (! (std::isfinite (barWidth) && barWidth > 0.0) || lastColumn < firstColumn)
        return;

    const auto signature = timeSignature;
    const auto grid = gridSettings;

    LineSequence bars { [this] (std::int64_t i) { return getBarX (i); }, barWidth };
    LineSequence beats { [this, signature] (std::int64_t i) { return getBeatX (i, signature.numerator); }, getBeatWidth (signature.numerator) };
    LineSequence grids { [this, signature, grid] (std::int64_t i) { return getGridX (i, grid.division, signature, grid.noteType); },
                         getGridX (1, grid.division, signature, grid.noteType) - leftMargin };

    // Lines left of the first column do not show: start at the first line in it.
    for (auto* sequence : { &bars, &beats, &grids })
        if (sequence->isUsable())
            sequence->index = sequence->firstIndexFrom (0, static_cast<double> (firstColumn));

    const auto limit = static_cast<double> (lastColumn);

    for (;;)
    {
        const auto barX = bars.x();
        const auto beatX = beats.x();
        const auto gridX = grids.x();

        if (notAfter (barX, beatX) && notAfter (barX, gridX))
        {
            if (! (barX <= limit))
                return;

            const auto column = static_cast<int> (barX);
            draw (column, LineKind::bar);
            bars.advancePast (column);

            if (kdsp::approximatelyEqual (beatX, barX))
                ++beats.index;

            if (kdsp::approximatelyEqual (gridX, barX))
                ++grids.index;
        }
        else if (notAfter (beatX, gridX))
        {
            if (! (beatX <= limit))
                return;

            const auto column = static_cast<int> (beatX);
            draw (column, LineKind::beat);
            beats.advancePast (column);

            if (kdsp::approximatelyEqual (gridX, beatX))
                ++grids.index;
        }
        else
        {
            if (! (gridX <= limit))
                return;

            const auto column = static_cast<int> (gridX);
            draw (column, LineKind::grid);
            grids.advancePast (column);
        }
    }
}

//==============================================================================
double ParameterRowBase::snapPosition (double positionInBars) const
{
    if (! isSnapToGridEnabled())
        return positionInBars;

    const auto barWidth = getBarWidth();

    if (! (std::isfinite (barWidth) && barWidth > 0.0))
        return positionInBars;

    const auto c = barWidth * positionInBars;
    const auto beatWidth = getBeatWidth (timeSignature.numerator);
    auto gridWidth = timeSignature.denominator * (barWidth / timeSignature.numerator) / gridSettings.division;

    if (gridSettings.noteType == flat::NoteType::Dotted)
        gridWidth *= 1.5;
    else if (gridSettings.noteType == flat::NoteType::Triplet)
        gridWidth = gridWidth * 2.0 / 3.0;

    const auto bar = std::round (c / barWidth) * barWidth;
    const auto beat = std::round (c / beatWidth) * beatWidth;
    const auto gridLine = std::round (c / gridWidth) * gridWidth;

    const auto toBar = std::abs (bar - c);
    const auto toBeat = std::abs (beat - c);
    const auto toGrid = std::abs (gridLine - c);

    if (toBar <= toBeat && toBar <= toGrid)
        return bar / barWidth;

    if (toBeat <= toGrid)
        return beat / barWidth;

    return gridLine / barWidth;
}

double ParameterRowBase::snapValue (double y) const
{
    if (valueSteps <= 2)
        return y;

    const auto band = getHeight() / static_cast<double> (valueSteps);
    return std::round (y / band) * band;
}

//==============================================================================
void ParameterRowBase::mouseUp (const juce::MouseEvent& e)
{
    // A press that moved is the grid viewport's drag-to-scroll, not a click.
    if (! e.mods.isLeftButtonDown() || e.getDistanceFromDragStart() >= 3)
        return;

    // Not limited at 0: a click in the label margin gives a small negative position, which a
    // later drag of the point brings back to 0.
    const auto position = snapPosition (static_cast<float> (e.x - leftMargin) / getBarWidth());
    const auto y = snapValue (e.y);
    const auto value = 1.0f - static_cast<float> (y) / static_cast<float> (getHeight());

    createDelayLine (position, value);
}

double ParameterRowBase::getDraggedPosition (juce::Rectangle<int> boundsAtMouseDown, const juce::MouseEvent& e, bool precision) const
{
    const auto f = getDragFactor (precision);
    const auto x = e.getDistanceFromDragStartX() * f + (boundsAtMouseDown.getWidth() * 0.5 + (boundsAtMouseDown.getX() - leftMargin));

    // The drag divides by the bar width in whole pixels, the click by the exact one.
    return snapPosition (std::max (0.0, x / getBarWidthInt()));
}

juce::MouseEvent ParameterRowBase::withoutAlt (const juce::MouseEvent& e)
{
    return { e.source,
             e.position,
             e.mods.withoutFlags (juce::ModifierKeys::altModifier),
             e.pressure,
             e.orientation,
             e.rotation,
             e.tiltX,
             e.tiltY,
             e.eventComponent,
             e.originalComponent,
             e.eventTime,
             e.mouseDownPosition,
             e.mouseDownTime,
             e.getNumberOfClicks(),
             e.mouseWasDraggedSinceMouseDown() };
}

void ParameterRowBase::onPointDragged (int id, juce::Rectangle<int> boundsAtMouseDown, const juce::MouseEvent& e, bool precision, flat::ParameterType kind)
{
    const auto position = getDraggedPosition (boundsAtMouseDown, e, precision);
    const auto y = snapValue (e.getDistanceFromDragStartY() * getDragFactor (precision) + (boundsAtMouseDown.getY() + boundsAtMouseDown.getHeight() / 2));
    const auto value = static_cast<float> (1.0 - y / getHeight());

    context.getDelayLineList().setPosition (id, position, kind, value);
}

void ParameterRowBase::followEnableParameter (const MainParameter& parameter)
{
    if (parameter.getType() != enableType)
        return;

    // From a host thread the switch is read again on the message thread, where it is applied.
    const auto applied = kdsp::postUnlessOnMessageThread (messageThreadSelf, [] (ParameterRowBase& row) {
        for (auto* p : row.context.getParameters())
            if (auto* main = dynamic_cast<const MainParameter*> (p); main != nullptr && main->getType() == row.enableType)
                row.setEnabled (main->getValue() >= 0.5f);
    });

    if (! applied)
        setEnabled (parameter.getValue() >= 0.5f);
}
