#pragma once

#include <cstddef>

/**
    Floats that come zeroed straight from the system. Large allocations through malloc may come
    back from recycled memory that calloc has to clear, so this asks the system directly.

    Every page is mapped before allocate returns, so that the audio thread, which reaches the
    memory later, never waits for the system to map a page on first touch.

    allocate throws std::bad_alloc when the system refuses.
*/
class ZeroedBuffer
{
public:
    ZeroedBuffer() = default;
    ~ZeroedBuffer();

    ZeroedBuffer (const ZeroedBuffer&) = delete;
    ZeroedBuffer& operator= (const ZeroedBuffer&) = delete;

    /** Replaces the contents with numFloats zeros (or nothing, for 0), mapped. */
    void allocate (std::size_t numFloats);
    void free() noexcept;

    float* get() const noexcept { return data; }
    std::size_t size() const noexcept { return numFloats; }

private:
    float* data = nullptr;
    std::size_t numFloats = 0;
    std::size_t numBytes = 0;
};
