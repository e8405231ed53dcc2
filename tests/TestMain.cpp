#include "AllocationCounter.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

// Parameters, value trees and components expect a running message manager, as in a host.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    // The plug-in's code is linked into this program: on Windows its heap calls are counted once
    // the program's own module is watched. Where that fails the counting tests say they skip.
    AllocationCounter::watchThisProgram();
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
