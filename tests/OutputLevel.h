#pragma once

#include "CountedAudioThread.h"
#include "SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

// The output's level against the input's over a stretch's seconds [from, to), in dB; the input
// as the plug-in delays it, by the latency it reports.
inline double levelAgainstInput (const CountedAudioThread& audio, const Stretch& stretch, double sampleRate, int latency,
                                 double from, double to)
{
    const auto first = static_cast<int> (from * sampleRate), end = static_cast<int> (to * sampleRate);
    double out = 0.0, in = 0.0;
    for (int c = 0; c < audio.numChannels(); ++c)
    {
        for (int n = first; n < end; ++n)
        {
            const double y = stretch.output.getSample (c, n), x = audio.inputAt (c, stretch.firstSample + n - latency);
            out += y * y;
            in += x * x;
        }
    }
    return measure::decibels (std::sqrt (out), std::sqrt (in));
}

// How many samples of a stretch, from a time on, differ from the input as the plug-in delays it.
inline int64_t samplesNotTheDelayedInput (const CountedAudioThread& audio, const Stretch& stretch, double sampleRate,
                                          int latency, double from)
{
    int64_t changed = 0;
    for (int c = 0; c < audio.numChannels(); ++c)
        for (int n = static_cast<int> (from * sampleRate); n < stretch.output.getNumSamples(); ++n)
            changed += stretch.output.getSample (c, n) != audio.inputAt (c, stretch.firstSample + n - latency) ? 1 : 0;
    return changed;
}

// The Single-mode fade-in from the stretch's first block on: from silence to the input's level
// in 0.2 s. Single mode at rest passes its input through, so the level rises as the fade's gain
// does; the plug-in must be at rest (wheels centred, no transposing note) when it starts.
inline void expectFadeIn (const CountedAudioThread& audio, const Stretch& stretch, double sampleRate, int latency,
                          const std::string& after)
{
    const auto level = [&] (double from, double to) { return levelAgainstInput (audio, stretch, sampleRate, latency, from, to); };
    EXPECT_LT (level (0.0, 0.01), -20.0) << "the first 10 ms " << after << ": not silent";
    EXPECT_NEAR (level (0.095, 0.105), -6.0, 1.0) << "0.1 s " << after << ": not half the level";
    EXPECT_NEAR (level (0.25, 0.5), 0.0, 0.1) << "from 0.25 s " << after << ": not the full level";
}
