#pragma once

#include <cstddef>

namespace testing_support
{
/**
    Counts heap allocations made on the calling thread while alive. Used around audio
    callbacks, which must not allocate.
*/
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    std::size_t getCount() const;

private:
    bool wasCounting;
    std::size_t startCount;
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
