#include "FormatParam.h"
#include "MusicalIntervals.h"
#include "SignalAnalysis.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace
{
using Format = HostedPlugin::Format;

// Parameter indices as hosts see them.
enum Parameter { pitchRange = 0, pitchWheel = 2, pitchGravity = 3, mixer = 13, midiMode = 15 };

constexpr int blockSize = 256;

// Runs a mono signal through every channel of the plug-in in host blocks; `midiAt` gives the
// MIDI for a block index. Returns channel 0 of the output.
std::vector<float> run (HostedPlugin& plugin, const std::vector<float>& input, int channels = 2,
                        std::function<juce::MidiBuffer (int)> midiAt = {})
{
    std::vector<float> output (input.size());
    juce::AudioBuffer<float> block (channels, blockSize);
    for (size_t start = 0, index = 0; start < input.size(); start += blockSize, ++index)
    {
        const int n = static_cast<int> (std::min<size_t> (blockSize, input.size() - start));
        block.setSize (channels, n, false, false, true);
        for (int c = 0; c < channels; ++c)
            block.copyFrom (c, 0, input.data() + start, n);
        plugin.process (block, midiAt ? midiAt (static_cast<int> (index)) : juce::MidiBuffer());
        std::copy (block.getReadPointer (0), block.getReadPointer (0) + n, output.begin() + static_cast<long> (start));
    }
    return output;
}

class AudioHostTest : public ::testing::TestWithParam<Format>
{
protected:
    std::unique_ptr<HostedPlugin> load()
    {
        auto plugin = HostedPlugin::load (GetParam());
        EXPECT_NE (plugin, nullptr);
        return plugin;
    }
};
} // namespace

TEST_P (AudioHostTest, ReportedLatencyIsTheMeasuredDelay)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        for (const bool bypassed : { false, true })
        {
            auto plugin = load();
            ASSERT_NE (plugin, nullptr);
            plugin->setParameterValue (mixer, 0.0f);
            plugin->setParameterValue (pitchWheel, 0.8f); // the voices run; the mixer hides them
            plugin->prepare (rate, blockSize);
            plugin->setBypassed (bypassed);

            const auto input = measure::noise (3 * 8192, 1);
            const auto output = run (*plugin, input);
            EXPECT_EQ (measure::delayOf (input, output, 8192 + blockSize), plugin->latency())
                << rate << (bypassed ? " bypassed" : "");
        }
    }
}

// A host plays at a high rate, then prepares again at a lower one: from then on the output is the
// input delayed by the new, shorter latency, on both channels, silent before it. The first run
// ends three quarters into a second pass through the plug-in's dry lines, a position past the
// end of the shorter lines.
TEST_P (AudioHostTest, PreparedAgainAtALowerRateAfterPlayingDelaysByTheNewLatency)
{
    const struct { double before; double after; } cases[] = { { 96000.0, 44100.0 }, { 192000.0, 48000.0 } };

    for (const auto& c : cases)
    {
        auto plugin = load();
        ASSERT_NE (plugin, nullptr);
        plugin->setParameterValue (mixer, 0.0f);
        plugin->setParameterValue (pitchWheel, 0.8f); // the voices run; the mixer hides them
        plugin->prepare (c.before, blockSize);
        const int before = plugin->latency();
        run (*plugin, measure::noise (static_cast<size_t> (before + 3 * before / 4), 2));

        plugin->prepare (c.after, blockSize);
        const int n = plugin->latency();
        ASSERT_LT (n, before) << c.after << " Hz";

        const std::vector<float> input[2] = { measure::noise (3 * 8192, 3), measure::noise (3 * 8192, 4) };
        juce::AudioBuffer<float> block (2, blockSize);
        for (size_t start = 0; start < input[0].size(); start += blockSize)
        {
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, input[ch].data() + start, blockSize);
            plugin->process (block, {});
            for (int ch = 0; ch < 2; ++ch)
                for (size_t i = start; i < start + blockSize; ++i)
                    ASSERT_EQ (block.getSample (ch, static_cast<int> (i - start)),
                               i < static_cast<size_t> (n) ? 0.0f : input[ch][i - static_cast<size_t> (n)])
                        << c.before << " Hz, then " << c.after << " Hz: channel " << ch << " at " << i;
        }
    }
}

// Bypass switched on and off from block to block while the voices run (mixer at 0): the output
// is the input delayed by the latency throughout, with no gap or repeat at a switch.
TEST_P (AudioHostTest, SwitchingBypassMidStreamKeepsOneContinuousDelay)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    plugin->setParameterValue (mixer, 0.0f);
    plugin->setParameterValue (pitchWheel, 0.8f);
    plugin->prepare (44100.0, blockSize);

    const auto input = measure::noise (40 * blockSize, 6);
    bool bypassed = false;
    const auto output = run (*plugin, input, 2, [&] (int block) {
        // A new state every few blocks, and from one block to the next in between.
        const bool bypass = block % 7 < 3 || block % 2 == 1;
        if (bypass != bypassed)
            plugin->setBypassed (bypassed = bypass);
        return juce::MidiBuffer();
    });
    EXPECT_EQ (measure::delayOf (input, output, 2048), plugin->latency());
}

// Ten bursts of a sine, half a second each with half a second between, two octaves down by the
// wheel: every burst sounds, within 3 dB of the input's level and of the others.
TEST_P (AudioHostTest, EveryBurstSoundsTwoOctavesDown)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    plugin->setParameterValue (pitchRange, 1.0f);    // 48 semitones: the wheel spans -24..+24
    plugin->setParameterValue (pitchWheel, 0.0f);
    plugin->prepare (44100.0, blockSize);

    const auto output = run (*plugin, intervals::bursts::signal (2048));
    intervals::bursts::expectEven (intervals::bursts::levels (output, plugin->latency()), 3.0);
}

TEST_P (AudioHostTest, DefaultsRestOnTheDelayedInputAndAWheelMoveBringsTheShiftBack)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    plugin->prepare (44100.0, blockSize); // mixer at 1: the shifted signal only
    const auto input = measure::noise (44100, 2);
    const auto output = run (*plugin, input);
    // Within 50 ms (2205 samples) after the first delayed sample, the output is the input.
    EXPECT_EQ (measure::delayOf (input, output, 2048 + 2205 + blockSize), 2048);

    plugin->setParameterValue (pitchWheel, 0.75f);
    const auto moved = run (*plugin, measure::noise (22050, 3));
    EXPECT_EQ (measure::delayOf (measure::noise (22050, 3), moved, 4096), -1);
}

TEST_P (AudioHostTest, PitchWheelTwelveSemitonesUpIsAnExactOctave)
{
    for (const int channels : { 2, 1 })
    {
        auto plugin = load();
        ASSERT_NE (plugin, nullptr);
        ASSERT_TRUE (plugin->setChannelLayout (channels, channels));
        plugin->setParameterValue (pitchRange, 0.8f); // 24 semitones
        plugin->setParameterValue (pitchWheel, 1.0f); // +12
        plugin->prepare (44100.0, blockSize);

        const auto output = run (*plugin, measure::sine (441.0, 44100.0, 4 * 44100), channels);
        SCOPED_TRACE (testing::Message() << channels << " channel(s)");
        intervals::expectInterval (output, 2 * 44100, 44100.0, intervals::find (44100.0, 12));
    }
}

TEST_P (AudioHostTest, SingleNoteTransposesAndStays)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    plugin->prepare (44100.0, blockSize);
    const auto output = run (*plugin, measure::sine (441.0, 44100.0, 5 * 44100), 2, [] (int block) {
        juce::MidiBuffer midi;
        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 72, 0.8f), 0);
        if (block == 100)
            midi.addEvent (juce::MidiMessage::noteOff (1, 72), 0);
        return midi;
    });
    // Default knobs glide for a few seconds; long after the release the note still sounds.
    intervals::expectInterval (output, 4 * 44100, 44100.0, intervals::find (44100.0, 12));
}

TEST_P (AudioHostTest, PitchBendMovesTheWheelAndIsHeardFromTheNextBlock)
{
    const int bendBlock = 40;
    auto bent = load();
    auto plain = load();
    ASSERT_NE (bent, nullptr);
    ASSERT_NE (plain, nullptr);
    for (auto* plugin : { bent.get(), plain.get() })
    {
        plugin->setParameterValue (pitchWheel, 0.75f); // away from rest, so the wet signal shows
        plugin->prepare (44100.0, blockSize);
    }

    const auto input = measure::noise (60 * blockSize, 4);
    const auto withBend = run (*bent, input, 2, [] (int block) {
        juce::MidiBuffer midi;
        if (block == bendBlock)
            midi.addEvent (juce::MidiMessage::pitchWheel (1, 16383), 17);
        return midi;
    });
    const auto without = run (*plain, input);

    // The bend moved the wheel parameter itself: a project saved now holds the new wheel.
    auto reopened = load();
    ASSERT_NE (reopened, nullptr);
    reopened->setState (bent->getState());
    EXPECT_FLOAT_EQ (reopened->parameterValue (pitchWheel), 1.0f);
    reopened->setState (plain->getState());
    EXPECT_FLOAT_EQ (reopened->parameterValue (pitchWheel), 0.75f);

    // The bend's block still plays the old wheel; the new one reaches the voices from the next
    // block, and the shifted signal changes at the voices' next synthesis hop.
    const auto firstDifference = std::mismatch (withBend.begin(), withBend.end(), without.begin()).first - withBend.begin();
    EXPECT_GE (firstDifference, (bendBlock + 1) * blockSize);
    EXPECT_LT (firstDifference, (bendBlock + 1) * blockSize + 2048);
}

TEST_P (AudioHostTest, OtherMidiMessagesChangeNothing)
{
    auto withMidi = load();
    auto plain = load();
    ASSERT_NE (withMidi, nullptr);
    ASSERT_NE (plain, nullptr);
    for (auto* plugin : { withMidi.get(), plain.get() })
    {
        plugin->setParameterValue (pitchWheel, 0.7f);
        plugin->prepare (44100.0, blockSize);
    }

    const auto input = measure::noise (40 * blockSize, 5);
    const auto a = run (*withMidi, input, 2, [] (int block) {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, block % 128), 3);
        midi.addEvent (juce::MidiMessage::programChange (1, 4), 5);
        midi.addEvent (juce::MidiMessage::aftertouchChange (1, 60, 40), 9);
        midi.addEvent (juce::MidiMessage::channelPressureChange (1, 30), 11);
        return midi;
    });
    const auto b = run (*plain, input);
    EXPECT_EQ (a, b);
    for (int i = 0; i < withMidi->numParameters(); ++i)
        EXPECT_EQ (withMidi->parameterValue (i), plain->parameterValue (i)) << i;
}

MORVELANTE_FOR_EACH_FORMAT (AudioHostTest);

//==============================================================================
// The shifts of the interval table through the built plug-ins, by the wheel, by a Single-mode
// note and by a Multi-mode note, at each of the table's sample rates.
class AudioHostIntervals : public ::testing::TestWithParam<std::tuple<Format, intervals::Table>> {};

TEST_P (AudioHostIntervals, ShiftsComeOutAsTheirIntervals)
{
    const auto& [format, table] = GetParam();
    const int rate = static_cast<int> (table.rate);
    using intervals::Route;

    for (const auto route : { Route::wheel, Route::singleNote, Route::multiNote })
    {
        // One instance per route, prepared again for every shift as a host does on a restart.
        auto plugin = HostedPlugin::load (format);
        ASSERT_NE (plugin, nullptr);
        plugin->setParameterValue (midiMode, route == Route::multiNote ? 0.0f : 1.0f);
        plugin->setParameterValue (pitchGravity, 1.0f);   // a quick follower
        plugin->setParameterValue (pitchRange, 1.0f);     // 48 semitones: the wheel spans -24..+24

        for (const auto& interval : table.intervals)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, " << interval.semitones << " semitones by " << intervals::routeName (route));
            if (route == Route::wheel)
                plugin->setParameterValue (pitchWheel, 0.5f + static_cast<float> (interval.semitones) / 48.0f);
            plugin->prepare (table.rate, blockSize);

            // A second to settle, a second and a half to measure.
            const auto output = run (*plugin, measure::sine (441.0, table.rate, 5 * rate / 2), 2, [&] (int block) {
                juce::MidiBuffer midi;
                if (block == 0 && route != Route::wheel)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 60 + interval.semitones, 0.8f), 0);
                return midi;
            });
            intervals::expectInterval (output, rate, table.rate, interval);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, AudioHostIntervals,
    ::testing::Combine (::testing::Values (Format::vst3, Format::vst2), ::testing::ValuesIn (intervals::tables())),
    [] (const testing::TestParamInfo<std::tuple<Format, intervals::Table>>& formatAndRate) {
        return HostedPlugin::formatName (std::get<0> (formatAndRate.param)).toStdString() + "_"
             + std::to_string (static_cast<int> (std::get<1> (formatAndRate.param).rate)) + "Hz";
    });
