#pragma once

#include <optional>

/**
    A view's wishes for the size of the window it sits in, in pixels. An empty answer means
    "no wish"; the editor then falls back to its own numbers.

    A view that answers only the requested height fixes its height: the minimum and maximum
    default to the requested value.
*/
class RequestedSizeProvider
{
public:
    virtual ~RequestedSizeProvider() = default;

    virtual std::optional<int> getRequestedHeight() const { return {}; }
    virtual std::optional<int> getRequestedWidth() const { return {}; }
    virtual std::optional<int> getMinimumHeight() const { return getRequestedHeight(); }
    virtual std::optional<int> getMinimumWidth() const { return getRequestedWidth(); }
    virtual std::optional<int> getMaximumHeight() const { return getRequestedHeight(); }
    virtual std::optional<int> getMaximumWidth() const { return getRequestedWidth(); }
};
