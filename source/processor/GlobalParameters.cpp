/*
 * Builds the global parameters from a constant table, then appends dry/wet. Table rows share the
 * callback that feeds the tap list, while dry/wet gets its own. The caller owns the result and
 * registers it in vector order.
 */
#include "GlobalParameters.h"

namespace
{
// The processor's appliedParameters array has 14 entries: these 13 rows and dry/wet. One more row
// without enlarging it would leave dry/wet, the last, unfollowed by the audio thread.
struct GlobalParameterSpec
{
    flat::ParameterType type;
    // In the parameter's own units, not normalised: LowPass starts at 20000.
    float defaultValue;
    bool inverted;
};

// Host parameter order: the host's indices follow this table.
constexpr GlobalParameterSpec globalParameters[] {
    { flat::ParameterType::Volume, 0.0f, false },
    { flat::ParameterType::Center, 50.0f, false },
    { flat::ParameterType::LFE, 0.0f, false },
    { flat::ParameterType::Pan, 0.0f, true },
    { flat::ParameterType::FrontRear, 0.0f, false },
    { flat::ParameterType::TopBottom, 0.0f, false },
    { flat::ParameterType::HiPass, 0.0f, false },
    { flat::ParameterType::LowPass, 20000.0f, false },
    { flat::ParameterType::Pitch, 0.0f, false },
    { flat::ParameterType::VolumeEnabled, 1.0f, false },
    { flat::ParameterType::PanEnabled, 1.0f, false },
    { flat::ParameterType::HiPassLowPassEnabled, 1.0f, false },
    { flat::ParameterType::PitchEnabled, 0.0f, false },
};

constexpr int parameterVersionHint = 1;
constexpr float defaultDryWet = 50.0f;
} // namespace

std::vector<std::unique_ptr<MainParameter>> createGlobalParameters (const MainParameter::Callback& onTapParameterChange,
                                                                    const MainParameter::Callback& onDryWetChange)
{
    std::vector<std::unique_ptr<MainParameter>> parameters;
    // One slot more than the table, for dry/wet: 13 + 1 = 14, so no push_back reallocates.
    parameters.reserve (std::size (globalParameters) + 1);

    for (const auto& spec : globalParameters)
        parameters.push_back (std::make_unique<MainParameter> (spec.type,
                                                               getParameterRange (spec.type),
                                                               spec.defaultValue,
                                                               spec.inverted,
                                                               parameterVersionHint,
                                                               onTapParameterChange));

    // Appended after the loop, so it takes index 13 behind rows 0 to 12. Its callback sets the mix
    // proportion instead of notifying the taps.
    parameters.push_back (std::make_unique<MainParameter> (flat::ParameterType::DryWet,
                                                           getParameterRange (flat::ParameterType::DryWet),
                                                           defaultDryWet,
                                                           false,
                                                           parameterVersionHint,
                                                           onDryWetChange));
    return parameters;
}
