#include "EditorTestSupport.h"
#include "FollowerFields.h"
#include "PacedAudioThread.h"

#include "editor/EditorMain.h"
#include "editor/MorvelanteAudioProcessorEditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// A song plays while the user picks another pitch range in the window, types a semitone value
// into the pitch wheel or loads a preset. The audio thread runs paced as a host's, and each
// change is made on the message thread at a moment the audio thread does not know: while one
// of its blocks is being processed, the riskiest moment. Every block that begins after the change
// is through must sound the expected pitch: a range change keeps the sounding value, a typed
// value and a loaded wheel are there at once, without gliding.
namespace
{
enum class Change { rangePick, typedValue, stateLoad };

struct Case
{
    Change change;
    bool multi; // Multi mode with eight held notes keeps the audio thread busier
};

std::string nameOf (const Case& c)
{
    const char* change = c.change == Change::rangePick ? "RangePickedInTheWindow"
                         : c.change == Change::typedValue ? "ValueTypedIntoTheWheel"
                                                          : "StateLoaded";
    return std::string (change) + (c.multi ? "InMultiWithEightNotes" : "InSingle");
}

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int changes = 150;
static_assert (changes <= 0xffff, "a change is named in 16 bits");
constexpr int blocksJudgedAtLeast = 3;
constexpr double tolerance = 1.0e-3; // semitones

juce::MemoryBlock stateOf (float rangeIndex, float semitones, bool multi)
{
    MorvelanteAudioProcessor source;
    source.setParameterFromValue ("mainRange", rangeIndex);
    source.setParameterFromValue ("mainWheelPar", semitones / static_cast<float> (semitoneRanges[static_cast<int> (rangeIndex)]) + 0.5f);
    source.setParameterFromValue ("midiOptions", multi ? 0.0f : 1.0f);
    juce::MemoryBlock block;
    source.getStateInformation (block);
    return block;
}

// Waits until the condition holds, looking often enough to catch a block of a few tenths of a
// millisecond while it runs, without keeping a core busy; false at the ceiling of a hung run.
bool waitFor (const std::function<bool()>& condition)
{
    const auto ceiling = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > ceiling)
            return false;
        std::this_thread::sleep_for (std::chrono::microseconds (50));
    }
    return true;
}

class ChangesWhilePlaying : public ::testing::TestWithParam<Case>
{
};
} // namespace

TEST_P (ChangesWhilePlaying, EveryBlockAfterTheChangeSoundsTheExpectedPitch)
{
    const auto& c = GetParam();
    MorvelanteAudioProcessor processor;
    processor.setParameterFromValue ("midiOptions", c.multi ? 0.0f : 1.0f);
    processor.setParameterFromValue ("mainWheelPar", 3.0f / 12.0f + 0.5f); // +3 of 12, at rest from prepare
    processor.prepareToPlay (sampleRate, blockSize);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    auto& panel = *dynamic_cast<MorvelanteAudioProcessorEditor&> (*editor).mainPanel;

    // The two states, pictures of the same song: +3 of 12 and +5 of 24.
    const juce::MemoryBlock states[] = { stateOf (3.0f, 3.0f, c.multi), stateOf (4.0f, 5.0f, c.multi) };

    // What the user does, change n: made ready first (the typed entry's field opened and the value
    // typed), then made at once (Return pressed). Returns the pitch it asks for.
    const auto ready = [&] (int n)
    {
        if (c.change == Change::typedValue)
        {
            auto& wheel = *panel.mainWheel;
            wheel.mouseDown (EditorTestSupport::pressAt (wheel, juce::ModifierKeys::rightButtonModifier));
            wheel.getEntryEditor()->setText (n % 2 == 0 ? "5" : "3");
        }
    };
    const auto make = [&] (int n) -> double
    {
        switch (c.change)
        {
            case Change::rangePick:
                panel.pitchRangeBox->setSelectedItemIndex (n % 2 == 0 ? 4 : 3, juce::sendNotificationSync);
                return 3.0;

            case Change::typedValue:
            {
                panel.mainWheel->textEditorReturnKeyPressed (*panel.mainWheel->getEntryEditor());
                // The range stays at 12 semitones: the wheel takes the typed value as a float.
                const auto semitones = n % 2 == 0 ? 5.0f : 3.0f;
                return (static_cast<double> (semitones / 12.0f + 0.5f) - 0.5) * 12.0;
            }

            case Change::stateLoad:
            {
                const auto& state = states[(n + 1) % 2];
                processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
                return n % 2 == 0 ? 5.0 : 3.0;
            }
        }
        return 0.0;
    };

    juce::MidiBuffer chord;
    if (c.multi)
        for (int k = 0; k < 8; ++k)
            chord.addEvent (juce::MidiMessage::noteOn (1, 55 + 2 * k, 0.8f), k);

    // The audio thread judges the pitch at the end of each block against the change in force: the
    // message thread names it, with the first block to judge, in one word (block << 16 | change),
    // once the change is through, and withdraws it before the next. What is kept is one verdict a
    // change, however many blocks a busy machine plays meanwhile.
    struct Verdict { double worst = 0.0; int64_t firstOff = -1; double firstOffPitch = 0.0; };
    std::vector<Verdict> verdicts (changes);
    std::vector<double> expected (changes, 0.0);
    std::atomic<int64_t> judging { -1 };
    {
        PacedAudioThread audio (processor, sampleRate, blockSize, chord, [&] (int64_t block)
        {
            const auto word = judging.load (std::memory_order_acquire);
            if (word < 0 || block < (word >> 16))
                return;

            const auto n = static_cast<size_t> (word & 0xffff);
            const auto pitch = soundingSemitones (processor.pitchFollower);
            auto& verdict = verdicts[n];
            verdict.worst = std::max (verdict.worst, std::abs (pitch - expected[n]));
            if (verdict.worst > tolerance && verdict.firstOff < 0)
            {
                verdict.firstOff = block;
                verdict.firstOffPitch = pitch;
            }
        });
        ASSERT_TRUE (waitFor ([&] { return audio.blocksDone() >= 4; }));

        std::minstd_rand random (7);
        for (int n = 0; n < changes; ++n)
        {
            // Some moment after the last change was judged, in the middle of a block.
            ready (n);
            std::this_thread::sleep_for (std::chrono::microseconds (random() % 15000));
            ASSERT_TRUE (waitFor ([&] { return audio.inABlock(); }));
            judging = -1;

            expected[static_cast<size_t> (n)] = make (n);
            const auto firstJudged = audio.blocksBegun();
            judging.store (firstJudged << 16 | n, std::memory_order_release);
            ASSERT_TRUE (waitFor ([&] { return audio.blocksDone() >= firstJudged + blocksJudgedAtLeast; }));
        }
    }
    editor.reset();

    int swooped = 0;
    double worst = 0.0;
    std::ostringstream first;
    for (size_t n = 0; n < verdicts.size(); ++n)
    {
        const auto& v = verdicts[n];
        worst = std::max (worst, v.worst);
        if (v.firstOff < 0)
            continue;
        if (swooped++ == 0)
            first << "change " << n << ": block " << v.firstOff << " sounded " << v.firstOffPitch << " semitones for "
                  << expected[n];
    }

    EXPECT_EQ (swooped, 0) << swooped << " of " << changes << " changes left the pitch off in a later block, worst "
                           << worst << " semitones off; first " << first.str();
}

INSTANTIATE_TEST_SUITE_P (Paced, ChangesWhilePlaying,
                          ::testing::Values (Case { Change::rangePick, false }, Case { Change::rangePick, true },
                                             Case { Change::typedValue, false }, Case { Change::typedValue, true },
                                             Case { Change::stateLoad, false }, Case { Change::stateLoad, true }),
                          [] (const ::testing::TestParamInfo<Case>& testInfo) { return nameOf (testInfo.param); });
