#include "processor/MorvelanteAudioProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

namespace
{
struct PreparedEngine
{
    PreparedEngine()
    {
        processor.prepareToPlay (44100.0, 256);
    }

    ShiftEngine& engine() { return *processor.engine; }

    MorvelanteAudioProcessor processor;
};

float randomSample (std::mt19937& random)
{
    return std::uniform_real_distribution<float> (-0.5f, 0.5f) (random);
}
} // namespace

TEST (ShiftEngine, TransformLengthBySampleRate)
{
    const struct { float rate; int n; } cases[] = {
        { 22050.0f, 2048 }, { 44100.0f, 2048 }, { 48000.0f, 2048 }, { 48000.5f, 4096 }, { 88200.0f, 4096 },
        { 96000.0f, 4096 }, { 96000.5f, 8192 }, { 176400.0f, 8192 }, { 192000.0f, 8192 }, { 384000.0f, 8192 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ShiftEngine::fftSizeFor (c.rate), c.n) << c.rate;
}

TEST (ShiftEngine, NothingHappensBeforePrepare)
{
    MorvelanteAudioProcessor processor;
    const float in[2] = { 0.3f, 0.3f };
    float out[2] = { 7.0f, 7.0f };
    processor.engine->process (in, out, 2);
    EXPECT_EQ (out[0], 7.0f);
    EXPECT_EQ (out[1], 7.0f);
}

TEST (ShiftEngine, EveryPrepareRebuildsVoicesAndClearsDryLines)
{
    PreparedEngine p;
    const float in[2] = { 0.5f, 0.5f };
    float out[2];
    p.engine().pitchSemitones = 7.0f;
    for (int i = 0; i < 100; ++i)
    {
        p.engine().process (in, out, 2);
        p.engine().dryDelay[0].tick (1.0f);
    }
    ASSERT_EQ (p.engine().voices[0]->inputPos, 100);

    p.processor.prepareToPlay (44100.0, 256);

    // A reset voice keeps its ring positions and ratio; a new one starts from zero.
    for (const auto& voice : p.engine().voices)
    {
        ASSERT_NE (voice, nullptr);
        EXPECT_EQ (voice->inputPos, 0);
        EXPECT_EQ (voice->targetPitchRatio, 1.0f);
    }
    for (int i = 0; i < 2048; ++i)
        ASSERT_EQ (p.engine().dryDelay[0].tick (0.0f), 0.0f);
}

TEST (ShiftEngine, SingleModeIsVoiceZeroWhateverSlotZeroSays)
{
    PreparedEngine p;
    auto& slot = p.processor.voiceSlots[0];
    slot.active = false;
    slot.gain = -0.3f;

    ShiftVoice reference (2048, 44100.0f);
    std::mt19937 random (3);
    p.engine().pitchSemitones = 5.0f;
    p.engine().timbreSemitones = 0.0f;
    const float ratio = std::exp (5.0f * 0.05776231f);
    for (int i = 0; i < 6000; ++i)
    {
        const float in[2] = { randomSample (random), randomSample (random) };
        float out[2], expected[2];
        p.engine().process (in, out, 2);
        reference.setRatios (ratio, 1.0f);
        reference.process (in, expected, 2);
        ASSERT_EQ (out[0], expected[0]) << i;
        ASSERT_EQ (out[1], expected[1]) << i;
    }
}

TEST (ShiftEngine, RatiosFromSemitones)
{
    PreparedEngine p;
    const float in[2] = { 0.0f, 0.0f };
    float out[2];

    p.engine().pitchSemitones = 12.0f;
    p.engine().timbreSemitones = 0.0f;
    p.processor.timbreEnabled = false;
    p.engine().process (in, out, 2);
    EXPECT_EQ (p.engine().voices[0]->targetPitchRatio, std::exp (12.0f * 0.05776231f));
    EXPECT_EQ (p.engine().voices[0]->formantRatio, 1.0f); // timbre wheel off: no correction

    p.processor.timbreEnabled = true;
    p.engine().process (in, out, 2);
    EXPECT_NEAR (p.engine().voices[0]->targetPitchRatio, 2.0000011f, 1e-7f);
    EXPECT_EQ (p.engine().voices[0]->formantRatio, p.engine().voices[0]->targetPitchRatio);
}

TEST (ShiftEngine, MultiModeWeightsEachActiveSlot)
{
    PreparedEngine p;
    p.processor.singleMode = false;
    p.engine().pitchSemitones = 0.0f;
    p.engine().timbreSemitones = 3.0f;
    p.processor.timbreEnabled = true;

    // No active slot: the wet frame is silence.
    const float in[2] = { 0.25f, -0.25f };
    float out[2] = { 1.0f, 1.0f };
    p.engine().process (in, out, 2);
    EXPECT_EQ (out[0], 0.0f);
    EXPECT_EQ (out[1], 0.0f);

    // A slot still in its start delay adds nothing but runs its voice.
    auto& slot = p.processor.voiceSlots[2];
    slot.active = true;
    slot.voiceIndex = 2;
    slot.semitones = 7.0f;
    slot.gain = -0.3f;
    const int before = p.engine().voices[2]->inputPos;
    p.engine().process (in, out, 2);
    EXPECT_EQ (out[0], 0.0f);
    EXPECT_NE (p.engine().voices[2]->inputPos, before);

    // Every note gets the same formant ratio: pitch minus timbre.
    EXPECT_NEAR (p.engine().voices[2]->formantRatio, std::pow (2.0f, -3.0f / 12.0f), 1e-6f);
    EXPECT_NEAR (p.engine().voices[2]->targetPitchRatio, std::pow (2.0f, 7.0f / 12.0f), 1e-5f);
}

TEST (ShiftEngine, MonoWritesOnlyTheFirstChannel)
{
    PreparedEngine p;
    p.engine().pitchSemitones = 3.0f;
    p.engine().timbreSemitones = 0.0f;
    std::mt19937 random (5);
    bool heard = false;
    for (int i = 0; i < 8192; ++i)
    {
        const float x = randomSample (random);
        const float in[2] = { x, x };
        float out[2] = { 9.0f, 9.0f };
        p.engine().process (in, out, 1);
        ASSERT_EQ (out[1], 0.0f);
        heard = heard || out[0] != 0.0f;
    }
    EXPECT_TRUE (heard);
}

// Single mode with the timbre wheel on: the formant ratio is 2^((pitch - timbre) / 12), whichever
// way each wheel is turned, so that the timbre wheel moves the envelope the way it is turned
// while the pitch wheel leaves it in place.
TEST (ShiftEngine, SingleModeFormantRatioIsPitchLessTimbre)
{
    PreparedEngine p;
    p.processor.timbreEnabled = true;
    const struct { float pitch, timbre; } cases[] = {
        { 0.0f, 5.0f }, { 0.0f, -5.0f }, { 7.0f, 3.0f }, { 7.0f, -3.0f }, { -12.0f, 4.0f }, { -5.0f, -7.0f }, { 12.0f, 12.0f },
    };
    const float in[2] = { 0.0f, 0.0f };
    float out[2];
    for (const auto& c : cases)
    {
        p.engine().pitchSemitones = c.pitch;
        p.engine().timbreSemitones = c.timbre;
        p.engine().process (in, out, 2);
        const double expected = std::pow (2.0, (c.pitch - c.timbre) / 12.0);
        EXPECT_NEAR (p.engine().voices[0]->formantRatio, expected, 2e-6 * expected) << c.pitch << " " << c.timbre;
        EXPECT_NEAR (p.engine().voices[0]->targetPitchRatio, std::pow (2.0, c.pitch / 12.0), 2e-6 * std::pow (2.0, c.pitch / 12.0));
    }
}

// Multi mode with two notes sounding at different gains: the wet frame is the sum of two plain
// voices set to each note's ratios, each times its slot's gain, in slot order.
TEST (ShiftEngine, MultiModeSumsTheSoundingSlotsByTheirGains)
{
    PreparedEngine p;
    p.processor.singleMode = false;
    p.processor.timbreEnabled = true;
    p.engine().pitchSemitones = 2.0f;
    p.engine().timbreSemitones = -3.0f;

    const struct { int slot; float semitones; float gain; } notes[] = { { 1, 5.0f, 0.6f }, { 5, -7.0f, 1.0f } };
    ShiftVoice plain[2] = { { 2048, 44100.0f }, { 2048, 44100.0f } };
    float pitchRatio[2], formantRatio[2];
    for (int v = 0; v < 2; ++v)
    {
        auto& slot = p.processor.voiceSlots[static_cast<size_t> (notes[v].slot)];
        slot.active = true;
        slot.voiceIndex = notes[v].slot;
        slot.semitones = notes[v].semitones;
        slot.gain = notes[v].gain;
        plain[v].reset();

        const float k = 0.05776231f;
        const float a = (2.0f + notes[v].semitones) * k;
        pitchRatio[v] = std::exp (a);
        formantRatio[v] = std::exp (a + (notes[v].semitones + -3.0f) * -k);
    }

    std::mt19937 random (7);
    bool heard = false;
    for (int i = 0; i < 8192; ++i)
    {
        const float in[2] = { randomSample (random), randomSample (random) };
        float out[2], expected[2] = { 0.0f, 0.0f };
        p.engine().process (in, out, 2);
        for (int v = 0; v < 2; ++v)
        {
            float tmp[2];
            plain[v].setRatios (pitchRatio[v], formantRatio[v]);
            plain[v].process (in, tmp, 2);
            for (int c = 0; c < 2; ++c)
                expected[c] += notes[v].gain * tmp[c];
        }
        ASSERT_EQ (out[0], expected[0]) << i;
        ASSERT_EQ (out[1], expected[1]) << i;
        heard = heard || out[0] != 0.0f;
    }
    EXPECT_TRUE (heard);
}

// The voices the processor builds make their decisions by frequency in Hz at every rate, whatever
// the transform length: a bin belongs wholly to the low synthesis band up to 700 Hz and not at all
// from 1000 Hz on, and counts as a transient when its magnitude more than doubles from one
// analysis to the next up to 200 Hz, or grows by more than a quarter from 500 Hz on. Each edge lies
// within one bin of its frequency, and all eight voices decide alike.
TEST (ShiftEngine, VoicesSplitTheBandsAndJudgeTransientsInHzAtEveryRate)
{
    const struct { double hz; const char* what; } edges[] = {
        { 700.0, "the last bin wholly in the low band" },
        { 1000.0, "the first bin with no share in the low band" },
        { 200.0, "the last bin whose transients double" },
        { 500.0, "the first bin whose transients grow by a quarter" },
    };

    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (testing::Message() << rate << " Hz");
        MorvelanteAudioProcessor processor;
        processor.prepareToPlay (rate, 256);
        const auto& engine = *processor.engine;
        const int bins = engine.fftSize / 2;
        const double binHz = rate / engine.fftSize;

        // The frequency of the last bin of the run that starts at bin 0 with `value`, and of the
        // first bin of the run that ends at the last bin with it; -1 without such a run.
        const auto lastFromBottom = [bins, binHz] (const float* table, float value)
        {
            int k = 0;
            while (k + 1 < bins && table[k + 1] == value)
                ++k;
            return table[0] == value ? k * binHz : -1.0;
        };
        const auto firstToTop = [bins, binHz] (const float* table, float value)
        {
            int k = bins - 1;
            while (k > 0 && table[k - 1] == value)
                --k;
            return table[bins - 1] == value ? k * binHz : -1.0;
        };
        const auto edgesOf = [&] (const ShiftVoice& voice)
        {
            return std::array<double, 4> { lastFromBottom (voice.bandMask, 1.0f), firstToTop (voice.bandMask, 0.0f),
                                           lastFromBottom (voice.transientThreshold, 2.0f),
                                           firstToTop (voice.transientThreshold, 1.25f) };
        };

        const auto found = edgesOf (*engine.voices[0]);
        for (size_t e = 0; e < found.size(); ++e)
            EXPECT_NEAR (found[e], edges[e].hz, binHz) << "Hz, " << edges[e].what << ", with bins " << binHz << " Hz apart";
        for (size_t index = 1; index < engine.voices.size(); ++index)
            EXPECT_EQ (edgesOf (*engine.voices[index]), found) << "Hz, the edges of voice " << index << " against voice 0";
    }
}
