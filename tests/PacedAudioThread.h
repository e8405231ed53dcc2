#pragma once

#include "processor/MorvelanteAudioProcessor.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

/*  A host's audio thread for the processor in the test program, paced as a sound card paces it:
    block n starts n block lengths after the first, or at once when the thread has fallen behind.
    It plays from construction to destruction, noise in, while the test's own thread (the message
    thread) does what a user does meanwhile, at moments the audio thread does not know.

    After each block it calls `afterBlock` on the audio thread with the block's number, for the
    test to note what the processor did; the function must not wait. */
class PacedAudioThread
{
public:
    PacedAudioThread (MorvelanteAudioProcessor& processor, double sampleRate, int blockSize,
                      juce::MidiBuffer firstBlockMidi, std::function<void (int64_t block)> afterBlock);
    ~PacedAudioThread();

    // The blocks begun and finished so far; a block is begun once processBlock is called for it.
    int64_t blocksBegun() const noexcept { return begun.load(); }
    int64_t blocksDone() const noexcept { return done.load(); }

    // Whether a block is being processed now.
    bool inABlock() const noexcept { return blocksBegun() > blocksDone(); }

private:
    void play();

    MorvelanteAudioProcessor& processor;
    const double sampleRate;
    const int blockSize;
    juce::MidiBuffer firstMidi;
    const std::function<void (int64_t)> afterBlock;
    std::atomic<int64_t> begun { 0 }, done { 0 };
    std::atomic<bool> stopping { false };
    std::thread thread; // last: starts once everything it uses is there
};
