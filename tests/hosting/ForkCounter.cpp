#include "ForkCounter.h"

#include <atomic>
#include <dlfcn.h>
#include <unistd.h>

namespace
{
std::atomic<int> numForks { 0 };
} // namespace

// Everything linked into this binary, JUCE's ChildProcess included, calls this fork.
extern "C" pid_t fork() noexcept
{
    ++numForks;

    using Fork = pid_t (*)();
    static const auto next = reinterpret_cast<Fork> (dlsym (RTLD_NEXT, "fork"));
    return next != nullptr ? next() : -1;
}

namespace hosting_testing
{
int getNumForks()
{
    return numForks.load();
}
} // namespace hosting_testing
