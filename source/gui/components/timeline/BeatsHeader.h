#pragma once

#include "Timeline.h"

#include <gui/components/CustomViewport.h>
#include <juce/gui/ErasedScopeGuard.h>

#include <functional>

/**
    The strip above the grid: a ruler with the bar and beat numbers, scrolled by a viewport kept
    in step with the grid's, and in it a pink rectangle that works as the scroll bar's thumb.
    Dragging the rectangle scrolls the view; dragging its edges zooms.
*/
class BeatsHeader : public juce::Component
{
public:
    /** A handle at one end of the scroll rectangle. */
    class Edge : public juce::Component
    {
    public:
        Edge();

        void paint (juce::Graphics& g) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Edge)
    };

    /** The pink rectangle: the visible part of the timeline mapped onto the visible width. */
    class ScrollComponent : public juce::Component
        , public juce::TooltipClient
    {
    public:
        ScrollComponent (PluginContext& context, CustomViewport& viewport);
        ~ScrollComponent() override;

        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;
        void resized() override;

        juce::String getTooltip() override;

        Edge& getLeftEdge() noexcept { return leftEdge; }
        Edge& getRightEdge() noexcept { return rightEdge; }

        static constexpr int edgeWidth = 6;
        /** Zoom and scroll (bars) per pixel of a left-edge drag; zoom per pixel of a right-edge drag. */
        static constexpr double leftEdgeStep = 0.01;
        static constexpr double rightEdgeStep = 0.002;

    private:
        PluginContext& context;
        CustomViewport* viewport;
        Edge leftEdge, rightEdge;
        int dragStartViewX = 0;
        flat::TimelineSettingsT dragStartSettings;
        kdsp::ErasedScopeGuard ignoreDragGuard;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScrollComponent)
    };

    /** The ruler: the viewport's content, one label per beat over the scroll rectangle. */
    class BeatsTimeline : public Timeline
        , public CustomViewport::Subscriber
    {
    public:
        BeatsTimeline (PluginContext& context, CustomViewport& viewport);
        ~BeatsTimeline() override;

        void paintOverChildren (juce::Graphics& g) override;
        void resized() override;

        void onTimeSignatureUpdated (const juce::AudioPlayHead::TimeSignature& signature) override;
        void onTimelineSettingsUpdated (const flat::TimelineSettingsT& settings) override;
        void visibleAreaChanged (CustomViewport&, const juce::Rectangle<int>&) override;

        ScrollComponent& getScrollComponent() noexcept { return scrollComponent; }
        juce::AudioPlayHead::TimeSignature getTimeSignature() const noexcept { return timeSignature; }

        /** One label per beat of every bar. */
        int getNumLabels() const noexcept { return timeSignature.numerator * getNumBars(); }

        /** The label box of beat i, in the timeline's coordinates. */
        juce::Rectangle<int> getLabelBounds (int beat) const;

        /** The text of beat i: bar and beat, counted from 1. */
        juce::String getLabelText (int beat) const;

    private:
        CustomViewport* viewport;
        juce::Rectangle<int> cachedBounds;
        juce::AudioPlayHead::TimeSignature timeSignature;
        ScrollComponent scrollComponent;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BeatsTimeline)
    };

    explicit BeatsHeader (PluginContext& context);
    ~BeatsHeader() override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    CustomViewport& getViewport() noexcept { return viewport; }
    BeatsTimeline& getBeatsTimeline() noexcept { return beatsTimeline; }

    /**
        Called with the wheel events that reach the header with Ctrl (Cmd) held, which the ruler's
        viewport leaves alone: the owner hands them to the grid, so that the ruler zooms as the
        grid does. Other wheel events go on to the parent.
    */
    std::function<void (const juce::MouseEvent&, const juce::MouseWheelDetails&)> onZoomWheel;

    /** Inset of the viewport on every side. */
    static constexpr int inset = 3;

private:
    CustomViewport viewport;
    BeatsTimeline beatsTimeline;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BeatsHeader)
};
