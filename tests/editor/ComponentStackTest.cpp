/*
 * Pushes views onto a kdsp::ComponentStack and checks that only the top one is visible, that
 * covered views are still resized, and that a pop destroys the top and shows the one below.
 * Counted keeps a tally of living views, which is how the destruction is seen.
 */
#include <juce/gui/ComponentStack.h>

#include <gtest/gtest.h>

namespace
{
struct Counted : public juce::Component
{
    explicit Counted (int& liveCount) : live (liveCount) { ++live; }
    ~Counted() override { --live; }
    int& live;
};
} // namespace

TEST (ComponentStack, ShowsOnlyTheTopAndKeepsCoveredViews)
{
    int live = 0;
    kdsp::ComponentStack stack;
    stack.setSize (300, 200);

    auto first = std::make_unique<Counted> (live);
    // The raw pointer stays good after the move, since only ownership passes to the stack.
    auto* bottom = first.get();
    stack.push (std::move (first));
    EXPECT_EQ (bottom->getBounds(), juce::Rectangle<int> (0, 0, 300, 200));
    EXPECT_TRUE (bottom->isVisible());

    auto second = std::make_unique<Counted> (live);
    auto* over = second.get();
    stack.push (std::move (second));
    EXPECT_FALSE (bottom->isVisible());
    EXPECT_TRUE (over->isVisible());
    EXPECT_EQ (stack.top(), over);

    stack.setSize (500, 400);
    EXPECT_EQ (bottom->getBounds(), juce::Rectangle<int> (0, 0, 500, 400));

    // Destroys the second view, so live falls from 2 to 1 and over must not be used from here on.
    stack.pop();
    EXPECT_EQ (live, 1);
    EXPECT_TRUE (bottom->isVisible());
    EXPECT_EQ (stack.top(), bottom);
}

TEST (ComponentStack, EmptyPushAndPopOnEmptyDoNothing)
{
    kdsp::ComponentStack stack;
    stack.push (nullptr);
    EXPECT_EQ (stack.size(), 0u);
    stack.pop();
    EXPECT_EQ (stack.top(), nullptr);
}
