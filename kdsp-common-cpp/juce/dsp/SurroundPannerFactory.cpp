#include <juce/dsp/SurroundPannerFactory.h>

namespace kdsp
{
std::unique_ptr<SurroundPanner::PannerImpl> SurroundPannerFactory::create (const ChannelConfiguration&)
{
    return nullptr;
}
} // namespace kdsp
