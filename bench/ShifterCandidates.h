#pragma once

#include <array>
#include <memory>
#include <string>

/**
    The pitch shifters we weigh for the taps, each behind one interface so that the shifter
    benchmark (ShifterCandidatesBench.cpp) and the sound check (tools/pitch-sound) run exactly
    the same configurations.

    A candidate is fed block by block, as a tap would feed it, and hands back whatever output it
    has ready: the libraries deliver in bursts, so a call may give more or fewer samples than it
    was fed. Every output sample it ever gave, in order, is its output stream.
*/
namespace shifter_candidates
{
enum class Kind
{
    rubberBandFiner, // Rubber Band 3, R3 (OptionEngineFiner) with the tap's options
    rubberBandFaster, // Rubber Band, R2 (OptionEngineFaster) with OptionPitchHighSpeed
    soundTouchDefault, // SoundTouch's own setPitch at its default settings
    soundTouchShort, // SoundTouch's setPitch with 30 ms sequences, 12 ms seek window, 8 ms overlap
    pitchShifter, // the plug-in's PitchShifter as it is in the tree
    rubberBandFinerStandard // R3 with the tap's options but its standard window: the reference on chords
};

constexpr std::array<Kind, 6> allKinds { Kind::rubberBandFiner, Kind::rubberBandFaster, Kind::soundTouchDefault, Kind::soundTouchShort, Kind::pitchShifter, Kind::rubberBandFinerStandard };

/** Short and free of spaces: benchmark names and file names. */
const char* getId (Kind kind);

/** What the candidate is, for tables. */
const char* getDescription (Kind kind);

class Candidate
{
public:
    virtual ~Candidate() = default;

    /** Moves the transposition, as automation would between blocks. */
    virtual void setSemitones (double semitones) = 0;

    /** Feeds numSamples of every channel and copies out what is ready, at most outputCapacity
        samples per channel (the rest waits for the next call). Returns how many it copied. */
    virtual int process (const float* const* input, int numSamples, float* const* output, int outputCapacity) = 0;

    /** The delay the candidate itself states for its output stream at the current
        transposition: Rubber Band's start delay, SoundTouch's initial latency, the
        PitchShifter's latency. */
    virtual int getReportedLatency() = 0;
};

/** A candidate of up to 6 channels (5.1) set to a transposition, ready for blocks of up to
    maximumBlockSize samples. Allocates: never on the audio thread. A new kind needs an id, a
    description and a case in makeCandidate; the benchmark and the sound check then take it. */
std::unique_ptr<Candidate> makeCandidate (Kind kind, int numChannels, double sampleRate, int maximumBlockSize, double semitones);

/** SoundTouch's WSOLA lengths, in milliseconds; 0 for the sequence or the seek window lets
    SoundTouch choose from the tempo. */
struct SoundTouchSettings
{
    int sequenceMs = 0;
    int seekWindowMs = 0;
    int overlapMs = 8;
};

/** SoundTouch's setPitch path with other lengths than the two candidates above: for trying
    settings out. */
std::unique_ptr<Candidate> makeSoundTouchCandidate (const SoundTouchSettings& settings, int numChannels, double sampleRate, int maximumBlockSize, double semitones);
} // namespace shifter_candidates
