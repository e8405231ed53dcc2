#include "processor/ShiftVoice.h"

#include <algorithm>
#include <cstring>

#if (defined (__SSE2__) || defined (_M_X64)) && ! defined (MORVELANTE_SCALAR_DSP)
 #define MORVELANTE_FORMANTS_SSE2 1
 #include <emmintrin.h>
#else
 #define MORVELANTE_FORMANTS_SSE2 0
#endif

namespace
{
// One step of the recursive envelope smoother: the bin moves towards its neighbour's value.
// The offset is added and taken off as two separate float operations.
inline float smoothTowards (float value, float neighbour, float coeff)
{
    const float smoothed = (value + 1.0e-10f) + (neighbour - value) * coeff;
    return smoothed - 1.0e-10f;
}

inline bool sameBits (float a, float b)
{
    uint32_t x, y;
    std::memcpy (&x, &a, sizeof (x));
    std::memcpy (&y, &b, sizeof (y));
    return x == y;
}

constexpr int lead = ShiftVoice::envelopeLead;

/*  One smoothing pass over the M bins of each channel, from source[c] into target[c]; both are
    laid out with `lead` zero bins before bin 0 and after bin M - 1, and so is coeff.

    Each bin waits on its neighbour's result, so a pass done bin after bin leaves the float units
    waiting on that chain. Instead, each channel's bins are cut into segments worked side by side,
    every segment as a chain of its own. A chain starts `lead` bins ahead of its segment, inside
    the neighbouring segment (or in the zero bins beyond the ends, which carry the exact starting
    value 0 in), so by the time it reaches its segment it has almost always settled on the very
    value that the bin-by-bin pass carries there. Afterwards each segment's start is checked
    against the neighbour's true end, in the order of the pass; where they differ, the segment is
    redone bin by bin from the true value until it meets the chain's result again, from where on
    the results are the same. The stored values are thus exactly those of the bin-by-bin pass. */
template <int channels, bool backward>
void smoothPass (const float* const* source, float* const* target, const float* coeff, int m)
{
    constexpr int segments = 8 / channels;
    const int length = m / segments;
    float y[channels][segments] {};
    float arrival[channels][segments];

    // Bin k of a chain at step t, in the padded layout.
    const auto binAt = [length] (int s, int t)
    {
        return backward ? lead + (s + 1) * length + lead - 1 - t
                        : lead + s * length - lead + t;
    };

    for (int t = 0; t < lead; ++t)
    {
        for (int s = 0; s < segments; ++s)
        {
            const int k = binAt (s, t);

            for (int c = 0; c < channels; ++c)
                y[c][s] = smoothTowards (source[c][k], y[c][s], coeff[k]);
        }
    }

    for (int c = 0; c < channels; ++c)
        for (int s = 0; s < segments; ++s)
            arrival[c][s] = y[c][s];

    for (int t = lead; t < lead + length; ++t)
    {
        for (int s = 0; s < segments; ++s)
        {
            const int k = binAt (s, t);

            for (int c = 0; c < channels; ++c)
            {
                const float value = smoothTowards (source[c][k], y[c][s], coeff[k]);
                target[c][k] = value;
                y[c][s] = value;
            }
        }
    }

    /*  The first segment of the pass starts from the zero bins and is exact; each later one is
        checked against the (by then exact) end of the one before it. Where a redo finds the
        carried value mapped onto itself, as over runs of equal bins (silence, or the floor),
        where chains can rest on either of two neighbouring values and never meet, it holds that
        value while each next bin, checked on its own, maps it onto itself again: the chain then
        provably stays there. */
    for (int c = 0; c < channels; ++c)
    {
        const float* in = source[c];
        float* out = target[c];

        for (int i = 1; i < segments; ++i)
        {
            const int s = backward ? segments - 1 - i : i;
            const int previousEnd = backward ? lead + (s + 1) * length : lead + s * length - 1;
            float carried = out[previousEnd];

            if (sameBits (carried, arrival[c][s]))
                continue;

            const int end = lead + length;
            int t = lead;

            while (t < end)
            {
                const int k = binAt (s, t);
                const float value = smoothTowards (in[k], carried, coeff[k]);

                if (sameBits (value, out[k]))
                    break;

                out[k] = value;
                ++t;

                if (sameBits (value, carried))
                {
                    for (; t < end; ++t)
                    {
                        const int next = binAt (s, t);

                        if (! sameBits (smoothTowards (in[next], value, coeff[next]), value))
                            break;

                        if (sameBits (out[next], value))
                        {
                            t = end;    // met the chain
                            break;
                        }

                        out[next] = value;
                    }
                }

                carried = value;
            }
        }
    }
}

// The stored values of a forward pass are floored at 0.01; the chains carried them unfloored.
void floorEnvelope (float* env, int m)
{
    int k = 0;

   #if MORVELANTE_FORMANTS_SSE2
    // max (0.01, x) is 0.01 exactly when 0.01 > x, that is x < 0.01, and x otherwise (a value
    // that is not a number included), as the comparison below.
    const __m128 floorValue = _mm_set1_ps (0.01f);

    for (; k + 4 <= m; k += 4)
        _mm_storeu_ps (env + k, _mm_max_ps (floorValue, _mm_loadu_ps (env + k)));
   #endif

    for (; k < m; ++k)
        env[k] = env[k] < 0.01f ? 0.01f : env[k];
}

template <int channels>
void smoothEnvelopes (float* const* first, float* const* second, const float* coeff, int m)
{
    for (int pass = 0; pass < 2; ++pass)
    {
        smoothPass<channels, true> (first, second, coeff, m);
        smoothPass<channels, false> (second, first, coeff, m);

        for (int c = 0; c < channels; ++c)
            floorEnvelope (first[c] + lead, m);
    }
}
} // namespace

/*  Estimates each channel's spectral envelope by smoothing its magnitudes across the bins
    (two backward passes without a floor, each followed by a forward pass whose stored values
    are floored at 0.01 while the recursion carries on from the value before the floor),
    divides it out and multiplies in the envelope read at k * formantRatio.

    The passes run between two padded buffers per channel in the scratch storage. currentSum,
    whose ratios have served the transient counts and which the next analysis clears, is left
    holding the last channel's envelope. */
void ShiftVoice::correctFormants()
{
    const int m = numBins;
    const int stride = m + 2 * lead;
    float* first[2] = { scratch, scratch + 2 * stride };
    float* second[2] = { scratch + stride, scratch + 3 * stride };

    for (int c = 0; c < numChannels; ++c)
    {
        std::fill (first[c], first[c] + lead, 0.0f);
        std::memcpy (first[c] + lead, magnitude[c], sizeof (float) * (size_t) m);
        std::fill (first[c] + lead + m, first[c] + stride, 0.0f);
        std::fill (second[c], second[c] + lead, 0.0f);
        std::fill (second[c] + lead + m, second[c] + stride, 0.0f);
    }

    if (numChannels == 2)
        smoothEnvelopes<2> (first, second, paddedSmoothingCoeff, m);
    else
        smoothEnvelopes<1> (first, second, paddedSmoothingCoeff, m);

    const float lastStart = (float) (m - 1);

    for (int c = 0; c < numChannels; ++c)
    {
        const float* mag = magnitude[c];
        const float* envelope = first[c] + lead;
        float* corrected = correctedMagnitude[c];
        int k = 0;

       #if MORVELANTE_FORMANTS_SSE2
        // Four bins side by side; lanes whose i = trunc (p) falls outside 0 .. M - 2 take 0.01.
        const __m128 ratio = _mm_set1_ps (formantRatio);
        const __m128 lower = _mm_set1_ps (-1.0f);
        const __m128 upper = _mm_set1_ps (lastStart);
        const __m128 outside = _mm_set1_ps (0.01f);
        const __m128 four = _mm_set1_ps (4.0f);
        __m128 bin = _mm_setr_ps (0.0f, 1.0f, 2.0f, 3.0f);
        alignas (16) int32_t index[4];

        for (; k + 4 <= m; k += 4)
        {
            const __m128 p = _mm_mul_ps (bin, ratio);
            bin = _mm_add_ps (bin, four);
            const __m128 inside = _mm_and_ps (_mm_cmpgt_ps (p, lower), _mm_cmplt_ps (p, upper));
            const __m128i whole = _mm_and_si128 (_mm_cvttps_epi32 (p), _mm_castps_si128 (inside));
            _mm_store_si128 (reinterpret_cast<__m128i*> (index), whole);

            const __m128 a = _mm_setr_ps (envelope[index[0]], envelope[index[1]], envelope[index[2]], envelope[index[3]]);
            const __m128 b = _mm_setr_ps (envelope[index[0] + 1], envelope[index[1] + 1],
                                          envelope[index[2] + 1], envelope[index[3] + 1]);
            const __m128 e = _mm_add_ps (a, _mm_mul_ps (_mm_sub_ps (b, a), _mm_sub_ps (p, _mm_cvtepi32_ps (whole))));
            const __m128 divided = _mm_div_ps (_mm_load_ps (mag + k), _mm_loadu_ps (envelope + k));
            const __m128 chosen = _mm_or_ps (_mm_and_ps (inside, e), _mm_andnot_ps (inside, outside));
            _mm_store_ps (corrected + k, _mm_mul_ps (divided, chosen));
        }
       #endif

        for (; k < m; ++k)
        {
            const float p = (float) k * formantRatio;
            float e = 0.01f;

            // i = trunc (p) must satisfy 0 <= i < M - 1; p outside (-1, M - 1), or not a number,
            // gives no such i (and would not convert to int safely).
            if (p > -1.0f && p < lastStart)
            {
                const int i = (int) p;
                e = envelope[i] + (envelope[i + 1] - envelope[i]) * (p - (float) i);
            }

            corrected[k] = (mag[k] / envelope[k]) * e;
        }
    }

    std::memcpy (currentSum, first[numChannels - 1] + lead, sizeof (float) * (size_t) m);
}
