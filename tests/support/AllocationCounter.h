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
} // namespace testing_support
