#pragma once

#include "SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <vector>

/*  Pitch shifts judged as a musician hears them: the interval against 2^(semitones / 12) and the
    level against the input, for the processor tests and the host tests alike.

    The voices shift by the ratio of their analysis hop to their synthesis hop, whole numbers of
    samples made from the pitch ratio: N/8 against 1/8 of the synthesis frame trunc (N / ratio)
    going up, 1/8 of the analysis span trunc (ratio * N) against N/8 going down. Whole octaves
    divide exactly and must come out within 1 cent; every other interval is allowed the error of
    its hops, stated with it in the table, on top of that cent.

    A steady shifted tone holds its level from one restart of the bins' phases to the next, and
    the level it holds depends on where the phases stand after the restart: on how the shift was
    reached (the wheel from the start, a Single note gliding there, a Multi note fading in, the
    shift before it on an instance prepared again) and on how long it has been held. Each row
    gives the range of levels the tone is heard at, in dB against the input, over all those ways:
    most shifts stay within a few dB of the input's level; an octave up at 44.1 kHz sits at
    -11 dB until the first restart and at -14 dB after it, and a fifth up there drops from 0 to
    -14 dB for a second or so at a time. */
namespace intervals
{
struct Interval
{
    int semitones;
    int analysisHop;
    int synthesisHop;
    double quietestDecibels = 0.0; // the range of the tone's level against the input's
    double loudestDecibels = 0.0;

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
            { 12, 256, 128, -14.1, -11.0 },
            { -12, 128, 256, -2.5, 0.2 },
            { 24, 256, 64, -5.1, 0.4 },
            { -24, 64, 256, -1.9, 0.4 },
            { 7, 256, 170, -13.8, 0.4 },              // 8.7 cents sharp
            { -5, 191, 256, -0.1, 0.4 } } },          // 7.1 cents flat
        { 96000.0, {                                  // N = 4096
            { 12, 512, 256, -3.5, -3.4 },
            { -12, 256, 512, -6.2, 0.4 },
            { 24, 512, 128, -1.2, 0.3 },
            { -24, 128, 512, -3.2, 0.4 },
            { 7, 512, 341, -3.3, 0.3 },               // 3.6 cents sharp
            { -5, 383, 512, -3.3, -0.3 } } },         // 2.6 cents flat
        { 192000.0, {                                 // N = 8192
            { 12, 1024, 512, -3.5, -3.4 },
            { -12, 512, 1024, -6.2, 0.4 },
            { 24, 1024, 256, -1.2, 0.3 },
            { -24, 256, 1024, -2.0, 0.4 },
            { 7, 1024, 683, -3.4, 0.4 },              // 1.1 cents sharp
            { -5, 767, 1024, -1.7, 0.3 } } },         // 0.3 cents flat
    };
    return all;
}

// The row for `semitones` at `rate`.
inline const Interval& find (double rate, int semitones)
{
    for (const auto& table : tables())
        if (table.rate == rate)
            for (const auto& interval : table.intervals)
                if (interval.semitones == semitones)
                    return interval;
    throw std::invalid_argument ("no such interval in the tables");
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

/*  A 441 Hz sine (amplitude 0.5) shifted by `interval` comes out as the musical interval: the
    tone in the output from `from` on (at least a second of it) is within the interval's
    tolerance of 441 Hz * 2^(semitones / 12), the input frequency is gone, and the tone's level
    lies in the interval's range, give or take 1 dB, and never more than 1 dB above the input's.
    A tone that loses 15 dB falls below the range of every row but a fifth up at 44.1 kHz, whose
    range spans 14 dB; a note that vanishes falls 50 dB or more. */
inline void expectInterval (const std::vector<float>& output, int from, double rate, const Interval& interval)
{
    const int semitones = interval.semitones;
    const double expected = 441.0 * std::pow (2.0, semitones / 12.0);
    const int length = static_cast<int> (output.size()) - from;
    const auto tone = measure::strongestTone (output.data() + from, length, rate, expected * 0.94, expected * 1.06);
    EXPECT_NEAR (measure::cents (tone.frequency, expected), 0.0, interval.toleranceCents())
        << tone.frequency << " Hz for " << expected << " Hz";

    const double level = measure::decibels (tone.amplitude, 0.5);
    std::ostringstream range;
    range << semitones << " semitones, heard at " << interval.quietestDecibels << " to " << interval.loudestDecibels << " dB";
    EXPECT_GT (level, interval.quietestDecibels - 1.0) << range.str();
    EXPECT_LT (level, std::min (interval.loudestDecibels + 1.0, 1.0)) << range.str();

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
