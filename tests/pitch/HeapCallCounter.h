#pragma once

#include <cstddef>

namespace pitch_testing
{
/**
    Counts every call into the C heap (malloc, calloc, realloc, posix_memalign, aligned_alloc)
    on the calling thread while alive. The shared counter sees only operator new, but Rubber
    Band takes its buffers from posix_memalign directly.

    isAvailable() is false in sanitizer builds, whose runtime owns the C heap functions.
*/
class ScopedHeapCallCounter
{
public:
    ScopedHeapCallCounter();
    ~ScopedHeapCallCounter();

    std::size_t getCount() const;
    static bool isAvailable();

private:
    bool wasCounting;
    std::size_t startCount;
};
} // namespace pitch_testing
