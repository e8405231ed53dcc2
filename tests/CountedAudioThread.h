#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// What the host does around one block: parameter moves it sends with the block (from the audio
// thread, before the block, as a DAW sends automation), bypass, and the block's MIDI.
struct HostBlock
{
    struct Move { int parameter; float value; }; // the parameter as hosts number them, normalised

    std::vector<Move> moves;
    bool bypassed = false;
    juce::MidiBuffer midi;
};

// The calls one block made on the audio thread, host events included: heap calls, calls that
// hand data to the system (AllocationCounter::systemWrites), and mutex locks (lockCalls). The
// first two are held to none; locks, which a format wrapper takes around every block, are
// compared with another stretch's instead (lockCallsAgainst).
struct BlockCalls
{
    int64_t allocations = 0, frees = 0, systemWrites = 0, locks = 0;
};

// What the audio thread did in a stretch of blocks: each block's calls and the audio that came
// out. The input it was given is kept by the thread.
struct Stretch
{
    std::vector<BlockCalls> calls;
    int64_t firstSample = 0; // the stretch's first sample, counted from the thread's start
    juce::AudioBuffer<float> output;
};

/*  A host's audio thread, for the tests that hold the audio thread to its rules: one thread for
    the whole life of what it plays, as in a DAW, so that what a format wrapper keeps per thread
    is made once. It processes a stretch of blocks when asked, counting each block's calls, and
    waits between stretches, so that the test can open the window or click a button while no
    block is being processed, and know that the next block is the first to see it. The input is
    noise, the same for every thread: stretch n of one thread gets the same samples as stretch n
    of another.

    What it plays is a function that applies one block's host events and processes the block: a
    plug-in file loaded as a host loads it, or the processor in the test program itself. */
class CountedAudioThread
{
public:
    using PlayBlock = std::function<void (juce::AudioBuffer<float>& buffer, const HostBlock& block)>;

    // What the message thread does while a stretch runs: run its loop, as a DAW's does, with the
    // idle call between slices, or wait plainly, so that nothing it would deliver (a parameter
    // value handed to a plug-in's edit controller, a timer, a posted call) can come before the
    // audio thread.
    enum class MessageThread { runsItsLoop, waitsPlainly };

    CountedAudioThread (int numChannels, int blockSize, PlayBlock play, std::function<void()> idle = {});
    virtual ~CountedAudioThread();

    // Processes the blocks, with noise in and each block's host events; returns what they did.
    Stretch run (const std::vector<HostBlock>& blocks, MessageThread messageThread);

    // The input the thread gave, at a sample counted from the thread's start.
    float inputAt (int channel, int64_t sample) const;

    int numChannels() const { return channels; }

private:
    struct Job
    {
        const std::vector<HostBlock>* blocks = nullptr;
        Stretch* stretch = nullptr;
    };

    bool waitPlainly (int milliseconds);
    void serve();
    void process (const std::vector<HostBlock>& blocks, Stretch& stretch);

    const int channels;
    const int blockSize;
    const PlayBlock play;
    const std::function<void()> idle;
    juce::AudioBuffer<float> buffer;
    std::vector<std::vector<float>> input;
    int stretches = 0;

    std::mutex mutex;
    std::condition_variable wake;
    Job job;
    bool stopping = false;
    std::atomic<bool> finished { false };
    std::thread thread; // last: starts once everything it uses is there
};

// A stretch of blocks with no host events, of at least the given length.
std::vector<HostBlock> restFor (double seconds, double sampleRate, int blockSize);

// The calls a stretch's blocks made, in a line: the totals, how many blocks made any, and the
// first of those.
std::string describe (const std::vector<BlockCalls>& calls);

// The line describe gives for as many blocks that made no call.
std::string noCalls (const Stretch& stretch);

// The lock calls of all a stretch's blocks.
int64_t lockCalls (const Stretch& stretch);

// Compares two stretches of the same blocks by their lock calls, block by block: empty if every
// block took as many locks in one as in the other, else a line naming the first block that did
// not, with both counts (the stretches named as given) and the totals.
std::string lockCallsAgainst (const Stretch& reference, const std::string& referenceName,
                              const Stretch& compared, const std::string& comparedName);
