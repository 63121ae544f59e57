/*
 * Reports parameter changes to a callback on the message thread: a change made there is delivered
 * before valueChanged returns, one from another thread is queued, and several queued changes may
 * arrive as one call.
 */
#include "MainParameter.h"

MainParameter::MainParameter (flat::ParameterType type,
                              juce::NormalisableRange<float> range,
                              float defaultValue,
                              bool inverted,
                              int versionHint,
                              Callback callbackIn)
    : TypedParameter (type, std::move (range), defaultValue, inverted, versionHint),
      callback (std::move (callbackIn))
{
    // Tells the callback about the starting value too.
    triggerAsyncUpdate();
}

MainParameter::~MainParameter()
{
    cancelPendingUpdate();
}

void MainParameter::valueChanged (float)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    if (mm == nullptr)
        return;

    if (mm->isThisTheMessageThread())
    {
        // A delivery still queued from another thread would only repeat this one.
        cancelPendingUpdate();
        handleAsyncUpdate();
    }
    else
    {
        triggerAsyncUpdate();
    }
}

void MainParameter::detachCallback()
{
    cancelPendingUpdate();
    callback = nullptr;
}

void MainParameter::handleAsyncUpdate()
{
    if (callback)
        callback (*this);
}
