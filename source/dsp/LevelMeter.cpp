/*
 * No level is measured or queued here: push returns true for every message, and the channel count
 * is always 2.
 */
#include "LevelMeter.h"

// The 2 fills the low 32 bits as channel count and leaves generation 0, matching the initial
// appliedNumChannels and appliedGeneration.
LevelMeter::LevelMeter() : preparedState (2), queue (queueSize) {}

LevelMeter::~LevelMeter() = default;

void LevelMeter::prepareToPlay (int) {}

sbkt::Subscription LevelMeter::subscribe (Subscriber*) { return {}; }

void LevelMeter::measure (const juce::AudioBuffer<float>&, int) {}
void LevelMeter::measure (const juce::AudioBuffer<double>&, int) {}
void LevelMeter::measure (const juce::AudioBuffer<float>&) {}
void LevelMeter::measure (const juce::AudioBuffer<double>&) {}
void LevelMeter::measure (const juce::dsp::AudioBlock<const float>&) {}

bool LevelMeter::push (const LevelMessage&) { return true; }

int LevelMeter::getNumChannels() const noexcept { return 2; }

void LevelMeter::timerCallback() {}
