#pragma once

#include "PointImages.h"
#include "TapLevelFanOut.h"

#include <dsp/meter/LevelMeterSubscriber.h>
#include <gui/lookandfeel/ShadowRenderer.h>
#include <juce/gui/ErasedScopeGuard.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class DelayLineList;

/**
    The mouse handle of one tap in one row. It knows only the tap's id and the tap list; what a
    drag or a reset means for its row comes in as callbacks the row sets right after creating it.

    Gestures: drag moves, Ctrl-drag moves a tenth as far, Alt-press duplicates the tap (the copy
    stays, this one follows the drag), double-click resets, right-click opens the point menu and
    Ctrl-right-click deletes the tap, and with it this component.
*/
class DelayLinePointBase : public juce::Component
    , public juce::TooltipClient
{
public:
    using DragCallback = std::function<void (int id, juce::Rectangle<int> boundsAtMouseDown, const juce::MouseEvent&, bool precision)>;
    using DuplicateDragCallback = std::function<void (int id, const juce::MouseEvent&)>;
    using ResetCallback = std::function<void (int id)>;

    /** Makes the point menu of a tap; the call-out box that shows it takes it over. */
    using ContextMenuFactory = std::function<std::unique_ptr<juce::Component> (int id)>;

    DelayLinePointBase (int id, DelayLineList& list);
    ~DelayLinePointBase() override;

    void setOnDrag (DragCallback callback) { onDrag = std::move (callback); }
    void setOnDuplicateDrag (DuplicateDragCallback callback) { onDuplicateDrag = std::move (callback); }
    void setOnReset (ResetCallback callback) { onReset = std::move (callback); }
    void setContextMenuFactory (ContextMenuFactory factory) { contextMenuFactory = std::move (factory); }

    int getId() const noexcept { return id; }

    /** Opens the point menu pointing at this point; logs and opens nothing when it cannot. */
    void showContextMenu();

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void enablementChanged() override;

    juce::String getTooltip() override;

    static constexpr const char* tooltip = "Left-Click-Drag: moves delay point | Left-Click: creates a new delay point | Alt-Left-Click-Drag duplicates delay point | Ctrl-Click-Drag enters precision mode | Right-Click: opens the delay point menu | Double-Click: resets delay point | Ctrl-Right-Click: deletes delay point.";

protected:
    DelayLineList& delayLineList;

private:
    const int id;
    DragCallback onDrag;
    DuplicateDragCallback onDuplicateDrag;
    ResetCallback onReset;
    ContextMenuFactory contextMenuFactory;
    juce::Rectangle<int> boundsAtMouseDown;
    bool precisionMode = false;
    kdsp::ErasedScopeGuard ignoreDragGuard;
    int duplicatedId = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayLinePointBase)
};

//==============================================================================
/**
    The visible dot of a tap: a small circle in its row's colour whose brightness and glow follow
    the tap's output level, red on the volume row while the tap clips, a caret on the row's edge
    when the tap's value lies beyond the row, and grey while the row's feature is off.
*/
class DelayLinePoint : public DelayLinePointBase
    , public LevelMeter::Subscriber
    , public TapLevelFanOut::Settling
{
public:
    /**
        A parent that gathers the repaints its points ask for on a meter tick into fewer,
        larger areas. Points whose parent is none repaint themselves.
    */
    class RepaintGatherer
    {
    public:
        virtual ~RepaintGatherer() = default;

        /** The area, in the parent's coordinates, must be painted again. */
        virtual void repaintPointArea (juce::Rectangle<int> area) = 0;

        /** Drawings the parent's points share; none when each point draws its own. */
        virtual PointImages* getPointImages() noexcept { return nullptr; }
    };

    DelayLinePoint (int id, juce::Colour colour, DelayLineList& list, bool showsClipping);
    ~DelayLinePoint() override;

    /** The tap's position in bars and its value in this row (normalised, not limited). */
    void update (double position, float value);

    double getPosition() const noexcept { return position; }

    /** The value limited to the row, where the point is placed. */
    float getValue() const noexcept;

    juce::Colour getColour() const noexcept { return colour; }

    /** The glow's renderer: its counts tell what the level's colour changes cost. */
    const ShadowRenderer& getGlow() const noexcept { return shadow; }

    void paint (juce::Graphics& g) override;

    void onLevelMessagesProcessed() override;
    void onNumChannelsChanged (int numChannels) override;
    void enablementChanged() override;
    void parentHierarchyChanged() override;

    /** Level ballistics of the points: quicker than a meter's, so the glow follows the rhythm. */
    static constexpr double decayDbPerSecond = 250.0;

    // Settled once dark: without a level, read-outs only fall, and a dark point stays dark. A
    // disabled point reads nothing, as it always has.
    bool isSettled() override { return ! enabled || dark; }
    void catchUp (juce::uint32 millisAgo) override;

private:
    /** What the meter decides of the drawing: the dot's colour and the glow's, as painted. */
    struct MeterLook
    {
        bool enabled = false;
        juce::Colour dot, glow;
        bool dark = false; // no glow and no clip colour: the look of silence

        bool operator== (const MeterLook& other) const noexcept { return enabled == other.enabled && dot == other.dot && glow == other.glow; }
        bool operator!= (const MeterLook& other) const noexcept { return ! operator== (other); }
    };

    /** Reads the level (and the peak on a row that shows clipping) as they are now. */
    MeterLook getMeterLook (bool isEnabledNow);

    const juce::Colour colour;
    const bool showsClipping;
    double position = 0.0;
    float value = 0.0f;
    ShadowRenderer shadow;
    juce::Path dot;
    juce::Rectangle<int> dotFor { -1, -1, -1, -1 }; // the bounds the dot was made for
    // As last painted: a meter tick that changes no colour repaints nothing (a level that moves
    // by less than a step of the colours looks the same), so silent taps cost the message
    // thread nothing at 30 Hz.
    MeterLook paintedLook;
    // isEnabled() as of the last change of this point's or a parent's flag, or of its parents:
    // the meter's 30 Hz ticks read it without walking up the component tree.
    bool enabled = true;
    // The look of the last tick was dark (see isSettled).
    bool dark = false;
    RepaintGatherer* gatherer = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayLinePoint)
};
