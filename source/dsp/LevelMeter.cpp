#include "LevelMeter.h"

void LevelMeter::prepareToPlay (int) {}

void LevelMeter::measure (const juce::AudioBuffer<float>&) {}
