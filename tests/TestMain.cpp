#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

// Parameters, value trees and components expect a running message manager, as in a host.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
