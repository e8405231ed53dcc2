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
/*  Four floats side by side: SSE2 lanes, or a plain group elsewhere. Each lane of every
    operation is the float operation written, so both give the same bits. */
#if MORVELANTE_FORMANTS_SSE2
using Quad = __m128;

inline Quad load (const float* p)          { return _mm_load_ps (p); }
inline void store (float* p, Quad a)       { _mm_store_ps (p, a); }
inline Quad zeros()                        { return _mm_setzero_ps(); }
inline Quad splat (float f)                { return _mm_set1_ps (f); }
inline Quad add (Quad a, Quad b)           { return _mm_add_ps (a, b); }
inline Quad sub (Quad a, Quad b)           { return _mm_sub_ps (a, b); }
inline Quad mul (Quad a, Quad b)           { return _mm_mul_ps (a, b); }

// max (0.01, x) is 0.01 exactly when 0.01 > x, that is x < 0.01, and x otherwise (a value that
// is not a number included): the floor as written.
inline Quad floorAt (Quad floorValue, Quad x) { return _mm_max_ps (floorValue, x); }

// (a1, a2, a3, b0) and (a3, b0, b1, b2).
inline Quad shiftDown (Quad a, Quad b)
{
    const Quad t = _mm_move_ss (a, b);                          // b0 a1 a2 a3
    return _mm_shuffle_ps (t, t, _MM_SHUFFLE (0, 3, 2, 1));
}

inline Quad shiftUp (Quad a, Quad b)
{
    const Quad t = _mm_shuffle_ps (a, b, _MM_SHUFFLE (0, 0, 3, 3));   // a3 a3 b0 b0
    return _mm_shuffle_ps (t, b, _MM_SHUFFLE (2, 1, 2, 0));
}

inline void transpose (Quad& a, Quad& b, Quad& c, Quad& d) { _MM_TRANSPOSE4_PS (a, b, c, d); }
#else
struct Quad
{
    float v[4];
};

inline Quad load (const float* p)          { return { { p[0], p[1], p[2], p[3] } }; }
inline void store (float* p, Quad a)       { for (int l = 0; l < 4; ++l) p[l] = a.v[l]; }
inline Quad zeros()                        { return { { 0.0f, 0.0f, 0.0f, 0.0f } }; }
inline Quad splat (float f)                { return { { f, f, f, f } }; }
inline Quad add (Quad a, Quad b)           { for (int l = 0; l < 4; ++l) a.v[l] = a.v[l] + b.v[l]; return a; }
inline Quad sub (Quad a, Quad b)           { for (int l = 0; l < 4; ++l) a.v[l] = a.v[l] - b.v[l]; return a; }
inline Quad mul (Quad a, Quad b)           { for (int l = 0; l < 4; ++l) a.v[l] = a.v[l] * b.v[l]; return a; }

inline Quad floorAt (Quad floorValue, Quad x)
{
    for (int l = 0; l < 4; ++l)
        x.v[l] = x.v[l] < floorValue.v[l] ? floorValue.v[l] : x.v[l];

    return x;
}

inline Quad shiftDown (Quad a, Quad b)     { return { { a.v[1], a.v[2], a.v[3], b.v[0] } }; }
inline Quad shiftUp (Quad a, Quad b)       { return { { a.v[3], b.v[0], b.v[1], b.v[2] } }; }

inline void transpose (Quad& a, Quad& b, Quad& c, Quad& d)
{
    const Quad r[4] = { a, b, c, d };
    Quad* out[4] = { &a, &b, &c, &d };

    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out[i]->v[j] = r[j].v[i];
}
#endif

// One step of the recursive envelope smoother: the bin moves towards its neighbour's value.
// The offset is added and taken off as two separate float operations.
inline float smoothTowards (float value, float neighbour, float coeff)
{
    const float smoothed = (value + 1.0e-10f) + (neighbour - value) * coeff;
    return smoothed - 1.0e-10f;
}

inline Quad smoothTowards (Quad value, Quad neighbour, Quad coeff)
{
    const Quad tiny = splat (1.0e-10f);
    return sub (add (add (value, tiny), mul (sub (neighbour, value), coeff)), tiny);
}

inline bool sameBits (float a, float b)
{
    uint32_t x, y;
    std::memcpy (&x, &a, sizeof (x));
    std::memcpy (&y, &b, sizeof (y));
    return x == y;
}

constexpr int lead = ShiftVoice::envelopeLead;
constexpr int segments = ShiftVoice::envelopeSegments;
constexpr int vectors = segments / 4;

/*  The envelope passes work on sixteen segments of L = M/16 bins per channel at once, every
    segment as a chain of its own, four segments to a vector. The segment layout keeps place t
    of segments 4v .. 4v + 3 side by side: float index 4 (v L + t) + lane. */
inline int placeOf (int segment, int t, int length)
{
    return 4 * ((segment >> 2) * length + t) + (segment & 3);
}

// Linear bins into the segment layout and back.
void toSegments (const float* linear, float* laid, int length)
{
    for (int v = 0; v < vectors; ++v)
    {
        for (int t = 0; t < length; t += 4)
        {
            Quad a = load (linear + (4 * v) * length + t);
            Quad b = load (linear + (4 * v + 1) * length + t);
            Quad c = load (linear + (4 * v + 2) * length + t);
            Quad d = load (linear + (4 * v + 3) * length + t);
            transpose (a, b, c, d);
            float* g = laid + 4 * (v * length + t);
            store (g, a);
            store (g + 4, b);
            store (g + 8, c);
            store (g + 12, d);
        }
    }
}

void fromSegments (const float* laid, float* linear, int length)
{
    for (int v = 0; v < vectors; ++v)
    {
        for (int t = 0; t < length; t += 4)
        {
            const float* g = laid + 4 * (v * length + t);
            Quad a = load (g), b = load (g + 4), c = load (g + 8), d = load (g + 12);
            transpose (a, b, c, d);
            store (linear + (4 * v) * length + t, a);
            store (linear + (4 * v + 1) * length + t, b);
            store (linear + (4 * v + 2) * length + t, c);
            store (linear + (4 * v + 3) * length + t, d);
        }
    }
}

/*  One smoothing pass over the M bins of each channel, from source[c] into target[c], both in
    the segment layout. own holds each bin's coefficient in that layout, neighbour the
    coefficient of the bin at the same place in the segment that the pass comes from (above
    for a backward pass, below for a forward one; 0 beyond the ends).

    A bin-by-bin pass waits on its neighbour's result at every bin. Here each segment runs as a
    chain of its own and starts `lead` bins ahead, inside the neighbouring segment (or, for the
    segment where the pass begins, on zeros that carry its exact starting value 0 in), so by the
    time it reaches its segment it has almost always settled on the very value that the
    bin-by-bin pass carries there. Afterwards each segment's start is checked against the
    neighbour's true end, in the order of the pass; where they differ, the segment is redone
    bin by bin from the true value until it meets the chain's result again, from where on the
    results are the same. The stored values are thus exactly those of the bin-by-bin pass. */
template <int channels, bool backward>
void smoothPass (const float* const* source, float* const* target, const float* own,
                 const float* neighbour, int length)
{
    Quad y[channels][vectors];

    for (int c = 0; c < channels; ++c)
        for (int v = 0; v < vectors; ++v)
            y[c][v] = zeros();

    for (int step = 0; step < lead; ++step)
    {
        const int t = backward ? lead - 1 - step : length - lead + step;

        for (int c = 0; c < channels; ++c)
        {
            Quad here[vectors];

            for (int v = 0; v < vectors; ++v)
                here[v] = load (source[c] + 4 * (v * length + t));

            for (int v = 0; v < vectors; ++v)
            {
                const Quad value = backward ? shiftDown (here[v], v + 1 < vectors ? here[v + 1] : zeros())
                                            : shiftUp (v > 0 ? here[v - 1] : zeros(), here[v]);
                y[c][v] = smoothTowards (value, y[c][v], load (neighbour + 4 * (v * length + t)));
            }
        }
    }

    alignas (16) float arrival[channels][segments];

    for (int c = 0; c < channels; ++c)
        for (int v = 0; v < vectors; ++v)
            store (arrival[c] + 4 * v, y[c][v]);

    for (int step = 0; step < length; ++step)
    {
        const int t = backward ? length - 1 - step : step;

        for (int v = 0; v < vectors; ++v)
        {
            const int at = 4 * (v * length + t);
            const Quad coeff = load (own + at);

            for (int c = 0; c < channels; ++c)
            {
                y[c][v] = smoothTowards (load (source[c] + at), y[c][v], coeff);
                store (target[c] + at, y[c][v]);
            }
        }
    }

    /*  Where a redo finds the carried value mapped onto itself, as over runs of equal bins
        (silence, or the floor), where chains can rest on either of two neighbouring values and
        never meet, it holds that value while each next bin, checked on its own, maps it onto
        itself again: the chain then provably stays there. */
    for (int c = 0; c < channels; ++c)
    {
        const float* in = source[c];
        float* out = target[c];

        for (int i = 1; i < segments; ++i)
        {
            const int s = backward ? segments - 1 - i : i;
            const int previousEnd = backward ? placeOf (s + 1, 0, length) : placeOf (s - 1, length - 1, length);
            float carried = out[previousEnd];

            if (sameBits (carried, arrival[c][s]))
                continue;

            const auto placeAt = [s, length] (int step)
            {
                return placeOf (s, backward ? length - 1 - step : step, length);
            };

            int step = 0;

            while (step < length)
            {
                const int k = placeAt (step);
                const float value = smoothTowards (in[k], carried, own[k]);

                if (sameBits (value, out[k]))
                    break;

                out[k] = value;
                ++step;

                if (sameBits (value, carried))
                {
                    for (; step < length; ++step)
                    {
                        const int next = placeAt (step);

                        if (! sameBits (smoothTowards (in[next], value, own[next]), value))
                            break;

                        if (sameBits (out[next], value))
                        {
                            step = length;    // met the chain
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
    const Quad floorValue = splat (0.01f);

    for (int k = 0; k < m; k += 4)
        store (env + k, floorAt (floorValue, load (env + k)));
}

template <int channels>
void smoothEnvelopes (float* const* first, float* const* second, const float* coeff, int m)
{
    const int length = m / segments;
    const float* above = coeff + m;
    const float* below = coeff + 2 * m;

    for (int pass = 0; pass < 2; ++pass)
    {
        smoothPass<channels, true> (first, second, coeff, above, length);
        smoothPass<channels, false> (second, first, coeff, below, length);

        for (int c = 0; c < channels; ++c)
            floorEnvelope (first[c], m);
    }
}
} // namespace

/*  The smoothing coefficients in the segment layout, then those of the neighbouring segment
    above and below each place (0 beyond the ends), for the envelope passes. */
void ShiftVoice::buildEnvelopeTables()
{
    const int m = numBins;
    const int length = m / segments;
    float* own = envelopeCoeff;
    float* above = envelopeCoeff + m;
    float* below = envelopeCoeff + 2 * m;

    toSegments (smoothingCoeff, own, length);

    for (int s = 0; s < segments; ++s)
    {
        for (int t = 0; t < length; ++t)
        {
            const int place = placeOf (s, t, length);
            above[place] = s + 1 < segments ? own[placeOf (s + 1, t, length)] : 0.0f;
            below[place] = s > 0 ? own[placeOf (s - 1, t, length)] : 0.0f;
        }
    }
}

/*  Estimates each channel's spectral envelope by smoothing its magnitudes across the bins
    (two backward passes without a floor, each followed by a forward pass whose stored values
    are floored at 0.01 while the recursion carries on from the value before the floor),
    divides it out and multiplies in the envelope read at k * formantRatio.

    The passes run between two buffers per channel in the scratch storage. currentSum, whose
    ratios have served the transient counts and which the next analysis clears, is left holding
    the last channel's envelope. */
void ShiftVoice::correctFormants()
{
    const int m = numBins;
    const int length = m / segments;
    float* first[2] = { scratch, scratch + 2 * m };
    float* second[2] = { scratch + m, scratch + 3 * m };
    float* envelopes[2] = { scratch + 4 * m, currentSum };

    if (numChannels == 1)
        envelopes[0] = currentSum;

    for (int c = 0; c < numChannels; ++c)
        toSegments (magnitude[c], first[c], length);

    if (numChannels == 2)
        smoothEnvelopes<2> (first, second, envelopeCoeff, m);
    else
        smoothEnvelopes<1> (first, second, envelopeCoeff, m);

    for (int c = 0; c < numChannels; ++c)
        fromSegments (first[c], envelopes[c], length);

    const float lastStart = (float) (m - 1);

    for (int c = 0; c < numChannels; ++c)
    {
        const float* mag = magnitude[c];
        const float* envelope = envelopes[c];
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

            // envelope[i] and envelope[i + 1] of each lane as one 8-byte load.
            const auto pair = [envelope] (int32_t i)
            {
                return _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (envelope + i)));
            };

            const __m128 low = _mm_unpacklo_ps (pair (index[0]), pair (index[1]));    // a0 a1 b0 b1
            const __m128 high = _mm_unpacklo_ps (pair (index[2]), pair (index[3]));   // a2 a3 b2 b3
            const __m128 a = _mm_movelh_ps (low, high);
            const __m128 b = _mm_movehl_ps (high, low);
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
}
