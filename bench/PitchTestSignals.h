#pragma once

#include <array>
#include <functional>
#include <vector>

/**
    Signals for judging pitch shifters, synthesised so that everything a measure needs to know
    about them (the onsets, the partials, the steady stretches) is known exactly. Shared by the
    shifter benchmark and tools/pitch-sound, so the two judge the same material; a test can
    build them too (brief versions, below).

    Periodic material (the sine, the voice, the just chord, the drums' pitched parts) lets a
    time-domain shifter fit one splice to every partial; the material after it has no common
    period (equal temperament, stiff strings, two sources at once, unrelated channels) or sits
    at the top of the band, where resamplers dull and fold.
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

enum class Material
{
    sine,
    voice,
    chord, // just-tuned
    drums,
    temperedChord,
    temperedPad,
    stiffString,
    twoSources,
    surroundBeside, // 5.1, a quiet sine in Ls beside unrelated material in the other channels
    surroundAlone, // the same sine, the other channels silent
    stereoBeside, // a quiet sine in R beside the tempered pad in L
    stereoAlone, // the same sine, L silent
    highTones,
    nearNyquist
};

constexpr std::array<Material, 14> allMaterials { Material::sine, Material::voice, Material::chord, Material::drums, Material::temperedChord, Material::temperedPad, Material::stiffString, Material::twoSources, Material::surroundBeside, Material::surroundAlone, Material::stereoBeside, Material::stereoAlone, Material::highTones, Material::nearNyquist };

/** `full` for the sound tool; `brief` keeps the material but lasts 1.6 s (the high tones 2.1 s),
    its steady stretch 0.35 to 1.3 s (the sine from 0.3 s, the voice 0.4 to 1.2 s), so that a
    test can render and judge a case in well under a second. */
enum class Length
{
    full,
    brief
};

/** A steady stretch of one component, input time in seconds: a sine when low == high, else a
    band of noise from low to high Hz. The signal holds silence between steps. */
struct Step
{
    double start = 0.0;
    double end = 0.0;
    double low = 0.0;
    double high = 0.0;
};

struct TestSignal
{
    const char* name = "";
    Material material = Material::sine;
    Channels channels;

    /** Where the signal holds still (seconds, input time): the stretch the steady measures use. */
    double steadyStart = 0.0;
    double steadyEnd = 0.0;

    /** The sine's frequency, the voice's mean fundamental, or for the just chord the common
        fundamental of its notes (all partials are multiples of it); 0 where there is none. */
    double fundamental = 0.0;

    /** Every partial sounding in the steady stretch, at its exact frequency (for the voice,
        every multiple of the fundamental counts; for a lone sine, the sine alone). */
    std::vector<Partial> partials;

    /** Onsets of the drum pattern's hits, in samples. */
    std::vector<int> onsets;

    /** The channel that holds a lone sine, which the channel measures watch; -1 elsewhere. */
    int probeChannel = -1;

    /** The high tones' and the near-Nyquist input's steps, one after another. */
    std::vector<Step> steps;
};

/** 440 Hz at -12 dBFS, 3.2 s, faded in over 10 ms. */
TestSignal makeSine (double sampleRate, Length length = Length::full);

/** A glottal pulse train around 120 Hz with a gentle vibrato through three formant
    resonators: a sustained /a/ (0.2 to 1.9 s), then five short syllables of other vowels, each
    with a rising and falling pitch, 4 s in all. Brief: the /a/ alone, 0.2 to 1.45 s. */
TestSignal makeVoice (double sampleRate, Length length = Length::full);

/** A just-tuned C major chord (C4 E4 G4 C5) of piano-like decaying harmonic tones, struck at
    0.1 s, 4 s in all; the notes are panned a little apart. */
TestSignal makeChord (double sampleRate, Length length = Length::full);

/** Kick, snare and hi-hat at 120 bpm: eighth-note hats, kicks on one and three, snares on two
    and four, two bars (4 s). The onsets are every eighth note from 0.1 s; the offbeats are
    hats alone, which die away long before the next beat. Brief: the first six eighths. */
TestSignal makeDrums (double sampleRate, Length length = Length::full);

/** An equal-tempered C major chord (C3 E3 G3 C4), eight harmonics a note, struck at 0.1 s and
    decaying as a piano's, each partial at its own rate; 4 s, the notes panned a little apart. */
TestSignal makeTemperedChord (double sampleRate, Length length = Length::full);

/** The same chord held: a 0.4 s attack from 0.1 s, steady, released over the last 0.4 s. */
TestSignal makeTemperedPad (double sampleRate, Length length = Length::full);

/** A piano's A1 with stiff strings: 24 partials at n f0 sqrt (1 + B n^2), B = 4e-4 (the 24th
    lies 11 % above 24 f0), struck at 0.1 s and decaying. */
TestSignal makeStiffString (double sampleRate, Length length = Length::full);

/** The tempered pad and, from 0.5 s (brief 0.2 s), a reed-like held note off its tuning: F4
    raised by 40 cents, ten harmonics, panned right. */
TestSignal makeTwoSources (double sampleRate, Length length = Length::full);

/** 5.1 (L R C LFE Ls Rs): a 1 kHz sine at -30 dBFS in Ls; beside it, when besideOthers, the
    tempered chord in L, the stiff string in R, the voice in C, a bass line in the LFE and the
    drums in Rs, each near -6 dBFS at its peaks; otherwise silence. */
TestSignal makeSurroundSine (double sampleRate, bool besideOthers, Length length = Length::full);

/** Stereo: the same quiet sine in R; beside it, when besideOthers, the tempered pad in L. */
TestSignal makeStereoSine (double sampleRate, bool besideOthers, Length length = Length::full);

/** Sines at 1, 5, 10, 15, 18 and 20 kHz at -12 dBFS, one after another from 0.1 s: 0.8 s each
    with 0.1 s of silence between, each measured over its middle 0.4 s (brief: 0.28 s with
    0.05 s between, measured over the middle 0.1 s). */
TestSignal makeHighTones (double sampleRate, Length length = Length::full);

/** The top of the band: sines at 20, 21, 22 and 23 kHz where they lie below the Nyquist
    frequency, then noise from 20 kHz to 98 % of it, each as the high tones' steps. */
TestSignal makeNearNyquist (double sampleRate, Length length = Length::full);

/** Any of the above, surround and stereo sines as the material names them. */
TestSignal makeSignal (Material material, double sampleRate, Length length = Length::full);

/** The name a material's signal carries, as tables and test names show it. */
const char* nameOf (Material material);

/** (left + right) / 2 of the first two channels; a single channel as it is. */
std::vector<float> midOf (const Channels& channels);

/** The chord, the voice and the drums together: a music-like input for timing shifters. */
Channels makeMix (double sampleRate);

/** A block-in, block-out process, as a tap's shifter runs: numSamples of every channel in, as
    many out. */
using BlockProcess = std::function<void (const float* const* input, float* const* output, int numSamples)>;

/** The input fed through `process` in blocks of blockSize, then tailSamples of silence, so that
    a process with a latency gives all of its output: every output sample, in order. */
Channels renderInBlocks (const Channels& input, int blockSize, int tailSamples, const BlockProcess& process);
} // namespace pitch_signals
