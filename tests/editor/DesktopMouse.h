#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Puts a component on the desktop as its own window and sends mouse events through its peer,
    as the windowing system would: hit-testing, mouse listeners, global listeners and double-click
    detection all take part. Positions are in the component's coordinates. Every press starts a
    new gesture well apart in time from the last one, unless it is the second click of a double-click.
*/
class DesktopMouse
{
public:
    explicit DesktopMouse (juce::Component& windowContent) : content (windowContent)
    {
        content.setVisible (true);
        content.addToDesktop (0);
        peer = content.getPeer();
        jassert (peer != nullptr);
    }

    ~DesktopMouse()
    {
        content.removeFromDesktop();
    }

    void press (juce::Point<float> position)
    {
        time += 1000; // never part of a multi-click with the previous gesture
        move (position);
        send (position, juce::ModifierKeys::leftButtonModifier);
    }

    /** Moves with no button down; a press finds its component where the pointer last moved. */
    void move (juce::Point<float> position)
    {
        time += 20;
        send (position, {});
    }

    void drag (juce::Point<float> position)
    {
        time += 20;
        send (position, juce::ModifierKeys::leftButtonModifier);
    }

    void release (juce::Point<float> position)
    {
        time += 20;
        send (position, {});
    }

    void dragFromTo (juce::Point<float> from, juce::Point<float> to, int steps = 4)
    {
        press (from);

        for (int i = 1; i <= steps; ++i)
            drag (from + (to - from) * (static_cast<float> (i) / static_cast<float> (steps)));

        release (to);
    }

    void doubleClick (juce::Point<float> position)
    {
        press (position);
        release (position);
        time += 50;
        send (position, juce::ModifierKeys::leftButtonModifier); // the second click of the pair
        release (position);
    }

    void wheel (juce::Point<float> position, float deltaY)
    {
        time += 1000;
        move (position);
        juce::MouseWheelDetails details;
        details.deltaX = 0.0f;
        details.deltaY = deltaY;
        details.isReversed = false;
        details.isSmooth = false;
        details.isInertial = false;
        peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, position, time, details);
    }

private:
    void send (juce::Point<float> position, juce::ModifierKeys buttons)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                position,
                                buttons,
                                juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation,
                                time);
    }

    juce::Component& content;
    juce::ComponentPeer* peer = nullptr;
    juce::int64 time = juce::Time::currentTimeMillis();
};
