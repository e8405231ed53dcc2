/*
 * Plays the processor on its own thread at a sound card's pace. The constructor starts the thread,
 * which feeds the same noise each period with the first block's MIDI and counts blocks begun and
 * done around `processBlock`; the destructor stops it and joins.
 */
#include "PacedAudioThread.h"

#include <chrono>

PacedAudioThread::PacedAudioThread (MorvelanteAudioProcessor& processorToPlay, double rate, int samplesPerBlock,
                                    juce::MidiBuffer firstBlockMidi, std::function<void (int64_t)> blockDone)
    : processor (processorToPlay),
      sampleRate (rate),
      blockSize (samplesPerBlock),
      firstMidi (std::move (firstBlockMidi)),
      afterBlock (std::move (blockDone)),
      thread ([this] { play(); })
{
}

PacedAudioThread::~PacedAudioThread()
{
    stopping = true;
    thread.join();
}

void PacedAudioThread::play()
{
    const int channels = processor.getTotalNumOutputChannels();
    juce::AudioBuffer<float> noise (channels, blockSize), buffer (channels, blockSize);
    juce::Random random (42);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < blockSize; ++i)
            noise.setSample (c, i, random.nextFloat() * 0.5f - 0.25f);

    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    midi.addEvents (firstMidi, 0, -1, 0);

    const auto period = std::chrono::duration<double> (blockSize / sampleRate);
    const auto start = std::chrono::steady_clock::now();

    for (int64_t block = 0; ! stopping; ++block)
    {
        // Sleeping until the block's own start time keeps the pace from drifting, and lets a late
        // thread run at once.
        std::this_thread::sleep_until (start + std::chrono::duration_cast<std::chrono::steady_clock::duration> (period * static_cast<double> (block)));

        // `processBlock` works in place, so each block starts again from the fixed noise.
        buffer.makeCopyOf (noise, true);
        // Set before `processBlock`, so `inABlock` is true while it runs.
        begun = block + 1;
        processor.processBlock (buffer, midi);
        afterBlock (block);
        done = block + 1;
        midi.clear();
    }
}
