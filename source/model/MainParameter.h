#pragma once

#include "TypedParameter.h"

/** A global parameter that tells the model about every change, on the message thread. */
class MainParameter : public TypedParameter
    , private juce::AsyncUpdater
{
public:
    using Callback = std::function<void (const MainParameter&)>;

    MainParameter (flat::ParameterType type,
                   juce::NormalisableRange<float> range,
                   float defaultValue,
                   bool inverted,
                   int versionHint,
                   Callback callback);

    ~MainParameter() override;

    void valueChanged (float newRealValue) override;

    /** Drops a pending delivery and the callback: nothing reaches the model after this. */
    void detachCallback();

private:
    void handleAsyncUpdate() override;

    Callback callback;
};
