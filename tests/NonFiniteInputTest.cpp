#include "processor/MorvelanteAudioProcessor.h"
#include "ChannelLayout.h"
#include "SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

/*  One bad sample from upstream (a NaN or an infinity from another plug-in's glitch) must cost
    no more than a silent sample would: the output stays finite throughout and the shifted signal
    carries on. Let into the voices, such a sample would stay in their running phasors until each
    bin restarts, be spread over every bin by the envelope smoothing of the timbre correction,
    and stay in the magnitudes above the active bins while the pitch is shifted up. */

namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 256;
constexpr int glitchAt = 44100; // one second in, in the middle of a block
constexpr int length = 690 * blockSize; // four seconds, in whole blocks

struct Setting
{
    const char* what;
    int channels;
    float pitchWheel;  // normalised, 12-semitone range
    bool timbreOn;
    float timbreWheel;
    bool multi;
};

const Setting settings[] = {
    { "pitch up, timbre held", 2, 0.75f, true, 0.5f, false },
    { "pitch up, timbre moved", 2, 0.75f, true, 0.3f, false },
    { "pitch up", 2, 0.75f, false, 0.5f, false },
    { "pitch down", 2, 0.25f, false, 0.5f, false },
    { "pitch down, timbre moved, mono", 1, 0.3f, true, 0.7f, false },
    { "Multi mode chord, timbre held", 2, 0.5f, true, 0.5f, true },
};

const float badValues[] = {
    std::numeric_limits<float>::quiet_NaN(),
    std::numeric_limits<float>::infinity(),
    -std::numeric_limits<float>::infinity(),
};

// Runs a 441 Hz tone (with `sample` at `glitchAt` in channel 0) through a processor set up as
// `s`; returns channel 0 of the output.
std::vector<float> runWith (const Setting& s, float sample)
{
    MorvelanteAudioProcessor processor;
    EXPECT_TRUE (setChannels (processor, s.channels));
    processor.setParameterFromValue ("mainWheelPar", s.pitchWheel);
    processor.setParameterFromValue ("toggleSize", s.timbreOn ? 1.0f : 0.0f);
    processor.setParameterFromValue ("timbWheelPar", s.timbreWheel);
    processor.setParameterFromValue ("midiOptions", s.multi ? 0.0f : 1.0f);
    processor.prepareToPlay (rate, blockSize);

    const auto tone = measure::sine (441.0, rate, length);
    std::vector<float> output (static_cast<size_t> (length));
    juce::AudioBuffer<float> block (s.channels, blockSize);
    for (int start = 0; start < length; start += blockSize)
    {
        for (int c = 0; c < s.channels; ++c)
            block.copyFrom (c, 0, tone.data() + start, blockSize);
        if (glitchAt >= start && glitchAt < start + blockSize)
            block.setSample (0, glitchAt - start, sample);

        juce::MidiBuffer midi;
        if (s.multi && start == 0)
            for (const int note : { 60, 64, 67 })
                midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 0);
        processor.processBlock (block, midi);
        std::copy (block.getReadPointer (0), block.getReadPointer (0) + blockSize, output.begin() + start);
    }
    return output;
}

struct NonFiniteSpan
{
    int count = 0;
    int first = -1;
    int last = -1;
};

NonFiniteSpan nonFiniteSpan (const std::vector<float>& x)
{
    NonFiniteSpan span;
    for (int i = 0; i < static_cast<int> (x.size()); ++i)
    {
        if (! std::isfinite (x[static_cast<size_t> (i)]))
        {
            ++span.count;
            span.last = i;
            if (span.first < 0)
                span.first = i;
        }
    }
    return span;
}
} // namespace

// The output never goes non-finite, and is exactly what a silent sample in its place gives.
TEST (NonFiniteInput, OneBadSampleCostsNoMoreThanASilentOne)
{
    for (const auto& s : settings)
    {
        const auto silent = runWith (s, 0.0f);
        for (const float bad : badValues)
        {
            const auto output = runWith (s, bad);
            const auto span = nonFiniteSpan (output);
            EXPECT_EQ (span.count, 0) << s.what << ", " << bad << ": non-finite output from " << span.first / rate
                                      << " s to " << span.last / rate << " s";
            EXPECT_TRUE (output == silent) << s.what << ", " << bad;
        }
    }
}

// Losing one sample of the input disturbs the shifted tone only while that sample is in the
// voices' frames: from a few frames after the glitch has left them, the tone is as strong as in
// a run that never had it.
TEST (NonFiniteInput, TheShiftedSignalRecoversWithinAFewFrames)
{
    for (const auto& s : settings)
    {
        const auto clean = runWith (s, measure::sine (441.0, rate, glitchAt + 1)[static_cast<size_t> (glitchAt)]);
        const auto glitched = runWith (s, std::numeric_limits<float>::quiet_NaN());

        // The glitch leaves the output N samples after it left the input; give it four hops more.
        const int recovered = glitchAt + 2 * 2048 + 4 * 256;
        for (int from = recovered; from + 4096 <= length; from += 4096)
        {
            const double expected = measure::rms (clean.data() + from, 4096);
            const double actual = measure::rms (glitched.data() + from, 4096);
            ASSERT_GT (expected, 0.01) << s.what;
            EXPECT_NEAR (actual / expected, 1.0, 0.02) << s.what << " at " << from / rate << " s";
        }
    }
}

namespace
{
// Some bypassed blocks, the bad value at `sample` in the second of them (on channel `bad`), then
// active blocks at the mixer `mix` with the pitch wheel off centre; returns both output channels.
std::vector<std::vector<float>> runThroughBypass (float mix, int bad, float sample)
{
    MorvelanteAudioProcessor processor;
    processor.setParameterFromValue ("mainWheelPar", 0.75f);
    processor.setParameterFromValue ("mixerPar", mix);
    processor.prepareToPlay (rate, blockSize);

    constexpr int bypassedBlocks = 4;   // 1024 samples: the bad one is still in the dry lines
    constexpr int blocks = 24;
    const auto tone = measure::sine (441.0, rate, blocks * blockSize);
    std::vector<std::vector<float>> output (2, std::vector<float> (tone.size()));
    juce::AudioBuffer<float> block (2, blockSize);
    for (int b = 0; b < blocks; ++b)
    {
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, tone.data() + b * blockSize, blockSize);
        if (b == 1)
            block.setSample (bad, 100, sample);

        juce::MidiBuffer midi;
        if (b < bypassedBlocks)
            processor.processBlockBypassed (block, midi);
        else
            processor.processBlock (block, midi);
        for (int c = 0; c < 2; ++c)
            std::copy (block.getReadPointer (c), block.getReadPointer (c) + blockSize, output[static_cast<size_t> (c)].begin() + b * blockSize);
    }
    return output;
}
} // namespace

// The bypassed path feeds the dry delay lines that the active path mixes in after bypass ends,
// at every mixer setting (the mixing law multiplies the dry sample, and 0 times a NaN is a NaN).
// A bad sample there, on either channel, enters as silence too: both output channels are
// exactly what a silent sample gives.
TEST (NonFiniteInput, ABadSampleWhileBypassedCostsNoMoreThanASilentOne)
{
    for (const float mix : { 1.0f, 0.5f, 0.0f })
    {
        for (const int channel : { 0, 1 })
        {
            const auto silent = runThroughBypass (mix, channel, 0.0f);
            for (const float bad : badValues)
            {
                const auto output = runThroughBypass (mix, channel, bad);
                for (size_t c = 0; c < output.size(); ++c)
                {
                    const auto span = nonFiniteSpan (output[c]);
                    EXPECT_EQ (span.count, 0) << "mixer " << mix << ", " << bad << " on channel " << channel
                                              << ": non-finite output on channel " << c << " from sample " << span.first;
                    EXPECT_TRUE (output[c] == silent[c]) << "mixer " << mix << ", " << bad << " on channel " << channel
                                                         << ": output channel " << c;
                }
            }
        }
    }
}
