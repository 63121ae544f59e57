#pragma once

#include <juce/dsp/SurroundPannerImpl.h>

namespace kdsp
{
/** Chooses the panner implementation for an input => output layout pair, or none. */
struct SurroundPannerFactory
{
    static std::unique_ptr<SurroundPanner::PannerImpl> create (const ChannelConfiguration& configuration);
};
} // namespace kdsp
