#pragma once

#include <cstddef>

namespace testing_support
{
/**
    Counts heap allocations made on the calling thread while alive. Used around audio
    callbacks, which must not allocate.

    getCount() counts calls of operator new. getHeapCallCount() counts every call into the C
    heap (malloc, calloc, realloc, aligned_alloc, posix_memalign), operator new's own included:
    libraries such as Rubber Band take their buffers from the C heap directly. Sanitizer
    runtimes own the C heap functions, so there canCountHeapCalls() is false.
*/
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    std::size_t getCount() const;
    std::size_t getHeapCallCount() const;

    static bool canCountHeapCalls();

private:
    bool wasCounting;
    std::size_t startCount;
    std::size_t startHeapCalls;
};

/**
    Makes every heap allocation of at least the given size on the calling thread throw
    std::bad_alloc while alive, as a machine out of memory would for a large request.
*/
class ScopedAllocationFailure
{
public:
    explicit ScopedAllocationFailure (std::size_t minimumSize);
    ~ScopedAllocationFailure();

    /** How many allocations were refused. */
    std::size_t getFailureCount() const;

private:
    std::size_t previousMinimum;
    std::size_t startFailures;
};
} // namespace testing_support
