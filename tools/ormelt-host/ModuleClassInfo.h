#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// Kept apart from JUCE's headers: it speaks to the module's factory through Steinberg's own
// interface headers, which JUCE's hosting does not expose.
namespace ormelt_host
{
/** The 16-byte class id of the audio-effect class named className in a loaded VST3 module. */
std::optional<std::array<std::uint8_t, 16>> findAudioClassId (const std::string& moduleBinaryPath,
                                                              const std::string& className);
} // namespace ormelt_host
