#pragma once

#include <cstdint>

/*  Counts the calls to the global operator new (all forms) made by the current thread, so that a
    test can check that real-time code does not allocate. The replacement operators that keep the
    count live in AllocationCounter.cpp and serve the whole test program. */
class AllocationCounter
{
public:
    AllocationCounter() noexcept;

    // Allocations on this thread since construction.
    int64_t count() const noexcept;

    static void noteAllocation() noexcept;

private:
    int64_t start;
};
