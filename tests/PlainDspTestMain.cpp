#include "AllocationCounter.h"

#include <gtest/gtest.h>

// The transform and the voice are linked into this one program: on Windows their heap calls are
// counted once the program's own module is watched. Where that fails the counting tests say they
// skip.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    AllocationCounter::watchThisProgram();
    return RUN_ALL_TESTS();
}
