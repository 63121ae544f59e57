#pragma once

#include <PluginState_generated.h>

#include <cstddef>

/**
    Checks the values of an unpacked state. The verifier only vouches for the buffer's structure:
    a project file can still carry NaN positions, a tempo of 0 or a grid division of 0, which
    would stall the audio thread or the editor. Each bad field falls back to its default on its
    own, with a warning; everything else is kept.
*/
struct PluginStateValidation
{
    /** Far above what the editor makes, far below what would exhaust memory (every tap holds seconds of audio). */
    static constexpr std::size_t maxDelayLines = 1024;

    struct Defaults
    {
        double manualBpm = 120.0;
        float dryWet = 50.0f;
    };

    static void sanitise (flat::PluginStateT& state, const Defaults& defaults);

    static bool isValidDivision (int division);
    static bool isValidNoteType (flat::NoteType noteType);
};
