/*
 * Formats the measured rows as one markdown text, a table per group of measures and a line per
 * row. Each table hands over a callback that looks up a row's figures by input name and turns them
 * into cells; the builder puts the candidate and pitch in front and appends the line to the text
 * so far. An input a row has no outcome for falls back to default figures, so the line keeps its
 * columns. The step tables name their columns from the first row, which is why the inputs' row has
 * to lead.
 */
#include "Tables.h"

#include <cmath>
#include <cstdio>
#include <functional>

namespace pitch_sound
{
namespace
{
using Cells = std::vector<std::string>;

// Collects the tables in `text`, which only grows, so they appear in the order of the calls.
class Markdown
{
public:
    void line (const Cells& cells)
    {
        text += "|";
        for (const auto& cell : cells)
            text += " " + cell + " |";
        text += "\n";
    }

    /** A heading, the table's head, and a line per row (the inputs' row too, unless not). */
    void table (const std::string& title, Cells head, const std::vector<Row>& rows, const std::function<Cells (const Row&)>& cellsOf, bool withInput = true)
    {
        // The blank line goes between tables but not before the first one; the one after the title
        // lets markdown recognise the table.
        text += (text.empty() ? "" : "\n") + title + "\n\n";
        // The callback's cells get the same two columns in front further down, so a caller's head
        // and its cells must match in number and order without them.
        head.insert (head.begin(), { "candidate", "pitch" });
        line (head);
        // One dash cell per column, counted after the insertion above; markdown needs this line
        // under the head.
        line (Cells (head.size(), "---"));
        for (const auto& row : rows)
        {
            // The inputs' row is told apart by its candidate name alone.
            if (! withInput && row.candidate == "input")
                continue;
            auto cells = cellsOf (row);
            cells.insert (cells.begin(), { row.candidate, row.pitch });
            line (cells);
        }
    }

    std::string text;
};

const Figures& figuresOf (const Row& row, const std::string& input)
{
    // Static, so that the reference returned for a missing input stays valid after the call.
    static const Figures none;
    const auto found = row.outcomes.find (input);
    return found != row.outcomes.end() ? found->second.figures : none;
}

double delayOf (const Row& row, const std::string& input)
{
    const auto found = row.outcomes.find (input);
    // A missing input gives the marker value, not Outcome's default of 0, which would read as a
    // measured delay of zero.
    return found != row.outcomes.end() ? found->second.delay : Figures::none;
}

std::string kilohertz (double hertz)
{
    // Whole kilohertz lose the decimal: 18000 gives "18 kHz", 18500 gives "18.5 kHz".
    return number (hertz / 1000.0, std::fmod (hertz, 1000.0) == 0.0 ? 0 : 1) + " kHz";
}

std::string rateText (double sampleRate)
{
    return sampleRate == 48000.0 ? "48 kHz" : "44.1 kHz";
}

/** The steps' levels and images, one column a step: what the inputs' row measured names them. */
void stepTables (Markdown& out, const std::vector<Row>& rows, const std::string& input, double sampleRate)
{
    // Needs at least one row. The other rows' steps are listed in their own order, so they must
    // follow the first row's for the cells to stand under the right heads.
    const auto& steps = figuresOf (rows.front(), input).steps;
    // An input the first row has no steps for gets no table at all.
    if (steps.empty())
        return;

    Cells head;
    // Equal ends mark a sine, named by its frequency; otherwise the step is a band of noise, such
    // as "noise 18 kHz to 20 kHz".
    for (const auto& step : steps)
        head.push_back (step.low == step.high ? kilohertz (step.low) : "noise " + kilohertz (step.low) + " to " + kilohertz (step.high));

    // A test for the prefix, so that names with a rate behind them, such as "high-tones-44k1",
    // match too. Other inputs get the images table only.
    if (input.rfind ("high-tones", 0) == 0)
    {
        // A copy, because the images table below reuses the step names with a different last
        // column.
        auto levelHead = head;
        levelHead.push_back ("worst, in and out up to " + kilohertz (flatLevelUpTo));
        out.table ("High tones at " + rateText (sampleRate) + ": level of each shifted sine against the input's, dB (n/a: shifted above the Nyquist frequency)", levelHead, rows, [&] (const Row& row) {
            Cells cells;
            for (const auto& step : figuresOf (row, input).steps)
                cells.push_back (number (step.levelDb, 2));
            cells.push_back (number (figuresOf (row, input).worstLevelDb, 2));
            return cells;
        });
    }

    head.push_back ("highest");
    out.table ((input.rfind ("high-tones", 0) == 0 ? "High tones at " : "Near Nyquist at ") + rateText (sampleRate) + ": images, against the input component, dB (a sine: the strongest peak off the shifted one; noise: all power off the shifted band)", head, rows, [&] (const Row& row) {
        Cells cells;
        for (const auto& step : figuresOf (row, input).steps)
            cells.push_back (number (step.imageDb, 1));
        cells.push_back (number (figuresOf (row, input).worstImageDb, 1));
        return cells;
    });
}
} // namespace

std::string inputName (const std::string& signalName, double sampleRate)
{
    if (sampleRate == 48000.0)
        return signalName;
    // Counting in hundreds of hertz keeps the one decimal in whole numbers: 44100 gives 441, hence
    // "-44k1", while 96000 gives 960, hence "-96k".
    const auto hundreds = (int) std::lround (sampleRate / 100.0);
    return signalName + "-" + std::to_string (hundreds / 10) + "k" + (hundreds % 10 != 0 ? std::to_string (hundreds % 10) : "");
}

std::string number (double value, int decimals)
{
    // Infinities are caught here as well as NaN.
    if (! std::isfinite (value))
        return "n/a";
    char text[32];
    std::snprintf (text, sizeof (text), "%.*f", decimals, value);

    // What rounds to zero is zero, whichever side it came from.
    std::string result (text);
    // At one decimal -0.04 prints as "-0.0", which holds nothing but sign, zeros and point, so it
    // becomes "0.0"; "-0.1" keeps its sign.
    if (result.front() == '-' && result.find_first_not_of ("-0.") == std::string::npos)
        result.erase (0, 1);
    return result;
}

std::string pitchText (double semitones)
{
    auto text = number (semitones, 0);
    // A minus already comes from the formatting, so only the plus is added; zero gets neither.
    if (semitones > 0.0)
        text.insert (0, 1, '+');
    return text;
}

std::string tables (const std::vector<Row>& rows)
{
    Markdown out;

    out.table ("Tone: the 440 Hz sine, over its steady part", { "error, cents", "FM rms, cents", "FM peak, cents", "AM rms, dB", "level, dB" }, rows, [] (const Row& r) {
        const auto& tone = figuresOf (r, "sine").tone;
        return Cells { number (tone.errorCents, 2), number (tone.fmRmsCents, 2), number (tone.fmPeakCents, 1), number (tone.amRmsDb, 2), number (tone.levelDb, 1) };
    });

    out.table ("Transients: the drum hits on the beats", { "pre-echo, dB", "attack 10-90 %, ms", "peaks per hit", "hit jitter, ms", "weakest hit, dB" }, rows, [] (const Row& r) {
        const auto& drums = figuresOf (r, "drums").drums;
        return Cells { number (drums.preEchoDb, 1), number (drums.attackMs, 1), number (drums.peaksPerHit, 2), number (drums.jitterMs, 2), number (drums.weakestHitDb, 1) };
    });

    out.table ("Artefacts: the just chord and the sustained vowel over their steady parts (noise/harmonic within a quarter of the harmonic spacing)", { "chord warble, dB", "chord noise/harmonic, dB", "voice warble, dB", "voice noise/harmonic, dB" }, rows, [] (const Row& r) {
        const auto& chord = figuresOf (r, "chord").steady;
        const auto& voice = figuresOf (r, "voice").steady;
        return Cells { number (chord.warbleDb, 2), number (chord.noiseToHarmonicDb, 1), number (voice.warbleDb, 2), number (voice.noiseToHarmonicDb, 1) };
    });

    out.table ("Partials: power between the shifted partials against power on them (within 1.5 % of each), dB", { "just chord", "ET chord", "ET pad", "stiff string", "two sources" }, rows, [] (const Row& r) {
        Cells cells;
        // These names are the keys of the outcomes, in the order of the column heads above;
        // reordering one list without the other would mislabel the figures.
        for (const char* input : { "chord", "et-chord", "et-pad", "stiff-string", "two-sources" })
            cells.push_back (number (figuresOf (r, input).noiseToHarmonicDb, 1));
        return cells;
    });

    out.table ("Channels: in the lone 1 kHz sine's channel, power off the shifted sine against on it (within 1.5 %), dB", { "5.1, beside others", "5.1, alone", "stereo, beside the pad", "stereo, alone" }, rows, [] (const Row& r) {
        Cells cells;
        for (const char* input : { "surround-beside", "surround-alone", "stereo-beside", "stereo-alone" })
            cells.push_back (number (figuresOf (r, input).isolationDb, 1));
        return cells;
    });

    // inputName builds the same keys the outcomes are stored under, so the 44.1 kHz renders are
    // found as "high-tones-44k1" and "near-nyquist-44k1".
    for (double sampleRate : { 48000.0, 44100.0 })
        for (const char* input : { "high-tones", "near-nyquist" })
            stepTables (out, rows, inputName (input, sampleRate), sampleRate);

    out.table (
        "Timing, in samples at 48 kHz",
        { "reported", "measured, drums", "measured, voice", "extra for whole blocks", "real-time latency" },
        rows,
        [] (const Row& r) {
        // The wait for whole blocks comes on top of the stream's measured delay, not the reported
        // one. A delay of 1024 and an extra 256 make 1280 samples, shown as "1280 (26.7 ms)".
        const double latency = delayOf (r, "drums") + r.extraForWholeBlocks;
        return Cells { std::to_string (r.reported), number (delayOf (r, "drums"), 0), number (delayOf (r, "voice"), 0), std::to_string (r.extraForWholeBlocks), number (latency, 0) + " (" + number (latency / 48000.0 * 1000.0, 1) + " ms)" }; },
        false);

    return out.text;
}
} // namespace pitch_sound
