#pragma once

#include "HostedPlugin.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// What the host does around one block: parameter moves it sends with the block (from the audio
// thread, before the block, as a DAW sends automation), bypass, and the block's MIDI.
struct HostBlock
{
    struct Move { int parameter; float value; };

    std::vector<Move> moves;
    bool bypassed = false;
    juce::MidiBuffer midi;
};

// The calls one block made on the audio thread, host events included: heap calls, and calls
// that hand data to the system (AllocationCounter::systemWrites).
struct BlockCalls
{
    int64_t allocations = 0, frees = 0, systemWrites = 0;
};

// What the audio thread did in a stretch of blocks: each block's calls and the audio that came
// out. The input it was given is kept by the thread.
struct Stretch
{
    std::vector<BlockCalls> calls;
    int64_t firstSample = 0; // the stretch's first sample, counted from the thread's start
    juce::AudioBuffer<float> output;
};

/*  A host's audio thread: one thread for the instance's whole life, as in a DAW, so that what a
    format wrapper keeps per thread is made once. It processes a stretch of blocks when asked and
    waits between stretches, so that the host can open the window or switch the mode while no
    block is being processed, and know that the next block is the first to see it. The input is
    stereo noise, the same for every thread: stretch n of one thread gets the same samples as
    stretch n of another. */
class HostAudioThread
{
public:
    // What the host's message thread does while a stretch runs: run its loop, as a DAW's does,
    // or wait plainly, so that nothing it would deliver (a parameter value handed to the
    // plug-in's edit controller, a timer, a posted call) can come before the audio thread.
    enum class MessageThread { runsItsLoop, waitsPlainly };

    HostAudioThread (HostedPlugin& plugin, int blockSize);
    ~HostAudioThread();

    // Processes the blocks, with noise in and each block's host events; returns what they did.
    Stretch run (const std::vector<HostBlock>& blocks, MessageThread messageThread);

    // The input the thread gave the plug-in, at a sample counted from the thread's start.
    float inputAt (int channel, int64_t sample) const;

private:
    struct Job
    {
        const std::vector<HostBlock>* blocks = nullptr;
        Stretch* stretch = nullptr;
    };

    bool waitPlainly (int milliseconds);
    void serve();
    void process (const std::vector<HostBlock>& blocks, Stretch& stretch);

    HostedPlugin& plugin;
    const int blockSize;
    juce::AudioBuffer<float> buffer;
    std::vector<float> input[2];
    int stretches = 0;
    bool bypassed = false;

    std::mutex mutex;
    std::condition_variable wake;
    Job job;
    bool stopping = false;
    std::atomic<bool> finished { false };
    std::thread thread; // last: starts once everything it uses is there
};

/*  The blocks that start every audio thread, not counted, which make what the host and the
    format wrappers make once:
    - JUCE's VST3 hosting, the test host here, sizes its list of MIDI events for the plug-in in
      the first block that has any, and again in a block with more than it has room for. The
      first block carries as many events as the fullest block to come: key pressure, which the
      plug-in passes over, and which touches none of its note handling.
    - In the first parameter value that really changes a parameter on a thread, each format
      wrapper makes what it keeps for that thread, a flag set around the change: the C runtime
      gives the VST3 wrapper's thread_local its storage on the thread's first use (once per
      thread), and the VST2 wrapper's ThreadLocalValue allocates a holder (once per instance and
      thread). So the blocks move the mixer away and back, both real changes: run them with the
      host's message thread waiting plainly. (JUCE's VST3 hosting also hands every value to the
      plug-in's edit controller from its message loop, which sets the plug-in's parameter while
      the host reports no playing transport; a value that got there first would leave the audio
      thread nothing to change, and the flag to a later block.)
    The plug-in's parameters end as they were. */
std::vector<HostBlock> warmUp (HostedPlugin& plugin, const std::vector<HostBlock>& blocksToCome);

// The calls a stretch's blocks made, in a line: the totals, how many blocks made any, and the
// first of those.
std::string describe (const std::vector<BlockCalls>& calls);

// The line describe gives for as many blocks that made no call.
std::string noCalls (const Stretch& stretch);
