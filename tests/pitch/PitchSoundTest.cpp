// How the tap's pitch shifter sounds, judged as the sound check judges it (tools/pitch-sound), on
// short versions of its material: chords in equal temperament, a pad, a stiff string and two
// unrelated sources (no common period for a splice to hide in), drums, a voice, a tone, a quiet
// sine beside unrelated channels, high tones and input near the Nyquist frequency. Every
// material at an octave down, a fourth down, a fifth up and an octave up, against fixed limits.

#include <dsp/PitchShifter.h>

#include <Analysis.h>
#include <PitchTestSignals.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>
#include <string>

namespace
{
using pitch_signals::Material;

struct SoundCase
{
    Material material;
    double sampleRate;
    double semitones;
};

std::string nameOf (const SoundCase& sound)
{
    std::ostringstream name;
    name << pitch_signals::nameOf (sound.material) << '_' << (int) sound.sampleRate << '_' << (sound.semitones < 0 ? "down" : "up") << (int) std::abs (sound.semitones);
    auto text = name.str();
    std::replace_if (
        text.begin(),
        text.end(),
        [] (char c) { return ! std::isalnum ((unsigned char) c); },
        '_');
    return text;
}

void PrintTo (const SoundCase& sound, std::ostream* os)
{
    *os << nameOf (sound);
}

std::vector<SoundCase> allCases()
{
    std::vector<SoundCase> cases;

    for (const auto material : pitch_signals::allMaterials)
        for (const auto semitones : { -12.0, -5.0, 7.0, 12.0 })
        {
            cases.push_back ({ material, 48000.0, semitones });

            // The top of the band, where a resampler would dull or fold, at 44.1 kHz as well.
            if (material == Material::highTones || material == Material::nearNyquist)
                cases.push_back ({ material, 44100.0, semitones });
        }

    return cases;
}

class PitchSound : public testing::TestWithParam<SoundCase>
{
protected:
    pitch_sound::Figures render (const pitch_signals::TestSignal& input, double factor)
    {
        const auto sampleRate = GetParam().sampleRate;
        PitchShifter shifter;
        shifter.configure ((int) input.channels.size(), (int) ((double) (float) sampleRate * 0.1), 0, sampleRate, 512);
        shifter.setTransposeFactor ((float) factor);
        const auto latency = shifter.getLatencyInSamples();
        const auto output = pitch_signals::renderInBlocks (input.channels, 512, latency + (int) (sampleRate * 0.1), [&] (auto in, auto out, int n) { shifter.process (in, out, n); });
        return pitch_sound::measure (input, output, factor, latency, sampleRate);
    }
};
} // namespace

TEST_P (PitchSound, MeetsItsLimits)
{
    const auto [material, sampleRate, semitones] = GetParam();
    const auto factor = std::pow (2.0, semitones / 12.0);
    const auto input = pitch_signals::makeSignal (material, sampleRate, pitch_signals::Length::brief);
    const auto figures = render (input, factor);

    switch (material)
    {
        case Material::sine:
            EXPECT_NEAR (figures.tone.errorCents, 0.0, 3.0);
            EXPECT_LT (figures.tone.fmRmsCents, 1.0) << "no warble";
            EXPECT_LT (figures.tone.amRmsDb, 0.1);
            EXPECT_NEAR (figures.tone.levelDb, 0.0, 0.5);
            break;

        case Material::drums:
            EXPECT_LE (figures.drums.preEchoDb, -25.0);
            EXPECT_LE (figures.drums.peaksPerHit, 1.0) << "one peak a hit";
            EXPECT_GT (figures.drums.weakestHitDb, -3.0);
            break;

        case Material::voice:
            // As clean as the shifter before this one (-40 to -46 dB), and without warble.
            EXPECT_LE (figures.steady.noiseToHarmonicDb, -40.0);
            EXPECT_LT (figures.steady.warbleDb, 0.2);
            break;

        case Material::chord:
            EXPECT_LE (figures.steady.noiseToHarmonicDb, -35.0);
            EXPECT_LE (figures.noiseToHarmonicDb, -20.0);
            break;

        case Material::temperedChord:
        case Material::temperedPad:
        case Material::stiffString:
        case Material::twoSources:
            EXPECT_LE (figures.noiseToHarmonicDb, -20.0) << "between the partials against on them";
            break;

        case Material::surroundBeside:
        case Material::stereoBeside:
        {
            // As clean beside unrelated channels as alone.
            const auto alone = render (pitch_signals::makeSignal (material == Material::surroundBeside ? Material::surroundAlone : Material::stereoAlone,
                                                                  sampleRate,
                                                                  pitch_signals::Length::brief),
                                       factor);
            EXPECT_LE (figures.isolationDb, -30.0);
            EXPECT_NEAR (figures.isolationDb, alone.isolationDb, 3.0);
            break;
        }

        case Material::surroundAlone:
        case Material::stereoAlone:
            EXPECT_LE (figures.isolationDb, -30.0);
            break;

        case Material::highTones:
            EXPECT_NEAR (figures.worstLevelDb, 0.0, 0.5) << "level kept up to 18 kHz";
            EXPECT_LE (figures.worstImageDb, -60.0);
            break;

        case Material::nearNyquist:
            EXPECT_LE (figures.worstImageDb, -60.0) << "nothing folds back";
            break;
    }
}

INSTANTIATE_TEST_SUITE_P (Materials, PitchSound, testing::ValuesIn (allCases()), [] (const auto& info) { return nameOf (info.param); });
