#pragma once

namespace hosting_testing
{
/** How many times this process has forked: the test binary interposes fork() over the C library's. */
int getNumForks();
} // namespace hosting_testing
