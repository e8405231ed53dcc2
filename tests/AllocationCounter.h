#pragma once

#include <cstdint>

/*  Counts the heap allocations made by the current thread, so that a test can check that
    real-time code does not allocate. The test program replaces malloc and its relatives (and
    operator new, which allocates through malloc) to keep the count; everything in the process,
    JUCE and the C++ runtime included, is seen. */
class AllocationCounter
{
public:
    AllocationCounter() noexcept;

    // Allocations on this thread since construction.
    int64_t count() const noexcept;

    // False in builds where the counting replacements are left out (sanitizers bring their own
    // allocator, and the replacement needs glibc).
    static bool available() noexcept;

    static void noteAllocation() noexcept;

private:
    int64_t start;
};
