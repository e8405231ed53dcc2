#include "processor/MorvelanteAudioProcessor.h"
#include "ChannelLayout.h"
#include "FollowerFields.h"
#include "MusicalIntervals.h"
#include "SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

namespace
{
// Runs a processor over whole signals in host-sized blocks.
struct Session
{
    explicit Session (double rate = 44100.0, int channels = 2, std::initializer_list<std::pair<const char*, float>> settings = {})
        : sampleRate (rate)
    {
        // Settings in place before prepare, as a host restores them.
        for (const auto& [id, value] : settings)
            processor.setParameterFromValue (id, value);
        EXPECT_TRUE (setChannels (processor, channels));
        processor.prepareToPlay (rate, 256);
    }

    void set (const char* id, float value) { processor.setParameterFromValue (id, value); }

    // Processes `input` (one vector per channel) and returns the output.
    std::vector<std::vector<float>> run (const std::vector<std::vector<float>>& input, juce::MidiBuffer midiAtStart = {})
    {
        const int channels = static_cast<int> (input.size());
        const int length = static_cast<int> (input[0].size());
        std::vector<std::vector<float>> output (input);
        juce::AudioBuffer<float> block (channels, 256);
        for (int start = 0; start < length; start += 256)
        {
            const int n = std::min (256, length - start);
            block.setSize (channels, n, false, false, true);
            for (int c = 0; c < channels; ++c)
                block.copyFrom (c, 0, input[static_cast<size_t> (c)].data() + start, n);
            juce::MidiBuffer midi;
            if (start == 0)
                midi.swapWith (midiAtStart);
            processor.processBlock (block, midi);
            for (int c = 0; c < channels; ++c)
                std::copy (block.getReadPointer (c), block.getReadPointer (c) + n, output[static_cast<size_t> (c)].begin() + start);
        }
        return output;
    }

    std::vector<float> runMono (const std::vector<float>& input, juce::MidiBuffer midi = {})
    {
        return run ({ input, input }, std::move (midi))[0];
    }

    int latency() { return processor.getLatencySamples(); }

    // Feeds noise one sample at a time until `done` holds, up to a second; returns the samples fed.
    template <typename Condition>
    int samplesUntil (Condition done)
    {
        const auto input = measure::noise (static_cast<size_t> (sampleRate), 4);
        int samples = 0;
        while (! done() && samples < static_cast<int> (input.size()))
            runMono ({ input[static_cast<size_t> (samples++)] });
        return samples;
    }

    double sampleRate;
    MorvelanteAudioProcessor processor;
};
} // namespace

// Whatever the sound takes from a parameter, a host's change of it while the plug-in plays is
// heard as if the value had been there from the start, with no window open: the knobs of both
// followers, the MIDI type and pitch-bend snapping. Each case also differs from the sound without
// the change, so a parameter that reached the sound only some other way would fail it.
TEST (ProcessBlock, AHostsChangesAreHeardWithoutAWindow)
{
    using Settings = std::vector<std::pair<const char*, float>>;
    juce::MidiBuffer chord, bend;
    for (const int note : { 60, 64, 67 })
        chord.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 0);
    bend.addEvent (juce::MidiMessage::pitchWheel (1, 12000), 0);

    // Each case: settings before prepare, the change, what else happens as the playing starts
    // (a wheel moved), and the first block's MIDI.
    const struct { const char* name; Settings before; Settings change; Settings always; const juce::MidiBuffer* midi; } cases[] = {
        { "pitch gravity and inertia", {}, { { "mainGravityPar", 0.0f }, { "mainInertiaPar", 0.0f } }, { { "mainWheelPar", 0.75f } }, nullptr },
        { "pitch smoothing",           {}, { { "mainSmoothPar", 1.0f } },                               { { "mainWheelPar", 0.75f } }, nullptr },
        { "timbre gravity, inertia and smoothing", {},
          { { "timbGravityPar", 1.0f }, { "timbInertiaPar", 0.0f }, { "timbSmoothPar", 0.5f } },
          { { "toggleSize", 1.0f }, { "timbWheelPar", 0.2f } }, nullptr },
        { "MIDI type Multi",           {}, { { "midiOptions", 0.0f } },                                 {}, &chord },
        { "pitch snap on",             { { "mainSnap", 0.0f } }, { { "mainSnap", 1.0f } },               {}, &bend },
        { "pitch snap at 0.3, range 48", { { "mainSnap", 0.0f } }, { { "mainSnap", 0.3f }, { "mainRange", 5.0f } }, {}, &bend },
    };

    const auto input = measure::noise (22050, 12);
    for (const auto& c : cases)
    {
        const auto render = [&] (const Settings& atPrepare, const Settings& whilePlaying)
        {
            Session s (44100.0, 2, {});
            for (const auto* settings : { &c.before, &atPrepare })
                for (const auto& [id, value] : *settings)
                    s.set (id, value);
            s.processor.prepareToPlay (44100.0, 256);
            for (const auto* settings : { &whilePlaying, &c.always })
                for (const auto& [id, value] : *settings)
                    s.set (id, value);
            return s.runMono (input, c.midi != nullptr ? *c.midi : juce::MidiBuffer());
        };

        const auto changedWhilePlaying = render ({}, c.change);
        EXPECT_TRUE (changedWhilePlaying == render (c.change, {})) << c.name << ": a host's change sounds otherwise than the same value in place at prepare";
        EXPECT_FALSE (changedWhilePlaying == render ({}, {})) << c.name << ": the change makes no difference to the sound";
    }
}

TEST (ProcessBlock, MixerAtZeroIsTheInputDelayedByTheLatency)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        Session s (rate);
        s.set ("mixerPar", 0.0f);
        s.set ("mainWheelPar", 0.8f); // away from rest, so the wet path runs
        const auto input = measure::noise (3 * 8192);
        const auto output = s.runMono (input);
        const int n = s.latency();
        for (int i = 0; i < n; ++i)
            ASSERT_EQ (output[static_cast<size_t> (i)], 0.0f) << rate << " at " << i;
        for (size_t i = static_cast<size_t> (n); i < output.size(); ++i)
            ASSERT_EQ (output[i], input[i - static_cast<size_t> (n)]) << rate << " at " << i;
    }
}

// A host that plays at a high rate and then prepares again at a lower one, without a release:
// the dry lines get shorter after they have run for a while, their position past the end of the
// new length. From the new prepare on, the output is the input delayed by the new latency, on
// both channels, silent before it.
TEST (ProcessBlock, PreparedAgainAtALowerRateAfterPlayingDelaysByTheNewLatency)
{
    const struct { double before; double after; } cases[] = {
        { 96000.0, 44100.0 }, { 192000.0, 48000.0 }, { 192000.0, 96000.0 }, { 96000.0, 22050.0 },
    };

    for (const auto& c : cases)
    {
        Session s (c.before);
        s.set ("mixerPar", 0.0f);
        s.set ("mainWheelPar", 0.8f); // away from rest, so the wet path runs
        // Three quarters into a second pass through the lines: a position past the end of lines
        // half as long or shorter.
        const int before = s.latency();
        const int played = before + 3 * before / 4;
        s.run ({ measure::noise (static_cast<size_t> (played), 3), measure::noise (static_cast<size_t> (played), 4) });

        s.processor.prepareToPlay (c.after, 256);
        const int n = s.latency();
        ASSERT_EQ (n, ShiftEngine::fftSizeFor (static_cast<float> (c.after))) << c.after;
        ASSERT_LE (n, played - before) << c.after << ": the lines' old position is not past their new end";

        // Judged block by block: a line that runs off its end is caught before it goes far.
        const std::vector<float> input[2] = { measure::noise (3 * 8192, 5), measure::noise (3 * 8192, 6) };
        for (size_t start = 0; start < input[0].size(); start += 256)
        {
            const auto output = s.run ({ { input[0].begin() + static_cast<long> (start), input[0].begin() + static_cast<long> (start + 256) },
                                         { input[1].begin() + static_cast<long> (start), input[1].begin() + static_cast<long> (start + 256) } });
            for (size_t ch = 0; ch < 2; ++ch)
                for (size_t i = start; i < start + 256; ++i)
                    ASSERT_EQ (output[ch][i - start], i < static_cast<size_t> (n) ? 0.0f : input[ch][i - static_cast<size_t> (n)])
                        << c.before << " Hz, then " << c.after << " Hz: channel " << ch << " at " << i;
        }
    }
}

TEST (ProcessBlock, BypassedKeepsTheLatencyAndIgnoresMidi)
{
    Session s;
    const auto input = measure::noise (8192);
    juce::AudioBuffer<float> block (2, 8192);
    block.copyFrom (0, 0, input.data(), 8192);
    block.copyFrom (1, 0, input.data(), 8192);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 72, 0.5f), 0);
    s.processor.processBlockBypassed (block, midi);

    EXPECT_EQ (midi.getNumEvents(), 1);
    EXPECT_EQ (s.processor.pitchFollower.offset, 0.0);
    for (int i = 0; i < 8192; ++i)
        ASSERT_EQ (block.getSample (1, i), i < 2048 ? 0.0f : input[static_cast<size_t> (i - 2048)]) << i;
}

// Bypass switched on and off in the middle of a stream, in blocks of any size: the bypassed path
// and the active one (at mixer 0, the voices running) share the dry delay lines, so the output
// is the input delayed by exactly N samples throughout, on both channels.
TEST (ProcessBlock, SwitchingBypassMidStreamKeepsOneContinuousDelay)
{
    for (const double rate : { 44100.0, 96000.0, 192000.0 })
    {
        Session s (rate);
        s.set ("mixerPar", 0.0f);
        s.set ("mainWheelPar", 0.8f);
        const int n = s.latency();
        const std::vector<float> input[2] = { measure::noise (6 * 8192, 11), measure::noise (6 * 8192, 12) };
        std::vector<float> output[2] = { input[0], input[1] };

        const int sizes[] = { 256, 77, 1024, 5, 300, 4096, 1 };
        bool bypassed = false;
        for (size_t start = 0, k = 0; start < input[0].size(); ++k, bypassed = ! bypassed)
        {
            const int length = static_cast<int> (std::min<size_t> (static_cast<size_t> (sizes[k % std::size (sizes)]), input[0].size() - start));
            float* channels[] = { output[0].data() + start, output[1].data() + start };
            juce::AudioBuffer<float> block (channels, 2, length);
            juce::MidiBuffer midi;
            if (bypassed)
                s.processor.processBlockBypassed (block, midi);
            else
                s.processor.processBlock (block, midi);
            start += static_cast<size_t> (length);
        }

        for (int c = 0; c < 2; ++c)
            for (size_t i = 0; i < input[c].size(); ++i)
                ASSERT_EQ (output[c][i], i < static_cast<size_t> (n) ? 0.0f : input[c][i - static_cast<size_t> (n)])
                    << rate << " Hz, channel " << c << " at " << i;
    }
}

// The mixing law between its ends: the output is (1 - mix) times the input delayed by N plus mix
// times the shifted signal. In Multi mode with no note held the voices add nothing and the output
// is (1 - mix) times the delayed input; with the wheel off centre (no rest crossfade) and a voice
// sounding, every setting lies on the straight line between the dry end and the wet end; in
// Single mode at rest it is the delayed input alone, whatever the mixer.
TEST (ProcessBlock, MixerWeighsTheDelayedInputByOneMinusMix)
{
    // Fresh instances fed the same noise, the wheel off centre from the start.
    const auto shiftedInput = measure::noise (6 * 2048, 9);
    const auto runShifted = [&] (float mix) {
        Session s (44100.0, 2, { { "mainWheelPar", 0.75f }, { "mixerPar", mix } });
        return s.runMono (shiftedInput);
    };
    const auto dryEnd = runShifted (0.0f);
    const auto wetEnd = runShifted (1.0f);
    ASSERT_GT (measure::rms (wetEnd.data() + 2 * 2048, 4 * 2048), 0.05); // the voice sounds

    for (const float mix : { 0.25f, 0.5f, 0.75f })
    {
        Session multi;
        multi.set ("midiOptions", 0.0f);
        multi.set ("mixerPar", mix);
        const auto input = measure::noise (4 * 2048, 7);
        const auto output = multi.runMono (input);
        for (size_t i = 0; i < output.size(); ++i)
            ASSERT_EQ (output[i], i < 2048 ? 0.0f : (1.0f - mix) * input[i - 2048]) << "mix " << mix << " at " << i;

        // Within the rounding of the float mix: weighing the shifted signal by mix * mix instead
        // misses by mix * (1 - mix) of it.
        const auto mixed = runShifted (mix);
        for (size_t i = 0; i < mixed.size(); ++i)
            ASSERT_NEAR (mixed[i], (1.0f - mix) * dryEnd[i] + mix * wetEnd[i], 1e-6f) << "mix " << mix << " at " << i;

        Session single;
        single.set ("mixerPar", mix);
        const auto restInput = measure::noise (16384, 8);
        const auto rest = single.runMono (restInput);
        for (size_t i = 2048 + 2205 + 1; i < rest.size(); ++i)
            ASSERT_EQ (rest[i], restInput[i - 2048]) << "mix " << mix << " at " << i;
    }
}

// Single mode resting on zero shift crossfades to the plain delayed input over 50 ms, and from then
// on the output is exactly the input N samples late; a wheel off centre (the timbre wheel too,
// while it is switched off) brings the wet signal back over another 50 ms. At every rate: the
// crossfade takes as long whatever the transform length.
TEST (ProcessBlock, DefaultsRestOnTheDelayedInputWithin50ms)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (testing::Message() << rate << " Hz");
        Session s (rate); // Single mode, wheels centred, mixer at 1
        const auto input = measure::noise (static_cast<size_t> (rate));
        const auto output = s.runMono (input);
        const auto n = static_cast<size_t> (s.latency());
        const auto delayedInput = [&] (size_t i) { return i < n ? 0.0f : input[i - n]; };

        auto settled = output.size();
        while (settled > 0 && output[settled - 1] == delayedInput (settled - 1))
            --settled;
        EXPECT_NEAR (static_cast<double> (settled) / rate, 0.05, 1e-3);

        for (const char* wheel : { "mainWheelPar", "timbWheelPar" })
        {
            Session moved (rate);
            moved.runMono (measure::noise (static_cast<size_t> (rate / 5), 2));
            ASSERT_EQ (moved.processor.restFade, 1.0f) << wheel;
            moved.set (wheel, 0.75f);
            const int samples = moved.samplesUntil ([&moved] { return moved.processor.restFade == 0.0f; });
            EXPECT_NEAR (samples / rate, 0.05, 1e-3) << wheel;
        }
    }
}

// A wheel moved glides the sound to it in the same time at every rate. The wheel's value is
// smoothed first, with a time constant of 200 samples at 44.1 kHz (4.535 ms); the follower then
// adds, at full gravity and no inertia, a lag of its own of 250 samples at 44.1 kHz (5.67 ms), so
// that the shift the voices get is half way there 8.54 ms after the move. Both wheels, the timbre
// wheel switched on as a user has it when turning it.
TEST (ProcessBlock, AWheelGlidesToItsValueInTheSameTimeAtEveryRate)
{
    struct Wheel
    {
        const char* name;
        const char* wheel;
        const char* gravity;
        const char* inertia;
        WheelFollower MorvelanteAudioProcessor::* follower;
        float ShiftEngine::* shift;
    };
    const Wheel wheels[] = {
        { "pitch", "mainWheelPar", "mainGravityPar", "mainInertiaPar", &MorvelanteAudioProcessor::pitchFollower, &ShiftEngine::pitchSemitones },
        { "timbre", "timbWheelPar", "timbGravityPar", "timbInertiaPar", &MorvelanteAudioProcessor::timbreFollower, &ShiftEngine::timbreSemitones },
    };

    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        for (const auto& w : wheels)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, " << w.name << " wheel");
            Session s (rate, 2, { { w.gravity, 1.0f }, { w.inertia, 0.0f }, { "toggleSize", 1.0f } });
            const auto& follower = s.processor.*w.follower;
            const float& semitones = (*s.processor.engine).*w.shift;
            ASSERT_EQ (follower.target, 0.5);
            s.set (w.wheel, 0.75f); // 3 semitones up on the default 12-semitone range

            const double smoothedMark = 0.5 + 0.25 * (1.0 - std::exp (-1.0));
            double smoothedMs = -1.0, halfShiftMs = -1.0;
            for (int i = 1; i <= static_cast<int> (0.1 * rate); ++i)
            {
                s.runMono ({ 0.0f });
                const double ms = 1000.0 * i / rate;
                if (smoothedMs < 0.0 && follower.target >= smoothedMark)
                    smoothedMs = ms;
                if (halfShiftMs < 0.0 && semitones >= 1.5f)
                    halfShiftMs = ms;
            }

            EXPECT_NEAR (smoothedMs, 4.535, 0.03) << "ms until the smoothed wheel value has come 1 - 1/e of the way";
            EXPECT_NEAR (halfShiftMs, 8.54, 0.05) << "ms until the shift is half way to the wheel";
            EXPECT_NEAR (semitones, 3.0f, 1e-3f) << "semitones of shift 0.1 s after the move";
        }
    }
}

TEST (ProcessBlock, MultiModeNeverRests)
{
    Session s;
    s.set ("midiOptions", 0.0f);
    const auto output = s.runMono (measure::noise (16384));
    EXPECT_EQ (s.processor.restFade, 0.0f);
    for (float v : output)
        ASSERT_EQ (v, 0.0f); // no note: no voice sounds, and the mixer at 1 leaves no dry signal
}

// A quick follower (full gravity) so that the pitch settles well within a second.
const std::initializer_list<std::pair<const char*, float>> quickPitch { { "mainGravityPar", 1.0f } };

namespace
{
using intervals::expectInterval;
using intervals::Route;

std::vector<float> shiftedSine (double rate, Route route, int semitones, int length)
{
    const auto input = measure::sine (441.0, rate, length);
    juce::MidiBuffer note;
    if (route != Route::wheel)
        note.addEvent (juce::MidiMessage::noteOn (1, 60 + semitones, 0.8f), 0);

    if (route == Route::multiNote)
    {
        Session s (rate, 2, { { "midiOptions", 0.0f } });
        return s.runMono (input, note);
    }

    // A quick follower, and the 48-semitone range that puts -24..+24 on the wheel.
    const float wheel = route == Route::wheel ? 0.5f + static_cast<float> (semitones) / 48.0f : 0.5f;
    Session s (rate, 2, { { "mainGravityPar", 1.0f }, { "mainRange", 5.0f }, { "mainWheelPar", wheel } });
    return s.runMono (input, note);
}
} // namespace

// Shifts through the three ways a user makes them, at the three transform lengths.
class ProcessBlockIntervals : public ::testing::TestWithParam<intervals::Table> {};

TEST_P (ProcessBlockIntervals, ShiftsComeOutAsTheirIntervals)
{
    const auto& table = GetParam();
    const int rate = static_cast<int> (table.rate);

    for (const auto route : { Route::wheel, Route::singleNote, Route::multiNote })
    {
        for (const auto& interval : table.intervals)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, " << interval.semitones << " semitones by " << intervals::routeName (route));
            // A second to settle (the follower takes a tenth of it), a second and a half to measure.
            const auto output = shiftedSine (table.rate, route, interval.semitones, 5 * rate / 2);
            expectInterval (output, rate, table.rate, interval);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, ProcessBlockIntervals, ::testing::ValuesIn (intervals::tables()),
    [] (const testing::TestParamInfo<intervals::Table>& rateInfo) { return std::to_string (static_cast<int> (rateInfo.param.rate)) + "Hz"; });

TEST (ProcessBlock, SingleNoteGlidesThereAndStays)
{
    Session s (44100.0, 2, quickPitch);
    juce::MidiBuffer on;
    on.addEvent (juce::MidiMessage::noteOn (1, 72, 0.8f), 0);
    auto output = s.runMono (measure::sine (441.0, 44100.0, 2 * 44100), on);
    expectInterval (output, 44100, 44100.0, intervals::find (44100.0, 12));

    juce::MidiBuffer off;
    off.addEvent (juce::MidiMessage::noteOff (1, 72), 0);
    output = s.runMono (measure::sine (441.0, 44100.0, 44100, 0.5f, 2 * 44100), off);
    expectInterval (output, 0, 44100.0, intervals::find (44100.0, 12));
}

TEST (ProcessBlock, MultiModeChordGivesThreePeaks)
{
    Session s;
    s.set ("midiOptions", 0.0f);
    juce::MidiBuffer chord;
    for (int note : { 60, 64, 67 })
        chord.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 0);
    const auto output = s.runMono (measure::sine (441.0, 44100.0, 2 * 44100), chord);

    const float* tail = output.data() + 44100;
    const double peaks[] = { 441.0, 441.0 * std::pow (2.0, 4.0 / 12.0), 441.0 * std::pow (2.0, 7.0 / 12.0) };
    const double gaps[] = { 500.0, 610.0, 720.0 };
    double weakestPeak = 1.0;
    for (double f : peaks)
        weakestPeak = std::min (weakestPeak, measure::powerAt (tail, 16384, f, 44100.0));
    for (double f : gaps)
        EXPECT_LT (measure::powerAt (tail, 16384, f, 44100.0) * 100.0, weakestPeak) << f;
}

// Multi-mode notes two octaves below a steady 441 Hz tone, each held for half a second with half a
// second between: every note sounds, within 4 dB of the input's level and of the other notes.
TEST (ProcessBlock, EveryMultiNoteTwoOctavesDownSounds)
{
    constexpr int half = 22050;
    Session s;
    s.set ("midiOptions", 0.0f);

    std::vector<double> levels;
    for (int note = 0; note < 10; ++note)
    {
        juce::MidiBuffer on, off;
        on.addEvent (juce::MidiMessage::noteOn (1, 36, 0.8f), 0);
        off.addEvent (juce::MidiMessage::noteOff (1, 36), 0);
        const auto held = s.runMono (measure::sine (441.0, 44100.0, half, 0.5f, 2 * note * half), on);
        s.runMono (measure::sine (441.0, 44100.0, half, 0.5f, (2 * note + 1) * half), off);

        // The note comes in after the latency and a 67 ms rise; from then on to its release.
        const int from = 2048 + 4410;
        levels.push_back (intervals::bursts::level (held.data() + from, half - from));
    }
    intervals::bursts::expectEven (levels, 4.0);
}

TEST (ProcessBlock, MultiNoteShorterThanTheLatencyNeverSounds)
{
    Session s;
    s.set ("midiOptions", 0.0f);
    juce::MidiBuffer on;
    on.addEvent (juce::MidiMessage::noteOn (1, 67, 0.8f), 0);
    auto output = s.runMono (measure::sine (441.0, 44100.0, 1024), on);
    juce::MidiBuffer off;
    off.addEvent (juce::MidiMessage::noteOff (1, 67), 0);
    const auto rest = s.runMono (measure::sine (441.0, 44100.0, 44100, 0.5f, 1024), off);
    output.insert (output.end(), rest.begin(), rest.end());
    for (size_t i = 0; i < output.size(); ++i)
        ASSERT_EQ (output[i], 0.0f) << i;
}

// Switching to Single mode fades the output in from silence over a fifth of a second, at every
// rate. With the mixer at 0 and the wheel off centre (so no rest crossfade) the output is the
// delayed input alone: a steady 0.5 comes out rising in a straight line to 0.5, and stays there.
TEST (ProcessBlock, FadeInAfterSwitchingToSingleTakesAFifthOfASecond)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (testing::Message() << rate << " Hz");
        Session s (rate);
        s.set ("mixerPar", 0.0f);
        s.set ("mainWheelPar", 0.8f);
        s.runMono (std::vector<float> (static_cast<size_t> (s.latency()), 0.5f)); // fills the delay

        s.processor.fadeGain = 0.0f;
        const auto output = s.runMono (std::vector<float> (static_cast<size_t> (0.3 * rate), 0.5f));
        for (const double seconds : { 0.0, 0.05, 0.1, 0.15, 0.199 })
            EXPECT_NEAR (output[static_cast<size_t> (seconds * rate)], 0.5 * seconds / 0.2, 1e-3) << seconds << " s";
        for (auto i = static_cast<size_t> (0.201 * rate); i < output.size(); ++i)
            ASSERT_EQ (output[i], 0.5f) << i;
    }
}

TEST (ProcessBlock, InputLevel)
{
    const struct { int channels; float left, right, level; } cases[] = {
        { 1, 0.001f, 0.0f, 0.2f },        // mono counts its only channel twice: 200 a
        { 2, 0.001f, 0.003f, 0.2f },      // stereo: 50 (a + b)
        { 1, 0.01f, 0.0f, 1.0f },         // capped at 1
    };
    for (const auto& c : cases)
    {
        Session s (44100.0, c.channels);
        std::vector<std::vector<float>> input { std::vector<float> (256, c.left) };
        if (c.channels == 2)
            input.push_back (std::vector<float> (256, -c.right));
        s.run (input);
        EXPECT_NEAR (s.processor.inputLevel.load(), c.level, 1e-5f) << c.channels << " " << c.left;
    }

    Session s;
    s.processor.inputLevel = 0.5f;
    s.run ({ std::vector<float> (256, 0.001f), std::vector<float> (256, 0.001f) });
    EXPECT_EQ (s.processor.inputLevel.load(), 0.5f); // only the LED lowers it

    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    s.processor.processBlock (empty, midi);
    EXPECT_EQ (s.processor.inputLevel.load(), 0.5f);
}

TEST (ProcessBlock, MonoLayoutWorks)
{
    Session s (44100.0, 1, quickPitch);
    s.set ("mainRange", 4.0f);       // 24 semitones: the wheel spans -12..+12
    s.set ("mainWheelPar", 1.0f);
    const auto output = s.run ({ measure::sine (441.0, 44100.0, 3 * 44100) })[0];
    expectInterval (output, 2 * 44100, 44100.0, intervals::find (44100.0, 12));
}

TEST (ProcessBlock, SwitchingTheTimbreWheelOffStopsItsFollower)
{
    Session s;
    s.set ("toggleSize", 1.0f);
    s.set ("timbWheelPar", 0.9f);
    s.runMono (measure::noise (512));
    ASSERT_TRUE (s.processor.timbreEnabled);
    ASSERT_NE (s.processor.timbreFollower.velocity, 0.0);

    s.set ("toggleSize", 0.0f);
    juce::AudioBuffer<float> none (2, 0);
    juce::MidiBuffer midi;
    s.processor.processBlock (none, midi);
    EXPECT_FALSE (s.processor.timbreEnabled);
    EXPECT_EQ (s.processor.timbreFollower.velocity, 0.0);
    EXPECT_EQ (s.processor.timbreFollower.position, s.processor.timbreFollower.target);
    EXPECT_EQ (s.processor.timbreFollower.slewedTarget, s.processor.timbreFollower.target);
}

// A block that starts while a typed entry is under way on the message thread (the range set and
// the wheel rescaled, the typed value set, its jump not yet asked) keeps the pitch where it was,
// and the next block lands the typed value whole: the pitch never swoops toward a wheel value
// that belongs to the other range.
TEST (ProcessBlock, ABlockThatStartsDuringATypedEntryKeepsThePitchThenTheNextLandsIt)
{
    Session s (44100.0, 2, { { "mainWheelPar", 0.75f } }); // +3 semitones of 12, at rest
    const auto input = measure::noise (256, 2);
    ASSERT_NEAR (soundingSemitones (s.processor.pitchFollower), 3.0, 1e-9);

    auto entry = std::make_unique<FollowerRequests::Change> (s.processor.pitchRequests);
    s.set ("mainRange", 4.0f);
    s.set ("mainWheelPar", 7.0f / 24.0f + 0.5f);
    s.run ({ input, input });
    EXPECT_NEAR (soundingSemitones (s.processor.pitchFollower), 3.0, 1e-4) << "the pitch moved off while the entry was under way";

    entry->jump (7.0f / 24.0f + 0.5f);
    entry.reset();
    s.run ({ input, input });
    EXPECT_NEAR (soundingSemitones (s.processor.pitchFollower), 7.0, 1e-4) << "the typed value did not land whole";
}
