#include "processor/MorvelanteAudioProcessor.h"
#include "AllocationCounter.h"
#include "InProcessAudioThread.h"
#include "MessageLoop.h"
#include "OutputLevel.h"
#include "PointerSteps.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using WindowTestSupport::OpenWindow;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int midiMode = 15; // as hosts number it
} // namespace

// Audio plays on its own thread while the window is open and the message loop runs. Every switch
// to Single, by the host (sent with a block, as a playing DAW sends automation) or by a click on
// the window's MIDI button (made while no block is processed), fades the output in from silence
// over 0.2 s; opening the window changes nothing. No block touches the heap or writes to the
// system, the switches' and the fade's included.
TEST (Realtime, TheFadeInAfterASwitchToSingleNeverTouchesTheHeap)
{
    if (! AllocationCounter::available())
        GTEST_SKIP() << "allocation counting is not available in this build";

    enum class Switch { none, host, click };
    const struct { const char* name; Switch by; } cases[] = {
        { "the window opens in Single mode (no fade)", Switch::none },
        { "the host switches the open window's processor to Single", Switch::host },
        { "a click on the MIDI button switches to Single", Switch::click },
    };

    const auto running = CountedAudioThread::MessageThread::runsItsLoop;
    for (const auto& c : cases)
    {
        // Audio runs at rest for a while before the window opens, so that the delayed input
        // comes out in full.
        std::unique_ptr<InProcessAudioThread> audio;
        OpenWindow window (sampleRate, [&audio] (MorvelanteAudioProcessor& p)
        {
            audio = std::make_unique<InProcessAudioThread> (p, 2, blockSize);
            audio->run (restFor (0.3, sampleRate, blockSize), CountedAudioThread::MessageThread::waitsPlainly);
        });
        auto& processor = window.processor;
        const int latency = processor.getLatencySamples();

        std::unique_ptr<ServerPointer> pointer;
        if (c.by == Switch::click)
        {
            pointer = std::make_unique<ServerPointer>();
            ASSERT_TRUE (PointerSteps::showForThePointer (window, *pointer)) << c.name;
        }
        ASSERT_TRUE (MessageLoop::deliverPostedCalls()) << c.name << ": the calls posted as the window opened never arrived";

        // The blocks after a switch to the given mode: the host's comes with the first of them,
        // a click before them.
        const auto switchingTo = [&] (bool single, double seconds)
        {
            auto blocks = restFor (seconds, sampleRate, blockSize);
            if (c.by == Switch::host)
            {
                blocks.front().moves.push_back ({ midiMode, single ? 1.0f : 0.0f });
            }
            else
            {
                EXPECT_TRUE (PointerSteps::click (*pointer, window.panel().midiButton)) << c.name;
            }
            return blocks;
        };

        if (c.by == Switch::none)
        {
            const auto opened = audio->run (restFor (0.4, sampleRate, blockSize), running);
            EXPECT_EQ (samplesNotTheDelayedInput (*audio, opened, sampleRate, latency, 0.0), 0)
                << c.name << ": the output changed as the window opened";
            EXPECT_EQ (describe (opened.calls), noCalls (opened)) << c.name;
        }
        else
        {
            // A stretch in Multi mode, then back to Single.
            const auto multi = audio->run (switchingTo (false, 0.1), running);
            EXPECT_LT (levelAgainstInput (*audio, multi, sampleRate, latency, 0.05, 0.1), -80.0)
                << c.name << ": the switch to Multi was not heard";
            EXPECT_EQ (describe (multi.calls), noCalls (multi)) << c.name << ", the switch to Multi";

            const auto single = audio->run (switchingTo (true, 0.5), running);
            expectFadeIn (*audio, single, sampleRate, latency, std::string ("after ") + c.name);
            EXPECT_EQ (describe (single.calls), noCalls (single)) << c.name << ", the switch to Single";
        }

        audio.reset(); // before the window and its processor go
    }
}
