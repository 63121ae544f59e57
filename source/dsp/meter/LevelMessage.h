#pragma once

/** One channel's block peak, carried from the audio thread to the meter displays. */
struct LevelMessage
{
    /** 0-based channel index in the measured buffer. */
    int channel = 0;

    /** The block's largest absolute sample value of that channel, linear (1.0 = full scale). */
    double peak = 0.0;
};
