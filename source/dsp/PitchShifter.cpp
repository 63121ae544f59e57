#include <dsp/PitchShifter.h>

struct PitchShifter::Impl
{
    int numChannels = 0;
    int blockLength = 0;
};

PitchShifter::PitchShifter() : impl (std::make_unique<Impl>()) {}
PitchShifter::~PitchShifter() = default;

void PitchShifter::configure (int numChannels, int blockLength, int, double, int)
{
    impl->numChannels = numChannels;
    impl->blockLength = blockLength;
}

void PitchShifter::setTransposeFactor (float) {}

void PitchShifter::process (const float* const*, float* const* output, int numSamples)
{
    for (int ch = 0; ch < impl->numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            output[ch][i] = 0.0f;
}

void PitchShifter::reset() {}

int PitchShifter::getBlockLength() const noexcept { return impl->blockLength; }
int PitchShifter::getNumChannels() const noexcept { return impl->numChannels; }
