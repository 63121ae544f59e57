/*
 * Blurs an 8-bit plane with running sums instead of adding up the whole kernel at each pixel.
 * stackBlurSingleChannel checks the image, then sends one StackBlurPass over its rows and another
 * over its columns, both in the same memory. A pass keeps the 2r + 1 positions around the current
 * one in a ring of slots, one float per line, and derives each output from the one before. A pass
 * object serves a single run, because its sums must start at zero.
 */
#include "StackBlur.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace
{
/**
    One pass over an 8-bit plane: numLines lines of numPositions pixels each, where the pixel at
    (line, position) lives at base[line * lineStep + position * positionStep].
*/
class StackBlurPass
{
public:
    StackBlurPass (juce::uint8* base, int numLines, int numPositions, int lineStep, int positionStep, int radius)
        : pixels (base), lines (numLines), positions (numPositions), lineStride (lineStep), positionStride (positionStep), r (radius)
    {
    }

    void run()
    {
        readPosition (0, scratch.data());

        for (int i = 0; i <= r; ++i)
        {
            juce::FloatVectorOperations::copy (slot (i), scratch.data(), lines);
            juce::FloatVectorOperations::add (sumOut.data(), scratch.data(), lines);
            juce::FloatVectorOperations::addWithMultiply (sum.data(), scratch.data(), (float) (i + 1), lines);
        }

        for (int i = 1; i <= r; ++i)
        {
            readPosition (juce::jmin (i, positions - 1), slot (r + i));
            juce::FloatVectorOperations::add (sumIn.data(), slot (r + i), lines);
            juce::FloatVectorOperations::addWithMultiply (sum.data(), slot (r + i), (float) (r + 1 - i), lines);
        }

        int readSlot = 0;

        for (int x = 0; x < positions; ++x)
        {
            writePosition (x);

            // sumOut covers the centre and what lies before it, whose weights drop by one; sumIn,
            // added below, raises the weights after the centre by one.
            juce::FloatVectorOperations::subtract (sum.data(), sumOut.data(), lines);
            juce::FloatVectorOperations::subtract (sumOut.data(), slot (readSlot), lines);

            // The read stays ahead of the write at x, which is what allows blurring in place.
            readPosition (juce::jmin (x + r + 1, positions - 1), slot (readSlot));
            juce::FloatVectorOperations::add (sumIn.data(), slot (readSlot), lines);

            readSlot = (readSlot + 1) % ringSize;
            juce::FloatVectorOperations::add (sum.data(), sumIn.data(), lines);

            // The slot r places past the oldest is the new centre: it moves from the rising side
            // to the falling one.
            const auto* leaving = slot ((readSlot + r) % ringSize);
            juce::FloatVectorOperations::add (sumOut.data(), leaving, lines);
            juce::FloatVectorOperations::subtract (sumIn.data(), leaving, lines);
        }
    }

private:
    float* slot (int index) noexcept { return ring.data() + (size_t) index * (size_t) lines; }

    void readPosition (int position, float* destination) const noexcept
    {
        const auto* p = pixels + position * positionStride;

        for (int line = 0; line < lines; ++line)
            destination[line] = (float) p[line * lineStride];
    }

    void writePosition (int position) noexcept
    {
        juce::FloatVectorOperations::multiply (scratch.data(), sum.data(), factor, lines);
        auto* p = pixels + position * positionStride;

        for (int line = 0; line < lines; ++line)
            p[line * lineStride] = (juce::uint8) juce::jlimit (0, 255, (int) scratch[(size_t) line]);
    }

    juce::uint8* pixels;
    int lines, positions, lineStride, positionStride, r;
    // Declaration order matters: these initialisers use r, and ring uses ringSize.
    int ringSize = 2 * r + 1;
    float factor = 1.0f / (float) ((r + 1) * (r + 1));
    std::vector<float> ring = std::vector<float> ((size_t) ringSize * (size_t) lines);
    std::vector<float> sum = std::vector<float> ((size_t) lines);
    std::vector<float> sumIn = std::vector<float> ((size_t) lines);
    std::vector<float> sumOut = std::vector<float> ((size_t) lines);
    std::vector<float> scratch = std::vector<float> ((size_t) lines);
};
} // namespace

void stackBlurSingleChannel (juce::Image& image, int radius)
{
    if (! image.isValid() || image.getFormat() != juce::Image::SingleChannel)
        return;

    // At 254 the sum peaks at 255 * 255 * 255 = 16,581,375, below 2^24, where floats stop holding
    // every integer.
    radius = juce::jlimit (1, 254, radius);

    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    const auto w = data.width;
    const auto h = data.height;

    if (w <= 0 || h <= 0)
        return;

    // Horizontal: every row is a line and x the position; then vertical: every column.
    StackBlurPass (data.data, h, w, data.lineStride, data.pixelStride, radius).run();
    StackBlurPass (data.data, w, h, data.pixelStride, data.lineStride, radius).run();
}
