#pragma once

#include <cstddef>

/**
    Floats that come zeroed straight from the system and are not touched here: each page is only
    mapped when first written (or read). A tap's delay memory is ten seconds per channel, and
    sweeping all of it when a tap is made cost far more than the rest of preparing it, while much
    of it is only reached seconds later. Large allocations through malloc may come back from
    recycled memory that calloc has to clear, so this asks the system directly.

    allocate throws std::bad_alloc when the system refuses.
*/
class ZeroedBuffer
{
public:
    ZeroedBuffer() = default;
    ~ZeroedBuffer();

    ZeroedBuffer (const ZeroedBuffer&) = delete;
    ZeroedBuffer& operator= (const ZeroedBuffer&) = delete;

    /** Replaces the contents with numFloats zeros (or nothing, for 0). */
    void allocate (std::size_t numFloats);
    void free() noexcept;

    float* get() const noexcept { return data; }
    std::size_t size() const noexcept { return numFloats; }

private:
    float* data = nullptr;
    std::size_t numFloats = 0;
    std::size_t numBytes = 0;
};
