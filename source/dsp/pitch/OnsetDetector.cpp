/*
 * Detects onsets sample by sample and queues their positions in a fixed ring, oldest first.
 * process fills the ring and also sums the power after the latest onset for the percussive
 * verdict; takeOnsetsUpTo removes entries, while nextOnsetAfter only looks. prepare must come
 * first, and successive blocks must continue the sample count without gaps, since the verdict
 * falls on one exact sample.
 */
#include "OnsetDetector.h"

#include <algorithm>
#include <cmath>

void OnsetDetector::prepare (double sampleRate) noexcept
{
    const auto follower = [sampleRate] (double seconds) {
        return static_cast<float> (1.0 - std::exp (-1.0 / (seconds * sampleRate)));
    };

    // At 48 kHz the coefficients are about 0.0206 and 0.0007, so the first sound after silence
    // puts fast near 30 times slow, well over the onset ratio.
    fastCoefficient = follower (0.001);
    slowCoefficient = follower (0.03);
    peakDecay = static_cast<float> (std::exp (-1.0 / sampleRate));
    minimumGap = static_cast<int> (0.05 * sampleRate);
    backdate = static_cast<int> (0.001 * sampleRate);
    early = static_cast<int> (0.02 * sampleRate);
    lateFrom = static_cast<int> (0.03 * sampleRate);
    lateTo = static_cast<int> (0.05 * sampleRate);
    reset();
}

void OnsetDetector::reset() noexcept
{
    fast = slow = peak = 0.0f;
    // Far enough back that the gap test passes and no verdict is due, yet small enough that
    // subtracting it cannot overflow.
    lastOnset = -(std::int64_t (1) << 40);
    earlyPower = latePower = 0.0f;
    percussive = false;
    first = count = 0;
}

void OnsetDetector::process (const float* const* input, int numChannels, int numSamples, std::int64_t firstSample) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        float power = 0.0f;

        for (int ch = 0; ch < numChannels; ++ch)
            power += input[ch][i] * input[ch][i];

        fast += fastCoefficient * (power - fast);
        slow += slowCoefficient * (power - slow);
        peak = std::max (peak * peakDecay, fast);

        const auto now = firstSample + i;

        // How the latest onset's power goes on.
        if (const auto since = now - (lastOnset - backdate); since < lateTo)
        {
            if (since < early)
                earlyPower += power;
            else if (since >= lateFrom)
                latePower += power;
        }
        else if (since == lateTo)
        {
            // This comes backdate samples before minimumGap allows another onset, so a new onset
            // cannot cut the verdict short: at 48 kHz, 2352 samples after detection against 2400.
            percussive = latePower < 0.7f * earlyPower;
        }

        if (fast > 6.0f * slow && fast > 1.0e-4f * peak && fast > 1.0e-12f && now - lastOnset >= minimumGap)
        {
            lastOnset = now;
            earlyPower = latePower = 0.0f;
            percussive = false;

            // A full list drops its oldest: long past by then.
            if (count == capacity)
            {
                first = (first + 1) % capacity;
                --count;
            }

            onsets[static_cast<size_t> ((first + count++) % capacity)] = now - backdate;
        }
    }
}

bool OnsetDetector::takeOnsetsUpTo (std::int64_t sample) noexcept
{
    bool took = false;

    // The minimum gap keeps the queue in ascending order, so the first later onset ends the
    // search.
    while (count > 0 && onsets[static_cast<size_t> (first)] <= sample)
    {
        first = (first + 1) % capacity;
        --count;
        took = true;
    }

    return took;
}

std::int64_t OnsetDetector::nextOnsetAfter (std::int64_t sample) const noexcept
{
    for (int i = 0; i < count; ++i)
        if (const auto onset = onsets[static_cast<size_t> ((first + i) % capacity)]; onset > sample)
            return onset;

    return -1;
}
