#include "processor/MorvelanteAudioProcessor.h"
#include "AllocationCounter.h"
#include "ServerPointer.h"
#include "SignalAnalysis.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using WindowTestSupport::OpenWindow;
using WindowTestSupport::runMessageLoopUntil;

namespace
{
constexpr double streamRate = 48000.0;
constexpr int streamBlock = 256;

// A host's audio stream: blocks of noise at 48 kHz, every heap call made in the block calls
// counted, and what goes into and comes out of channel 0 kept for listening to.
class Stream
{
public:
    explicit Stream (int numChannels) : block (numChannels, streamBlock) {}

    void play (MorvelanteAudioProcessor& processor, double seconds)
    {
        const auto count = static_cast<int> (std::ceil (seconds * streamRate / streamBlock));
        for (int b = 0; b < count; ++b)
        {
            for (int c = 0; c < block.getNumChannels(); ++c)
                for (int i = 0; i < streamBlock; ++i)
                    block.setSample (c, i, unit (random) - 0.5f);
            input.insert (input.end(), block.getReadPointer (0), block.getReadPointer (0) + streamBlock);
            midi.clear();

            const AllocationCounter counter;
            processor.processBlock (block, midi);
            const auto allocations = counter.count(), frees = counter.frees();
            heapCallsPerBlock.push_back ({ allocations, frees });

            output.insert (output.end(), block.getReadPointer (0), block.getReadPointer (0) + streamBlock);
        }
    }

    // Seconds of audio played so far.
    double now() const { return static_cast<double> (output.size()) / streamRate; }

    // The output's level against the input's as it comes out of the plug-in (later by the
    // latency), between two times of the output in seconds.
    double gainBetween (double from, double to, int latency) const
    {
        const auto first = static_cast<int> (from * streamRate);
        const auto length = static_cast<int> (to * streamRate) - first;
        return measure::rms (output.data() + first, length) / measure::rms (input.data() + first - latency, length);
    }

    // The blocks that called the heap, from the block that starts at a time of the stream on.
    int blocksTouchingTheHeap (double from = 0.0) const
    {
        int touching = 0;
        for (auto b = firstBlockAt (from); b < heapCallsPerBlock.size(); ++b)
            touching += heapCallsPerBlock[b].first + heapCallsPerBlock[b].second > 0 ? 1 : 0;
        return touching;
    }

    // What those blocks did, for a failure message.
    std::string heapCalls (double from = 0.0) const
    {
        int64_t allocations = 0, frees = 0;
        double first = -1.0;
        for (auto b = firstBlockAt (from); b < heapCallsPerBlock.size(); ++b)
        {
            allocations += heapCallsPerBlock[b].first;
            frees += heapCallsPerBlock[b].second;
            if (first < 0.0 && heapCallsPerBlock[b].first + heapCallsPerBlock[b].second > 0)
                first = static_cast<double> (b * streamBlock) / streamRate;
        }

        std::ostringstream text;
        text << std::fixed << std::setprecision (3) << allocations << " allocations and " << frees << " frees in "
             << blocksTouchingTheHeap (from) << " of the " << heapCallsPerBlock.size() - firstBlockAt (from) << " blocks from "
             << from << " s on (" << streamBlock << " samples at " << static_cast<int> (streamRate) << " Hz)";
        if (first >= 0.0)
            text << ", the first at " << first << " s";
        return text.str();
    }

    std::vector<float> input, output;

private:
    static size_t firstBlockAt (double time) { return static_cast<size_t> (std::lround (time * streamRate / streamBlock)); }

    std::vector<std::pair<int64_t, int64_t>> heapCallsPerBlock; // allocations, frees
    juce::AudioBuffer<float> block;
    juce::MidiBuffer midi;
    std::mt19937 random { 23 };
    std::uniform_real_distribution<float> unit { 0.0f, 1.0f };
};

// A click of the display's pointer on the window's MIDI button, as a person's: onto the button,
// the left button down and up, each step waited for at the button before the next is sent.
::testing::AssertionResult clickMidiButton (OpenWindow& window, ServerPointer& pointer)
{
    auto& button = window.panel().midiButton;
    const auto mode = window.processor.singleMode.load();
    const auto onScreen = button.localPointToGlobal (button.getLocalBounds().getCentre());
    const auto physical = juce::Desktop::getInstance().getDisplays().logicalToPhysical (onScreen);

    pointer.moveTo (physical.x, physical.y);
    if (! runMessageLoopUntil ([&] { return button.isOver(); }))
        return ::testing::AssertionFailure() << "the pointer's move onto the MIDI button never reached it";

    pointer.pressLeft();
    if (! runMessageLoopUntil ([&] { return button.isDown(); }))
        return ::testing::AssertionFailure() << "the press on the MIDI button never reached it";

    pointer.releaseLeft();
    if (! runMessageLoopUntil ([&] { return window.processor.singleMode.load() != mode; }))
        return ::testing::AssertionFailure() << "the click on the MIDI button never switched the mode";

    return ::testing::AssertionSuccess();
}
} // namespace

// After prepareToPlay the audio thread must not touch the heap: not for MIDI, not for pitch
// bend (which sets a parameter and notifies the host), not in either mode.
TEST (Realtime, ProcessBlockNeverAllocatesAfterPrepare)
{
    if (! AllocationCounter::available())
        GTEST_SKIP() << "allocation counting is not available in this build";

    for (const int channels : { 2, 1 })
    {
        MorvelanteAudioProcessor processor;
        if (channels == 1)
        {
            juce::AudioProcessor::BusesLayout mono;
            mono.inputBuses.add (juce::AudioChannelSet::mono());
            mono.outputBuses.add (juce::AudioChannelSet::mono());
            ASSERT_TRUE (processor.setBusesLayout (mono));
        }
        processor.prepareToPlay (48000.0, 256);
        processor.pitchBendSteps = 12.0;

        std::mt19937 random (11);
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        juce::AudioBuffer<float> block (channels, 256);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);
        int64_t allocated = 0;

        for (int b = 0; b < 600; ++b)
        {
            // What the host does between blocks: automation, and from time to time a mode switch.
            processor.setParameterFromValue ("mainWheelPar", unit (random));
            processor.setParameterFromValue ("timbWheelPar", unit (random));
            processor.setParameterFromValue ("toggleSize", b % 100 < 50 ? 1.0f : 0.0f);
            processor.setParameterFromValue ("mixerPar", unit (random));
            processor.singleMode = (b / 150) % 2 == 0;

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
            allocated += counter.count();
        }

        EXPECT_EQ (allocated, 0) << channels << " channel(s)";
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

// A fresh instance at its defaults (Single mode, both wheels centred, no notes) is what a host
// runs most of the time: its output crossfades to the plain delayed input and stays there,
// touching the heap in no block.
TEST (Realtime, AnIdleInstanceAtItsDefaultsNeverTouchesTheHeap)
{
    if (! AllocationCounter::available())
        GTEST_SKIP() << "allocation counting is not available in this build";

    for (const int channels : { 2, 1 })
    {
        MorvelanteAudioProcessor processor;
        if (channels == 1)
        {
            juce::AudioProcessor::BusesLayout mono;
            mono.inputBuses.add (juce::AudioChannelSet::mono());
            mono.outputBuses.add (juce::AudioChannelSet::mono());
            ASSERT_TRUE (processor.setBusesLayout (mono));
        }
        processor.prepareToPlay (streamRate, streamBlock);
        const int latency = processor.getLatencySamples();

        Stream stream (channels);
        stream.play (processor, 1.0);

        EXPECT_EQ (stream.blocksTouchingTheHeap(), 0) << channels << " channel(s): " << stream.heapCalls();

        // The crossfade to the input ran in the counted blocks: it starts at prepare and takes
        // 50 ms, after which the plug-in passes its input through exactly, one latency later.
        const auto settled = static_cast<size_t> (latency + static_cast<int> (0.05 * streamRate) + 1);
        EXPECT_EQ (measure::delayOf (stream.input, stream.output, settled), latency)
            << channels << " channel(s): the idle output is not the input one latency later";
    }
}

// The window lowers the output to silence and the processor fades it in again over 0.2 s: when
// the window opens with Single mode restored, and on every switch to Single while it is open,
// by the host (through the MIDI button's attachment) or by a click on the button. The fade runs
// on the audio thread, in the blocks after the switch, and touches the heap in none of them.
TEST (Realtime, TheFadeInAfterASwitchToSingleNeverTouchesTheHeap)
{
    if (! AllocationCounter::available())
        GTEST_SKIP() << "allocation counting is not available in this build";

    enum class Switch { none, host, click };
    const struct { const char* name; Switch by; } cases[] = {
        { "the window opens in Single mode", Switch::none },
        { "the host switches the open window to Single", Switch::host },
        { "a click on the MIDI button switches to Single", Switch::click },
    };

    for (const auto& c : cases)
    {
        Stream stream (2);
        // Audio runs at rest for a while before the window opens, so that the delayed input
        // comes out in full.
        OpenWindow window (streamRate, [&stream] (MorvelanteAudioProcessor& p) { stream.play (p, 0.3); });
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
                EXPECT_EQ (processor.singleMode.load(), single) << c.name;
            };

            // The window's own fade ends; a stretch in Multi mode; back to Single.
            stream.play (processor, 0.3);
            ASSERT_EQ (processor.fadeGain.load(), 1.0f) << c.name << ": the fade after the window opened never ended";
            switchTo (false);
            stream.play (processor, 0.1);
            switchTo (true);
        }

        ASSERT_EQ (processor.fadeGain.load(), 0.0f) << c.name << ": the output was not lowered";
        const auto start = stream.now();
        stream.play (processor, 0.4);

        // Heard: silence at first, half the level halfway through, then the input in full.
        EXPECT_LT (stream.gainBetween (start, start + 0.005, latency), 0.05) << c.name << ": the start of the fade";
        EXPECT_NEAR (stream.gainBetween (start + 0.095, start + 0.105, latency), 0.5, 0.05) << c.name << ": halfway through";
        EXPECT_NEAR (stream.gainBetween (start + 0.2, start + 0.4, latency), 1.0, 0.001) << c.name << ": after 0.2 s";

        EXPECT_EQ (stream.blocksTouchingTheHeap (start), 0) << c.name << ": " << stream.heapCalls (start);
    }
}
