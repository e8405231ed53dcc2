#pragma once

#include "CountedAudioThread.h"
#include "processor/MorvelanteAudioProcessor.h"

// The host's audio thread for the processor in the test program itself: each block's parameter
// moves go to the processor's parameters as a host's do (notifying the host, from the audio
// thread, before the block), a bypassed block to its bypassed call.
class InProcessAudioThread : public CountedAudioThread
{
public:
    InProcessAudioThread (MorvelanteAudioProcessor& processor, int numChannels, int blockSize);
};
