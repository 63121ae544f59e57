#include "ShifterCandidates.h"

#include <dsp/PitchShifter.h>

#include <SoundTouch.h>
#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace shifter_candidates
{
namespace
{
using RubberBand::RubberBandStretcher;

double factorFor (double semitones)
{
    return std::pow (2.0, semitones / 12.0);
}

class RubberBandCandidate final : public Candidate
{
public:
    RubberBandCandidate (RubberBandStretcher::Options options, int channels, double sampleRate, int maximumBlockSize, double semitones)
        : stretcher ((size_t) sampleRate, (size_t) channels, options, 1.0, factorFor (semitones)), numChannels (channels), pointers ((size_t) channels)
    {
        stretcher.setMaxProcessSize ((size_t) maximumBlockSize);

        // As Rubber Band asks of a real-time stream: its preferred pad of silence first, so that
        // the output stream trails the input by exactly the start delay.
        std::vector<float> zeros ((size_t) maximumBlockSize, 0.0f);
        std::vector<const float*> silence ((size_t) channels, zeros.data());
        for (auto remaining = (int) stretcher.getPreferredStartPad(); remaining > 0; remaining -= maximumBlockSize)
            stretcher.process (silence.data(), (size_t) std::min (remaining, maximumBlockSize), false);
    }

    void setSemitones (double semitones) override { stretcher.setPitchScale (factorFor (semitones)); }

    int process (const float* const* input, int numSamples, float* const* output, int outputCapacity) override
    {
        stretcher.process (input, (size_t) numSamples, false);

        int copied = 0;
        for (int available = stretcher.available(); available > 0 && copied < outputCapacity; available = stretcher.available())
        {
            for (int ch = 0; ch < numChannels; ++ch)
                pointers[(size_t) ch] = output[ch] + copied;

            const auto got = (int) stretcher.retrieve (pointers.data(), (size_t) std::min (available, outputCapacity - copied));
            if (got <= 0)
                break;
            copied += got;
        }

        return copied;
    }

    int getReportedLatency() override { return (int) stretcher.getStartDelay(); }

private:
    RubberBandStretcher stretcher;
    int numChannels;
    std::vector<float*> pointers;
};

/** SoundTouch works on interleaved frames; the copies in and out are part of what a tap would pay. */
class SoundTouchCandidate final : public Candidate
{
public:
    SoundTouchCandidate (const SoundTouchSettings& settings, int channels, double sampleRate, int maximumBlockSize, double semitones)
        : numChannels (channels), interleavedInput ((size_t) (channels * maximumBlockSize)), interleavedOutput ((size_t) (channels * outputChunk))
    {
        soundTouch.setSampleRate ((unsigned) std::lround (sampleRate));
        soundTouch.setChannels ((unsigned) channels);
        soundTouch.setSetting (SETTING_SEQUENCE_MS, settings.sequenceMs);
        soundTouch.setSetting (SETTING_SEEKWINDOW_MS, settings.seekWindowMs);
        soundTouch.setSetting (SETTING_OVERLAP_MS, settings.overlapMs);
        soundTouch.setPitch (factorFor (semitones));
    }

    /** Not fit for the audio thread: setPitch moves the rate transposer, and
        RateTransposer::setRate designs a new anti-alias FIR (AAFilter::setCutoffFreq ->
        AAFilter::calculateCoeffs, new[]/delete[] of its work arrays, and
        FIRFilter::setCoefficients, delete[]/new[] of the coefficients) on every change. The
        benchmark's changing case pays for that in its time, allocations included. */
    void setSemitones (double semitones) override { soundTouch.setPitch (factorFor (semitones)); }

    int process (const float* const* input, int numSamples, float* const* output, int outputCapacity) override
    {
        for (int i = 0; i < numSamples; ++i)
            for (int ch = 0; ch < numChannels; ++ch)
                interleavedInput[(size_t) (i * numChannels + ch)] = input[ch][i];

        soundTouch.putSamples (interleavedInput.data(), (unsigned) numSamples);

        int copied = 0;
        while (copied < outputCapacity)
        {
            const auto got = (int) soundTouch.receiveSamples (interleavedOutput.data(), (unsigned) std::min (outputChunk, outputCapacity - copied));
            if (got <= 0)
                break;

            for (int i = 0; i < got; ++i)
                for (int ch = 0; ch < numChannels; ++ch)
                    output[ch][copied + i] = interleavedOutput[(size_t) (i * numChannels + ch)];
            copied += got;
        }

        return copied;
    }

    int getReportedLatency() override { return soundTouch.getSetting (SETTING_INITIAL_LATENCY); }

private:
    static constexpr int outputChunk = 4096;

    soundtouch::SoundTouch soundTouch;
    int numChannels;
    std::vector<float> interleavedInput;
    std::vector<float> interleavedOutput;
};

class PitchShifterCandidate final : public Candidate
{
public:
    PitchShifterCandidate (int channels, double sampleRate, int maximumBlockSize, double semitones)
    {
        // As a tap configures it: the latency is the block length of 100 ms.
        shifter.configure (channels, (int) (sampleRate * 0.1), (int) (sampleRate * 0.04), sampleRate, maximumBlockSize);
        setSemitones (semitones);
    }

    void setSemitones (double semitones) override { shifter.setTransposeFactor ((float) factorFor (semitones)); }

    int process (const float* const* input, int numSamples, float* const* output, int outputCapacity) override
    {
        // Block in, block out: the shifter keeps its own fixed latency.
        const int n = std::min (numSamples, outputCapacity);
        shifter.process (input, output, n);
        return n;
    }

    int getReportedLatency() override { return shifter.getLatencyInSamples(); }

private:
    PitchShifter shifter;
};

RubberBandStretcher::Options rubberBandOptions (Kind kind, int numChannels)
{
    // What makeStretcher in source/dsp/PitchShifter.cpp gives the tap's stretcher.
    RubberBandStretcher::Options options = RubberBandStretcher::OptionProcessRealTime
        | RubberBandStretcher::OptionThreadingNever
        | RubberBandStretcher::OptionFormantShifted;
    if (numChannels == 2)
        options |= RubberBandStretcher::OptionChannelsTogether;

    if (kind == Kind::rubberBandFiner)
        return options | RubberBandStretcher::OptionEngineFiner | RubberBandStretcher::OptionWindowShort | RubberBandStretcher::OptionPitchHighConsistency;

    // The short window resolves too little below a few hundred hertz: an equal-tempered chord
    // from C3 comes out 20 to 30 dB rougher with it than with the standard one.
    if (kind == Kind::rubberBandFinerStandard)
        return options | RubberBandStretcher::OptionEngineFiner | RubberBandStretcher::OptionPitchHighConsistency;

    // R2's short window only trades the sound for crisper timing at about the same cost (R3's
    // is what makes R3 cheap): R2 keeps its standard window here.
    return options | RubberBandStretcher::OptionEngineFaster | RubberBandStretcher::OptionPitchHighSpeed;
}
} // namespace

const char* getId (Kind kind)
{
    switch (kind)
    {
        case Kind::rubberBandFiner: return "rb3-finer";
        case Kind::rubberBandFaster: return "rb2-faster";
        case Kind::soundTouchDefault: return "st-default";
        case Kind::soundTouchShort: return "st-30-12-8";
        case Kind::pitchShifter: return "pitchshifter";
        case Kind::rubberBandFinerStandard: return "rb3-standard";
    }
    return "?";
}

const char* getDescription (Kind kind)
{
    switch (kind)
    {
        case Kind::rubberBandFiner: return "a. Rubber Band R3 finer, the tap's options";
        case Kind::rubberBandFaster: return "b. Rubber Band R2 faster, pitch high speed";
        case Kind::soundTouchDefault: return "c. SoundTouch setPitch, defaults";
        case Kind::soundTouchShort: return "d. SoundTouch setPitch, 30/12/8 ms";
        case Kind::pitchShifter: return "e. PitchShifter in the tree";
        case Kind::rubberBandFinerStandard: return "f. Rubber Band R3 finer, standard window";
    }
    return "?";
}

std::unique_ptr<Candidate> makeCandidate (Kind kind, int numChannels, double sampleRate, int maximumBlockSize, double semitones)
{
    switch (kind)
    {
        case Kind::rubberBandFiner:
        case Kind::rubberBandFaster:
        case Kind::rubberBandFinerStandard:
            return std::make_unique<RubberBandCandidate> (rubberBandOptions (kind, numChannels), numChannels, sampleRate, maximumBlockSize, semitones);
        case Kind::soundTouchDefault:
            // SoundTouch's defaults: the sequence and the seek window follow the tempo (about 84
            // and 19 ms at +7 semitones), an 8 ms overlap.
            return makeSoundTouchCandidate ({}, numChannels, sampleRate, maximumBlockSize, semitones);
        case Kind::soundTouchShort:
            // 30 + 12 + 8 ms keeps SoundTouch's own latency within the taps' 100 ms, which its
            // defaults do not.
            return makeSoundTouchCandidate ({ 30, 12, 8 }, numChannels, sampleRate, maximumBlockSize, semitones);
        case Kind::pitchShifter:
            return std::make_unique<PitchShifterCandidate> (numChannels, sampleRate, maximumBlockSize, semitones);
    }
    return nullptr;
}

std::unique_ptr<Candidate> makeSoundTouchCandidate (const SoundTouchSettings& settings, int numChannels, double sampleRate, int maximumBlockSize, double semitones)
{
    return std::make_unique<SoundTouchCandidate> (settings, numChannels, sampleRate, maximumBlockSize, semitones);
}
} // namespace shifter_candidates
