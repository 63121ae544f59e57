/*
 * Copies the input block straight to the output; the sample count passed in is not used.
 */
#include <juce/dsp/SurroundPassthrough.h>

namespace kdsp
{
void SurroundPassthrough::process (const juce::dsp::AudioBlock<float>& input,
                                   juce::dsp::AudioBlock<float>& output,
                                   size_t)
{
    output.copyFrom (input);
}
} // namespace kdsp
