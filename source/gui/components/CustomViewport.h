#pragma once

#include <juce/subscribers/SubscriberList.h>
#include <juce/subscribers/Subscription.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** A viewport that tells its subscribers, synchronously, whenever its visible area changes. */
class CustomViewport : public juce::Viewport
{
public:
    class Subscriber
    {
    public:
        virtual ~Subscriber();

        virtual void visibleAreaChanged (CustomViewport&, const juce::Rectangle<int>&) {}

        /** Leaves the previous viewport, joins this one and reports its current view area at once. */
        void subscribe (CustomViewport& viewport);

    private:
        sbkt::Subscription subscription;
    };

    /** Keeps several viewports at one scroll position; the moved viewport's mode says which axes follow. */
    class Synchronizer : public Subscriber
    {
    public:
        enum class Mode
        {
            Horizontal = 0,
            Vertical = 1,
            Both = 2
        };

        Synchronizer() = default;
        ~Synchronizer() override;

        /** Does nothing for a viewport that is already synchronised. */
        void add (CustomViewport& viewport, Mode mode);

        void visibleAreaChanged (CustomViewport& source, const juce::Rectangle<int>& area) override;

    private:
        struct Entry
        {
            juce::WeakReference<juce::Component> viewport;
            Mode mode = Mode::Both;
            sbkt::Subscription subscription;
        };

        std::vector<Entry> entries;
        bool updating = false;

        JUCE_DECLARE_NON_COPYABLE (Synchronizer)
    };

    CustomViewport();
    ~CustomViewport() override;

    void visibleAreaChanged (const juce::Rectangle<int>& newVisibleArea) override;

    sbkt::SubscriberList<Subscriber>& getSubscribers() noexcept { return subscribers; }

private:
    sbkt::SubscriberList<Subscriber> subscribers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomViewport)
};
