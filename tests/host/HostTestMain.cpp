#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

// Plug-ins are created and talked to on the message thread, as in a DAW.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
