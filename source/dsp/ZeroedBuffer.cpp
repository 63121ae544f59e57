/*
 * Takes memory directly from the operating system, through VirtualAlloc on Windows and mmap
 * elsewhere. allocate and the destructor both go through free, so a buffer owns at most one
 * mapping.
 */
#include "ZeroedBuffer.h"

#include <new>

#if defined(_WIN32)
 #include <windows.h>
#else
 #include <sys/mman.h>
#endif

ZeroedBuffer::~ZeroedBuffer()
{
    free();
}

void ZeroedBuffer::allocate (std::size_t newNumFloats)
{
    // Released first, so if the request below throws, the buffer is left empty.
    free();

    if (newNumFloats == 0)
        return;

    const auto bytes = newNumFloats * sizeof (float);

#if defined(_WIN32)
    auto* memory = ::VirtualAlloc (nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);

    if (memory == nullptr)
        throw std::bad_alloc();

    // Committed pages are only backed when first touched: touch one word of each.
    SYSTEM_INFO info;
    ::GetSystemInfo (&info);

    // volatile keeps the compiler from dropping these writes of zero over zero.
    for (std::size_t offset = 0; offset < bytes; offset += info.dwPageSize)
        static_cast<volatile char*> (memory)[offset] = 0;
#else
    auto* memory = ::mmap (nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);

    if (memory == MAP_FAILED)
        throw std::bad_alloc();
#endif

    data = static_cast<float*> (memory);
    numFloats = newNumFloats;
    // Kept because munmap needs the length again.
    numBytes = bytes;
}

void ZeroedBuffer::free() noexcept
{
    if (data == nullptr)
        return;

#if defined(_WIN32)
    ::VirtualFree (data, 0, MEM_RELEASE);
#else
    ::munmap (data, numBytes);
#endif

    data = nullptr;
    numFloats = 0;
    numBytes = 0;
}
