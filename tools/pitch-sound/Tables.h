#pragma once

#include "Analysis.h"

#include <map>
#include <string>
#include <vector>

/**
    The sound check's tables (results.md), from what every candidate gave at every pitch.
*/
namespace pitch_sound
{
/** One render, measured. */
struct Outcome
{
    Figures figures;
    double delay = 0.0; // the output stream's against the input, as measured
};

/** A candidate at a pitch (or the inputs themselves): its outcome for every input, by the
    input's name as inputName gives it. */
struct Row
{
    std::string candidate;
    std::string pitch;
    std::map<std::string, Outcome> outcomes;

    int reported = 0; // the delay the candidate stated at 48 kHz

    /** How far its stream fell behind the input at worst, over the renders at 48 kHz: what a
        shifter that hands out a whole block for every block must wait on top of the stream's
        own delay. */
    int extraForWholeBlocks = 0;
};

/** The signal's name, with the rate where it is not 48 kHz ("high-tones-44k1"). */
std::string inputName (const std::string& signalName, double sampleRate);

/** Fixed decimals, "n/a" for NaN, and no sign on what rounds to zero. */
std::string number (double value, int decimals);

/** "+7", "-12". */
std::string pitchText (double semitones);

/** Every table in markdown; the first row is the inputs'. */
std::string tables (const std::vector<Row>& rows);
} // namespace pitch_sound
