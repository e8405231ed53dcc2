#include "AllocationCounter.h"
#include "FormatParam.h"
#include "HostXErrors.h"
#include "MessageLoop.h"
#include "SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#if JUCE_WINDOWS
 #include "PluginModule.h"

 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#endif

/*  A host's audio thread must never wait, and a heap call can: the allocator takes locks that
    other threads hold, and asks the system for memory. This hosts each built plug-in file as a DAW
    does, gives it a thread of its own for audio, and counts every heap call that thread makes
    while notes, pitch bend, parameter moves, bypass and MIDI-mode switches come and go, and while
    nothing happens at all or the output fades in as the window opens: the host's code, the format
    wrapper's and the plug-in's alike, so the framework's wrapper is held to the same rule as the
    processor. */

namespace
{
using Format = HostedPlugin::Format;

// Parameter indices as hosts see them.
enum Parameter { pitchWheel = 2, mixer = 13, midiMode = 15, numParameters = 16 };

constexpr double sampleRate = 48000.0;
constexpr int blocksPerRun = 300;

// What the host does around one block: parameter moves it sends with the block, bypass, and
// the block's MIDI.
struct HostBlock
{
    struct Move { int parameter; float value; };

    std::vector<Move> moves;
    bool bypassed = false;
    juce::MidiBuffer midi;
};

// Every block's host events, made before the audio thread starts so that the thread itself
// builds nothing: the test host holds itself to the rule it checks.
std::vector<HostBlock> programme (int blockSize)
{
    std::vector<HostBlock> blocks (blocksPerRun);
    for (int b = 0; b < blocksPerRun; ++b)
    {
        auto& block = blocks[static_cast<size_t> (b)];
        const auto at = [&] (int k) { return (b * 37 + k * 101) % blockSize; };

        // Notes: one every eighth block, held for four, and a chord of three every fortieth.
        const int note = 48 + (b / 8 * 5) % 24;
        if (b % 8 == 0)
            block.midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), at (0));
        if (b % 8 == 4)
            block.midi.addEvent (juce::MidiMessage::noteOff (1, note), at (1));
        for (const int chordNote : { 60, 64, 67 })
        {
            if (b % 40 == 2)
                block.midi.addEvent (juce::MidiMessage::noteOn (2, chordNote, 0.6f), at (chordNote));
            if (b % 40 == 22)
                block.midi.addEvent (juce::MidiMessage::noteOff (2, chordNote), at (chordNote));
        }

        // Pitch bend every third block, sweeping the bender's range.
        if (b % 3 == 1)
            block.midi.addEvent (juce::MidiMessage::pitchWheel (1, (b * 977) % 16384), at (2));

        // Parameter moves: the pitch wheel and the mixer glide, and every parameter in turn takes
        // one of five values, so that ranges change, snapping, the timbre half and the MIDI mode
        // switch on and off, and the knobs move.
        const float phase = static_cast<float> (b) / static_cast<float> (blocksPerRun);
        block.moves.push_back ({ pitchWheel, 0.5f + 0.4f * std::sin (6.2831853f * 3.0f * phase) });
        block.moves.push_back ({ mixer, 0.5f + 0.5f * std::cos (6.2831853f * 2.0f * phase) });
        block.moves.push_back ({ b % numParameters, static_cast<float> ((b / numParameters) % 5) / 4.0f });

        // Bypass: a stretch of blocks, then on and off from one block to the next.
        block.bypassed = (b >= 120 && b < 150) || (b >= 200 && b < 220 && b % 2 == 0);
    }
    return blocks;
}

struct HeapCalls
{
    int64_t allocations = 0, frees = 0;
};

// What the audio thread did in a stretch of blocks: each block's heap calls, host events
// included, and the audio that came out. The input it was given is kept by the thread.
struct Stretch
{
    std::vector<HeapCalls> calls;
    int64_t firstSample = 0; // the stretch's first sample, counted from the thread's start
    juce::AudioBuffer<float> output;
};

/*  A host's audio thread: one thread for the instance's whole life, as in a DAW, so that what a
    format wrapper keeps per thread is made once. It processes a stretch of blocks when asked and
    waits between stretches, so that the host can open the window or switch the mode while no
    block is being processed, and know that the next block is the first to see it. */
class AudioThread
{
public:
    // What the host's message thread does while a stretch runs: run its loop, as a DAW's does,
    // or wait plainly, so that nothing it would deliver (a parameter value handed to the
    // plug-in's edit controller, a timer, a posted call) can come before the audio thread.
    enum class MessageThread { runsItsLoop, waitsPlainly };

    AudioThread (HostedPlugin& p, int size)
        : plugin (p), blockSize (size), buffer (2, size), thread ([this] { serve(); })
    {
    }

    ~AudioThread()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            stopping = true;
        }
        wake.notify_all();
        thread.join();
    }

    // Processes the blocks, with noise in and each block's host events; returns what they did.
    Stretch run (const std::vector<HostBlock>& blocks, MessageThread messageThread)
    {
        // Everything the thread reads or writes is made here, before it starts: the test host
        // holds itself to the rule it checks.
        const auto length = static_cast<int> (blocks.size()) * blockSize;
        Stretch stretch;
        stretch.calls.resize (blocks.size());
        stretch.firstSample = static_cast<int64_t> (input[0].size());
        stretch.output.setSize (2, length);
        const auto noise = measure::noise (2 * static_cast<size_t> (length), 7 + static_cast<unsigned> (stretches++));
        for (size_t c = 0; c < 2; ++c)
            input[c].insert (input[c].end(), noise.begin() + static_cast<std::ptrdiff_t> (c) * length,
                             noise.begin() + static_cast<std::ptrdiff_t> (c + 1) * length);

        finished = false;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            job = { &blocks, &stretch };
        }
        wake.notify_all();

        // A slow thread is waited for; one that hangs has been reported before the wait hangs too.
        const auto inTime = messageThread == MessageThread::runsItsLoop
                                ? MessageLoop::runUntil ([this] { return finished.load(); }, [this] { plugin.idle(); })
                                : waitPlainly (std::chrono::milliseconds (MessageLoop::ceilingMilliseconds));
        EXPECT_TRUE (inTime) << "the audio thread did not get through its " << blocks.size() << " blocks before the ceiling";
        while (! waitPlainly (std::chrono::milliseconds (MessageLoop::ceilingMilliseconds)))
        {
        }
        return stretch;
    }

    // The input the thread gave the plug-in, at a sample counted from the thread's start.
    float inputAt (int channel, int64_t sample) const
    {
        return input[static_cast<size_t> (channel)][static_cast<size_t> (sample)];
    }

private:
    // Waits for the stretch to finish, or for the ceiling; returns whether it finished.
    bool waitPlainly (std::chrono::milliseconds ceiling)
    {
        std::unique_lock<std::mutex> lock (mutex);
        return wake.wait_for (lock, ceiling, [this] { return finished.load(); });
    }

    struct Job
    {
        const std::vector<HostBlock>* blocks = nullptr;
        Stretch* stretch = nullptr;
    };

    void serve()
    {
        for (;;)
        {
            Job current;
            {
                std::unique_lock<std::mutex> lock (mutex);
                wake.wait (lock, [this] { return stopping || job.blocks != nullptr; });
                if (stopping)
                    return;
                current = std::exchange (job, {});
            }

            process (*current.blocks, *current.stretch);

            {
                const std::lock_guard<std::mutex> lock (mutex);
                finished = true;
            }
            wake.notify_all();
        }
    }

    void process (const std::vector<HostBlock>& blocks, Stretch& stretch)
    {
        for (size_t b = 0; b < blocks.size(); ++b)
        {
            const auto at = static_cast<int> (b) * blockSize;
            const AllocationCounter counter;
            const auto& block = blocks[b];
            for (const auto& move : block.moves)
                plugin.setParameterValue (move.parameter, move.value);
            if (block.bypassed != bypassed)
                plugin.setBypassed (bypassed = block.bypassed);

            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, input[static_cast<size_t> (c)].data() + stretch.firstSample + at, blockSize);
            plugin.process (buffer, block.midi);

            stretch.calls[b] = { counter.count(), counter.frees() };
            for (int c = 0; c < 2; ++c)
                stretch.output.copyFrom (c, at, buffer, c, 0, blockSize);
        }
    }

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

// Whether this build sees the heap calls of the host program and of the loaded plug-in.
bool watchHostAndPlugin (Format format)
{
   #if JUCE_WINDOWS
    return AllocationCounter::watchModule (GetModuleHandleW (nullptr))
        && AllocationCounter::watchModule (GetModuleHandleW (pluginModuleFile (format).getFullPathName().toWideCharPointer()));
   #else
    juce::ignoreUnused (format);
    return AllocationCounter::watchModule (nullptr);
   #endif
}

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
      thread). So the blocks move a parameter away and back, both real changes: the host's
      message thread waits plainly while they run. (JUCE's VST3 hosting also hands every value to
      the plug-in's edit controller from its message loop, which sets the plug-in's parameter; a
      value that got there first would leave the audio thread nothing to change, and the flag to
      a later block.)
    The plug-in's parameters end as they were. Every later block, whatever its host events, is
    held to no heap call at all. */
std::vector<HostBlock> warmUp (HostedPlugin& plugin, const std::vector<HostBlock>& blocksToCome)
{
    int mostEvents = 1;
    for (const auto& block : blocksToCome)
        mostEvents = std::max (mostEvents, block.midi.getNumEvents());

    const float was = plugin.parameterValue (mixer);
    std::vector<HostBlock> blocks (2);
    blocks[0].moves.push_back ({ mixer, was > 0.5f ? 0.0f : 1.0f });
    for (int e = 0; e < mostEvents; ++e)
        blocks[0].midi.addEvent (juce::MidiMessage::aftertouchChange (1, 60, 0), e);
    blocks[1].moves.push_back ({ mixer, was });
    return blocks;
}

std::string describe (const std::vector<HeapCalls>& calls)
{
    int64_t allocations = 0, frees = 0, blocksWithCalls = 0, first = -1;
    for (size_t b = 0; b < calls.size(); ++b)
    {
        allocations += calls[b].allocations;
        frees += calls[b].frees;
        if (calls[b].allocations + calls[b].frees > 0)
        {
            ++blocksWithCalls;
            if (first < 0)
                first = static_cast<int64_t> (b);
        }
    }

    std::ostringstream text;
    text << allocations << " allocations and " << frees << " frees in " << blocksWithCalls << " of blocks 0 to "
         << calls.size() - 1;
    if (first >= 0)
        text << ", the first in block " << first << " (" << calls[static_cast<size_t> (first)].allocations
             << " allocations, " << calls[static_cast<size_t> (first)].frees << " frees)";
    return text.str();
}

std::string noHeapCalls (const Stretch& stretch)
{
    return describe (std::vector<HeapCalls> (stretch.calls.size()));
}

class RealtimeHostTest : public ::testing::TestWithParam<Format>
{
};
} // namespace

// Two block sizes, each run starting in either MIDI mode (the mode a host's switch takes effect
// in is set when the plug-in is prepared; the switches during the run go through too).
TEST_P (RealtimeHostTest, TheAudioThreadNeverTouchesTheHeap)
{
    if (! AllocationCounter::canCount())
        GTEST_SKIP() << "heap calls cannot be counted in this build";

    for (const int blockSize : { 256, 1000 })
    {
        for (const bool single : { false, true })
        {
            const auto run = std::to_string (blockSize) + "-sample blocks, starting in " + (single ? "Single" : "Multi") + " mode";
            auto plugin = HostedPlugin::load (GetParam());
            ASSERT_NE (plugin, nullptr) << run;
            ASSERT_TRUE (watchHostAndPlugin (GetParam())) << "the heap calls of the host and the plug-in cannot be watched";

            plugin->setParameterValue (midiMode, single ? 1.0f : 0.0f);
            const auto blocks = programme (blockSize);
            plugin->prepare (sampleRate, blockSize);

            AudioThread audio (*plugin, blockSize);
            audio.run (warmUp (*plugin, blocks), AudioThread::MessageThread::waitsPlainly);
            const auto stretch = audio.run (blocks, AudioThread::MessageThread::runsItsLoop);
            EXPECT_EQ (describe (stretch.calls), noHeapCalls (stretch)) << run;
        }
    }
}

namespace
{
// The output's level against the input's over a stretch's seconds [from, to), in dB; the input
// as the plug-in delays it, by the latency it reports.
double levelAgainstInput (const AudioThread& audio, const Stretch& stretch, int latency, double from, double to)
{
    const auto first = static_cast<int> (from * sampleRate), end = static_cast<int> (to * sampleRate);
    double out = 0.0, in = 0.0;
    for (int c = 0; c < 2; ++c)
    {
        for (int n = first; n < end; ++n)
        {
            const double y = stretch.output.getSample (c, n), x = audio.inputAt (c, stretch.firstSample + n - latency);
            out += y * y;
            in += x * x;
        }
    }
    return measure::decibels (std::sqrt (out), std::sqrt (in));
}

// The Single-mode fade-in: from silence to the input's level in 0.2 s. At rest the plug-in passes
// its input through, so the level rises as the fade's gain does.
void expectFadeIn (const AudioThread& audio, const Stretch& stretch, int latency, const std::string& after)
{
    EXPECT_LT (levelAgainstInput (audio, stretch, latency, 0.0, 0.01), -20.0) << "the first 10 ms " << after << ": not silent";
    EXPECT_NEAR (levelAgainstInput (audio, stretch, latency, 0.095, 0.105), -6.0, 1.0) << "0.1 s " << after << ": not half the level";
    EXPECT_NEAR (levelAgainstInput (audio, stretch, latency, 0.25, 0.5), 0.0, 0.1) << "from 0.25 s " << after << ": not the full level";
}

std::vector<HostBlock> restFor (double seconds, int blockSize)
{
    return std::vector<HostBlock> (static_cast<size_t> (std::ceil (seconds * sampleRate / blockSize)));
}
} // namespace

// The quiet paths: a fresh instance at its defaults with no host events (Single mode, wheels
// centred), where the output settles on the plain input, and the Single-mode fade-in, which the
// window starts when it opens in Single mode and again when a host's switch from Multi to Single
// reaches its MIDI button. The window opens and the mode switches while no block is processed,
// so the next counted block is the first to fade, and the output's level says the fade ran.
TEST_P (RealtimeHostTest, AtRestAndWhileTheWindowFadesTheOutputInTheAudioThreadNeverTouchesTheHeap)
{
    if (! AllocationCounter::canCount())
        GTEST_SKIP() << "heap calls cannot be counted in this build";

    constexpr int blockSize = 256;
    handleXErrorsAsAHostDoes();
    auto plugin = HostedPlugin::load (GetParam());
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (watchHostAndPlugin (GetParam())) << "the heap calls of the host and the plug-in cannot be watched";
    plugin->prepare (sampleRate, blockSize);
    const auto latency = plugin->latency();

    const auto restBlocks = restFor (1.0, blockSize);
    AudioThread audio (*plugin, blockSize);
    audio.run (warmUp (*plugin, restBlocks), AudioThread::MessageThread::waitsPlainly);

    const auto rest = audio.run (restBlocks, AudioThread::MessageThread::runsItsLoop);
    EXPECT_EQ (describe (rest.calls), noHeapCalls (rest)) << "at rest";
    // Settled: from 0.2 s on, the output is the input as delayed.
    int64_t changed = 0;
    for (int c = 0; c < 2; ++c)
        for (int n = static_cast<int> (0.2 * sampleRate); n < rest.output.getNumSamples(); ++n)
            changed += rest.output.getSample (c, n) != audio.inputAt (c, rest.firstSample + n - latency) ? 1 : 0;
    EXPECT_EQ (changed, 0) << "at rest the output is not the input, delayed by the " << latency << " samples of latency";

    ASSERT_TRUE (plugin->openWindow()) << "the plug-in's window did not open (the test needs a display)";
    EXPECT_TRUE (MessageLoop::deliverPostedCalls()) << "the calls posted as the window opened never arrived";
    const auto opened = audio.run (restFor (0.5, blockSize), AudioThread::MessageThread::runsItsLoop);
    EXPECT_EQ (describe (opened.calls), noHeapCalls (opened)) << "as the window opened in Single mode";
    EXPECT_NEAR (levelAgainstInput (audio, opened, latency, 0.0, 0.5), 0.0, 0.001) << "the output changed as the window opened";

    // The host's switch reaches the processor at its next block; Multi with no note held and the
    // mixer fully wet is silent.
    plugin->setParameterValue (midiMode, 0.0f);
    EXPECT_TRUE (MessageLoop::deliverPostedCalls()) << "the calls posted by the switch to Multi never arrived";
    const auto multi = audio.run (restFor (0.3, blockSize), AudioThread::MessageThread::runsItsLoop);
    EXPECT_EQ (describe (multi.calls), noHeapCalls (multi)) << "in Multi mode with the window open";
    EXPECT_LT (levelAgainstInput (audio, multi, latency, 0.1, 0.3), -80.0) << "the host's switch to Multi was not heard";

    plugin->setParameterValue (midiMode, 1.0f);
    EXPECT_TRUE (MessageLoop::deliverPostedCalls()) << "the calls posted by the switch to Single never arrived";
    const auto single = audio.run (restFor (0.5, blockSize), AudioThread::MessageThread::runsItsLoop);
    EXPECT_EQ (describe (single.calls), noHeapCalls (single)) << "after the host's switch to Single with the window open";
    expectFadeIn (audio, single, latency, "after the host's switch to Single with the window open");

    plugin->closeWindow();
}

MORVELANTE_FOR_EACH_FORMAT (RealtimeHostTest);
