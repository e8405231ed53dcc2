#include "AllocationCounter.h"
#include "FormatParam.h"
#include "MessageLoop.h"
#include "SignalAnalysis.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <sstream>
#include <thread>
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
    while notes, pitch bend, parameter moves, bypass and MIDI-mode switches come and go: the host's
    code, the format wrapper's and the plug-in's alike, so the framework's wrapper is held to the
    same rule as the processor. */

namespace
{
using Format = HostedPlugin::Format;

// Parameter indices as hosts see them.
enum Parameter { pitchWheel = 2, mixer = 13, midiMode = 15, numParameters = 16 };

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

// Runs the programme on a thread of its own, as a host's audio thread, while this thread runs
// the host's message loop; returns each block's heap calls, host events included.
std::vector<HeapCalls> runOnAudioThread (HostedPlugin& plugin, const std::vector<HostBlock>& blocks, int blockSize)
{
    std::vector<HeapCalls> calls (blocks.size());
    const auto input = measure::noise (static_cast<size_t> (blockSize) * blocks.size() * 2, 7);
    juce::AudioBuffer<float> buffer (2, blockSize);
    std::atomic<bool> finished { false };

    std::thread audio ([&]
    {
        bool bypassed = false;
        for (size_t b = 0; b < blocks.size(); ++b)
        {
            const AllocationCounter counter;
            const auto& block = blocks[b];
            for (const auto& move : block.moves)
                plugin.setParameterValue (move.parameter, move.value);
            if (block.bypassed != bypassed)
                plugin.setBypassed (bypassed = block.bypassed);

            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, input.data() + (2 * b + static_cast<size_t> (c)) * static_cast<size_t> (blockSize), blockSize);
            plugin.process (buffer, block.midi);

            calls[b] = { counter.count(), counter.frees() };
        }
        finished = true;
    });

    // A slow thread is waited for; one that hangs has been reported before the join hangs too.
    EXPECT_TRUE (MessageLoop::runUntil ([&] { return finished.load(); }))
        << "the audio thread did not get through its " << blocks.size() << " blocks before the ceiling";
    audio.join();
    return calls;
}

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

// Block 0, the first after activation, is not counted: JUCE's VST3 hosting, the test host here,
// sizes its own buffers in its first block, and there the format wrappers also make what each
// keeps per calling thread, a flag set around parameter changes (the C runtime gives the VST3
// wrapper's thread_local its storage on a thread's first use, and the VST2 wrapper's
// ThreadLocalValue allocates its holder), once in the life of a host's audio thread. Every later
// block, whatever its host events, is held to no heap call at all.
constexpr size_t firstCountedBlock = 1;

std::string describe (const std::vector<HeapCalls>& calls)
{
    int64_t allocations = 0, frees = 0, blocksWithCalls = 0, first = -1;
    for (size_t b = firstCountedBlock; b < calls.size(); ++b)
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
    text << allocations << " allocations and " << frees << " frees in " << blocksWithCalls << " of blocks "
         << firstCountedBlock << " to " << calls.size() - 1;
    if (first >= 0)
        text << ", the first in block " << first << " (" << calls[static_cast<size_t> (first)].allocations
             << " allocations, " << calls[static_cast<size_t> (first)].frees << " frees)";
    return text.str();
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
            plugin->prepare (48000.0, blockSize);

            const auto calls = runOnAudioThread (*plugin, blocks, blockSize);
            EXPECT_EQ (describe (calls), describe (std::vector<HeapCalls> (calls.size()))) << run;
        }
    }
}

MORVELANTE_FOR_EACH_FORMAT (RealtimeHostTest);
