#pragma once

#include "SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <vector>

/*  Pitch shifts judged as a musician hears them: the interval against 2^(semitones / 12) and the
    level against the input, for the processor tests and the host tests alike.

    The voices shift by the ratio of their analysis hop to their synthesis hop, whole numbers of
    samples made from the pitch ratio: N/8 against 1/8 of the synthesis frame trunc (N / ratio)
    going up, 1/8 of the analysis span trunc (ratio * N) against N/8 going down. Whole octaves
    divide exactly and must come out within 1 cent; every other interval is allowed the error of
    its hops, stated with it in the table, on top of that cent. */
namespace intervals
{
struct Interval
{
    int semitones;
    int analysisHop;
    int synthesisHop;

    double toleranceCents() const
    {
        return std::abs (measure::cents (static_cast<double> (analysisHop) / synthesisHop, std::pow (2.0, semitones / 12.0))) + 1.0;
    }
};

struct Table
{
    double rate;
    std::vector<Interval> intervals;
};

inline const std::vector<Table>& tables()
{
    static const std::vector<Table> all {
        { 44100.0, {                                  // N = 2048
            { 12, 256, 128 }, { -12, 128, 256 }, { 24, 256, 64 }, { -24, 64, 256 },
            { 7, 256, 170 },                          // 8.7 cents sharp
            { -5, 191, 256 } } },                     // 7.1 cents flat
        { 96000.0, {                                  // N = 4096
            { 12, 512, 256 }, { -12, 256, 512 }, { 24, 512, 128 }, { -24, 128, 512 },
            { 7, 512, 341 },                          // 3.6 cents sharp
            { -5, 383, 512 } } },                     // 2.6 cents flat
        { 192000.0, {                                 // N = 8192
            { 12, 1024, 512 }, { -12, 512, 1024 }, { 24, 1024, 256 }, { -24, 256, 1024 },
            { 7, 1024, 683 },                         // 1.1 cents sharp
            { -5, 767, 1024 } } },                    // 0.3 cents flat
    };
    return all;
}

// How the tests name their cases.
inline void PrintTo (const Interval& interval, std::ostream* out)
{
    *out << interval.semitones << " semitones";
}

inline void PrintTo (const Table& table, std::ostream* out)
{
    *out << table.rate << " Hz";
}

// The ways a user shifts the pitch: the pitch wheel, a Single-mode note, a Multi-mode note.
enum class Route { wheel, singleNote, multiNote };

inline const char* routeName (Route route)
{
    return route == Route::wheel ? "the wheel" : route == Route::singleNote ? "a Single note" : "a Multi note";
}

/*  A 441 Hz sine (amplitude 0.5) shifted by `semitones` comes out as the musical interval: the
    tone in the output from `from` on (at least a second of it) is within `toleranceCents` of
    441 Hz * 2^(semitones / 12), the input frequency is gone, and the tone keeps a level within
    20 dB below and 1 dB above the input's. The per-bin phase restarts of the design cost up to
    about 14 dB at some shifts (an octave up at 44.1 kHz); a note that vanishes falls 50 dB or
    more. */
inline void expectInterval (const std::vector<float>& output, int from, double rate, int semitones, double toleranceCents)
{
    const double expected = 441.0 * std::pow (2.0, semitones / 12.0);
    const int length = static_cast<int> (output.size()) - from;
    const auto tone = measure::strongestTone (output.data() + from, length, rate, expected * 0.94, expected * 1.06);
    EXPECT_NEAR (measure::cents (tone.frequency, expected), 0.0, toleranceCents)
        << tone.frequency << " Hz for " << expected << " Hz";

    const double level = measure::decibels (tone.amplitude, 0.5);
    EXPECT_GT (level, -20.0) << semitones << " semitones";
    EXPECT_LT (level, 1.0) << semitones << " semitones";

    const double shifted = measure::powerAt (output.data() + from, length, expected, rate);
    EXPECT_GT (shifted, 100.0 * measure::powerAt (output.data() + from, length, 441.0, rate)) << semitones << " semitones";
}

/*  Notes that must all sound: a series of ten bursts of the 441 Hz sine (amplitude 0.5) at
    44.1 kHz, half a second each with half a second of silence between, and the level of each as
    it comes out. A note that vanishes falls 50 dB or more; every burst must come out within a
    few dB of the input's level and of the other bursts. */
namespace bursts
{
constexpr int count = 10, period = 44100, burstLength = 22050;

// The series, followed by `tail` samples of silence that carry the last burst out.
inline std::vector<float> signal (int tail)
{
    std::vector<float> x (static_cast<size_t> (count * period + tail));
    const auto burst = measure::sine (441.0, 44100.0, burstLength);
    for (int b = 0; b < count; ++b)
        std::copy (burst.begin(), burst.end(), x.begin() + b * period);
    return x;
}

// The level of a stretch of a tone, in dB against the input's amplitude of 0.5.
inline double level (const float* x, int length)
{
    return measure::decibels (measure::rms (x, length) * std::sqrt (2.0), 0.5);
}

// The level of the middle half of each burst, as it comes out `latency` samples later.
inline std::vector<double> levels (const std::vector<float>& output, int latency)
{
    std::vector<double> all;
    for (int b = 0; b < count; ++b)
        all.push_back (level (output.data() + b * period + latency + burstLength / 4, burstLength / 2));
    return all;
}

inline void expectEven (const std::vector<double>& levels, double toleranceDecibels)
{
    for (size_t b = 0; b < levels.size(); ++b)
        EXPECT_NEAR (levels[b], 0.0, toleranceDecibels) << "note " << b;
    const auto [lowest, highest] = std::minmax_element (levels.begin(), levels.end());
    EXPECT_LT (*highest - *lowest, toleranceDecibels);
}
} // namespace bursts
} // namespace intervals
