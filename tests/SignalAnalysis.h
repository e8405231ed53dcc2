#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

// Small measuring tools for the audio tests: test signals, the power of one frequency, the
// frequency and level of a tone, and the delay between input and output.
namespace measure
{
// Uniform noise in -0.5..0.5, the same for the same seed.
inline std::vector<float> noise (std::size_t length, unsigned seed = 1)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> d (-0.5f, 0.5f);
    std::vector<float> x (length);
    for (auto& v : x)
        v = d (random);
    return x;
}

// The delay (0..from) at which the output is exactly the input from sample `from` on, or -1.
inline int delayOf (const std::vector<float>& input, const std::vector<float>& output, std::size_t from)
{
    for (std::size_t d = 0; d <= from; ++d)
    {
        bool same = true;
        for (std::size_t i = from; i < output.size() && same; ++i)
            same = output[i] == input[i - d];
        if (same)
            return static_cast<int> (d);
    }
    return -1;
}

inline std::vector<float> sine (double frequency, double sampleRate, int length, float amplitude = 0.5f, int phaseOffset = 0)
{
    std::vector<float> out (static_cast<size_t> (length));
    const double w = 2.0 * 3.14159265358979323846 * frequency / sampleRate;
    for (int i = 0; i < length; ++i)
        out[static_cast<size_t> (i)] = amplitude * static_cast<float> (std::sin (w * (i + phaseOffset)));
    return out;
}

// Power of one frequency over a Hann-windowed stretch (Goertzel), normalised so that a full-scale
// sine at that frequency gives about 0.25 whatever the length.
inline double powerAt (const float* x, int length, double frequency, double sampleRate)
{
    const double w = 2.0 * 3.14159265358979323846 * frequency / sampleRate;
    const double coefficient = 2.0 * std::cos (w);
    double s1 = 0.0, s2 = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const double window = 0.5 - 0.5 * std::cos (2.0 * 3.14159265358979323846 * i / (length - 1));
        const double s0 = x[i] * window + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    const double norm = length * 0.5; // Hann window's coherent gain times length
    return power / (norm * norm);
}

// The strongest frequency on a grid between low and high.
inline double strongestFrequency (const float* x, int length, double sampleRate, double low, double high, double step)
{
    double best = low, bestPower = -1.0;
    for (double f = low; f <= high; f += step)
    {
        const double p = powerAt (x, length, f, sampleRate);
        if (p > bestPower)
        {
            bestPower = p;
            best = f;
        }
    }
    return best;
}

// A steady tone: its frequency in Hz and its amplitude (peak).
struct Tone
{
    double frequency;
    double amplitude;
};

/*  The strongest tone between low and high, measured to a small fraction of a cent: a first
    estimate on a 1 Hz grid, then the advance of the tone's phase from piece to piece of the
    signal (Hann-windowed pieces of 50 ms, overlapping by half) taken as the median over the
    pieces. A phase vocoder's output jumps in phase where its bins restart (a few times a second
    at most), which disturbs the three advances around each jump; the median leaves them out and
    gives the pitch that is heard between the jumps. The amplitude is the median over the pieces
    too. The signal must hold at least three pieces. */
inline Tone strongestTone (const float* x, int length, double sampleRate, double low, double high)
{
    constexpr double twoPi = 2.0 * 3.14159265358979323846;
    const int piece = static_cast<int> (0.05 * sampleRate);
    const int hop = piece / 2;
    const double guess = strongestFrequency (x, std::min (length, 4 * piece), sampleRate, low, high, 1.0);
    const double w = twoPi * guess / sampleRate;

    std::vector<double> advances, amplitudes;
    double previousRe = 0.0, previousIm = 0.0;
    for (int start = 0; start + piece <= length; start += hop)
    {
        // The phase against the guess, taken from the start of the signal, so that a tone at the
        // guess keeps the same phase from piece to piece.
        double re = 0.0, im = 0.0, windowSum = 0.0;
        for (int i = 0; i < piece; ++i)
        {
            const double window = 0.5 - 0.5 * std::cos (twoPi * i / (piece - 1));
            const double v = x[start + i] * window;
            re += v * std::cos (w * (start + i));
            im -= v * std::sin (w * (start + i));
            windowSum += window;
        }
        amplitudes.push_back (2.0 * std::sqrt (re * re + im * im) / windowSum);
        if (start > 0)
            advances.push_back (std::atan2 (im * previousRe - re * previousIm, re * previousRe + im * previousIm));
        previousRe = re;
        previousIm = im;
    }

    const auto median = [] (std::vector<double> v)
    {
        std::nth_element (v.begin(), v.begin() + static_cast<long> (v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    return { guess + median (advances) * sampleRate / (twoPi * hop), median (amplitudes) };
}

inline double cents (double frequency, double reference)
{
    return 1200.0 * std::log2 (frequency / reference);
}

inline double decibels (double amplitude, double reference)
{
    return 20.0 * std::log10 (amplitude / reference);
}

inline double rms (const float* x, int length)
{
    double sum = 0.0;
    for (int i = 0; i < length; ++i)
        sum += static_cast<double> (x[i]) * x[i];
    return std::sqrt (sum / length);
}
} // namespace measure
