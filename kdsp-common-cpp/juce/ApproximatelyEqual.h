#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace kdsp
{
/**
    Equality with a default tolerance: non-finite values compare only exactly (NaN never
    matches); finite values are equal when their difference is at most the smallest normal
    value, or at most epsilon times the larger magnitude.
*/
template <typename Type>
constexpr bool approximatelyEqual (Type a, Type b) noexcept
{
    if (! (std::isfinite (a) && std::isfinite (b)))
        return a == b;

    const auto diff = std::abs (a - b);
    return diff <= std::numeric_limits<Type>::min()
        || diff <= std::numeric_limits<Type>::epsilon() * std::max (std::abs (a), std::abs (b));
}
} // namespace kdsp
