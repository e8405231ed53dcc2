#include "processor/MorvelanteAudioProcessor.h"
#include "AllocationCounter.h"
#include "CountedStream.h"
#include "ServerPointer.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using WindowTestSupport::OpenWindow;
using WindowTestSupport::runMessageLoopUntil;

namespace
{
// A click of the display's pointer on the window's MIDI button, as a person's: onto the button,
// the left button down and up, each step waited for at the button before the next is sent.
::testing::AssertionResult clickMidiButton (OpenWindow& window, ServerPointer& pointer)
{
    auto& button = window.panel().midiButton;
    const auto mode = button.getToggleState();
    const auto onScreen = button.localPointToGlobal (button.getLocalBounds().getCentre());
    const auto physical = juce::Desktop::getInstance().getDisplays().logicalToPhysical (onScreen);

    pointer.moveTo (physical.x, physical.y);
    if (! runMessageLoopUntil ([&] { return button.isOver(); }))
        return ::testing::AssertionFailure() << "the pointer's move onto the MIDI button never reached it";

    pointer.pressLeft();
    if (! runMessageLoopUntil ([&] { return button.isDown(); }))
        return ::testing::AssertionFailure() << "the press on the MIDI button never reached it";

    pointer.releaseLeft();
    if (! runMessageLoopUntil ([&] { return button.getToggleState() != mode; }))
        return ::testing::AssertionFailure() << "the click on the MIDI button never switched the mode";

    return ::testing::AssertionSuccess();
}
} // namespace

// Every switch to Single, by the host or by a click on the window's MIDI button, fades the
// output in from silence over 0.2 s; opening the window changes nothing. The fade runs on the
// audio thread, in the blocks after the switch, and touches the heap in none of them.
TEST (Realtime, TheFadeInAfterASwitchToSingleNeverTouchesTheHeap)
{
    if (! AllocationCounter::available())
        GTEST_SKIP() << "allocation counting is not available in this build";

    enum class Switch { none, host, click };
    const struct { const char* name; Switch by; } cases[] = {
        { "the window opens in Single mode (no fade)", Switch::none },
        { "the host switches the open window to Single", Switch::host },
        { "a click on the MIDI button switches to Single", Switch::click },
    };

    for (const auto& c : cases)
    {
        CountedStream stream (2);
        // Audio runs at rest for a while before the window opens, so that the delayed input
        // comes out in full.
        OpenWindow window (CountedStream::streamRate, [&stream] (MorvelanteAudioProcessor& p) { stream.play (p, 0.3); });
        auto& processor = window.processor;
        const int latency = processor.getLatencySamples();

        if (c.by != Switch::none)
        {
            std::unique_ptr<ServerPointer> pointer;
            if (c.by == Switch::click)
            {
                window.showOnDesktop();
                pointer = std::make_unique<ServerPointer>();
                ASSERT_TRUE (pointer->isReady()) << "no X server with the test extension to move the pointer";
                ASSERT_TRUE (runMessageLoopUntil ([&] { return pointer->isViewable (window.editor->getWindowHandle()); }))
                    << c.name << ": the window never showed on the display";
            }

            const auto switchTo = [&] (bool single)
            {
                if (c.by == Switch::host)
                    window.setNormalised ("midiOptions", single ? 1.0f : 0.0f);
                else
                    EXPECT_TRUE (clickMidiButton (window, *pointer)) << c.name;
                EXPECT_EQ (window.raw ("midiOptions"), single ? 1.0f : 0.0f) << c.name;
            };

            // A stretch in Multi mode; back to Single.
            stream.play (processor, 0.3);
            switchTo (false);
            stream.play (processor, 0.1);
            switchTo (true);
        }

        const auto start = stream.now();
        stream.play (processor, 0.4);

        if (c.by == Switch::none)
        {
            EXPECT_NEAR (stream.gainBetween (start, start + 0.4, latency), 1.0, 0.001) << c.name << ": the output dropped out";
            EXPECT_EQ (stream.blocksTouchingTheHeap (start), 0) << c.name << ": " << stream.heapCalls (start);
            continue;
        }

        // Heard: silence at first, half the level halfway through, then the input in full.
        EXPECT_LT (stream.gainBetween (start, start + 0.005, latency), 0.05) << c.name << ": the start of the fade";
        EXPECT_NEAR (stream.gainBetween (start + 0.095, start + 0.105, latency), 0.5, 0.05) << c.name << ": halfway through";
        EXPECT_NEAR (stream.gainBetween (start + 0.2, start + 0.4, latency), 1.0, 0.001) << c.name << ": after 0.2 s";

        EXPECT_EQ (stream.blocksTouchingTheHeap (start), 0) << c.name << ": " << stream.heapCalls (start);
    }
}
