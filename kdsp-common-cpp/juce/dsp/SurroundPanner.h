#pragma once

#include <juce/ChannelConfiguration.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <memory>

namespace kdsp
{
/**
    Places one mono or stereo signal on an output layout (mono, stereo, 5.1, 7.1.2, 7.1.4),
    or passes a surround signal through when input and output layouts are the same.

    prepare picks the implementation for the input => output pair. The setters take the
    values of the coming block: pan, front/rear and top/bottom in -1..1, centre in 0..1 and
    the LFE as a linear gain. Everything but prepare runs on the audio thread and allocates
    nothing. The source and destination blocks of process must not share memory.
*/
class SurroundPanner
{
public:
    class PannerImpl;

    /** What a panner that holds still over a block does to it: output channel c is input 0
        times gains[c][0] plus, for a stereo input, input 1 times gains[c][1]. */
    struct OutputGains
    {
        static constexpr size_t maximumOutputs = 12;

        std::array<std::array<float, 2>, maximumOutputs> gains {};
        size_t numInputs = 0;
        size_t numOutputs = 0;
    };

    SurroundPanner();
    ~SurroundPanner();

    SurroundPanner (const SurroundPanner&) = delete;
    SurroundPanner& operator= (const SurroundPanner&) = delete;

    /** Moving hands the implementation over without allocating: a panner prepared on another
        thread can be swapped in where the audio thread may not wait for an allocation. */
    SurroundPanner (SurroundPanner&&) noexcept;
    SurroundPanner& operator= (SurroundPanner&&) noexcept;

    /** The spec carries the output layout's channel count. Returns false when no
        implementation fits the configuration; process then renders silence while enabled. */
    bool prepare (juce::dsp::ProcessSpec spec, const ChannelConfiguration& configuration);

    void process (const juce::dsp::AudioBlock<float>& input,
                  juce::dsp::AudioBlock<float>& output,
                  size_t numSamples);

    /** As process, except that when no gain moves during the block, the output is left alone
        and the gains are handed out instead, for the caller to apply in one pass of its own;
        the panner then moves on exactly as process would. Returns true then, and false when
        it rendered the output as process does. */
    bool processOrGetGains (const juce::dsp::AudioBlock<float>& input,
                            juce::dsp::AudioBlock<float>& output,
                            size_t numSamples,
                            OutputGains& gains);

    void setPan (float pan);
    void setFrontRear (float frontRear);
    void setTopBottom (float topBottom);
    void setCenter (float center);
    void setLfe (float gain);
    void setRule (juce::dsp::PannerRule rule);
    void reset();

    /** Off, the input channels are copied to the output unpanned. */
    void setEnabled (bool shouldBeEnabled);
    bool isEnabled() const noexcept { return enabled; }

    bool hasImplementation() const noexcept { return impl != nullptr; }

private:
    /** A setting for the coming block: a value other than the last forgets the held gains. */
    void change (float& setting, float value) noexcept;

    std::unique_ptr<PannerImpl> impl;
    bool enabled = true;
    float lastPan = 0.0f, lastFrontRear = 0.0f, lastTopBottom = 0.0f, lastCenter = 0.0f, lastLfe = 1.0f;
    // Once the implementation has settled, its gains stay the same for as long as the settings
    // and the channel counts do: they are handed out again without asking it.
    bool gainsHeld = false;
    OutputGains heldGains;
    size_t heldNumOutputs = 0;
};
} // namespace kdsp
