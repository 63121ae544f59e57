/*
 * Replaces glibc's allocation functions with versions that note the call and forward it to glibc's
 * own entry points. The scoped counter switches counting on for its thread and reports how far the
 * tally has moved since it was created. Where the replacements are compiled out, the count stays
 * 0, so callers should ask isAvailable() first.
 */
#include "HeapCallCounter.h"

#include <cerrno>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ORMELT_HEAP_COUNTER 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ORMELT_HEAP_COUNTER 0
#endif
#endif

#if ! defined(ORMELT_HEAP_COUNTER) && defined(__GLIBC__)
#define ORMELT_HEAP_COUNTER 1
#endif

#ifndef ORMELT_HEAP_COUNTER
#define ORMELT_HEAP_COUNTER 0
#endif

namespace
{
// Per thread, so allocations on other threads never disturb a measurement.
thread_local bool counting = false;
thread_local std::size_t calls = 0;

inline void noteCall()
{
    if (counting)
        ++calls;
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
    noteCall();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    noteCall();
    return __libc_calloc (count, size);
}

void* realloc (void* pointer, std::size_t size)
{
    noteCall();
    return __libc_realloc (pointer, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    noteCall();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, std::size_t alignment, std::size_t size)
{
    noteCall();
    // Rejects alignments that are not powers of two: 24 & 23 leaves 16. On failure the caller's
    // pointer stays untouched.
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

namespace pitch_testing
{
// Saving the flag and the starting tally lets counters nest: an inner one ending leaves the outer
// one counting.
ScopedHeapCallCounter::ScopedHeapCallCounter() : wasCounting (counting), startCount (calls)
{
    counting = true;
}

ScopedHeapCallCounter::~ScopedHeapCallCounter()
{
    counting = wasCounting;
}

std::size_t ScopedHeapCallCounter::getCount() const
{
    return calls - startCount;
}

bool ScopedHeapCallCounter::isAvailable()
{
    return ORMELT_HEAP_COUNTER != 0;
}
} // namespace pitch_testing
