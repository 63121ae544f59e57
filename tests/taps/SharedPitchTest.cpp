// Taps of one pitch read one shifted input at their own delays instead of each running a
// shifter: a tap that reads it renders exactly the input shifted once and then delayed, and
// moving between sources (the shifted input, a shifter of the tap's own, the unshifted input
// one latency later) never leaves a gap.

#include "TapTestSupport.h"

#include <dsp/PitchShifter.h>
#include <support/AllocationCounter.h>
#include <support/TestHelpers.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

using namespace taps_testing;

namespace
{
using CS = juce::AudioChannelSet;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
// At 120 bpm in 4/4 a bar is two seconds.
constexpr double bpm = 120.0;
constexpr int samplesPerBar = 96000;

class SharedPitch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return processor.getDelayLineList().getNumDelayLines() == 4; }));

        // Nothing between the shift and the output but the delay: filters and panning off.
        setGlobal (processor, PT::HiPassLowPassEnabled, 0.0f);
        setGlobal (processor, PT::PanEnabled, 0.0f);
        setGlobalReal (processor, PT::Pitch, 7.0f);
        list.prepare ({ sampleRate, blockSize, 2 }, configurationOf (CS::stereo(), CS::stereo()));
    }

    void addTaps (std::initializer_list<int> delaysInSamples)
    {
        for (const auto delay : delaysInSamples)
            list.addDelayLineAtPosition (static_cast<double> (delay) / samplesPerBar);

        setGlobal (processor, PT::PitchEnabled, 1.0f);
        list.notifyUpdatedMainParameter (findParameter (processor, PT::PitchEnabled));
        ASSERT_TRUE (waitForPitchPreparation (list));
    }

    /** Renders the input from where the last call stopped, block by block. */
    void renderUpTo (int end)
    {
        juce::MidiBuffer unused;

        for (; position + blockSize <= end; position += blockSize)
        {
            juce::AudioBuffer<float> block (2, blockSize);

            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, input, ch, position, blockSize);

            juce::dsp::AudioBlock<float> audio (block);
            list.process (audio, bpm, {});

            for (int ch = 0; ch < 2; ++ch)
                output.copyFrom (ch, position, block, ch, 0, blockSize);
        }
    }

    /** The input through one shifter of the taps' settings, from the first sample on: the taps
        ask for their shifted input in the first block, have it started in the second, and it
        catches up on the input from the start. */
    juce::AudioBuffer<float> shiftedOnce (float factor, int from = 0) const
    {
        PitchShifter shifter;
        shifter.configure (2, DelayLine::getPitchBlockLength (sampleRate), 0, sampleRate, blockSize);
        shifter.setTransposeFactor (factor);
        juce::AudioBuffer<float> result (2, input.getNumSamples());
        result.clear();

        for (int start = from; start + blockSize <= input.getNumSamples(); start += blockSize)
        {
            const float* in[] { input.getReadPointer (0, start), input.getReadPointer (1, start) };
            float* out[] { result.getWritePointer (0, start), result.getWritePointer (1, start) };
            shifter.process (in, out, blockSize);
        }

        return result;
    }

    /** Checks that a tap goes on sounding from a change to the end of what was rendered:
        othersAt (i) is what the other taps add at sample i of the channel, so what is left is the
        tap's own, which must keep, window by window, a good part of its level before the change. */
    void expectTheTapNeverFallsSilent (int channel, int change, const std::function<float (int)>& othersAt) const
    {
        const auto rms = [&] (int start, int length) {
            double sum = 0.0;

            for (int i = start; i < start + length; ++i)
            {
                const double tap = output.getSample (channel, i) - othersAt (i);
                sum += tap * tap;
            }

            return std::sqrt (sum / length);
        };

        const auto before = rms (change - 9600, 9600);
        ASSERT_GT (before, 0.05);

        for (int start = change; start + 256 <= position; start += 256)
            ASSERT_GT (rms (start, 256), 0.4 * before) << "the tap fell silent around sample " << start;
    }

    static juce::AudioBuffer<float> noise (int numSamples)
    {
        juce::AudioBuffer<float> result (2, numSamples);
        std::minstd_rand random (11);
        std::uniform_real_distribution<float> uniform (-0.3f, 0.3f);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < numSamples; ++i)
                result.setSample (ch, i, uniform (random));

        return result;
    }

    MainPluginProcessor processor;
    DelayLineList list { processor };
    juce::AudioBuffer<float> input = noise (4 * static_cast<int> (sampleRate));
    juce::AudioBuffer<float> output { 2, input.getNumSamples() };
    int position = 0;
};
} // namespace

TEST_F (SharedPitch, TapsOfOnePitchRenderTheInputShiftedOnceAndDelayedExactly)
{
    list.removeAllDelayLines();
    addTaps ({ 24000, 48000 });
    const auto taps = tapsOf (list);
    const auto reference = shiftedOnce (taps[0]->getPitchFactor());

    renderUpTo (input.getNumSamples());

    ASSERT_NE (taps[0]->getShiftedInputInUse(), nullptr);
    EXPECT_EQ (taps[0]->getShiftedInputInUse(), taps[1]->getShiftedInputInUse());

    // Once the shifted input reaches back as far as the longer delay, and the crossfade is over.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 64000; i < position; ++i)
            ASSERT_EQ (output.getSample (ch, i), reference.getSample (ch, i - 24000) + reference.getSample (ch, i - 48000))
                << "channel " << ch << ", sample " << i;
}

TEST_F (SharedPitch, ATapThatChangesPitchGoesOverToItsNewPitchWithoutAGap)
{
    list.removeAllDelayLines();
    addTaps ({ 24000, 36000, 48000 });
    const auto taps = tapsOf (list);
    const auto reference = shiftedOnce (taps[0]->getPitchFactor());
    const auto change = 96000;

    renderUpTo (change);
    ASSERT_NE (taps[2]->getShiftedInputInUse(), nullptr);

    // The third tap moves to +5 semitones: it borrows a shifter until the input shifted by its
    // new pitch reaches back to its delay, then reads that. The other two still share theirs.
    list.setTextValue (taps[2]->getId(), PT::Pitch, juce::String (taps[2]->getRealValue (PT::Pitch) - 2.0f), false);

    std::size_t allocations = 0;
    bool borrowed = false;

    {
        testing_support::ScopedAllocationCounter counter;
        renderUpTo (change + 4 * blockSize);
        borrowed = taps[2]->holdsOwnShifter();
        renderUpTo (input.getNumSamples());
        allocations = counter.getCount();
    }

    EXPECT_EQ (allocations, 0u);
    EXPECT_TRUE (borrowed);

    ASSERT_NE (taps[2]->getShiftedInputInUse(), nullptr);
    EXPECT_NE (taps[2]->getShiftedInputInUse(), taps[0]->getShiftedInputInUse());
    EXPECT_FALSE (taps[2]->holdsOwnShifter());
    ASSERT_NE (taps[0]->getShiftedInputInUse(), nullptr);
    EXPECT_EQ (taps[0]->getShiftedInputInUse(), taps[1]->getShiftedInputInUse());

    // What the third tap adds, window by window, from before the change to the end.
    expectTheTapNeverFallsSilent (0, change, [&] (int i) { return reference.getSample (0, i - 24000) + reference.getSample (0, i - 36000); });
}

TEST_F (SharedPitch, ATapMovedFurtherBackThanTheSharedInputReachesGoesOnWithoutAGap)
{
    list.removeAllDelayLines();
    addTaps ({ 24000 });
    const auto taps = tapsOf (list);
    const auto move = 96256;
    renderUpTo (move);
    ASSERT_NE (taps[0]->getShiftedInputInUse(), nullptr);

    // Ninety-five thousand samples back lies before the shifted input began: the tap reads it on
    // at the delay it had and borrows a shifter, until the shifted input reaches that far, and
    // then goes back to it.
    list.setPosition (taps[0]->getId(), 95000.0 / samplesPerBar, false);
    renderUpTo (move + 4 * blockSize);
    EXPECT_TRUE (taps[0]->holdsOwnShifter());
    renderUpTo (input.getNumSamples());
    EXPECT_NE (taps[0]->getShiftedInputInUse(), nullptr);
    EXPECT_FALSE (taps[0]->holdsOwnShifter());

    expectTheTapNeverFallsSilent (1, move, [] (int) { return 0.0f; });
}

TEST_F (SharedPitch, EveryPitchHasAShiftedInputAndZeroSemitonesNeedsNoShifter)
{
    list.removeAllDelayLines();
    addTaps ({ 24000, 48000, 60000 });
    const auto taps = tapsOf (list);

    // One tap at +5, one at 0 semitones, one at +7.
    list.setTextValue (taps[1]->getId(), PT::Pitch, juce::String (taps[1]->getRealValue (PT::Pitch) - 2.0f), false);
    list.setTextValue (taps[2]->getId(), PT::Pitch, "0", false);
    ASSERT_EQ (taps[2]->getPitchFactor(), 1.0f);

    renderUpTo (input.getNumSamples());

    EXPECT_NE (taps[0]->getShiftedInputInUse(), nullptr);
    EXPECT_NE (taps[1]->getShiftedInputInUse(), nullptr);
    EXPECT_NE (taps[0]->getShiftedInputInUse(), taps[1]->getShiftedInputInUse());
    EXPECT_EQ (taps[2]->getShiftedInputInUse(), nullptr);
    EXPECT_EQ (taps[2]->getReadSource(), TapReader::Source::plain);

    for (const auto* tap : taps)
        EXPECT_FALSE (tap->holdsOwnShifter());
}

TEST_F (SharedPitch, PitchSwitchedOffCrossfadesToTheUnshiftedDelay)
{
    list.removeAllDelayLines();
    addTaps ({ 24000, 48000 });
    const auto taps = tapsOf (list);
    const auto reference = shiftedOnce (taps[0]->getPitchFactor());

    const auto change = 96256;
    renderUpTo (change);
    ASSERT_NE (taps[0]->getShiftedInputInUse(), nullptr);

    setGlobal (processor, PT::PitchEnabled, 0.0f);
    list.notifyUpdatedMainParameter (findParameter (processor, PT::PitchEnabled));
    renderUpTo (change + 3 * blockSize);

    // From the shifted input, one latency later, to the input unshifted and without latency, in
    // one ramp; then exactly that.
    EXPECT_EQ (taps[0]->getShiftedInputInUse(), nullptr);

    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = change; i < position; ++i)
        {
            const auto shifted = reference.getSample (ch, i - 24000) + reference.getSample (ch, i - 48000);
            const auto unshifted = input.getSample (ch, i - 24000) + input.getSample (ch, i - 48000);
            const auto k = i - change + 1;
            const auto fade = juce::jmin (1.0f, static_cast<float> (k) / static_cast<float> (TapReader::fadeSamples));

            if (k >= TapReader::fadeSamples)
                ASSERT_EQ (output.getSample (ch, i), unshifted) << "sample " << i;
            else
                ASSERT_NEAR (output.getSample (ch, i), shifted + fade * (unshifted - shifted), 1.0e-5f) << "sample " << i;
        }
    }
}

TEST_F (SharedPitch, TheGlobalPitchMovingTakesTheSharedInputAlongWithoutShiftersOfTheTaps)
{
    list.removeAllDelayLines();
    addTaps ({ 24000, 36000, 48000 });
    const auto taps = tapsOf (list);
    auto& globalPitch = findParameter (processor, PT::Pitch);
    const auto change = 96256;
    renderUpTo (change);

    auto* shifted = taps[0]->getShiftedInputInUse();
    ASSERT_NE (shifted, nullptr);

    // Automation glides the global pitch from +7 to +5 over half a second, a step every block.
    bool borrowed = false;

    for (int step = 1; step <= 47; ++step)
    {
        setGlobalReal (processor, PT::Pitch, 7.0f - 2.0f * static_cast<float> (step) / 47.0f);
        list.notifyUpdatedMainParameter (globalPitch);
        renderUpTo (position + blockSize);

        for (const auto* tap : taps)
            borrowed = borrowed || tap->holdsOwnShifter();
    }

    renderUpTo (input.getNumSamples());

    // The taps still read the one input, now at +5; none of them took a shifter of its own.
    EXPECT_FALSE (borrowed);
    for (const auto* tap : taps)
        EXPECT_EQ (tap->getShiftedInputInUse(), shifted);

    EXPECT_NEAR (shifted->getFactor(), std::pow (2.0f, 5.0f / 12.0f), 1.0e-4f);
    expectTheTapNeverFallsSilent (0, change, [] (int) { return 0.0f; });
}
