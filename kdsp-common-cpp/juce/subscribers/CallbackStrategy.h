/*
 * Defines an enumeration of callback modes with explicitly fixed integer values.
 */
#pragma once

namespace kdsp
{
enum class CallbackStrategy
{
    None = 0,
    Asynchronous = 1,
    Synchronous = 2
};
} // namespace kdsp
