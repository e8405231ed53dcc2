#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Gives a processor a layout of one or two channels in and out, as a host asks for it; returns
// whether the processor took it.
inline bool setChannels (juce::AudioProcessor& processor, int channels)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (channels));
    layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (channels));
    return processor.setBusesLayout (layout);
}
