/*
 * Turns samples into labelled spectrograms, joins pictures into sheets, and writes images and
 * audio to disk. The levels are worked out one per pixel first; the drawing then sets them against
 * the loudest, colours them and lays grid, labels and colour scale over and around them. Pixels
 * and grid lines go by the same frequency axis, which keeps the labels true to the picture. Both
 * writers replace a file that is there and throw std::runtime_error if the new one cannot be
 * opened. Nothing is kept from one call to the next.
 */
#include "Pictures.h"

#include "Analysis.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace pitch_sound
{
namespace
{
// Samples per column, about 43 ms at 48 kHz. It must not exceed 2 to the power of fftOrder, the
// size of the buffer the frame is copied into.
constexpr int frameLength = 2048;
constexpr int fftOrder = 12; // the frame zero-padded to twice its length: smoother low rows
// Samples from one column to the next: 5 ms at 48 kHz, so a second is 200 pixels wide.
constexpr int hop = 240;
constexpr int plotHeight = 400;
// The bottom edge of the plot. The axis is logarithmic, so this has to stay above zero.
constexpr double lowestFrequency = 40.0;
// How far below the loudest pixel the colours reach; anything quieter gets the darkest one.
constexpr double rangeDb = 90.0;

constexpr int leftMargin = 54;
// Holds the colour scale and its labels, which are placed from the right edge of the plot.
constexpr int rightMargin = 78;
constexpr int topMargin = 26;
constexpr int bottomMargin = 30;

const juce::Colour background (0xff1c1c1e);
const juce::Colour text (0xffd8d8d8);

/** Dark to light through violet, red and orange: the eye reads loudness as brightness. */
juce::Colour colourFor (double level)
{
    struct Stop
    {
        double at;
        juce::uint8 r, g, b;
    };
    // The positions must rise from 0 to 1: the search below takes the first stop that is not under
    // the level and divides by its distance from the one before.
    static const Stop stops[] { { 0.0, 0, 0, 6 },
                                { 0.18, 36, 12, 80 },
                                { 0.38, 104, 24, 112 },
                                { 0.58, 186, 54, 82 },
                                { 0.76, 240, 126, 24 },
                                { 0.9, 248, 206, 70 },
                                { 1.0, 255, 255, 190 } };

    // Levels below the range of the picture come in negative and end up at the darkest stop.
    level = std::clamp (level, 0.0, 1.0);
    for (size_t i = 1; i < std::size (stops); ++i)
        if (level <= stops[i].at)
        {
            const auto& a = stops[i - 1];
            const auto& b = stops[i];
            // A level of 0.48 lies between the stops at 0.38 and 0.58, so t is 0.5 and the colour
            // is halfway between theirs.
            const auto t = (float) ((level - a.at) / (b.at - a.at));
            return juce::Colour::fromRGB (a.r, a.g, a.b).interpolatedWith (juce::Colour::fromRGB (b.r, b.g, b.b), t);
        }
    return juce::Colour::fromRGB (255, 255, 190);
}

/** Log frequency from the bottom row up to the Nyquist frequency, where images fold back. */
struct FrequencyAxis
{
    // Half the sample rate of the signal shown. The pixels and the grid lines of one picture need
    // the same value, or the labels would be off.
    double highest = 24000.0;

    double frequencyAtRow (double row) const
    {
        // Row 0 is the top edge and gives `highest`, row plotHeight gives lowestFrequency. With 24
        // kHz at the top, row 200 is at about 980 Hz, the geometric mean of the two, and each row
        // covers about 1.6 percent.
        return lowestFrequency * std::pow (highest / lowestFrequency, 1.0 - row / plotHeight);
    }

    float rowOfFrequency (double frequency) const
    {
        // The inverse of frequencyAtRow, for placing the grid lines. With 24 kHz at the top, 1000
        // Hz falls at about row 199.
        return (float) (plotHeight * (1.0 - std::log (frequency / lowestFrequency) / std::log (highest / lowestFrequency)));
    }
};

/** Levels in dB, one column per frame, one row per pixel. */
std::vector<std::vector<float>> levelsByPixel (const std::vector<float>& x, double sampleRate)
{
    const Fft fft (fftOrder);
    const auto size = fft.getSize();
    const double binWidth = sampleRate / size;
    const FrequencyAxis axis { 0.5 * sampleRate };

    // A Hann window: it fades each frame out at both ends, so that cutting it from the signal does
    // not smear loud partials over the rows around them.
    std::vector<double> window (frameLength);
    for (int i = 0; i < frameLength; ++i)
        window[(size_t) i] = 0.5 - 0.5 * std::cos (2.0 * std::numbers::pi * i / frameLength);

    // A signal shorter than one hop still gets a column, which keeps the picture from having no
    // width. A remainder shorter than a hop at the end gets none of its own.
    const auto columns = std::max<int> (1, (int) (x.size() / hop));
    std::vector<std::vector<float>> levels ((size_t) columns, std::vector<float> (plotHeight));
    std::vector<std::complex<double>> data ((size_t) size);
    // The input is real, so the upper half of the transform mirrors the lower: 4096 points give
    // 2049 bins, the one at the Nyquist frequency included.
    std::vector<double> decibels ((size_t) size / 2 + 1);

    for (int column = 0; column < columns; ++column)
    {
        const long centre = (long) column * hop + hop / 2;
        // The transform leaves its result in this buffer, so the last column's spectrum has to go.
        // The zeros also serve as the padding and as the silence before and after the signal.
        std::fill (data.begin(), data.end(), 0.0);
        for (int i = 0; i < frameLength; ++i)
        {
            // The first frames reach back before the signal: column 0 is centred on sample 120 and
            // starts at -904.
            const long at = centre - frameLength / 2 + i;
            if (at >= 0 && at < (long) x.size())
                data[(size_t) i] = x[(size_t) at] * window[(size_t) i];
        }
        fft.perform (data, false);

        // A sine of amplitude 1 reads 0 dB.
        const double scale = 4.0 / (frameLength * frameLength);
        // The small addend holds an empty bin at -160 dB instead of minus infinity.
        for (size_t k = 0; k < decibels.size(); ++k)
            decibels[k] = 10.0 * std::log10 (std::norm (data[k]) * scale + 1e-16);

        for (int row = 0; row < plotHeight; ++row)
        {
            // Where a row spans several bins it shows the loudest, so thin partials stay visible
            // at the top; below, rows fall between bins and are interpolated.
            const double low = axis.frequencyAtRow (row + 1.0) / binWidth;
            const double high = axis.frequencyAtRow ((double) row) / binWidth;
            double level;
            // Bins are evenly spaced while rows widen with frequency. At 48 kHz a bin is about
            // 11.7 Hz wide, and rows span a whole one from roughly 730 Hz up.
            if (high - low >= 1.0)
            {
                // Lower than any bin can be, so the first one replaces it. A span of at least one
                // bin always has a whole bin number in it.
                level = -300.0;
                for (auto k = (size_t) std::ceil (low); k <= (size_t) std::floor (high) && k < decibels.size(); ++k)
                    level = std::max (level, decibels[k]);
            }
            else
            {
                const double at = axis.frequencyAtRow (row + 0.5) / binWidth;
                // Held one short of the last bin because k + 1 is read as well. At 3.4, bin 3
                // counts 0.6 and bin 4 counts 0.4.
                const auto k = std::min ((size_t) at, decibels.size() - 2);
                const double t = at - (double) k;
                level = decibels[k] * (1.0 - t) + decibels[k + 1] * t;
            }
            levels[(size_t) column][(size_t) row] = (float) level;
        }
    }

    return levels;
}

juce::String frequencyLabel (double frequency)
{
    return frequency >= 1000.0 ? juce::String (frequency / 1000.0, 0) + "k" : juce::String ((int) frequency);
}
} // namespace

// Brightness is relative to the loudest pixel of this one picture, so it shows balance within a
// picture and not which of two renders is louder.
juce::Image drawSpectrogram (const std::vector<float>& x, double sampleRate, const juce::String& title)
{
    const auto levels = levelsByPixel (x, sampleRate);
    const auto columns = (int) levels.size();

    float loudest = -300.0f;
    for (const auto& column : levels)
        for (float level : column)
            loudest = std::max (loudest, level);

    // One pixel per column, so the width follows the length of the signal: 3 s at 48 kHz give 600
    // columns and a picture of 732 by 456 pixels.
    juce::Image image (juce::Image::RGB, leftMargin + columns + rightMargin, topMargin + plotHeight + bottomMargin, true);
    {
        // The block ends the direct access to the pixels before the Graphics below draws on the
        // same image.
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        for (int column = 0; column < columns; ++column)
            for (int row = 0; row < plotHeight; ++row)
            {
                // The loudest pixel gives 1, one 45 dB below it 0.5, and one 90 dB or more below
                // it 0 or less, which colourFor clamps.
                const double level = 1.0 + (levels[(size_t) column][(size_t) row] - loudest) / rangeDb;
                pixels.setPixelColour (leftMargin + column, topMargin + row, colourFor (level));
            }
    }

    juce::Graphics g (image);
    g.setColour (background);
    // These four strips cover the margins and leave the plot alone. They come before the labels,
    // which they would otherwise paint over.
    g.fillRect (0, 0, image.getWidth(), topMargin);
    g.fillRect (0, topMargin + plotHeight, image.getWidth(), bottomMargin);
    g.fillRect (0, 0, leftMargin, image.getHeight());
    g.fillRect (leftMargin + columns, 0, rightMargin, image.getHeight());

    g.setFont (juce::Font (13.0f));
    g.setColour (text);
    g.drawText (title, leftMargin, 4, columns + rightMargin, topMargin - 6, juce::Justification::centredLeft);

    const FrequencyAxis axis { 0.5 * sampleRate };
    for (double frequency : { 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0 })
    {
        const float y = (float) topMargin + axis.rowOfFrequency (frequency);
        g.setColour (juce::Colours::white.withAlpha (0.18f));
        g.drawHorizontalLine ((int) std::round (y), (float) leftMargin, (float) (leftMargin + columns));
        g.setColour (text);
        g.drawText (frequencyLabel (frequency) + " Hz", 0, (int) y - 8, leftMargin - 6, 16, juce::Justification::centredRight);
    }

    const double seconds = (double) columns * hop / sampleRate;
    // Counting whole tenths keeps the half-second steps exact, so the test for a full second,
    // which gets the stronger line and a label, cannot drift.
    for (int tenth = 0; tenth <= (int) (seconds * 10.0); tenth += 5)
    {
        const float xPosition = (float) leftMargin + (float) (tenth * 0.1 * sampleRate / hop);
        const bool whole = tenth % 10 == 0;
        g.setColour (juce::Colours::white.withAlpha (whole ? 0.22f : 0.1f));
        g.drawVerticalLine ((int) std::round (xPosition), (float) topMargin, (float) (topMargin + plotHeight));
        if (whole)
        {
            g.setColour (text);
            g.drawText (juce::String (tenth / 10) + " s", (int) xPosition - 20, topMargin + plotHeight + 6, 40, 16, juce::Justification::centred);
        }
    }

    // The colour scale.
    const int barX = leftMargin + columns + 14;
    for (int row = 0; row < plotHeight; ++row)
    {
        // Divided by plotHeight - 1 so that the last row reaches level 0 and the bar shows both
        // ends of the colours.
        g.setColour (colourFor (1.0 - (double) row / (plotHeight - 1)));
        g.fillRect (barX, topMargin + row, 12, 1);
    }
    g.setColour (text);
    for (int decibels = 0; decibels <= (int) rangeDb; decibels += 30)
    {
        // Uses the same plotHeight - 1 as the bar, so each label sits by its colour: -30 dB is 133
        // rows down.
        const int y = topMargin + (int) std::round (decibels / rangeDb * (plotHeight - 1));
        g.drawText ((decibels == 0 ? juce::String ("0") : "-" + juce::String (decibels)) + " dB", barX + 16, y - 8, rightMargin - 30, 16, juce::Justification::centredLeft);
    }

    return image;
}

// Goes through the rows twice, first to size the sheet and then to draw. Both passes must round
// and space alike, or pictures would run over the edge. Rows may differ in length, and one without
// a caption keeps an empty line for it.
juce::Image drawSheet (const std::vector<std::vector<juce::Image>>& rows, const juce::StringArray& captions, float scale)
{
    constexpr int gap = 8;
    constexpr int captionHeight = 22;

    // Starts with the gap at the left and top; each picture and each row then adds the gap that
    // follows it.
    int width = gap, height = gap;
    for (const auto& row : rows)
    {
        int rowWidth = gap, rowHeight = 0;
        for (const auto& picture : row)
        {
            rowWidth += (int) std::ceil ((float) picture.getWidth() * scale) + gap;
            rowHeight = std::max (rowHeight, (int) std::ceil ((float) picture.getHeight() * scale));
        }
        width = std::max (width, rowWidth);
        height += captionHeight + rowHeight + gap;
    }

    juce::Image sheet (juce::Image::RGB, width, height, true);
    juce::Graphics g (sheet);
    g.fillAll (background);
    g.setFont (juce::Font (15.0f, juce::Font::bold));
    // Sheets are drawn reduced, and plain resampling could drop partials that are only a pixel
    // high.
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    int y = gap;
    for (size_t r = 0; r < rows.size(); ++r)
    {
        g.setColour (text);
        g.drawText (captions[(int) r], gap, y, width - 2 * gap, captionHeight, juce::Justification::centredLeft);
        y += captionHeight;

        int x = gap, rowHeight = 0;
        for (const auto& picture : rows[r])
        {
            const auto w = (int) std::ceil ((float) picture.getWidth() * scale);
            const auto h = (int) std::ceil ((float) picture.getHeight() * scale);
            g.drawImage (picture, x, y, w, h, 0, 0, picture.getWidth(), picture.getHeight());
            x += w + gap;
            rowHeight = std::max (rowHeight, h);
        }
        y += rowHeight + gap;
    }

    return sheet;
}

void writePng (const juce::Image& image, const juce::File& file)
{
    // JUCE's output stream appends to a file that is there.
    file.deleteFile();
    // Whether it opened is tested before the image is written, so nothing goes to a stream that
    // failed.
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    if (! out.openedOk() || ! png.writeImageToStream (image, out))
        throw std::runtime_error ("cannot write " + file.getFullPathName().toStdString());
}

// Needs at least one channel, and each must hold as many samples as the first, whose length is
// read from all of them.
void writeWav (const std::vector<std::vector<float>>& channels, double sampleRate, const juce::File& file)
{
    const auto length = (int) channels[0].size();
    juce::AudioBuffer<float> buffer ((int) channels.size(), length);
    for (int ch = 0; ch < (int) channels.size(); ++ch)
        buffer.copyFrom (ch, 0, channels[(size_t) ch].data(), length);

    file.deleteFile();
    auto out = std::make_unique<juce::FileOutputStream> (file);
    if (! out->openedOk())
        throw std::runtime_error ("cannot write " + file.getFullPathName().toStdString());

    juce::WavAudioFormat wav;
    // The writer takes over the stream only if it is made. On failure `out` still owns and frees
    // it, so the release has to wait until after the check.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (out.get(), sampleRate, (unsigned) channels.size(), 24, {}, 0));
    if (writer == nullptr)
        throw std::runtime_error ("cannot write " + file.getFullPathName().toStdString());

    // The writer owns the stream now.
    out.release();
    // The WAV header is completed when the writer is destroyed on return, so the file is not whole
    // before then.
    writer->writeFromAudioSampleBuffer (buffer, 0, length);
}
} // namespace pitch_sound
