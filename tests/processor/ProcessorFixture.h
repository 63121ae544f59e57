/*
 * Builds a new processor for each test and stands in for the host: a fake play head, a bus layout
 * and buffers handed over one at a time. A test that changes settings first waits for the deferred
 * default state, which could otherwise arrive later and overwrite them.
 */
#pragma once

#include <processor/MainPluginProcessor.h>

#include <support/TestHelpers.h>

#include <gtest/gtest.h>

/** A processor prepared for a layout, driven block by block as a host would. */
class ProcessorTest : public ::testing::Test
{
protected:
    using Set = juce::AudioChannelSet;

    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

    /* A failed ASSERT here leaves only this helper, so the test that called it carries on with an
       unprepared processor. */
    void prepare (const Set& in, const Set& out, double rate = sampleRate, int block = blockSize)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        ASSERT_TRUE (processor->setBusesLayout (layout));
        processor->setPlayHead (&playHead);
        processor->prepareToPlay (rate, block);
    }

    void setParameter (flat::ParameterType type, float realValue)
    {
        if (auto* typed = findParameterOfType (processor->getParameters(), type))
            typed->setValueNotifyingHost (typed->getNormalisableRange().convertTo0to1 (realValue));
    }

    /** Runs the message loop until the processor's deferred default state has arrived. */
    void waitForDefaultState()
    {
        ASSERT_TRUE (testing_support::pumpMessagesUntil ([this] {
            return processor->getDelayLineList().getNumDelayLines() == 4
                && static_cast<bool> (processor->getViewSettings().snapToGrid.getValue());
        }));
    }

    /* The buffer comes by value and is processed in place, so the caller's own buffer stays as it
       was and can serve as the expected output. */
    juce::AudioBuffer<float> process (juce::AudioBuffer<float> buffer, bool bypassed = false)
    {
        juce::MidiBuffer midi;
        if (bypassed)
            processor->processBlockBypassed (buffer, midi);
        else
            processor->processBlock (buffer, midi);
        return buffer;
    }

    std::unique_ptr<MainPluginProcessor> processor = std::make_unique<MainPluginProcessor>();
    testing_support::FakePlayHead playHead;
};
