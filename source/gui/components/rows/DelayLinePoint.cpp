#include "DelayLinePoint.h"
#include "TapLevelFanOut.h"

#include <dsp/DelayLineList.h>
#include <dsp/meter/LevelMeterScale.h>
#include <gui/components/CallOutBoxCallback.h>
#include <gui/components/DialogParent.h>
#include <gui/lookandfeel/Palette.h>
#include <juce/logging/Log.h>

#include <cmath>

DelayLinePointBase::DelayLinePointBase (int idIn, DelayLineList& list) : delayLineList (list), id (idIn) {}

DelayLinePointBase::~DelayLinePointBase() = default;

void DelayLinePointBase::mouseDown (const juce::MouseEvent& e)
{
    boundsAtMouseDown = getBounds();

    // Replacing the guard first clears the flag of a gesture that never saw its mouse-up.
    ignoreDragGuard = kdsp::ErasedScopeGuard ([this] { setViewportIgnoreDragFlag (false); });
    setViewportIgnoreDragFlag (true);

    precisionMode = e.mods.isCtrlDown();

    if (e.mods.isRightButtonDown())
    {
        if (e.mods.isCtrlDown())
        {
            // The rows destroy their points of the tap inside this call, this one included:
            // nothing of this object may be touched once it returns.
            const auto tap = id;
            auto& list = delayLineList;
            list.removeDelayLine (tap);
            return;
        }

        showContextMenu();
        return;
    }

    if (e.mods.isLeftButtonDown() && e.mods.isAltDown())
        duplicatedId = delayLineList.duplicateDelayLine (id);
}

void DelayLinePointBase::mouseDrag (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown() && ! e.mods.isAltDown() && ignoreDragGuard)
    {
        if (onDrag)
            onDrag (id, boundsAtMouseDown, e, precisionMode);

        return;
    }

    // An Alt-drag: the row hands the same drag back without Alt, so this tap follows the mouse
    // while the copy made at mouse-down stays where the tap was.
    if (e.mods.isLeftButtonDown() && e.mods.isAltDown() && duplicatedId >= 0 && onDuplicateDrag)
        onDuplicateDrag (id, e);
}

void DelayLinePointBase::mouseUp (const juce::MouseEvent&)
{
    if (ignoreDragGuard)
        ignoreDragGuard.reset();

    duplicatedId = -1;
}

void DelayLinePointBase::mouseDoubleClick (const juce::MouseEvent&)
{
    if (onReset)
        onReset (id);
}

void DelayLinePointBase::enablementChanged()
{
    repaint();
}

juce::String DelayLinePointBase::getTooltip()
{
    return tooltip;
}

void DelayLinePointBase::showContextMenu()
{
    if (! contextMenuFactory)
    {
        KDSP_LOG_ERROR ("No context menu factory set.");
        return;
    }

    auto menu = contextMenuFactory (id);

    if (menu == nullptr)
    {
        KDSP_LOG_ERROR ("Failed to create context menu.");
        return;
    }

    auto* root = findEditorRoot (*this);

    if (root == nullptr)
    {
        KDSP_LOG_ERROR ("Failed to find the root component.");
        return;
    }

    CallOutBoxCallback::launch (std::move (menu), root->getLocalArea (this, getLocalBounds()), root);
}

//==============================================================================
DelayLinePoint::DelayLinePoint (int idIn, juce::Colour colourIn, DelayLineList& list, bool showsClippingIn)
    : DelayLinePointBase (idIn, list),
      LevelMeter::Subscriber (LevelMeterScale::getDelayPointScale(), 1),
      colour (colourIn),
      showsClipping (showsClippingIn),
      // The glow's colour follows the level on nearly every meter tick: no composite per colour.
      shadow ({ ShadowSpec { colourIn, 7, {}, 0, false } }, false, ShadowRenderer::Colouring::atPaint)
{
    // One subscription to the tap's meter for its points in every row. A tap without a meter
    // gives an empty subscription: the point then shows silence.
    setSubscription (TapLevelFanOut::subscribe (list, idIn, this));

    // A finished drawing lies inside the point, and a clip per point cost a region on every
    // paint of a dense row: only what is drawn directly clips itself (see paint).
    setPaintingIsUnclipped (true);
}

DelayLinePoint::~DelayLinePoint() = default;

void DelayLinePoint::update (double newPosition, float newValue)
{
    position = newPosition;
    value = newValue;
    repaint();
}

float DelayLinePoint::getValue() const noexcept
{
    return juce::jlimit (0.0f, 1.0f, value);
}

void DelayLinePoint::onLevelMessagesProcessed()
{
    const auto look = getMeterLook (enabled);
    dark = look.dark;

    if (look == paintedLook || ! isVisible())
        return;

    if (gatherer != nullptr)
        gatherer->repaintPointArea (getBounds());
    else
        repaint();
}

void DelayLinePoint::enablementChanged()
{
    enabled = isEnabled();
    wake();
    DelayLinePointBase::enablementChanged();
}

void DelayLinePoint::parentHierarchyChanged()
{
    enabled = isEnabled();
    wake();
    gatherer = dynamic_cast<RepaintGatherer*> (getParentComponent());
}

DelayLinePoint::MeterLook DelayLinePoint::getMeterLook (bool isEnabledNow)
{
    if (! isEnabledNow)
        return { false, Palette::iconGrey, Palette::iconGrey.withAlpha (0.3f) };

    const auto level = getLevel (0);

    // 1 at full scale, 0.7 at -20 dB, nothing from about -67 dB down (and for silence).
    const auto brightness = level > 0.0 ? juce::jlimit (0.0f, 1.0f, static_cast<float> (1.0 + 0.3 * std::log10 (juce::jmin (level, 1.0)))) : 0.0f;
    const auto clipping = showsClipping && getPeak (0) >= clipThreshold;
    const auto dot = (clipping ? juce::Colours::red : colour).brighter (brightness);
    return { true, dot, dot.withAlpha (brightness), brightness == 0.0f && ! clipping };
}

void DelayLinePoint::catchUp (juce::uint32 millisAgo)
{
    if (enabled)
        catchUpReadOuts (millisAgo);
}

void DelayLinePoint::onNumChannelsChanged (int)
{
    setDecayRate (decayDbPerSecond);
    setPeakHoldTime (2000);
}

void DelayLinePoint::paint (juce::Graphics& g)
{
    const auto look = getMeterLook (isEnabled());
    paintedLook = look;

    shadow.setColour (look.glow, 0);

    // The glow spreads once the point has been painted enabled; a disabled point keeps it as it is.
    if (look.enabled)
        shadow.setSpread (3, 0);

    const auto c = look.dot;
    g.setColour (c);

    const auto bounds = getLocalBounds().toFloat();

    if (value >= 0.0f && value <= 1.0f)
    {
        // The same outline paint after paint, so that the glow's renderer knows it at once.
        if (dotFor != getLocalBounds())
        {
            dotFor = getLocalBounds();
            dot.clear();
            dot.addEllipse (bounds.getX() + 10.0f, bounds.getY() + 10.0f, juce::jmax (0.0f, bounds.getWidth() - 20.0f), juce::jmax (0.0f, bounds.getHeight() - 20.0f));
        }

        if (auto* images = gatherer != nullptr ? gatherer->getPointImages() : nullptr)
        {
            if (const auto scale = PointImages::getWholeScale (g); scale > 0)
            {
                const PointImages::Key key { c.getARGB(), look.glow.getARGB(), getWidth(), getHeight(), shadow.getShadows().front().spec.spread, scale };
                const auto& drawing = images->get (key, [this, c] (juce::Graphics& canvas) {
                    shadow.render (canvas, dot);
                    canvas.setColour (c);
                    canvas.fillPath (dot);
                });

                PointImages::draw (g, drawing, scale);
                return;
            }
        }

        g.reduceClipRegion (getLocalBounds());
        shadow.render (g, dot);
        g.fillPath (dot);
        return;
    }

    g.reduceClipRegion (getLocalBounds());

    // Beyond the row the point sits on the row's edge, half cut off: the caret lies in the half
    // that shows.
    const auto bx = bounds.getX() + 9.0f;
    const auto by = bounds.getY() + 9.0f;
    const auto bw = juce::jmax (0.0f, bounds.getWidth() - 18.0f);
    const auto bh = juce::jmax (0.0f, bounds.getHeight() - 18.0f);

    juce::Path caret;

    if (value > 1.0f)
    {
        caret.startNewSubPath (bx, by + 1.0f + bh);
        caret.lineTo (bx + bw / 2.0f, by + bh / 2.0f + 2.0f);
        caret.lineTo (bx + bw, by + 1.0f + bh);
    }
    else
    {
        caret.startNewSubPath (bx, by - 1.0f);
        caret.lineTo (bx + bw / 2.0f, by + bh / 2.0f - 2.0f);
        caret.lineTo (bx + bw, by - 1.0f);
    }

    const juce::PathStrokeType stroke (3.0f);
    shadow.renderStroked (g, caret, stroke);
    g.strokePath (caret, stroke);
}
