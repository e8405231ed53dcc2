#include "processor/MorvelanteAudioProcessor.h"
#include "AllocationCounter.h"
#include "ChannelLayout.h"
#include "InProcessAudioThread.h"
#include "OutputLevel.h"
#include "SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <random>
#include <thread>

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <sys/socket.h>
 #include <sys/uio.h>
 #include <unistd.h>
#endif

// After prepareToPlay the audio thread must not touch the heap: not for MIDI, not for pitch
// bend (which sets a parameter and notifies the host), not in either mode.
TEST (Realtime, ProcessBlockNeverAllocatesAfterPrepare)
{
    if (! AllocationCounter::available())
        GTEST_SKIP() << "allocation counting is not available in this build";

    for (const int channels : { 2, 1 })
    {
        MorvelanteAudioProcessor processor;
        ASSERT_TRUE (setChannels (processor, channels));
        processor.prepareToPlay (48000.0, 256);

        std::mt19937 random (11);
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        juce::AudioBuffer<float> block (channels, 256);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);
        int64_t heapCalls = 0; // allocations and frees

        for (int b = 0; b < 600; ++b)
        {
            // What the host does between blocks: automation, and from time to time a mode switch.
            processor.setParameterFromValue ("mainWheelPar", unit (random));
            processor.setParameterFromValue ("timbWheelPar", unit (random));
            processor.setParameterFromValue ("toggleSize", b % 100 < 50 ? 1.0f : 0.0f);
            processor.setParameterFromValue ("mixerPar", unit (random));
            processor.setParameterFromValue ("midiOptions", (b / 150) % 2 == 0 ? 1.0f : 0.0f);

            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < 256; ++i)
                    block.setSample (c, i, unit (random) - 0.5f);

            midi.clear();
            const int note = 40 + (b * 7) % 40;
            midi.addEvent (juce::MidiMessage::noteOn (1 + b % 16, note, 0.7f), b % 256);
            if (b % 3 == 0)
                midi.addEvent (juce::MidiMessage::noteOff (1, 40 + ((b - 9) * 7) % 40), 10);
            if (b % 5 == 0)
                midi.addEvent (juce::MidiMessage::pitchWheel (1, (b * 331) % 16384), 20);
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, b % 128), 30);

            const AllocationCounter counter;
            if (b % 50 == 49)
                processor.processBlockBypassed (block, midi);
            else
                processor.processBlock (block, midi);
            heapCalls += counter.count() + counter.frees();
        }

        EXPECT_EQ (heapCalls, 0) << channels << " channel(s)";
    }
}

TEST (Realtime, CounterSeesAllocations)
{
    if (! AllocationCounter::available())
        GTEST_SKIP() << "allocation counting is not available in this build";
    const AllocationCounter counter;
    int* volatile p = new int (3);
    delete p;
    void* volatile raw = std::malloc (64);
    std::free (raw);
    std::free (nullptr); // gives nothing back: no call on the heap
    EXPECT_EQ (counter.count(), 2);
    EXPECT_EQ (counter.frees(), 2);
}

// Each mutex lock and try-lock counts once, on the thread that made it, a try-lock that fails
// as well, and the mutex still locks: these are what the framework's CriticalSection and the C++
// runtime's std::mutex come down to.
TEST (Realtime, CounterSeesLocks)
{
    if (! AllocationCounter::canCountLocks())
        GTEST_SKIP() << "lock calls are not counted in this build";

    juce::CriticalSection section;
    std::mutex mutex;
    int64_t locks = 0, otherThreadLocks = 0;
    bool otherThreadGotIt = true;
    {
        const AllocationCounter counter;
        const juce::ScopedLock lock (section);
        {
            const juce::ScopedTryLock again (section); // the section is reentrant: it succeeds
            EXPECT_TRUE (again.isLocked());
        }
        {
            const std::lock_guard<std::mutex> guard (mutex);
        }
        locks = counter.lockCalls();

        std::thread other ([&]
        {
            const AllocationCounter otherCounter;
            otherThreadGotIt = section.tryEnter();
            otherThreadLocks = otherCounter.lockCalls();
            if (otherThreadGotIt)
                section.exit();
        });
        other.join();
    }
    EXPECT_EQ (locks, 3);
    EXPECT_FALSE (otherThreadGotIt) << "a section held by one thread was taken by another";
    EXPECT_EQ (otherThreadLocks, 1);
}

// Each call that hands data to the system counts once, and still does its work: what was sent
// arrives. These are the calls JUCE's message posting makes (a byte written to the message
// thread's socket on Linux, PostMessage on Windows), and that X and file output make.
TEST (Realtime, CounterSeesSystemWrites)
{
    if (! AllocationCounter::available())
        GTEST_SKIP() << "counting is not available in this build";

   #if JUCE_WINDOWS
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    ASSERT_TRUE (CreatePipe (&readEnd, &writeEnd, nullptr, 0));
    MSG message {};
    PeekMessageW (&message, nullptr, 0, 0, PM_NOREMOVE); // gives this thread its message queue

    const AllocationCounter counter;
    DWORD written = 0;
    EXPECT_TRUE (WriteFile (writeEnd, "ab", 2, &written, nullptr));
    EXPECT_TRUE (PostMessageW (nullptr, WM_USER + 7, 0, 0));
    const auto writes = counter.systemWrites();
    EXPECT_EQ (writes, 2);

    char arrived[3] = {};
    DWORD read = 0;
    EXPECT_TRUE (ReadFile (readEnd, arrived, 2, &read, nullptr));
    EXPECT_STREQ (arrived, "ab");
    EXPECT_TRUE (PeekMessageW (&message, nullptr, WM_USER + 7, WM_USER + 7, PM_REMOVE));
    CloseHandle (readEnd);
    CloseHandle (writeEnd);
   #else
    int ends[2] = { -1, -1 };
    ASSERT_EQ (socketpair (AF_UNIX, SOCK_STREAM, 0, ends), 0);

    const AllocationCounter counter;
    char piece[] = "b";
    iovec vector[] = { { piece, 1 } };
    msghdr header {};
    header.msg_iov = vector;
    header.msg_iovlen = 1;
    EXPECT_EQ (write (ends[0], "a", 1), 1);
    EXPECT_EQ (writev (ends[0], vector, 1), 1);
    EXPECT_EQ (send (ends[0], "c", 1, 0), 1);
    EXPECT_EQ (sendto (ends[0], "d", 1, 0, nullptr, 0), 1);
    EXPECT_EQ (sendmsg (ends[0], &header, 0), 1);
    const auto writes = counter.systemWrites(), allocations = counter.count();
    EXPECT_EQ (writes, 5);
    EXPECT_EQ (allocations, 0);

    char arrived[6] = {};
    size_t got = 0;
    while (got < 5)
    {
        const auto n = read (ends[1], arrived + got, 5 - got);
        ASSERT_GT (n, 0);
        got += static_cast<size_t> (n);
    }
    EXPECT_STREQ (arrived, "abcdb");
    close (ends[0]);
    close (ends[1]);
   #endif
}

// A fresh instance at its defaults (Single mode, both wheels centred, no notes) is what a host
// runs most of the time: its output crossfades to the plain delayed input and stays there,
// touching the heap in no block.
TEST (Realtime, AnIdleInstanceAtItsDefaultsNeverTouchesTheHeap)
{
    if (! AllocationCounter::available())
        GTEST_SKIP() << "allocation counting is not available in this build";

    for (const int channels : { 2, 1 })
    {
        constexpr double rate = 48000.0;
        MorvelanteAudioProcessor processor;
        ASSERT_TRUE (setChannels (processor, channels));
        processor.prepareToPlay (rate, 256);
        const int latency = processor.getLatencySamples();

        InProcessAudioThread audio (processor, channels, 256);
        const auto stretch = audio.run (restFor (1.0, rate, 256), CountedAudioThread::MessageThread::waitsPlainly);

        EXPECT_EQ (describe (stretch.calls), noCalls (stretch)) << channels << " channel(s)";

        // The crossfade to the input ran in the counted blocks: it starts at prepare and takes
        // 50 ms, after which the plug-in passes its input through exactly, one latency later.
        const auto settled = (latency + 0.05 * rate + 1.0) / rate;
        EXPECT_EQ (samplesNotTheDelayedInput (audio, stretch, rate, latency, settled), 0)
            << channels << " channel(s): the idle output is not the input one latency later";
    }
}

