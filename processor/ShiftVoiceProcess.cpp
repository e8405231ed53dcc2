#include "processor/ShiftVoice.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#if (defined (__SSE2__) || defined (_M_X64)) && ! defined (MORVELANTE_SCALAR_DSP)
 #define MORVELANTE_VOICE_SSE2 1
 #include <emmintrin.h>
#else
 #define MORVELANTE_VOICE_SSE2 0
#endif

/*  The bin loops run four bins to a vector. Each lane performs exactly the float operations of
    the scalar loop for its bin, in the same order, and per-bin branches become lane selections,
    so the results are bit for bit those of the plain loops (kept below for other targets). */

#if MORVELANTE_VOICE_SSE2
namespace
{
// The stability counts of four bins, one to a 32-bit lane.
inline __m128i widenCounts (const uint8_t* counts)
{
    int32_t packed;
    std::memcpy (&packed, counts, sizeof (packed));
    const __m128i zero = _mm_setzero_si128();
    const __m128i wide = _mm_unpacklo_epi8 (_mm_cvtsi32_si128 (packed), zero);
    return _mm_unpacklo_epi16 (wide, zero);
}

// All ones in the lanes whose stability count equals `value`.
inline __m128 countEquals (__m128i wideCounts, int value)
{
    return _mm_castsi128_ps (_mm_cmpeq_epi32 (wideCounts, _mm_set1_epi32 (value)));
}

inline __m128 countEquals (const uint8_t* counts, int value)
{
    return countEquals (widenCounts (counts), value);
}

inline __m128 blend (__m128 mask, __m128 ifSet, __m128 ifClear)
{
    return _mm_or_ps (_mm_and_ps (mask, ifSet), _mm_andnot_ps (mask, ifClear));
}

// Four bins' low and high values into lanes 2c, 2c + 1 of four consecutive groups (p at the
// first group's lane 2c); `alone` writes whole groups with zeros in lanes 2 and 3.
inline void storeBandPairs (float* p, __m128 low, __m128 high, bool alone)
{
    const __m128 first = _mm_unpacklo_ps (low, high);    // l0 h0 l1 h1
    const __m128 second = _mm_unpackhi_ps (low, high);   // l2 h2 l3 h3

    if (alone)
    {
        const __m128 zero = _mm_setzero_ps();
        _mm_store_ps (p, _mm_movelh_ps (first, zero));
        _mm_store_ps (p + 4, _mm_movehl_ps (zero, first));
        _mm_store_ps (p + 8, _mm_movelh_ps (second, zero));
        _mm_store_ps (p + 12, _mm_movehl_ps (zero, second));
    }
    else
    {
        _mm_storel_pi (reinterpret_cast<__m64*> (p), first);
        _mm_storeh_pi (reinterpret_cast<__m64*> (p + 4), first);
        _mm_storel_pi (reinterpret_cast<__m64*> (p + 8), second);
        _mm_storeh_pi (reinterpret_cast<__m64*> (p + 12), second);
    }
}

// a = source[index[l]] and b = source[index[l] + 1] in lane l: one 8-byte load per lane.
inline void loadPairs (const float* source, const int32_t* index, __m128& a, __m128& b)
{
    const auto pair = [source] (int32_t i)
    {
        return _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (source + i)));
    };

    const __m128 low = _mm_unpacklo_ps (pair (index[0]), pair (index[1]));   // a0 a1 b0 b1
    const __m128 high = _mm_unpacklo_ps (pair (index[2]), pair (index[3]));  // a2 a3 b2 b3
    a = _mm_movelh_ps (low, high);
    b = _mm_movehl_ps (high, low);
}
} // namespace
#endif

namespace
{
inline void storeBandPair (float* p, float low, float high, bool alone)
{
    p[0] = low;
    p[1] = high;

    if (alone)
    {
        p[2] = 0.0f;
        p[3] = 0.0f;
    }
}
} // namespace

void ShiftVoice::processFrames (bool analysisDue, bool synthesisDue)
{
    /*  The sample step only moves samples; all float arithmetic of a call happens here, inside
        the denormal guard. Setting and restoring the floating-point mode costs more than the
        rest of a plain sample step, so it is done only on the calls that do frame work. */
    const juce::ScopedNoDenormals noDenormals;

    if (analysisDue)
    {
        analysisCount = 0;
        analyse();
    }

    if (synthesisDue)
    {
        synthesisCount = 0;

        for (int c = 0; c < numChannels; ++c)
            synthesise (c);

        // Every channel has taken the kept restarts.
        if (restartsKept)
        {
            std::fill (restartPending, restartPending + activeBins, uint8_t (0));
            restartsKept = false;
        }

        synthesisSinceAnalysis = true;

        fft->inverseFour (scratch, synthesisFrames);
        overlapAdd();
        updateRatio();
    }
}

// Bins 0 .. K4 - 1: the active bins rounded up to whole groups of four, at least one group.
int ShiftVoice::binGroupsEnd() const noexcept
{
    return std::max (4, (activeBins + 3) & ~3);
}

void ShiftVoice::analyse()
{
    const int n = fftSize;

    if (pitchRatio < 1.0f)
    {
        buildResampledFrames();
    }
    else
    {
        // inputPos - N, reduced modulo N: the oldest sample in the ring. Two contiguous runs of
        // the ring, oldest first.
        const int oldest = inputPos;
        const int firstRun = n - oldest;

        for (int c = 0; c < numChannels; ++c)
        {
            float* f = frame[c];
            const float* ring = inputRing[c];

            for (int j = 0; j < firstRun; ++j)
                f[j] = sineWindow[j] * ring[oldest + j];

            for (int j = firstRun; j < n; ++j)
                f[j] = sineWindow[j] * ring[j - firstRun];
        }
    }

    for (int c = 0; c < numChannels; ++c)
        fft->forward (frame[c], scratch);

    const int groupsEnd = binGroupsEnd();
    measureMagnitudes (groupsEnd);

    if (! synthesisSinceAnalysis)
        keepRestarts();

    synthesisSinceAnalysis = false;

    int k = 0;

   #if MORVELANTE_VOICE_SSE2
    // Sixteen counts at a time: the four-lane comparisons are packed to one byte mask, and the
    // byte additions wrap after 255 as the 8-bit counts do.
    const __m128i step = _mm_set1_epi8 (1);

    for (; k + 16 <= activeBins; k += 16)
    {
        const auto above = [this] (int at)
        {
            return _mm_castps_si128 (_mm_cmpgt_ps (_mm_load_ps (currentSum + at), _mm_load_ps (transientThreshold + at)));
        };

        const __m128i transient = _mm_packs_epi16 (_mm_packs_epi32 (above (k), above (k + 4)),
                                                   _mm_packs_epi32 (above (k + 8), above (k + 12)));
        auto* counts = reinterpret_cast<__m128i*> (stableCount + k);
        _mm_store_si128 (counts, _mm_andnot_si128 (transient, _mm_add_epi8 (_mm_load_si128 (counts), step)));
    }
   #endif

    for (; k < activeBins; ++k)
        stableCount[k] = currentSum[k] > transientThreshold[k] ? uint8_t (0) : uint8_t (stableCount[k] + 1);

    for (int c = 0; c < numChannels; ++c)
        computePhaseSteps (c);

    // An ordered comparison: a ratio that is not a number counts as 1.
    if (formantRatio < 1.0f || formantRatio > 1.0f)
    {
        correctFormants();
        appliedFormantRatio = formantRatio;
    }
    else
    {
        appliedFormantRatio = 1.0f;
    }
}

/*  A count at 0 (a transient, or the wrap after 255) calls for a restart of the bin's phasor at
    the next synthesis. When another analysis comes first (below ratio 1 several run between two
    syntheses), that count moves on before the synthesis sees it: the restart is kept here, or a
    bin that was silent would miss every restart and stay silent, and a note with it. At ratio 1
    and above a synthesis runs between every two analyses, so nothing is ever kept there. */
void ShiftVoice::keepRestarts()
{
    int k = 0;
    bool any = false;

   #if MORVELANTE_VOICE_SSE2
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi8 (1);
    __m128i seen = zero;

    for (; k + 16 <= activeBins; k += 16)
    {
        const __m128i counts = _mm_load_si128 (reinterpret_cast<const __m128i*> (stableCount + k));
        const __m128i atZero = _mm_and_si128 (_mm_cmpeq_epi8 (counts, zero), one);
        auto* pending = reinterpret_cast<__m128i*> (restartPending + k);
        _mm_store_si128 (pending, _mm_or_si128 (_mm_load_si128 (pending), atZero));
        seen = _mm_or_si128 (seen, atZero);
    }

    any = _mm_movemask_epi8 (_mm_cmpeq_epi8 (seen, zero)) != 0xffff;
   #endif

    for (; k < activeBins; ++k)
    {
        if (stableCount[k] == 0)
        {
            restartPending[k] = 1;
            any = true;
        }
    }

    restartsKept = restartsKept || any;
}

void ShiftVoice::measureMagnitudes (int groupsEnd)
{
    const int m = numBins;

    std::fill (currentSum, currentSum + m, 0.0f);

    for (int c = 0; c < numChannels; ++c)
    {
        const float* re = frame[c];
        const float* im = frame[c] + m;
        float* mag = magnitude[c];

       #if MORVELANTE_VOICE_SSE2
        const __m128 eps = _mm_set1_ps (epsilon);

        for (int k = 0; k < groupsEnd; k += 4)
        {
            const __m128 r = _mm_load_ps (re + k);
            const __m128 i = _mm_load_ps (im + k);
            const __m128 value = _mm_sqrt_ps (_mm_add_ps (_mm_add_ps (_mm_mul_ps (r, r), _mm_mul_ps (i, i)), eps));
            _mm_store_ps (mag + k, value);
            _mm_store_ps (currentSum + k, _mm_add_ps (_mm_load_ps (currentSum + k), value));
        }
       #else
        for (int k = 0; k < groupsEnd; ++k)
        {
            const float value = std::sqrt (re[k] * re[k] + im[k] * im[k] + epsilon);
            mag[k] = value;
            currentSum[k] += value;
        }
       #endif
    }

   #if MORVELANTE_VOICE_SSE2
    const __m128 eps = _mm_set1_ps (epsilon);

    for (int k = 0; k < groupsEnd; k += 4)
    {
        const __m128 d = _mm_add_ps (_mm_load_ps (previousSum + k), eps);
        const __m128 sum = _mm_load_ps (currentSum + k);
        _mm_store_ps (previousSum + k, sum);
        _mm_store_ps (currentSum + k, _mm_div_ps (sum, d));
    }
   #else
    for (int k = 0; k < groupsEnd; ++k)
    {
        const float d = previousSum[k] + epsilon;
        previousSum[k] = currentSum[k];
        currentSum[k] = currentSum[k] / d;
    }
   #endif
}

void ShiftVoice::computePhaseSteps (int channel)
{
    const int m = numBins;
    const int groupsEnd = binGroupsEnd();
    float* re = frame[channel];
    float* im = frame[channel] + m;
    const float* mag = magnitude[channel];
    float* stepRe = phaseStep[channel];
    float* stepIm = phaseStep[channel] + m;
    float* prevRe = previousPhasor[channel];
    float* prevIm = previousPhasor[channel] + m;

   #if MORVELANTE_VOICE_SSE2
    const __m128 one = _mm_set1_ps (1.0f);

    for (int k = 0; k < groupsEnd; k += 4)
    {
        const __m128 r = _mm_div_ps (one, _mm_load_ps (mag + k));
        const __m128 ur = _mm_mul_ps (_mm_load_ps (re + k), r);
        const __m128 ui = _mm_mul_ps (_mm_load_ps (im + k), r);
        _mm_store_ps (re + k, ur);
        _mm_store_ps (im + k, ui);

        const __m128 pr = _mm_load_ps (prevRe + k);
        const __m128 pi = _mm_load_ps (prevIm + k);
        const __m128 advanceRe = _mm_add_ps (_mm_mul_ps (pr, ur), _mm_mul_ps (pi, ui));
        const __m128 advanceIm = _mm_sub_ps (_mm_mul_ps (pr, ui), _mm_mul_ps (pi, ur));
        const __m128 restart = countEquals (stableCount + k, 0);

        _mm_store_ps (stepRe + k, blend (restart, ur, advanceRe));
        _mm_store_ps (stepIm + k, blend (restart, ui, advanceIm));
        _mm_store_ps (prevRe + k, ur);
        _mm_store_ps (prevIm + k, ui);
    }
   #else
    for (int k = 0; k < groupsEnd; ++k)
    {
        const float r = 1.0f / mag[k];
        const float ur = re[k] * r;
        const float ui = im[k] * r;
        re[k] = ur;
        im[k] = ui;

        if (stableCount[k] != 0)
        {
            const float pr = prevRe[k];
            const float pi = prevIm[k];
            stepRe[k] = pr * ur + pi * ui;
            stepIm[k] = pr * ui - pi * ur;
        }
        else
        {
            stepRe[k] = ur;
            stepIm[k] = ui;
        }

        prevRe[k] = ur;
        prevIm[k] = ui;
    }
   #endif

    for (int k = activeBins; k < m; ++k)
    {
        stepRe[k] = 1.0f;
        stepIm[k] = 0.0f;
        prevRe[k] = 1.0f;
        prevIm[k] = 0.0f;
        stableCount[k] = 0;
    }
}

void ShiftVoice::synthesise (int channel)
{
    if (restartsKept)
        synthesiseBins<true> (channel);
    else
        synthesiseBins<false> (channel);
}

/*  A bin whose count is 0 restarts from its phase step, which is then the phase the last
    analysis measured. A bin whose kept restart waits while its count has moved on restarts from
    that measured phase too, kept in previousPhasor (its step is a phase difference by then). */
template <bool withKeptRestarts>
void ShiftVoice::synthesiseBins (int channel)
{
    const int m = numBins;
    const float* amplitude = appliedFormantRatio != 1.0f ? correctedMagnitude[channel] : magnitude[channel];
    // Bin k's low and high values go to lanes 2c and 2c + 1 of group k (real) and of group M + k
    // (imaginary) of the interleaved synthesis spectra, kept in the scratch storage until the
    // inverse transform takes them into synthesisFrames. A single channel fills whole groups,
    // with zeros in lanes 2 and 3.
    float* re = scratch + 2 * channel;
    float* im = scratch + 4 * m + 2 * channel;
    const bool alone = numChannels == 1;
    float* accRe = accumulatedPhasor[channel];
    float* accIm = accumulatedPhasor[channel] + m;
    const float* stepRe = phaseStep[channel];
    const float* stepIm = phaseStep[channel] + m;
    const float* prevRe = previousPhasor[channel];
    const float* prevIm = previousPhasor[channel] + m;

    int k = 0;

   #if MORVELANTE_VOICE_SSE2
    const __m128 gain = _mm_set1_ps (outputGain);
    const __m128 one = _mm_set1_ps (1.0f);
    const __m128 tiny = _mm_set1_ps (1.0e-10f);

    for (; k + 4 <= activeBins; k += 4)
    {
        const __m128 g = _mm_mul_ps (gain, _mm_load_ps (amplitude + k));
        const __m128 tr = _mm_load_ps (stepRe + k);
        const __m128 ti = _mm_load_ps (stepIm + k);
        const __m128 pr = _mm_load_ps (accRe + k);
        const __m128 pi = _mm_load_ps (accIm + k);

        __m128 ar = _mm_sub_ps (_mm_mul_ps (pr, tr), _mm_mul_ps (pi, ti));
        __m128 ai = _mm_add_ps (_mm_mul_ps (pi, tr), _mm_mul_ps (pr, ti));

        // Renormalisation is due in a bin once every 256 analyses: the square root and the
        // division are skipped for the groups where no lane needs them.
        const __m128i counts = widenCounts (stableCount + k);
        const __m128 renormalise = countEquals (counts, 254);

        if (_mm_movemask_ps (renormalise) != 0)
        {
            const __m128 length = _mm_add_ps (_mm_sqrt_ps (_mm_add_ps (_mm_add_ps (_mm_mul_ps (ar, ar), tiny),
                                                                       _mm_mul_ps (ai, ai))),
                                              tiny);
            const __m128 l = _mm_div_ps (one, length);
            ar = blend (renormalise, _mm_mul_ps (ar, l), ar);
            ai = blend (renormalise, _mm_mul_ps (ai, l), ai);
        }

        if constexpr (withKeptRestarts)
        {
            // Few groups hold a kept restart; the others skip the blend.
            uint32_t keptHere;
            std::memcpy (&keptHere, restartPending + k, sizeof (keptHere));

            if (keptHere != 0)
            {
                const __m128 kept = countEquals (restartPending + k, 1);
                ar = blend (kept, _mm_load_ps (prevRe + k), ar);
                ai = blend (kept, _mm_load_ps (prevIm + k), ai);
            }
        }

        const __m128 restart = countEquals (counts, 0);
        ar = blend (restart, tr, ar);
        ai = blend (restart, ti, ai);

        _mm_store_ps (accRe + k, ar);
        _mm_store_ps (accIm + k, ai);

        const __m128 vr = _mm_mul_ps (ar, g);
        const __m128 vi = _mm_mul_ps (ai, g);
        const __m128 lowShare = _mm_load_ps (bandMask + k);
        const __m128 highShare = _mm_sub_ps (one, lowShare);
        storeBandPairs (re + 4 * k, _mm_mul_ps (lowShare, vr), _mm_mul_ps (highShare, vr), alone);
        storeBandPairs (im + 4 * k, _mm_mul_ps (lowShare, vi), _mm_mul_ps (highShare, vi), alone);
    }
   #endif

    for (; k < activeBins; ++k)
    {
        const float g = outputGain * amplitude[k];
        const float tr = stepRe[k];
        const float ti = stepIm[k];
        float ar, ai;

        if (stableCount[k] == 0)
        {
            ar = tr;
            ai = ti;
        }
        else if (withKeptRestarts && restartPending[k] != 0)
        {
            ar = prevRe[k];
            ai = prevIm[k];
        }
        else
        {
            const float pr = accRe[k];
            const float pi = accIm[k];
            ar = pr * tr - pi * ti;
            ai = pi * tr + pr * ti;

            if (stableCount[k] == 254)
            {
                const float l = 1.0f / (std::sqrt (ar * ar + 1.0e-10f + ai * ai) + 1.0e-10f);
                ar = ar * l;
                ai = ai * l;
            }
        }

        accRe[k] = ar;
        accIm[k] = ai;

        const float vr = ar * g;
        const float vi = ai * g;
        const float lowShare = bandMask[k];
        storeBandPair (re + 4 * k, lowShare * vr, (1.0f - lowShare) * vr, alone);
        storeBandPair (im + 4 * k, lowShare * vi, (1.0f - lowShare) * vi, alone);
    }

    for (; k < m; ++k)
    {
        storeBandPair (re + 4 * k, 0.0f, 0.0f, alone);
        storeBandPair (im + 4 * k, 0.0f, 0.0f, alone);
    }
}

/*  The frame of the oldest pitchRatio * N samples, stretched over N points. Sample j reads the
    ring at p = j * ratioHistory[oldest + j], between places i = trunc (p) and i + 1 (the one
    after the newest being the oldest again); p at or beyond N gives 0. */
void ShiftVoice::buildResampledFrames()
{
    const int n = fftSize;
    const float length = (float) n;
    const int oldest = inputPos;
    const int firstRun = n - oldest;

   #if MORVELANTE_VOICE_SSE2
    /*  The rings and the ratios are first straightened, oldest first, so that places i and
        i + 1 of a channel load as one pair and four frame samples are worked side by side; each
        lane still does the float operations of its own sample in the written order. */
    const int stride = n + 4;
    float* ratios = scratch + 2 * stride;

    std::memcpy (ratios, ratioHistory + oldest, sizeof (float) * (size_t) firstRun);
    std::memcpy (ratios + firstRun, ratioHistory, sizeof (float) * (size_t) oldest);

    for (int c = 0; c < numChannels; ++c)
    {
        float* straight = scratch + c * stride;
        std::memcpy (straight, inputRing[c] + oldest, sizeof (float) * (size_t) firstRun);
        std::memcpy (straight + firstRun, inputRing[c], sizeof (float) * (size_t) oldest);
        straight[n] = straight[0];
    }

    const __m128 limit = _mm_set1_ps (length);
    const __m128 four = _mm_set1_ps (4.0f);
    __m128 place = _mm_setr_ps (0.0f, 1.0f, 2.0f, 3.0f);
    alignas (16) int32_t index[4];

    for (int j = 0; j < n; j += 4)
    {
        const __m128 p = _mm_mul_ps (place, _mm_loadu_ps (ratios + j));
        place = _mm_add_ps (place, four);
        const __m128 inside = _mm_cmpnge_ps (p, limit);
        const __m128i whole = _mm_and_si128 (_mm_cvttps_epi32 (p), _mm_castps_si128 (inside));
        const __m128 fraction = _mm_sub_ps (p, _mm_cvtepi32_ps (whole));
        _mm_store_si128 (reinterpret_cast<__m128i*> (index), whole);
        const __m128 window = _mm_load_ps (sineWindow + j);

        for (int c = 0; c < numChannels; ++c)
        {
            const float* straight = scratch + c * stride;
            __m128 a, b;
            loadPairs (straight, index, a, b);
            const __m128 value = _mm_mul_ps (_mm_add_ps (_mm_mul_ps (_mm_sub_ps (b, a), fraction), a), window);
            _mm_store_ps (frame[c] + j, _mm_and_ps (inside, value));
        }
    }
   #else
    for (int c = 0; c < numChannels; ++c)
    {
        float* f = frame[c];
        const float* ring = inputRing[c];

        for (int j = 0; j < n; ++j)
        {
            const float p = (float) j * ratioHistory[(oldest + j) & inputMask];

            if (p >= length)
            {
                f[j] = 0.0f;
            }
            else
            {
                const int i = (int) p;
                const float fraction = p - (float) i;
                const float a = ring[(oldest + i) & inputMask];
                const float b = ring[(oldest + i + 1) & inputMask];
                f[j] = ((b - a) * fraction + a) * sineWindow[j];
            }
        }
    }

    juce::ignoreUnused (firstRun);
   #endif
}

// count ratios of the history from ring place start on (taken modulo N), then zeros up to a
// whole group of four.
void ShiftVoice::copyRatios (float* destination, int start, int count) const
{
    const int from = start & inputMask;
    const int firstRun = std::min (count, fftSize - from);
    std::memcpy (destination, ratioHistory + from, sizeof (float) * (size_t) firstRun);
    std::memcpy (destination + firstRun, ratioHistory, sizeof (float) * (size_t) (count - firstRun));

    for (int k = count; (k & 3) != 0; ++k)
        destination[k] = 0.0f;
}

// The window index of frame place j is trunc (q_j), q_0 = 0, q_(j+1) = q_j + N / F accumulated
// in float; it depends on the frame length alone.
void ShiftVoice::fillWindowTables()
{
    const int frameLength = synthesisFrame;
    const float windowStep = (float) fftSize / (float) frameLength;
    float windowPos = 0.0f;

    for (int j = 0; j < frameLength; ++j)
    {
        const int w = (int) windowPos;
        windowPos += windowStep;
        frameSineWindow[j] = sineWindow[w];
        frameShortWindow[j] = shortWindow[w];
    }

    windowTableFrame = frameLength;
}

#if MORVELANTE_VOICE_SSE2
namespace
{
/*  One run of frame places into contiguous ring places: the added part (x += lo * sw, then
    x += hi * hw) or the replaced part (x = lo * sw, then x += hi * hw); a place without a source
    value (its mask 0) keeps x in the added part and gets 0 in the replaced part. */
template <bool replace>
void addToRing (float* x, const float* lo, const float* hi, const float* sw, const float* hw,
                const float* inside, int count)
{
    int k = 0;

    for (; k + 4 <= count; k += 4)
    {
        const __m128 mask = _mm_loadu_ps (inside + k);
        const __m128 low = _mm_mul_ps (_mm_loadu_ps (lo + k), _mm_loadu_ps (sw + k));
        const __m128 high = _mm_mul_ps (_mm_loadu_ps (hi + k), _mm_loadu_ps (hw + k));

        if constexpr (replace)
        {
            _mm_storeu_ps (x + k, _mm_and_ps (mask, _mm_add_ps (low, high)));
        }
        else
        {
            const __m128 old = _mm_loadu_ps (x + k);
            _mm_storeu_ps (x + k, blend (mask, _mm_add_ps (_mm_add_ps (old, low), high), old));
        }
    }

    for (; k < count; ++k)
    {
        uint32_t bits;
        std::memcpy (&bits, inside + k, sizeof (bits));

        if (bits != 0)
        {
            if constexpr (replace)
                x[k] = lo[k] * sw[k];
            else
                x[k] += lo[k] * sw[k];

            x[k] += hi[k] * hw[k];
        }
        else if constexpr (replace)
        {
            x[k] = 0.0f;
        }
    }
}
} // namespace

/*  Frame places first .. first + count - 1 of one channel into its ring, split where the ring
    wraps and where the added part ends; the pointers are at frame place `first`. */
void ShiftVoice::addFrameRun (float* ring, int first, int count, const float* lo, const float* hi,
                              const float* sw, const float* hw, const float* inside) const
{
    const int base = outputPos + fftSize + first;
    int k = 0;

    while (k < count)
    {
        const int place = (base + k) & outputMask;
        const int j = first + k;
        int run = std::min (count - k, ringSize - place);

        if (j < addLength)
        {
            run = std::min (run, addLength - j);
            addToRing<false> (ring + place, lo + k, hi + k, sw + k, hw + k, inside + k, run);
        }
        else
        {
            addToRing<true> (ring + place, lo + k, hi + k, sw + k, hw + k, inside + k, run);
        }

        k += run;
    }
}
#endif

void ShiftVoice::overlapAdd()
{
    const int n = fftSize;
    const float length = (float) n;
    const int frameLength = synthesisFrame;
    // Group j of the synthesis frames holds, in its lanes, the low and high band of channel 0,
    // then of channel 1, at frame place j; group N stays 0.
    const float* frames = synthesisFrames;

   #if MORVELANTE_VOICE_SSE2
    /*  Both channels share the ratios, positions and windows of each frame place, so those are
        worked out once per place, four places side by side, in chunks that stay in the cache.
        Every lane does the float operations of its place in the written order. */
    constexpr int chunk = 256;
    alignas (16) float inside[chunk];
    alignas (16) float ratios[chunk];
    alignas (16) float lo[2][chunk];
    alignas (16) float hi[2][chunk];
    const __m128 limit = _mm_set1_ps (length);
    const __m128 four = _mm_set1_ps (4.0f);
    const bool resampled = pitchRatio >= 1.0f;

    if (resampled && windowTableFrame != frameLength)
        fillWindowTables();

    // Ratio below 1: place j takes frame sample j with window index j; it has a source value
    // while j * ratioHistory[outputPos - N + j] stays below N. Ratio 1 or above: place j reads
    // the frames at p = j * r, r the ratio of the j-th of the last F input samples, between
    // i = trunc (p) and i + 1; p at or beyond N gives no source value.
    const int firstRatio = resampled ? inputPos - frameLength + n : inputPos;
    alignas (16) int32_t index[4];

    for (int first = 0; first < frameLength; first += chunk)
    {
        const int count = std::min (chunk, frameLength - first);
        copyRatios (ratios, firstRatio + first, count);

        __m128 place = _mm_add_ps (_mm_set1_ps ((float) first), _mm_setr_ps (0.0f, 1.0f, 2.0f, 3.0f));

        for (int k = 0; k < count; k += 4)
        {
            const __m128 p = _mm_mul_ps (place, _mm_load_ps (ratios + k));
            place = _mm_add_ps (place, four);
            const __m128 mask = _mm_cmpnge_ps (p, limit);
            _mm_store_ps (inside + k, mask);

            __m128 v0, v1, v2, v3;

            if (resampled)
            {
                const __m128i whole = _mm_and_si128 (_mm_cvttps_epi32 (p), _mm_castps_si128 (mask));
                const __m128 fraction = _mm_sub_ps (p, _mm_cvtepi32_ps (whole));
                _mm_store_si128 (reinterpret_cast<__m128i*> (index), whole);

                const auto interpolate = [frames, &index] (int lane, __m128 f)
                {
                    const float* g = frames + 4 * index[lane];
                    const __m128 a = _mm_load_ps (g);
                    return _mm_add_ps (a, _mm_mul_ps (_mm_sub_ps (_mm_load_ps (g + 4), a), f));
                };

                v0 = interpolate (0, _mm_shuffle_ps (fraction, fraction, _MM_SHUFFLE (0, 0, 0, 0)));
                v1 = interpolate (1, _mm_shuffle_ps (fraction, fraction, _MM_SHUFFLE (1, 1, 1, 1)));
                v2 = interpolate (2, _mm_shuffle_ps (fraction, fraction, _MM_SHUFFLE (2, 2, 2, 2)));
                v3 = interpolate (3, _mm_shuffle_ps (fraction, fraction, _MM_SHUFFLE (3, 3, 3, 3)));
            }
            else
            {
                const float* g = frames + 4 * (first + k);
                v0 = _mm_load_ps (g);
                v1 = _mm_load_ps (g + 4);
                v2 = _mm_load_ps (g + 8);
                v3 = _mm_load_ps (g + 12);
            }

            _MM_TRANSPOSE4_PS (v0, v1, v2, v3);
            _mm_store_ps (lo[0] + k, v0);
            _mm_store_ps (hi[0] + k, v1);
            _mm_store_ps (lo[1] + k, v2);
            _mm_store_ps (hi[1] + k, v3);
        }

        const float* sw = resampled ? frameSineWindow : sineWindow;
        const float* hw = resampled ? frameShortWindow : shortWindow;

        for (int c = 0; c < numChannels; ++c)
            addFrameRun (outputRing[c], first, count, lo[c], hi[c], sw + first, hw + first, inside);
    }
   #else
    const int added = addLength;
    // outputPos - N, kept non-negative: place j of the frame is read by the (j + 1)-th next call.
    const int base = outputPos + n;

    if (pitchRatio >= 1.0f && windowTableFrame != frameLength)
        fillWindowTables();

    for (int c = 0; c < numChannels; ++c)
    {
        float* ring = outputRing[c];
        const auto low = [frames, c] (int i) { return frames[4 * i + 2 * c]; };
        const auto high = [frames, c] (int i) { return frames[4 * i + 2 * c + 1]; };

        if (pitchRatio < 1.0f)
        {
            for (int j = 0; j < frameLength; ++j)
            {
                float& x = ring[(base + j) & outputMask];
                const float r = ratioHistory[(base + j) & inputMask];
                const bool hasSource = ! ((float) j * r >= length);

                if (j < added)
                {
                    if (hasSource)
                    {
                        x += low (j) * sineWindow[j];
                        x += high (j) * shortWindow[j];
                    }
                }
                else if (hasSource)
                {
                    x = low (j) * sineWindow[j];
                    x += high (j) * shortWindow[j];
                }
                else
                {
                    x = 0.0f;
                }
            }
        }
        else
        {
            // Ratios of the last F input samples; inputPos - F + N stays non-negative.
            const int firstRatio = inputPos - frameLength + n;

            for (int j = 0; j < frameLength; ++j)
            {
                float& x = ring[(base + j) & outputMask];
                const float p = (float) j * ratioHistory[(firstRatio + j) & inputMask];

                if (p >= length)
                {
                    if (j >= added)
                        x = 0.0f;

                    continue;
                }

                const int i = (int) p;
                const float fraction = p - (float) i;
                const float lo = low (i) + (low (i + 1) - low (i)) * fraction;
                const float hi = high (i) + (high (i + 1) - high (i)) * fraction;

                if (j < added)
                {
                    x += lo * frameSineWindow[j];
                    x += hi * frameShortWindow[j];
                }
                else
                {
                    x = lo * frameSineWindow[j];
                    x += hi * frameShortWindow[j];
                }
            }
        }
    }
   #endif
}

/*  A length or bin count made from the pitch ratio, in whole samples or bins. The ratio is
    exp (semitones * 0.05776231), which lies above 2^(semitones / 12) by 5.4e-7 of itself per
    octave going up and as far below it going down, so every length that ought to be a whole
    number at a whole number of octaves comes out a hair below it, and truncating it loses a
    whole sample: an octave up at N = 2048 made a frame of 1023 and a hop of 127, and the tone
    came out 14 cents sharp. A length that lies less than 1e-5 of itself below the next whole
    number counts as that number. That is more than twice the exponential's error over the
    widest shift the controls reach (seven octaves down; up, the ratio stops at 96) with the
    float rounding of the length, and less than 0.09 of a sample at the longest length, so only
    lengths within that hair of a whole number move. */
int ShiftVoice::wholeLength (float length) noexcept
{
    const int below = (int) length;
    const float next = (float) below + 1.0f;
    return next - length < length * 1.0e-5f ? below + 1 : below;
}

void ShiftVoice::updateRatio()
{
    if (pitchRatio == targetPitchRatio)
        return;

    const int n = fftSize;
    const int m = numBins;
    const int previousFrame = synthesisFrame;

    pitchRatio = targetPitchRatio;
    const float g = pitchRatio;
    const float h = 1.0f / overlap;

    if (g >= 1.0f)
    {
        const float inverse = 1.0f / g;
        analysisHop = (int) ((float) n * h);
        synthesisFrame = std::max (250, wholeLength ((float) n * inverse));
        synthesisHop = (int) ((float) synthesisFrame * h);
        addLength = synthesisFrame - synthesisHop;
        activeBins = wholeLength ((float) m * inverse);
    }
    else
    {
        const int span = std::max (250, wholeLength (g * (float) n));
        analysisHop = (int) ((float) span * h);
        synthesisFrame = n;
        synthesisHop = (int) ((float) n * h);
        addLength = n - synthesisHop;
        activeBins = wholeLength ((float) m * g);
    }

    // The ring beyond the shorter of the old and new frame holds nothing the new frames will add to.
    const int base = outputPos + n;
    const int from = std::min (previousFrame, synthesisFrame);
    const int to = std::max (previousFrame, synthesisFrame);

    for (int c = 0; c < numChannels; ++c)
        for (int j = from; j < to; ++j)
            outputRing[c][(base + j) & outputMask] = 0.0f;
}
