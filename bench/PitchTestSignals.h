#pragma once

#include <vector>

/**
    Signals for judging pitch shifters, synthesised so that everything a measure needs to know
    about them (the onsets, the partials, the steady stretches) is known exactly. Shared by the
    shifter benchmark and tools/pitch-sound, so the two judge the same material.
*/
namespace pitch_signals
{
using Channels = std::vector<std::vector<float>>;

/** A partial of a signal: its frequency in Hz before any shift. */
struct Partial
{
    double frequency = 0.0;
    double amplitude = 0.0;
};

struct TestSignal
{
    const char* name = "";
    Channels channels;

    /** Where the signal holds still (seconds, input time): the stretch the steady measures use. */
    double steadyStart = 0.0;
    double steadyEnd = 0.0;

    /** The sine's frequency, the voice's mean fundamental, or for the chord the common
        fundamental of its notes (all partials are multiples of it). */
    double fundamental = 0.0;

    /** The chord's partials (for the voice, every multiple of the fundamental counts). */
    std::vector<Partial> partials;

    /** Onsets of the drum pattern's hits, in samples. */
    std::vector<int> onsets;
};

/** 440 Hz at -12 dBFS, 3.2 s, faded in over 10 ms. */
TestSignal makeSine (double sampleRate);

/** A glottal pulse train around 120 Hz with a gentle vibrato through three formant
    resonators: a sustained /a/ (0.2 to 1.9 s), then five short syllables of other vowels, each
    with a rising and falling pitch, 4 s in all. */
TestSignal makeVoice (double sampleRate);

/** A just-tuned C major chord (C4 E4 G4 C5) of piano-like decaying harmonic tones, struck at
    0.1 s, 4 s in all; the notes are panned a little apart. */
TestSignal makeChord (double sampleRate);

/** Kick, snare and hi-hat at 120 bpm: eighth-note hats, kicks on one and three, snares on two
    and four, two bars (4 s). The onsets are every eighth note from 0.1 s; the offbeats are
    hats alone, which die away long before the next beat. */
TestSignal makeDrums (double sampleRate);

/** The chord, the voice and the drums together: a music-like input for timing shifters. */
Channels makeMix (double sampleRate);
} // namespace pitch_signals
