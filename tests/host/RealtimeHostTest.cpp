#include "AllocationCounter.h"
#include "FormatParam.h"
#include "HostAudioThread.h"
#include "HostXErrors.h"
#include "MessageLoop.h"
#include "OutputLevel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#if JUCE_WINDOWS
 #include "PluginModule.h"

 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#endif

/*  A host's audio thread must never wait, and a heap call can: the allocator takes locks that
    other threads hold, and asks the system for memory; so can a call that hands data to the
    system, such as the write to the message thread's socket with which JUCE posts a message.
    This hosts each built plug-in file as a DAW does, gives it a thread of its own for audio, and
    counts every such call that thread makes while notes, pitch bend, parameter moves, bypass and
    MIDI-mode switches come and go, with the plug-in's window closed and open, and while nothing
    happens at all or the output fades in after a switch to Single mode: the host's code, the
    format wrapper's and the plug-in's alike, so the framework's wrapper is held to the same rule
    as the processor. */

namespace
{
using Format = HostedPlugin::Format;

// Parameter indices as hosts see them.
enum Parameter { pitchWheel = 2, mixer = 13, midiMode = 15, numParameters = 16 };

constexpr double sampleRate = 48000.0;
constexpr int blocksPerRun = 300;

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

// Whether this build sees the heap calls (and the writes to the system) of the host program and
// of the loaded plug-in.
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

            HostAudioThread audio (*plugin, blockSize);
            audio.run (warmUp (*plugin, blocks), HostAudioThread::MessageThread::waitsPlainly);
            const auto stretch = audio.run (blocks, HostAudioThread::MessageThread::runsItsLoop);
            EXPECT_EQ (describe (stretch.calls), noCalls (stretch)) << run;
        }
    }
}

namespace
{
constexpr int windowTestBlockSize = 256;

/*  Plays the programme twice on a fresh instance, its audio thread warmed up first, with the
    host's transport playing or stopped and the plug-in's window open or closed all along, the
    host's message loop running; returns the two rounds. A failure to set it up is reported, and
    then nothing is returned. */
std::vector<Stretch> playProgrammeTwice (Format format, bool playing, bool windowOpen)
{
    const auto plugin = HostedPlugin::load (format);
    if (plugin == nullptr)
    {
        ADD_FAILURE() << "the plug-in did not load";
        return {};
    }
    if (! watchHostAndPlugin (format))
    {
        ADD_FAILURE() << "the calls of the host and the plug-in cannot be watched";
        return {};
    }

    plugin->setPlaying (playing);
    const auto blocks = programme (windowTestBlockSize);
    plugin->prepare (sampleRate, windowTestBlockSize);
    if (windowOpen)
    {
        if (! plugin->openWindow())
        {
            ADD_FAILURE() << "the plug-in's window did not open (the test needs a display)";
            return {};
        }
        EXPECT_TRUE (MessageLoop::deliverPostedCalls()) << "the calls posted as the window opened never arrived";
    }

    std::vector<Stretch> rounds;
    {
        HostAudioThread audio (*plugin, windowTestBlockSize);
        audio.run (warmUp (*plugin, blocks), HostAudioThread::MessageThread::waitsPlainly);
        for (int round = 0; round < 2; ++round)
            rounds.push_back (audio.run (blocks, HostAudioThread::MessageThread::runsItsLoop));
    }
    if (windowOpen)
        plugin->closeWindow();
    return rounds;
}
} // namespace

/*  The same automation of every parameter, pitch bends, notes and bypass, with the plug-in's
    window open all along and the host's message loop running, as a DAW plays a track while its
    user looks at the plug-in. The host sends its parameter changes with the blocks, from the
    audio thread: a VST2 host through setParameter there, a VST3 host in the block's parameter
    changes, which JUCE's VST3 wrapper hands to the plug-in inside process(); while the host
    reports its transport playing, that is the only way they reach it (stopped, the wrapper's edit
    controller also sets them from the message thread), so the window, if it listened to its
    parameters, would hear of each change on the audio thread. A pitch bend moves the pitch
    wheel's parameter from inside the block as well. */
TEST_P (RealtimeHostTest, WindowOpenThroughAutomationAndBendsTheAudioThreadNeverTouchesTheHeapNorWrites)
{
    if (! AllocationCounter::canCount())
        GTEST_SKIP() << "heap calls cannot be counted in this build";

    handleXErrorsAsAHostDoes();
    for (const bool playing : { true, false })
    {
        const std::string run = playing ? "the host playing" : "the host stopped";
        const auto rounds = playProgrammeTwice (GetParam(), playing, true);
        ASSERT_FALSE (rounds.empty()) << run;
        for (size_t round = 0; round < rounds.size(); ++round)
            EXPECT_EQ (describe (rounds[round].calls), noCalls (rounds[round])) << "the window open, " << run << ", round " << round + 1;
    }
}

/*  The window is only a view: with it open the audio thread takes no lock that it does not take
    with the window closed. It does take locks: the format wrappers hold the processor's callback
    lock around each block, and a parameter locks its list of listeners as its value changes. So
    two fresh instances, the same but for the window, each with its own audio thread, play the
    same automation of every parameter, bends, notes and bypass, with the host playing (a VST3
    host's changes then come only through process()), and every block must take as many locks
    with the window open as with it closed. A round with the window closed that counted no lock
    at all means the counter saw nothing, and the comparison would prove nothing. */
TEST_P (RealtimeHostTest, WindowOpenTheAudioThreadTakesNoLockItDoesNotTakeWithTheWindowClosed)
{
    if (! AllocationCounter::canCountLocks())
        GTEST_SKIP() << "lock calls cannot be counted in this build";

    handleXErrorsAsAHostDoes();
    const auto closed = playProgrammeTwice (GetParam(), true, false);
    const auto open = playProgrammeTwice (GetParam(), true, true);
    ASSERT_EQ (closed.size(), open.size());

    for (size_t round = 0; round < open.size(); ++round)
    {
        EXPECT_GT (lockCalls (closed[round]), 0)
            << "round " << round + 1 << ": the counter saw no lock call on the audio thread with the window closed, "
            << "though the format wrapper locks around every block; the comparison below proves nothing";
        EXPECT_EQ (lockCallsAgainst (closed[round], "with the window closed", open[round], "with it open"), std::string())
            << "round " << round + 1;
    }
}

namespace
{
// The blocks of a stretch that begins with the host switching the MIDI mode, sent with the block.
std::vector<HostBlock> switchingTo (bool single, double seconds, int blockSize)
{
    auto blocks = restFor (seconds, sampleRate, blockSize);
    blocks.front().moves.push_back ({ midiMode, single ? 1.0f : 0.0f });
    return blocks;
}

} // namespace

// The quiet paths: a fresh instance at its defaults with no host events (Single mode, wheels
// centred), where the output settles on the plain input; the window opening on it, which changes
// nothing that comes out; and the Single-mode fade-in after a host's switch from Multi to Single,
// with the window closed and open alike. The window opens while no block is processed; the
// switches come with the first block of a stretch, so the stretch's output begins with the fade.
TEST_P (RealtimeHostTest, AtRestTheWindowChangesNothingAndTheFadeInAfterASwitchToSingleNeverTouchesTheHeap)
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

    const auto restBlocks = restFor (1.0, sampleRate, blockSize);
    HostAudioThread audio (*plugin, blockSize);
    audio.run (warmUp (*plugin, restBlocks), HostAudioThread::MessageThread::waitsPlainly);

    const auto rest = audio.run (restBlocks, HostAudioThread::MessageThread::runsItsLoop);
    EXPECT_EQ (describe (rest.calls), noCalls (rest)) << "at rest";
    // Settled: from 0.2 s on, the output is the input as delayed.
    EXPECT_EQ (samplesNotTheDelayedInput (audio, rest, sampleRate, latency, 0.2), 0)
        << "at rest the output is not the input, delayed by the " << latency << " samples of latency";

    for (const bool windowOpen : { false, true })
    {
        const std::string window = windowOpen ? "the window open" : "the window closed";
        if (windowOpen)
        {
            ASSERT_TRUE (plugin->openWindow()) << "the plug-in's window did not open (the test needs a display)";
            EXPECT_TRUE (MessageLoop::deliverPostedCalls()) << "the calls posted as the window opened never arrived";
            const auto opened = audio.run (restFor (0.5, sampleRate, blockSize), HostAudioThread::MessageThread::runsItsLoop);
            EXPECT_EQ (describe (opened.calls), noCalls (opened)) << "as the window opened";
            EXPECT_EQ (samplesNotTheDelayedInput (audio, opened, sampleRate, latency, 0.0), 0)
                << "the output changed as the window opened: it is no longer the input, delayed by the " << latency << " samples of latency";
        }

        // Multi with no note held and the mixer fully wet is silent.
        const auto multi = audio.run (switchingTo (false, 0.3, blockSize), HostAudioThread::MessageThread::runsItsLoop);
        EXPECT_EQ (describe (multi.calls), noCalls (multi)) << "in Multi mode, " << window;
        EXPECT_LT (levelAgainstInput (audio, multi, sampleRate, latency, 0.1, 0.3), -80.0)
            << "the host's switch to Multi, " << window << ", did not reach the sound";

        const auto single = audio.run (switchingTo (true, 0.5, blockSize), HostAudioThread::MessageThread::runsItsLoop);
        EXPECT_EQ (describe (single.calls), noCalls (single)) << "after the host's switch to Single, " << window;
        expectFadeIn (audio, single, sampleRate, latency, "after the host's switch to Single, " + window);
    }

    plugin->closeWindow();
}

MORVELANTE_FOR_EACH_FORMAT (RealtimeHostTest);
