#pragma once

#include <processor/MainPluginProcessor.h>

#include <functional>

namespace bench_support
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** A tap's delay memory holds ten seconds; a little more at 512-sample blocks writes all of it. */
constexpr int blocksToFillTheDelayMemory = static_cast<int> (10.5 * sampleRate / blockSize);

/** Makes the benchmark's main thread JUCE's message thread, as the host's UI thread would be,
    and keeps the log quiet. */
void ensureMessageThread();

/** Runs the message loop until the condition holds (about 20 s at the most). */
bool pumpUntil (const std::function<bool()>& condition);

void setGlobal (MainPluginProcessor& processor, flat::ParameterType kind, float realValue);

/** Memory the process holds in RAM, in bytes, after handing back what malloc keeps freed. */
double residentBytes();
} // namespace bench_support
