#pragma once

#include <model/MainParameter.h>

#include <memory>
#include <vector>

/**
    The fourteen global parameters, in the order the host indexes them: the thirteen kinds that
    every tap offsets, then dry/wet. Each calls its callback on the message thread after a change:
    onTapParameterChange for the thirteen, onDryWetChange for dry/wet.
*/
std::vector<std::unique_ptr<MainParameter>> createGlobalParameters (const MainParameter::Callback& onTapParameterChange,
                                                                    const MainParameter::Callback& onDryWetChange);
