#pragma once

#include <memory>

namespace RubberBand
{
class RubberBandStretcher;
}

/**
    Where Rubber Band's own messages go: into the plug-in's log instead of the host's standard
    error.

    A stretcher reports from whatever thread calls it, the audio thread included, so a message
    is only copied into a small fixed queue there (and dropped, counted, when the queue is full
    or busy). flush() writes what has gathered into the log; the pitch preparation thread calls
    it, and so does anything that builds a stretcher.
*/
class RubberBandLog
{
public:
    /** Builds a stretcher that reports to the plug-in's log. */
    static std::unique_ptr<RubberBand::RubberBandStretcher> makeStretcher (double sampleRate, int numChannels, int options);

    /** Any thread but the audio thread: logs the messages gathered so far. */
    static void flush();

    /** Gathers a message as a stretcher would (for tests). */
    static void report (const char* message, int numValues, double first, double second) noexcept;
};
