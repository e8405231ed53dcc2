/*
 * Tests the processor's fixed setup and its prepareToPlay, along with the DryDelayLine. The setup
 * checks cover the parameter list in host order, constant answers, member values before any
 * prepare, and the bus layouts it accepts. The prepare checks cover how ranges, followers, mode,
 * latency and note state are taken from the parameters and the sample rate, including values set
 * before a prepare. Each test builds its own processor, and parameterTable is the expected list
 * that the first test walks index by index. The last tests check that the delay line gives silence
 * for its size and then the input that many ticks late, even after a resize.
 */
#include "processor/MorvelanteAudioProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

namespace
{
// One expected parameter: its ID, display name, range end and default; every range is expected to
// start at 0.
struct ParameterRow
{
    const char* id;
    const char* name;
    float end;
    float defaultValue;
};

// The order is the one hosts and saved states see.
const ParameterRow parameterTable[] = {
    { "mainRange",      "Pitch Range",    5.0f, 3.0f },
    { "timbRange",      "Timbre Range",   5.0f, 3.0f },
    { "mainWheelPar",   "Pitch",          1.0f, 0.5f },
    { "mainGravityPar", "Pitch Gravity",  1.0f, 0.5f },
    { "mainInertiaPar", "Pitch Inertia",  1.0f, 0.5f },
    { "mainSmoothPar",  "Pitch Smooth",   1.0f, 0.0f },
    { "mainSnap",       "Pitch Snap",     1.0f, 1.0f },
    { "timbWheelPar",   "Timbre",         1.0f, 0.5f },
    { "timbGravityPar", "Timbre Gravity", 1.0f, 0.5f },
    { "timbInertiaPar", "Timbre Inertia", 1.0f, 0.5f },
    { "timbSmoothPar",  "Timbre Smooth",  1.0f, 0.0f },
    { "timbSnap",       "Timbre Snap",    1.0f, 1.0f },
    { "transSnap",      "Transient Snap", 1.0f, 1.0f },
    { "mixerPar",       "mixer",          1.0f, 1.0f },
    { "toggleSize",     "Toggle Size",    1.0f, 0.0f },
    { "midiOptions",    "Toggle MIDI",    1.0f, 1.0f },
};
} // namespace

TEST (Processor, ListsSixteenParametersInOrder)
{
    MorvelanteAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    // Sixteen, matching parameterTable row for row, so that the index i below addresses both.
    ASSERT_EQ (parameters.size(), 16);

    for (int i = 0; i < 16; ++i)
    {
        const auto& row = parameterTable[i];
        auto* p = dynamic_cast<juce::AudioParameterFloat*> (parameters[i]);
        ASSERT_NE (p, nullptr) << row.id;
        EXPECT_EQ (p->paramID, row.id);
        // Asks for up to 100 characters, so no name in the table is cut short.
        EXPECT_EQ (p->getName (100), row.name);
        EXPECT_EQ (p->getVersionHint(), 1) << row.id;
        EXPECT_TRUE (p->isMetaParameter()) << row.id;
        EXPECT_TRUE (p->isAutomatable()) << row.id;
        EXPECT_EQ (p->range.start, 0.0f);
        EXPECT_EQ (p->range.end, row.end) << row.id;
        EXPECT_EQ (p->range.interval, 0.0f);
        EXPECT_EQ (p->range.skew, 1.0f);
        EXPECT_EQ (p->get(), row.defaultValue) << row.id;
        // The default in normalised form: for example, mainRange's default 3 on 0..5 is 0.6.
        EXPECT_EQ (static_cast<juce::AudioProcessorParameter*> (p)->getDefaultValue(), p->range.convertTo0to1 (row.defaultValue)) << row.id;
        EXPECT_EQ (p->getLabel(), "");
    }
}

TEST (Processor, ConstantAnswers)
{
    MorvelanteAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Morvelante");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // There is only program 0: selecting another one is ignored, and the name is empty for any
    // index.
    processor.setCurrentProgram (5);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "");
    EXPECT_EQ (processor.getProgramName (7), "");
}

TEST (Processor, MembersBeforePrepare)
{
    MorvelanteAudioProcessor processor;
    EXPECT_TRUE (processor.singleMode);
    EXPECT_EQ (processor.widthDivisor, 2.0f);
    EXPECT_TRUE (processor.sizeChanged);
    EXPECT_EQ (processor.fadeGain, 1.0f);
    EXPECT_EQ (processor.uiHeight, 0);
    // sampleRate stays 0 until prepareToPlay sets it.
    EXPECT_EQ (processor.sampleRate, 0.0f);
    EXPECT_EQ (processor.pitchBendSteps, 0.0);
    EXPECT_FALSE (processor.repaintRequested);
    EXPECT_FALSE (processor.timbreEnabled);
    for (const auto& key : processor.keyDown)
        EXPECT_FALSE (key);
    for (const auto& slot : processor.voiceSlots)
        EXPECT_FALSE (slot.active);
    // Both followers start with these values, and prepareToPlay later sets their ranges and
    // rate-dependent steps.
    for (auto* f : { &processor.pitchFollower, &processor.timbreFollower })
    {
        EXPECT_EQ (f->target, -99999.0);
        EXPECT_EQ (f->slewStep, 0.001);
        EXPECT_EQ (f->range, -1.0);
        EXPECT_EQ (f->rangeInverse, -1.0);
        EXPECT_EQ (f->rateFactor, 0.0);
    }
}

TEST (Processor, BusesAreStereoByDefault)
{
    MorvelanteAudioProcessor processor;
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
}

// Accepted only when input and output have the same layout and it is mono or stereo; a disabled
// bus on either side is refused.
TEST (Processor, AcceptsMatchingMonoOrStereoLayoutsOnly)
{
    using Set = juce::AudioChannelSet;
    const struct { Set in; Set out; bool accepted; } cases[] = {
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::mono(), false },
        { Set::mono(), Set::stereo(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::stereo(), Set::disabled(), false },
    };
    MorvelanteAudioProcessor processor;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (Processor, RangeIndexTruncatesAndClamps)
{
    const struct { float value; int index; } cases[] = {
        { 0.0f, 0 }, { 0.99f, 0 }, { 2.7f, 2 }, { 3.0f, 3 }, { 4.999f, 4 }, { 5.0f, 5 }, { -1.0f, 0 }, { 7.0f, 5 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (semitoneRangeIndex (c.value), c.index) << c.value;
}

TEST (Processor, PrepareTakesRangesFromParameters)
{
    // Range indices map to semitones: 0 to 2, 2 to 6, 4 to 24 and 5 to 48 (4.999 still truncates
    // to 4).
    const struct { float rangeValue; double semitones; } cases[] = {
        { 2.7f, 6.0 }, { 4.999f, 24.0 }, { 5.0f, 48.0 }, { 0.0f, 2.0 },
    };
    for (const auto& c : cases)
    {
        MorvelanteAudioProcessor processor;
        processor.setParameterFromValue ("mainRange", c.rangeValue);
        processor.prepareToPlay (44100.0, 512);
        EXPECT_EQ (processor.pitchFollower.range, c.semitones) << c.rangeValue;
        // timbRange keeps its default of 3, which gives 12 semitones whatever mainRange is.
        EXPECT_EQ (processor.timbreFollower.range, 12.0);
    }
}

TEST (Processor, PrepareSetsFollowersAndModeFromParameters)
{
    MorvelanteAudioProcessor processor;
    processor.setParameterFromValue ("midiOptions", 0.0f);
    processor.setParameterFromValue ("mainWheelPar", 0.75f);
    processor.setParameterFromValue ("timbGravityPar", 1.0f);
    processor.prepareToPlay (48000.0, 256);

    EXPECT_FALSE (processor.singleMode);
    EXPECT_EQ (processor.sampleRate, 48000.0f);
    // 44100/48000 = 0.91875, seen here through float rounding; the followers' steps below are base
    // steps times this factor.
    const double rate = 0.918749988079071;
    EXPECT_NEAR (processor.pitchFollower.rateFactor, rate, 1e-15);
    // position starts on the wheel parameter's value and velocity at zero, so the follower begins
    // at rest on its wheel.
    EXPECT_EQ (processor.pitchFollower.position, 0.75);
    EXPECT_EQ (processor.pitchFollower.velocity, 0.0);
    EXPECT_NEAR (processor.pitchFollower.slewStep, 0.0016 * rate, 1e-15);
    EXPECT_NEAR (processor.timbreFollower.gravityStep, 0.004 * rate, 1e-15);
    EXPECT_EQ (processor.timbreFollower.position, 0.5);

    // Any midiOptions above 0 selects single mode: 0.01 is enough, and 0 selects multi mode.
    processor.setParameterFromValue ("midiOptions", 0.01f);
    processor.prepareToPlay (48000.0, 256);
    EXPECT_TRUE (processor.singleMode);
}

// What other threads asked of the followers before a prepare (a state loaded before the first
// one, a range picked while the host had stopped its blocks) lands at the prepare, before it puts
// the followers on their parameters: they stand on their wheels in the ranges the parameters say.
TEST (Processor, WhatWasAskedBeforeAPrepareLeavesTheFollowersStandingOnTheirWheels)
{
    // The saved state holds mainRange 5 (48 semitones) and timbRange 0 (2 semitones), which are
    // the ranges checked below.
    juce::MemoryBlock saved;
    {
        MorvelanteAudioProcessor source;
        source.setParameterFromValue ("mainRange", 5.0f);
        source.setParameterFromValue ("mainWheelPar", 0.25f);
        source.setParameterFromValue ("timbRange", 0.0f);
        source.setParameterFromValue ("timbWheelPar", 0.9f);
        source.getStateInformation (saved);
    }

    const struct { const char* name; std::function<void (MorvelanteAudioProcessor&)> before; } cases[] = {
        { "a state loaded before the first prepare",
          [&] (MorvelanteAudioProcessor& p) { p.setStateInformation (saved.getData(), static_cast<int> (saved.getSize())); } },
        { "ranges picked after a prepare, then prepared again",
          [] (MorvelanteAudioProcessor& p)
          {
              p.setParameterFromValue ("mainWheelPar", 0.75f);
              p.setParameterFromValue ("timbWheelPar", 0.6f);
              p.prepareToPlay (44100.0, 512);
              p.setParameterFromValue ("mainRange", 5.0f);
              p.setParameterFromValue ("timbRange", 0.0f);
          } },
    };
    for (const auto& c : cases)
    {
        MorvelanteAudioProcessor processor;
        c.before (processor);
        // Both routes end with a prepare at a new rate, and that prepare must apply whatever was
        // asked before it.
        processor.prepareToPlay (96000.0, 256);

        for (const auto& [follower, wheel, semitones] : { std::tuple (&processor.pitchFollower, "mainWheelPar", 48.0),
                                                          std::tuple (&processor.timbreFollower, "timbWheelPar", 2.0) })
        {
            EXPECT_EQ (follower->range, semitones) << c.name << ", " << wheel;
            // The position matches the wheel parameter as it stands, whether it came from the
            // loaded state or was set directly.
            EXPECT_EQ (follower->position, static_cast<double> (*processor.valueTreeState.getRawParameterValue (wheel)))
                << c.name << ", " << wheel;
            EXPECT_EQ (follower->velocity, 0.0) << c.name << ", " << wheel;
        }
    }
}

// Latency equals the engine's fftSize: 2048 up to 48000 Hz, 4096 up to 96000 Hz and 8192 above.
// The edges are inclusive, so 48000.5 already gives 4096.
TEST (Processor, LatencyFollowsTheSampleRate)
{
    const struct { double rate; int latency; } cases[] = {
        { 22050.0, 2048 }, { 44100.0, 2048 }, { 48000.0, 2048 }, { 48000.5, 4096 }, { 88200.0, 4096 },
        { 96000.0, 4096 }, { 96000.5, 8192 }, { 176400.0, 8192 }, { 192000.0, 8192 },
    };
    MorvelanteAudioProcessor processor;
    for (const auto& c : cases)
    {
        processor.prepareToPlay (c.rate, 512);
        EXPECT_EQ (processor.getLatencySamples(), c.latency) << c.rate;
        EXPECT_EQ (processor.engine->fftSize, c.latency);
    }
}

// A prepare clears key flags and voice slots, including a slot's semitones. It keeps the pitch
// offset, fadeGain, inputLevel and repaintRequested.
TEST (Processor, PrepareClearsNotesButKeepsOtherState)
{
    MorvelanteAudioProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    for (auto& key : processor.keyDown)
        key = true;
    for (auto& slot : processor.voiceSlots)
        slot.active = true;
    processor.voiceSlots[0].semitones = 5.0f;
    processor.pitchFollower.offset = 7.0;
    processor.fadeGain = 0.25f;
    processor.inputLevel = 0.5f;
    processor.repaintRequested = true;

    processor.prepareToPlay (96000.0, 512);

    for (const auto& key : processor.keyDown)
        EXPECT_FALSE (key);
    for (const auto& slot : processor.voiceSlots)
        EXPECT_FALSE (slot.active);
    EXPECT_EQ (processor.voiceSlots[0].semitones, 0.0f);
    EXPECT_EQ (processor.pitchFollower.offset, 7.0);
    EXPECT_EQ (processor.fadeGain, 0.25f);
    EXPECT_EQ (processor.inputLevel.load(), 0.5f);
    EXPECT_TRUE (processor.repaintRequested);
}

TEST (Processor, TransientSnapChangesNothingButItsValue)
{
    MorvelanteAudioProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    juce::MemoryBlock before;
    processor.getStateInformation (before);
    // The follower's position is captured before the change, to show that the change leaves it
    // alone.
    const auto followerBefore = processor.pitchFollower.position.load();

    processor.setParameterFromValue ("transSnap", 0.0f);

    EXPECT_EQ (processor.pitchFollower.position, followerBefore);
    EXPECT_TRUE (processor.singleMode);
    juce::MemoryBlock after;
    processor.getStateInformation (after);
    EXPECT_NE (before, after);
    // Skips the 8-byte header before the state's text and the single byte after it, so the
    // attribute can be searched as a string.
    const juce::String text (static_cast<const char*> (after.getData()) + 8, after.getSize() - 9);
    EXPECT_TRUE (text.contains ("transSnap=\"0.0\""));
}

// A line resized to N returns 0 for its first N ticks and then each input N ticks late: with N =
// 4, input 1 comes out on the fifth tick.
TEST (DryDelayLine, DelaysByItsSizeAfterZeros)
{
    DryDelayLine line;
    line.resize (4);
    const float expected[] = { 0, 0, 0, 0, 1, 2, 3, 4, 5, 6 };
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (line.tick (static_cast<float> (i + 1)), expected[i]) << i;

    line.resize (3);
    // Resizing restarts the line silent, so the values 7 to 10 already held in it never come out.
    EXPECT_EQ (line.tick (9.0f), 0.0f);
}

// A line used for a while and then resized, larger or smaller (a host prepares again at another
// rate): it starts afresh, silent for its new size and then the input exactly that much later,
// whatever position the old line had reached, also one past the end of the new length.
TEST (DryDelayLine, ResizedAfterUseDelaysByItsNewSize)
{
    // Each row gives the size before, the ticks run at that size, and the size after. Rows cover
    // shrinking, growing and an unchanged size, with the old write position landing at or beyond
    // the new length.
    const struct { int32_t before; int ticks; int32_t after; } cases[] = {
        { 8, 6, 4 }, { 8, 7, 4 }, { 4096, 3072, 2048 }, { 8192, 6144, 2048 }, { 8192, 6144, 4096 },
        { 4, 3, 8 }, { 2048, 1500, 8192 }, { 5, 4, 5 },
    };

    for (const auto& c : cases)
    {
        DryDelayLine line;
        line.resize (c.before);
        for (int i = 0; i < c.ticks; ++i)
            line.tick (-1.0f - static_cast<float> (i));

        line.resize (c.after);
        ASSERT_EQ (line.getSize(), c.after);
        const int length = 3 * c.after;
        for (int i = 0; i < length; ++i)
        {
            // With after = 4, ticks 0 to 3 expect 0 and tick 4 expects 1, the first input.
            const float expected = i < c.after ? 0.0f : static_cast<float> (i - c.after + 1);
            ASSERT_EQ (line.tick (static_cast<float> (i + 1)), expected)
                << "resized from " << c.before << " to " << c.after << " after " << c.ticks << " ticks, at " << i;
        }
    }
}
