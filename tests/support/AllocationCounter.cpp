/*
 * Replaces the global operator new and delete, and on glibc the C heap functions too, so that a
 * test can count allocations or have large ones refused. The throwing and nothrow forms of new end
 * in allocate or allocateAligned, which check the refusal threshold first, then count, then call
 * the C heap. The state is thread-local, and the running totals only grow: a scope object notes
 * the totals when it starts and reports the difference. Scopes restore the setting they found, so
 * nested ones must end in reverse order.
 */
#include "AllocationCounter.h"

#include <cerrno>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define ORMELT_HEAP_COUNTER 0
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  #define ORMELT_HEAP_COUNTER 0
 #endif
#endif

#if ! defined(ORMELT_HEAP_COUNTER) && defined(__GLIBC__)
 // __GLIBC__ comes from the C library's headers, so this test has to stay below the includes.
 #define ORMELT_HEAP_COUNTER 1
#endif

#ifndef ORMELT_HEAP_COUNTER
 // Without the replacements heapCalls stays at zero, so a count of zero says nothing unless
 // canCountHeapCalls() is true.
 #define ORMELT_HEAP_COUNTER 0
#endif

namespace
{
thread_local bool counting = false;
thread_local std::size_t allocations = 0;
// Zero means that nothing is refused.
thread_local std::size_t failAtOrAbove = 0;
thread_local std::size_t failures = 0;
thread_local std::size_t heapCalls = 0;

inline void noteHeapCall()
{
    if (counting)
        ++heapCalls;
}

// Compares the size the caller asked for, before any rounding: with a threshold of 1024, a request
// for 1023 passes and one for 1024 throws. Refusals are tallied whether or not counting is on.
void failIfRefused (std::size_t size)
{
    if (failAtOrAbove != 0 && size >= failAtOrAbove)
    {
        ++failures;
        throw std::bad_alloc();
    }
}

void* allocate (std::size_t size)
{
    failIfRefused (size);

    // Comes after the refusal check, so a refused request is not counted as an allocation.
    if (counting)
        ++allocations;

    // malloc may return null for zero bytes, which would look like a failure here, while operator
    // new must return a real pointer.
    if (size == 0)
        size = 1;

    // With the replacements built in, this reaches the malloc below, so one new raises both
    // totals.
    if (void* p = std::malloc (size))
        return p;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    failIfRefused (size);

    if (counting)
        ++allocations;

    const auto align = static_cast<std::size_t> (alignment);
    // aligned_alloc wants a multiple of the alignment: 100 bytes at 64 become 163 / 64 * 64 = 128.
    // Zero bytes stay zero, so one whole alignment unit is requested instead.
    const auto rounded = (size + align - 1) / align * align;

    if (void* p = std::aligned_alloc (align, rounded == 0 ? align : rounded))
        return p;

    throw std::bad_alloc();
}
} // namespace

#if ORMELT_HEAP_COUNTER
// glibc's own entry points, which the replacements below forward to.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);

    void* malloc (std::size_t size)
    {
        noteHeapCall();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        noteHeapCall();
        return __libc_calloc (count, size);
    }

    // Counts as one call even when the block shrinks or stays where it is.
    void* realloc (void* pointer, std::size_t size)
    {
        noteHeapCall();
        return __libc_realloc (pointer, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        noteHeapCall();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size)
    {
        noteHeapCall();
        // Refuses alignments below a pointer's size or not a power of two: 24 & 23 is 16, so 24
        // fails, while 64 & 63 is 0. The result pointer is left unwritten on either error.
        if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;

        void* pointer = __libc_memalign (alignment, size);
        if (pointer == nullptr)
            return ENOMEM;

        *result = pointer;
        return 0;
    }
}
#endif

void* operator new (std::size_t size)
{
    return allocate (size);
}
void* operator new[] (std::size_t size) { return allocate (size); }
// Turns a refusal by the threshold into null as well, just as real exhaustion.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try
    {
        return allocateAligned (size, a);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try
    {
        return allocateAligned (size, a);
    }
    catch (...)
    {
        return nullptr;
    }
}
// Both allocate functions take memory from the C heap, so free suits every form of delete, aligned
// or not.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

namespace testing_support
{
ScopedAllocationCounter::ScopedAllocationCounter() : wasCounting (counting), startCount (allocations), startHeapCalls (heapCalls)
{
    counting = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    counting = wasCounting;
}

std::size_t ScopedAllocationCounter::getCount() const
{
    return allocations - startCount;
}

std::size_t ScopedAllocationCounter::getHeapCallCount() const
{
    return heapCalls - startHeapCalls;
}

bool ScopedAllocationCounter::canCountHeapCalls()
{
    return ORMELT_HEAP_COUNTER != 0;
}
} // namespace testing_support

namespace testing_support
{
// Replaces an outer scope's threshold rather than combining with it; a minimum of zero suspends
// refusals until this scope ends.
ScopedAllocationFailure::ScopedAllocationFailure (std::size_t minimumSize)
    : previousMinimum (failAtOrAbove), startFailures (failures)
{
    failAtOrAbove = minimumSize;
}

ScopedAllocationFailure::~ScopedAllocationFailure()
{
    failAtOrAbove = previousMinimum;
}

std::size_t ScopedAllocationFailure::getFailureCount() const
{
    return failures - startFailures;
}
} // namespace testing_support
