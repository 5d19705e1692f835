// Marks a function that runs rarely (a failure path, work done once): the
// optimiser keeps it out of line, spends little on it, and takes the paths
// into it as unlikely, which keeps the code around it small and cheaper to
// compile.
#pragma once

#if defined(__GNUC__) || defined(__clang__)
#define ZEL_COLD __attribute__((cold, noinline))
#elif defined(_MSC_VER)
#define ZEL_COLD __declspec(noinline)
#else
#define ZEL_COLD
#endif
