#pragma once

// The queue's lock-free hand-off is built on fences, which the thread sanitizer cannot follow.
// The library annotates them for the sanitizer only where the compiler has __has_feature, which
// g++ 12 lacks; give it the same annotations here so sanitizer builds see the real ordering.
#if defined(__SANITIZE_THREAD__) && ! defined(AE_TSAN_ANNOTATE_RELEASE)
namespace kdsp::tsan
{
inline int readerWriterQueueSync;
}
extern "C" void AnnotateHappensBefore (const char*, int, void*);
extern "C" void AnnotateHappensAfter (const char*, int, void*);
 #define AE_TSAN_ANNOTATE_RELEASE() AnnotateHappensBefore (__FILE__, __LINE__, (void*) &::kdsp::tsan::readerWriterQueueSync)
 #define AE_TSAN_ANNOTATE_ACQUIRE() AnnotateHappensAfter (__FILE__, __LINE__, (void*) &::kdsp::tsan::readerWriterQueueSync)
#endif

#include <readerwriterqueue.h>
