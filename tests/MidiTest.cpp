#include "RangeParameterValues.h"

#include "processor/MorvelanteAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
class Midi : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor.prepareToPlay (44100.0, 512);
        buffer.setSize (2, 64);
    }

    void setMultiMode()
    {
        processor.setParameterFromValue ("midiOptions", 0.0f);
    }

    // One block whose events all sit at the given sample positions.
    void run (std::initializer_list<juce::MidiMessage> messages, int samples = 64)
    {
        juce::MidiBuffer midi;
        int position = 0;
        for (const auto& m : messages)
            midi.addEvent (m, position++ % samples);
        buffer.setSize (2, samples, false, false, true);
        buffer.clear();
        processor.processBlock (buffer, midi);
        EXPECT_TRUE (midi.isEmpty());
    }

    // Runs one sample at a time until `done` holds, up to a second; returns the samples run.
    template <typename Condition>
    int samplesUntil (Condition done)
    {
        int samples = 0;
        while (! done() && samples < static_cast<int> (processor.sampleRate))
        {
            run ({}, 1);
            ++samples;
        }
        return samples;
    }

    float wheel() { return *processor.valueTreeState.getRawParameterValue ("mainWheelPar"); }
    bool key (int note) { return processor.keyDown[static_cast<size_t> (note - 36)]; }

    MorvelanteAudioProcessor processor;
    juce::AudioBuffer<float> buffer;
};

using juce::MidiMessage;
} // namespace

TEST_F (Midi, SingleNoteSetsThePitchOffsetAndKeepsIt)
{
    const struct { int note; double offset; } cases[] = { { 60, 0.0 }, { 72, 12.0 }, { 0, -60.0 }, { 127, 67.0 } };
    for (const auto& c : cases)
    {
        run ({ MidiMessage::noteOn (1, c.note, 0.8f) });
        EXPECT_EQ (processor.pitchFollower.offset, c.offset) << c.note;
        run ({ MidiMessage::noteOff (1, c.note) });
        EXPECT_EQ (processor.pitchFollower.offset, c.offset) << c.note;
    }
}

TEST_F (Midi, SingleModeKeyFlagsFollowTheLatestNote)
{
    run ({ MidiMessage::noteOn (1, 60, 0.8f) });
    EXPECT_TRUE (key (60));
    run ({ MidiMessage::noteOn (1, 64, 0.8f) });
    EXPECT_FALSE (key (60)); // still held, but no longer the sounding note
    EXPECT_TRUE (key (64));

    processor.repaintRequested = false;
    run ({ MidiMessage::noteOff (1, 60) });
    EXPECT_TRUE (processor.repaintRequested);
    EXPECT_TRUE (key (64));
    EXPECT_EQ (processor.pitchFollower.offset, 4.0);

    run ({ MidiMessage::noteOff (1, 64) });
    EXPECT_FALSE (key (64));
    EXPECT_EQ (processor.pitchFollower.offset, 4.0);
}

// Single mode at the keyboard's ends: a held end key, a second note, then both released, in
// either order and with the end key second: no key stays lit.
TEST_F (Midi, SingleModeKeyFlagsAtTheKeyboardsEndsAllGoOut)
{
    const struct { int first, second; bool firstReleasedFirst; } cases[] = {
        { 36, 60, true }, { 36, 60, false }, { 84, 60, true }, { 84, 60, false },
        { 60, 36, true }, { 60, 84, false }, { 36, 84, true }, { 84, 36, false },
    };
    for (const auto& c : cases)
    {
        run ({ MidiMessage::noteOn (1, c.first, 0.8f) });
        EXPECT_TRUE (key (c.first)) << c.first;
        run ({ MidiMessage::noteOn (1, c.second, 0.8f) });
        EXPECT_TRUE (key (c.second)) << c.second;
        if (c.firstReleasedFirst)
            run ({ MidiMessage::noteOff (1, c.first), MidiMessage::noteOff (1, c.second) });
        else
            run ({ MidiMessage::noteOff (1, c.second), MidiMessage::noteOff (1, c.first) });

        for (int note = 36; note <= 84; ++note)
            EXPECT_FALSE (key (note)) << "note " << note << " after " << c.first << ", " << c.second;
    }
}

TEST_F (Midi, ActivityOnlyForNoteOnsAndBends)
{
    const struct { MidiMessage message; bool active; } cases[] = {
        { MidiMessage::noteOn (1, 60, 0.5f), true },
        { MidiMessage::noteOn (3, 61, static_cast<juce::uint8> (0)), false }, // velocity 0 is a note-off
        { MidiMessage::noteOff (1, 60), false },
        { MidiMessage::pitchWheel (1, 9000), true },
        { MidiMessage::controllerEvent (1, 7, 100), false },
        { MidiMessage::aftertouchChange (1, 60, 50), false },
    };
    for (const auto& c : cases)
    {
        processor.midiActivity = 0.0f;
        run ({ c.message });
        EXPECT_EQ (processor.midiActivity.load(), c.active ? 1.0f : 0.0f) << c.message.getDescription();
    }
}

TEST_F (Midi, VelocityZeroReleasesTheNote)
{
    run ({ MidiMessage::noteOn (1, 62, 0.5f) });
    EXPECT_TRUE (key (62));
    run ({ MidiMessage::noteOn (1, 62, static_cast<juce::uint8> (0)) });
    EXPECT_FALSE (key (62));
}

TEST_F (Midi, OtherMessagesAndSizesChangeNothing)
{
    juce::MemoryBlock before;
    processor.getStateInformation (before);
    const auto offset = processor.pitchFollower.offset.load();

    juce::MidiBuffer midi;
    midi.addEvent (MidiMessage::controllerEvent (1, 1, 64), 0);
    midi.addEvent (MidiMessage::aftertouchChange (1, 60, 10), 0);
    midi.addEvent (MidiMessage::programChange (1, 5), 0);      // two bytes
    midi.addEvent (MidiMessage::channelPressureChange (1, 9), 0);
    const juce::uint8 clock[] = { 0xf8 };                      // one byte
    midi.addEvent (clock, 1, 1);
    const juce::uint8 sysex[] = { 0xf0, 0x7e, 0x7f, 0x09, 0x01, 0xf7 };
    midi.addEvent (sysex, 6, 2);
    buffer.clear();
    processor.processBlock (buffer, midi);

    juce::MemoryBlock after;
    processor.getStateInformation (after);
    EXPECT_EQ (before, after);
    EXPECT_EQ (processor.pitchFollower.offset, offset);
    EXPECT_EQ (processor.midiActivity.load(), 0.0f);
    EXPECT_FALSE (processor.repaintRequested);
    for (int note = 36; note <= 84; ++note)
        EXPECT_FALSE (key (note));
}

TEST_F (Midi, MultiModeFillsSlotsInOrderAndDropsANinthNote)
{
    setMultiMode();
    for (int i = 0; i < 9; ++i)
        run ({ MidiMessage::noteOn (1, 48 + i, 0.5f) });

    for (int i = 0; i < 8; ++i)
    {
        const auto& slot = processor.voiceSlots[static_cast<size_t> (i)];
        EXPECT_TRUE (slot.active);
        EXPECT_EQ (slot.voiceIndex, i);
        EXPECT_EQ (slot.key, 48 + i - 36);
        EXPECT_EQ (slot.semitones, static_cast<float> (48 + i - 60));
    }
    EXPECT_FALSE (key (56));
    EXPECT_EQ (processor.pitchFollower.offset, 0.0); // Multi notes do not transpose the whole signal
}

// A Multi note stays silent until its voice's first output, a latency after the note-on, then
// rises to full level over 1/15 s; released, it falls silent over 1/15 s and frees its slot. The
// latency is the engine's transform length, which grows with the rate; the ramps last as long
// at every rate.
TEST_F (Midi, MultiModeStartsSilentAndRampsOverTheLatency)
{
    const struct { double rate; int latency; } rates[] = {
        { 44100.0, 2048 }, { 48000.0, 2048 }, { 96000.0, 4096 }, { 192000.0, 8192 },
    };
    for (const auto& r : rates)
    {
        SCOPED_TRACE (testing::Message() << r.rate << " Hz");
        processor.prepareToPlay (r.rate, 512);
        setMultiMode();
        const auto& slot = processor.voiceSlots[0];
        const auto seconds = [&r] (int samples) { return samples / r.rate; };

        // The note acts before its block's one sample: that sample is silent, and so is every
        // one that samplesUntil runs but the last.
        run ({ MidiMessage::noteOn (1, 67, 0.5f) }, 1);
        const int silent = samplesUntil ([&slot] { return slot.gain > 0.0f; });
        EXPECT_NEAR (silent, r.latency, 1);
        const int rise = samplesUntil ([&slot] { return slot.gain == 1.0f; });
        EXPECT_NEAR (seconds (rise), 1.0 / 15.0, 0.5e-3);
        run ({}, 512);
        EXPECT_EQ (slot.gain, 1.0f); // and stays there

        run ({ MidiMessage::noteOff (1, 67) }, 1); // the fall's first sample
        const int fall = 1 + samplesUntil ([&slot] { return ! slot.active; });
        EXPECT_NEAR (seconds (fall), 1.0 / 15.0, 0.5e-3);
        EXPECT_EQ (slot.gain, 0.0f);
    }
}

TEST_F (Midi, MultiModeRepeatedKeyWhileFadingIsDropped)
{
    setMultiMode();
    run ({ MidiMessage::noteOn (1, 60, 0.5f) });
    for (int i = 0; i < 20; ++i)
        run ({}, 512);
    run ({ MidiMessage::noteOff (1, 60) }, 512);
    ASSERT_TRUE (processor.voiceSlots[0].active); // still fading

    processor.repaintRequested = false;
    run ({ MidiMessage::noteOn (1, 60, 0.5f) });
    EXPECT_FALSE (key (60));
    EXPECT_FALSE (processor.repaintRequested);
    EXPECT_FALSE (processor.voiceSlots[1].active);
}

TEST_F (Midi, MultiModeNoteShorterThanTheLatencyIsFreedAtOnce)
{
    setMultiMode();
    run ({ MidiMessage::noteOn (1, 60, 0.5f) }, 100);
    run ({ MidiMessage::noteOff (1, 60) }, 1);
    EXPECT_FALSE (processor.voiceSlots[0].active);
    EXPECT_EQ (processor.voiceSlots[0].gain, 0.0f);
}

TEST_F (Midi, NotesOutsideTheKeyboardPlayWithoutAFlag)
{
    setMultiMode();
    run ({ MidiMessage::noteOn (1, 30, 0.5f), MidiMessage::noteOn (1, 100, 0.5f), MidiMessage::noteOn (1, 84, 0.5f) });
    EXPECT_EQ (processor.voiceSlots[0].semitones, -30.0f);
    EXPECT_EQ (processor.voiceSlots[1].semitones, 40.0f);
    EXPECT_TRUE (processor.voiceSlots[0].active);
    EXPECT_TRUE (processor.voiceSlots[1].active);
    EXPECT_TRUE (processor.keyDown[48]);
    int flags = 0;
    for (const auto& k : processor.keyDown)
        flags += k ? 1 : 0;
    EXPECT_EQ (flags, 1);
}

// Snapping comes from the pitch snap and range parameters alone, window or no window: a bend
// lands on whole semitones of the pitch range while snap is on (any non-zero value), unless
// Shift is held.
TEST_F (Midi, PitchBendMovesTheWheel)
{
    const struct { int value; float snap; float range; bool shift; double steps; float wheel; } cases[] = {
        { 0,     0.0f, 3.0f, false, 0.0,  0.0f },
        { 16383, 0.0f, 3.0f, false, 0.0,  1.0f },
        { 8192,  0.0f, 3.0f, false, 0.0,  static_cast<float> (8192.0 / 16383.0) },
        { 12000, 1.0f, 3.0f, false, 12.0, static_cast<float> (2.0 / 12.0 + 0.5) },
        { 12000, 1.0f, 3.0f, true,  12.0, static_cast<float> (12000.0 / 16383.0) },
        { 2000,  1.0f, 3.0f, false, 12.0, static_cast<float> (-4.0 / 12.0 + 0.5) }, // cut toward the centre
        { 12000, 0.3f, 5.0f, false, 48.0, static_cast<float> (11.0 / 48.0 + 0.5) },
        { 12000, 1.0f, 1.0f, false, 4.0,  0.5f },
        { 12000, 0.0f, 1.0f, false, 0.0,  static_cast<float> (12000.0 / 16383.0) },
    };
    for (const auto& c : cases)
    {
        processor.setParameterFromValue ("mainSnap", c.snap);
        processor.setParameterFromValue ("mainRange", c.range);
        juce::ModifierKeys::currentModifiers = c.shift ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier)
                                                       : juce::ModifierKeys();
        run ({ MidiMessage::pitchWheel (1, c.value) });
        EXPECT_EQ (processor.pitchBendSteps.load(), c.steps) << c.value << " snap " << c.snap << " range " << c.range;
        EXPECT_FLOAT_EQ (wheel(), c.wheel) << c.value << " snap " << c.snap << " range " << c.range << " shift " << c.shift;
    }
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
}

// With snap on, a bend lands on the whole semitone at or inside it (toward the centre) of the
// range the range parameter selects, whole or between the range box's entries. The bends sit a
// quarter and three quarters of a semitone past each whole one, across the whole range.
TEST_F (Midi, SnappedBendsLandOnWholeSemitonesOfTheSelectedRange)
{
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    processor.setParameterFromValue ("mainSnap", 1.0f);

    for (const auto& range : rangeParameterValues)
    {
        processor.setParameterFromValue ("mainRange", range.value);
        const auto half = range.semitones / 2.0;

        juce::StringArray offTheirSemitone;
        for (double bent = -half + 0.25; bent < half; bent += 0.5)
        {
            const auto bend = juce::roundToInt ((bent / range.semitones + 0.5) * 16383.0);
            run ({ MidiMessage::pitchWheel (1, bend) });
            const auto landed = (static_cast<double> (wheel()) - 0.5) * range.semitones;
            if (std::abs (landed - std::trunc (bent)) > 1.0e-4)
                offTheirSemitone.add (juce::String (bent) + " -> " + juce::String (landed, 4));
        }

        EXPECT_TRUE (offTheirSemitone.isEmpty())
            << "range parameter " << juce::String (range.value) << " (" << range.semitones << " semitones): bends of "
            << offTheirSemitone.size() << " semitone positions landed off their whole semitone: "
            << offTheirSemitone.joinIntoString (", ");
    }
}

TEST_F (Midi, PitchBendIsAGestureOnTheWheel)
{
    struct Recorder : juce::AudioProcessorListener
    {
        juce::StringArray events;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { events.add ("change " + juce::String (index)); }
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.add ("begin " + juce::String (index)); }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.add ("end " + juce::String (index)); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    } recorder;

    processor.addListener (&recorder);
    run ({ MidiMessage::pitchWheel (1, 10000) });
    processor.removeListener (&recorder);
    EXPECT_EQ (recorder.events.joinIntoString (", "), "begin 2, change 2, end 2");
}

TEST_F (Midi, PitchBendIsHeardFromTheNextBlock)
{
    processor.setParameterFromValue ("mainGravityPar", 1.0f); // quick follower so a difference shows within a block
    run ({}, 64);
    const double restingTarget = processor.pitchFollower.target;

    run ({ MidiMessage::pitchWheel (1, 16383) }, 64);
    EXPECT_EQ (wheel(), 1.0f);
    EXPECT_EQ (processor.pitchFollower.target, restingTarget); // this block still used the old wheel

    run ({}, 64);
    EXPECT_GT (processor.pitchFollower.target, restingTarget);
}
