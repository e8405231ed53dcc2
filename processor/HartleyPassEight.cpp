#include "processor/HartleyPassEight.h"

/*  This file is compiled with -mavx (processor/CMakeLists.txt), so nothing in it may run before
    HartleyTransform has checked the processor; that check is compiled for the baseline one. */

#if defined (__AVX__)

#include "processor/HartleyButterflies.h"

#include <immintrin.h>

namespace
{
// Groups j and j + 1 (four lanes each): the group of j in the low half.
inline __m256 loadPair (const float* p)                  { return _mm256_loadu_ps (p); }
inline void storePair (float* p, __m256 v)               { _mm256_storeu_ps (p, v); }

// Groups j and j - 1: the group of j in the low half, matching loadPair (k) with the mirror M - k.
inline __m256 loadPairBackwards (const float* p)
{
    const __m256 v = _mm256_loadu_ps (p - 4);
    return _mm256_permute2f128_ps (v, v, 1);
}

inline void storePairBackwards (float* p, __m256 v)      { _mm256_storeu_ps (p - 4, _mm256_permute2f128_ps (v, v, 1)); }

// One twiddle of k and of k + 1: their four-lane entries lie 24 floats apart.
inline __m256 twiddlePair (const float* w)               { return _mm256_set_m128 (_mm_load_ps (w + 24), _mm_load_ps (w)); }
} // namespace

void hartleyRadix4PairsEight (float* x, int32_t n, int32_t m, const float* table) noexcept
{
    const int32_t h = m >> 1;

    for (int32_t i = 0; i < n; i += 4 * m)
    {
        float* g = x + 4 * i;
        const auto at = [g] (int32_t j) { return g + 4 * j; };
        const float* w = table;

        // k + 1 <= M/2 - 2 stays below the mirror M - k - 1, so a pair never meets its own mirrors.
        for (int32_t k = 1; k + 2 < h; k += 2, w += 48)
        {
            __m256 t = loadPair (at (k)), u = loadPairBackwards (at (m - k));
            __m256 y1 = loadPair (at (m + k)), y1r = loadPairBackwards (at (2 * m - k));
            __m256 y2 = loadPair (at (2 * m + k)), y2r = loadPairBackwards (at (3 * m - k));
            __m256 y3 = loadPair (at (3 * m + k)), y3r = loadPairBackwards (at (4 * m - k));

            butterfly (t, u, y1, y1r, y2, y2r, y3, y3r,
                       twiddlePair (w), twiddlePair (w + 4), twiddlePair (w + 8),
                       twiddlePair (w + 12), twiddlePair (w + 16), twiddlePair (w + 20));

            storePair (at (k), t);
            storePairBackwards (at (m - k), u);
            storePair (at (m + k), y1);
            storePairBackwards (at (2 * m - k), y1r);
            storePair (at (2 * m + k), y2);
            storePairBackwards (at (3 * m - k), y2r);
            storePair (at (3 * m + k), y3);
            storePairBackwards (at (4 * m - k), y3r);
        }
    }
}

#endif
