#include "processor/HartleyTransform.h"
#include "processor/HartleyButterflies.h"
#include "processor/HartleyPassEight.h"

#include <cmath>
#include <utility>

#if MORVELANTE_HARTLEY_SSE2
 #include <emmintrin.h>
#endif

// The build compiles the 256-bit pass on x86-64; a scalar build leaves it out all the same.
#if defined (MORVELANTE_HARTLEY_AVX) && MORVELANTE_HARTLEY_AVX && MORVELANTE_HARTLEY_SSE2
 #define MORVELANTE_HARTLEY_EIGHT_LANES 1
#else
 #define MORVELANTE_HARTLEY_EIGHT_LANES 0
#endif

namespace
{
template <typename T>
inline void radix4Pass (float* x, int32_t n, int32_t m, const float* table, float root2)
{
    const int32_t h = m >> 1;

    for (int32_t i = 0; i < n; i += 4 * m)
    {
        fourPoint (x[i], x[i + m], x[i + 2 * m], x[i + 3 * m]);
        halfButterfly (x[i + h], x[i + m + h], x[i + 2 * m + h], x[i + 3 * m + h], root2);

        const float* w = table;

        for (int32_t k = 1; k < h; ++k, w += 6)
            butterfly (x[i + k], x[i + m - k], x[i + m + k], x[i + 2 * m - k],
                       x[i + 2 * m + k], x[i + 3 * m - k], x[i + 3 * m + k], x[i + 4 * m - k],
                       w[0], w[1], w[2], w[3], w[4], w[5]);
    }
}

#if MORVELANTE_HARTLEY_SSE2

struct Lanes
{
    __m128 v;
};

inline Lanes operator+ (Lanes a, Lanes b) { return { _mm_add_ps (a.v, b.v) }; }
inline Lanes operator- (Lanes a, Lanes b) { return { _mm_sub_ps (a.v, b.v) }; }
inline Lanes operator* (Lanes a, Lanes b) { return { _mm_mul_ps (a.v, b.v) }; }

inline Lanes load (const float* p)           { return { _mm_loadu_ps (p) }; }
inline void store (float* p, Lanes a)        { _mm_storeu_ps (p, a.v); }
inline Lanes splat (float f)                 { return { _mm_set1_ps (f) }; }
inline Lanes reversed (Lanes a)              { return { _mm_shuffle_ps (a.v, a.v, _MM_SHUFFLE (0, 1, 2, 3)) }; }

// Four lanes of p[-3] ... p[0], lane j holding p[-j].
inline Lanes loadBackwards (const float* p)   { return reversed (load (p - 3)); }
inline void storeBackwards (float* p, Lanes a) { store (p - 3, reversed (a)); }

constexpr int32_t reverseBits (int32_t v, int32_t bits)
{
    int32_t r = 0;

    for (int32_t b = 0; b < bits; ++b)
        r |= ((v >> b) & 1) << (bits - 1 - b);

    return r;
}

template <int32_t Q>
struct ReversedIndices
{
    int32_t of[1 << Q] {};

    constexpr ReversedIndices()
    {
        for (int32_t i = 0; i < (1 << Q); ++i)
            of[i] = reverseBits (i, Q);
    }
};

/*  Four consecutive k of one group: the eight inputs of each butterfly are gathered from
    contiguous runs (the mirrored ones read backwards), so each lane holds one butterfly. */
struct ButterflyLanes
{
    Lanes t, u, y1, y1r, y2, y2r, y3, y3r;

    void loadFrom (const float* g, int32_t m, int32_t k)
    {
        t   = load (g + k);
        u   = loadBackwards (g + m - k);
        y1  = load (g + m + k);
        y1r = loadBackwards (g + 2 * m - k);
        y2  = load (g + 2 * m + k);
        y2r = loadBackwards (g + 3 * m - k);
        y3  = load (g + 3 * m + k);
        y3r = loadBackwards (g + 4 * m - k);
    }

    void compute (const float* const* w, int32_t k)
    {
        butterfly (t, u, y1, y1r, y2, y2r, y3, y3r,
                   load (w[0] + k), load (w[1] + k), load (w[2] + k),
                   load (w[3] + k), load (w[4] + k), load (w[5] + k));
    }

    void storeTo (float* g, int32_t m, int32_t k) const
    {
        store (g + k, t);
        storeBackwards (g + m - k, u);
        store (g + m + k, y1);
        storeBackwards (g + 2 * m - k, y1r);
        store (g + 2 * m + k, y2);
        storeBackwards (g + 3 * m - k, y2r);
        store (g + 3 * m + k, y3);
        storeBackwards (g + 4 * m - k, y3r);
    }
};

inline void transpose (Lanes& a, Lanes& b, Lanes& c, Lanes& d)
{
    _MM_TRANSPOSE4_PS (a.v, b.v, c.v, d.v);
}

/*  The head: bit reversal, the first pass and the first radix-4 pass, over blocks of 2^Q
    elements (Q = 5: eight-point pass then M = 8; Q = 4: four-point pass then M = 4).

    With n = log2 N, write an index as (row, middle, column): row the top Q bits, column the low
    Q bits. Bit reversal sends the tile of middle value B to the tile of middle value rev(B), row
    r to column rev(r). Reading one tile four columns at a time therefore yields, for four head
    blocks at once, their elements in order, one block per lane; the butterflies then run
    vertically and a 4x4 transpose puts each block back in a row of the destination tile. */
template <int32_t Q>
void headTile (const float* src, int32_t srcRowStride, float* dst, int32_t dstRowStride,
               const float* firstPassTable, float root2)
{
    constexpr int32_t blockSize = 1 << Q;
    constexpr int32_t entries = blockSize / 8 - 1;     // M = blockSize / 4, so M/2 - 1 twiddle entries
    constexpr ReversedIndices<Q> rev;
    const Lanes r2 = splat (root2);

    Lanes w[entries * 6];

    for (int32_t e = 0; e < entries * 6; ++e)
        w[e] = splat (firstPassTable[e]);

    for (int32_t col = 0; col < blockSize; col += 4)
    {
        Lanes v[blockSize];

        for (int32_t c = 0; c < blockSize; ++c)
            v[c] = load (src + rev.of[c] * srcRowStride + col);

        if constexpr (Q == 5)
        {
            for (int32_t g = 0; g < blockSize; g += 8)
                eightPoint (v + g, r2);

            constexpr int32_t m = 8;
            fourPoint (v[0], v[m], v[2 * m], v[3 * m]);
            halfButterfly (v[4], v[m + 4], v[2 * m + 4], v[3 * m + 4], r2);

            for (int32_t k = 1; k < 4; ++k)
            {
                const Lanes* e = w + (k - 1) * 6;
                butterfly (v[k], v[m - k], v[m + k], v[2 * m - k], v[2 * m + k], v[3 * m - k],
                           v[3 * m + k], v[4 * m - k], e[0], e[1], e[2], e[3], e[4], e[5]);
            }
        }
        else
        {
            for (int32_t g = 0; g < blockSize; g += 4)
                fourPoint (v[g], v[g + 1], v[g + 2], v[g + 3]);

            constexpr int32_t m = 4;
            fourPoint (v[0], v[m], v[2 * m], v[3 * m]);
            halfButterfly (v[2], v[m + 2], v[2 * m + 2], v[3 * m + 2], r2);
            butterfly (v[1], v[m - 1], v[m + 1], v[2 * m - 1], v[2 * m + 1], v[3 * m - 1],
                       v[3 * m + 1], v[4 * m - 1], w[0], w[1], w[2], w[3], w[4], w[5]);
        }

        for (int32_t c = 0; c < blockSize; c += 4)
        {
            Lanes a = v[c], b = v[c + 1], cc = v[c + 2], d = v[c + 3];
            transpose (a, b, cc, d);
            store (dst + rev.of[col + 0] * dstRowStride + c, a);
            store (dst + rev.of[col + 1] * dstRowStride + c, b);
            store (dst + rev.of[col + 2] * dstRowStride + c, cc);
            store (dst + rev.of[col + 3] * dstRowStride + c, d);
        }
    }
}

template <int32_t Q>
void head (float* x, int32_t log2n, const float* firstPassTable, float root2)
{
    constexpr int32_t blockSize = 1 << Q;
    const int32_t middleBits = log2n - 2 * Q;
    const int32_t rowStride = 1 << (log2n - Q);

    alignas (16) float saved[blockSize * blockSize];

    for (int32_t b = 0; b < (1 << middleBits); ++b)
    {
        const int32_t partner = reverseBits (b, middleBits);

        if (partner < b)
            continue;

        // Tile b is read for the partner's output, which is written last: keep a copy.
        float* tile = x + b * blockSize;

        for (int32_t r = 0; r < blockSize; ++r)
            for (int32_t c = 0; c < blockSize; c += 4)
                store (saved + r * blockSize + c, load (tile + r * rowStride + c));

        if (partner == b)
        {
            headTile<Q> (saved, blockSize, tile, rowStride, firstPassTable, root2);
        }
        else
        {
            float* partnerTile = x + partner * blockSize;
            headTile<Q> (partnerTile, rowStride, tile, rowStride, firstPassTable, root2);
            headTile<Q> (saved, blockSize, partnerTile, rowStride, firstPassTable, root2);
        }
    }
}

#endif

/*  Four transforms side by side, one per lane of each group of four floats. */
#if MORVELANTE_HARTLEY_SSE2
// The four-lane twiddles live in a std::vector, whose storage comes from operator new.
static_assert (__STDCPP_DEFAULT_NEW_ALIGNMENT__ >= 16, "the four-lane twiddles are loaded as aligned groups");

using Four = Lanes;

inline Four loadFour (const float* p)           { return { _mm_load_ps (p) }; }
inline void storeFour (float* p, Four a)        { _mm_store_ps (p, a.v); }
inline Four splatFour (float f)                 { return { _mm_set1_ps (f) }; }
#else
struct Four
{
    float v[4];
};

inline Four operator+ (Four a, Four b) { return { { a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2], a.v[3] + b.v[3] } }; }
inline Four operator- (Four a, Four b) { return { { a.v[0] - b.v[0], a.v[1] - b.v[1], a.v[2] - b.v[2], a.v[3] - b.v[3] } }; }
inline Four operator* (Four a, Four b) { return { { a.v[0] * b.v[0], a.v[1] * b.v[1], a.v[2] * b.v[2], a.v[3] * b.v[3] } }; }

inline Four loadFour (const float* p)           { return { { p[0], p[1], p[2], p[3] } }; }
inline void storeFour (float* p, Four a)        { p[0] = a.v[0]; p[1] = a.v[1]; p[2] = a.v[2]; p[3] = a.v[3]; }
inline Four splatFour (float f)                 { return { { f, f, f, f } }; }
#endif

// One radix-4 pass over four interleaved transforms; `table` holds each twiddle in four lanes.
// The butterflies of k below `firstK` are left out (another routine does them).
void radix4PassFour (float* x, int32_t n, int32_t m, const float* table, Four root2, int32_t firstK)
{
    const int32_t h = m >> 1;

    for (int32_t i = 0; i < n; i += 4 * m)
    {
        float* g = x + 4 * i;
        const auto at = [g] (int32_t j) { return g + 4 * j; };

        {
            Four a = loadFour (at (0)), b = loadFour (at (m)), c = loadFour (at (2 * m)), d = loadFour (at (3 * m));
            fourPoint (a, b, c, d);
            storeFour (at (0), a);
            storeFour (at (m), b);
            storeFour (at (2 * m), c);
            storeFour (at (3 * m), d);
        }

        {
            Four a = loadFour (at (h)), b = loadFour (at (m + h)), c = loadFour (at (2 * m + h)), d = loadFour (at (3 * m + h));
            halfButterfly (a, b, c, d, root2);
            storeFour (at (h), a);
            storeFour (at (m + h), b);
            storeFour (at (2 * m + h), c);
            storeFour (at (3 * m + h), d);
        }

        const float* w = table + 24 * (firstK - 1);

        for (int32_t k = firstK; k < h; ++k, w += 24)
        {
            Four t = loadFour (at (k)), u = loadFour (at (m - k));
            Four y1 = loadFour (at (m + k)), y1r = loadFour (at (2 * m - k));
            Four y2 = loadFour (at (2 * m + k)), y2r = loadFour (at (3 * m - k));
            Four y3 = loadFour (at (3 * m + k)), y3r = loadFour (at (4 * m - k));

            butterfly (t, u, y1, y1r, y2, y2r, y3, y3r,
                       loadFour (w), loadFour (w + 4), loadFour (w + 8),
                       loadFour (w + 12), loadFour (w + 16), loadFour (w + 20));

            storeFour (at (k), t);
            storeFour (at (m - k), u);
            storeFour (at (m + k), y1);
            storeFour (at (2 * m - k), y1r);
            storeFour (at (2 * m + k), y2);
            storeFour (at (3 * m - k), y2r);
            storeFour (at (3 * m + k), y3);
            storeFour (at (4 * m - k), y3r);
        }
    }
}

/*  The first pass over four interleaved transforms of `count` places: load (j) gives the four
    inputs of place j, the bit reversal already applied; the outputs go to out, four floats a place. */
template <typename Load>
void firstPassFour (float* out, int32_t count, bool eightPointPass, Four root2, Load load)
{
    if (! eightPointPass)
    {
        for (int32_t i = 0; i < count; i += 4)
        {
            Four a = load (i), b = load (i + 1), c = load (i + 2), d = load (i + 3);
            fourPoint (a, b, c, d);
            float* g = out + 4 * i;
            storeFour (g, a);
            storeFour (g + 4, b);
            storeFour (g + 8, c);
            storeFour (g + 12, d);
        }

        return;
    }

    for (int32_t i = 0; i < count; i += 8)
    {
        Four v[8];

        for (int32_t c = 0; c < 8; ++c)
            v[c] = load (i + c);

        eightPoint (v, root2);
        float* g = out + 4 * i;

        for (int32_t c = 0; c < 8; ++c)
            storeFour (g + 4 * c, v[c]);
    }
}

bool eightLanePassAvailable()
{
   #if MORVELANTE_HARTLEY_EIGHT_LANES
    // The compiler's check also asks the system whether it saves the 256-bit registers.
    return __builtin_cpu_supports ("avx");
   #else
    return false;
   #endif
}
} // namespace

void HartleyTransform::radix4PassesInterleaved (float* x, int32_t count) const
{
    const Four root2 = splatFour (sqrt2);
    const float* table = fourLaneTwiddles.data();

    for (int32_t m = int32_t (1) << (oddPower + 2); m <= count / 4; m *= 4)
    {
       #if MORVELANTE_HARTLEY_EIGHT_LANES
        if (eightLanes)
        {
            // k = 1 .. M/2 - 2 in pairs; M/2 - 1 is odd, so the last k goes alone with the rest.
            hartleyRadix4PairsEight (x, count, m, table);
            radix4PassFour (x, count, m, table, root2, (m >> 1) - 1);
        }
        else
       #endif
        {
            radix4PassFour (x, count, m, table, root2, 1);
        }

        table += 24 * (m / 2 - 1);
    }
}

HartleyTransform::HartleyTransform (int32_t n)
{
    initTables (n);
}

void HartleyTransform::initTables (int32_t n)
{
    size = n;
    halfSize = n >> 1;
    sqrt2 = 1.4142135f;

    int32_t e = 0;

    while ((int32_t (1) << e) < n)
        ++e;

    oddPower = e % 2;

    twiddles.clear();

    for (int32_t m = int32_t (1) << (oddPower + 2); m <= n / 4; m *= 4)
    {
        const float theta = 0.78539819f / (float) (m / 2);
        const float theta2 = theta + theta;
        const float theta3 = theta * 3.0f;

        for (int32_t k = 1; k < m / 2; ++k)
        {
            const float kf = (float) k;
            const float a1 = kf * theta;
            const float a2 = theta2 * kf;
            const float a3 = theta3 * kf;
            twiddles.push_back (std::cos (a1));
            twiddles.push_back (std::sin (a1));
            twiddles.push_back (std::cos (a2));
            twiddles.push_back (std::sin (a2));
            twiddles.push_back (std::cos (a3));
            twiddles.push_back (std::sin (a3));
        }
    }

    swapPairs.clear();

    for (int32_t i = 1, j = 0; i < n; ++i)
    {
        int32_t m = n >> 1;
        j ^= m;

        while ((j & m) == 0)
        {
            m >>= 1;
            j ^= m;
        }

        if (i > j)
            swapPairs.push_back ({ (int16_t) i, (int16_t) j });
    }

    swapCount = (int32_t) swapPairs.size();

    eightLanes = eightLanePassAvailable();

    fourLaneTwiddles.clear();
    fourLaneTwiddles.reserve (4 * twiddles.size());

    for (const float w : twiddles)
        fourLaneTwiddles.insert (fourLaneTwiddles.end(), 4, w);

    // inverse() exchanges places N/2 + j and N - j (1 <= j < N/4), then each swap pair.
    std::vector<int32_t> order ((size_t) n);

    for (int32_t i = 0; i < n; ++i)
        order[(size_t) i] = i;

    for (int32_t j = 1; j < n / 4; ++j)
        std::swap (order[(size_t) (halfSize + j)], order[(size_t) (n - j)]);

    for (const auto& pair : swapPairs)
        std::swap (order[(size_t) pair.a], order[(size_t) pair.b]);

    inverseSources.resize ((size_t) n);

    for (int32_t i = 0; i < n; ++i)
        inverseSources[(size_t) i] = 4 * order[(size_t) i];

    // With i = q N/4 + j, bit reversal brings input 4 rev (j) + rev (q) to place i (rev of j on
    // log2 N - 2 bits, of q on 2 bits).
    quarterSources.clear();

    for (int32_t j = 0; j < n / 4 && e >= 2; ++j)
    {
        int32_t r = 0;

        for (int32_t b = 0; b < e - 2; ++b)
            r |= ((j >> b) & 1) << (e - 3 - b);

        quarterSources.push_back (4 * r);
    }

   #if MORVELANTE_HARTLEY_SSE2
    log2Size = e;
    buildVectorTables();
   #endif
}

void HartleyTransform::transform (float* x) const
{
   #if MORVELANTE_HARTLEY_SSE2
    if (useVectorPath)
    {
        transformVector (x);
        return;
    }
   #endif

    transformScalar (x);
}

void HartleyTransform::forward (float* x) const
{
    transform (x);
    reorderPairs (x);
}

void HartleyTransform::forward (float* x, float* work) const
{
   #if MORVELANTE_HARTLEY_SSE2
    if (useVectorPath)
    {
        forwardByQuarters (x, work);
        return;
    }
   #endif

    (void) work;
    forward (x);
}

void HartleyTransform::inverse (float* x) const
{
    reorderPairs (x);
    transform (x);
}

void HartleyTransform::inverseFour (const float* spectra, float* frames) const
{
    const int32_t* source = inverseSources.data();

    firstPassFour (frames, size, oddPower != 0, splatFour (sqrt2),
                   [spectra, source] (int32_t j) { return loadFour (spectra + source[j]); });
    radix4PassesInterleaved (frames, size);
}

void HartleyTransform::reorderPairs (float* x) const
{
    const int32_t quarter = size / 4;
    int32_t j = 1;

   #if MORVELANTE_HARTLEY_SSE2
    for (; j + 3 < quarter; j += 4)
    {
        const Lanes low = load (x + halfSize + j);
        const Lanes high = loadBackwards (x + size - j);
        store (x + halfSize + j, high);
        storeBackwards (x + size - j, low);
    }
   #endif

    for (; j < quarter; ++j)
        std::swap (x[halfSize + j], x[size - j]);
}

void HartleyTransform::transformScalar (float* x) const
{
    for (int32_t s = 0; s < swapCount; ++s)
        std::swap (x[swapPairs[(size_t) s].a], x[swapPairs[(size_t) s].b]);

    if (oddPower == 0)
    {
        for (int32_t i = 0; i < size; i += 4)
            fourPoint (x[i], x[i + 1], x[i + 2], x[i + 3]);
    }
    else
    {
        for (int32_t i = 0; i < size; i += 8)
            eightPoint (x + i, sqrt2);
    }

    const float* table = twiddles.data();

    for (int32_t m = int32_t (1) << (oddPower + 2); m <= size / 4; m *= 4)
    {
        radix4Pass<float> (x, size, m, table, sqrt2);
        table += 6 * (m / 2 - 1);
    }
}

#if MORVELANTE_HARTLEY_SSE2

void HartleyTransform::buildVectorTables()
{
    headBits = oddPower != 0 ? 5 : 4;
    useVectorPath = log2Size >= 2 * headBits;

    laneTwiddles.clear();
    laneTwiddleOffsets.clear();

    if (! useVectorPath)
        return;

    const int32_t headM = int32_t (1) << (oddPower + 2);
    const float* entry = twiddles.data() + 6 * (headM / 2 - 1);

    for (int32_t m = headM * 4; m <= size / 4; m *= 4)
    {
        const int32_t h = m / 2;
        const auto offset = (int32_t) laneTwiddles.size();
        laneTwiddleOffsets.push_back (offset);
        laneTwiddles.resize (laneTwiddles.size() + 6 * (size_t) h, 0.0f);

        for (int32_t k = 1; k < h; ++k, entry += 6)
            for (int32_t c = 0; c < 6; ++c)
                laneTwiddles[(size_t) (offset + c * h + k)] = entry[c];
    }
}

void HartleyTransform::radix4PassVector (float* x, int32_t m, const float* table) const
{
    const int32_t h = m >> 1;
    const float* w[6] = { table, table + h, table + 2 * h, table + 3 * h, table + 4 * h, table + 5 * h };

    // k runs 1 .. h - 1, which is 3 more than a multiple of four: the last seven k go as two
    // overlapping runs of four, both loaded before either is stored, so the shared k is
    // computed twice from the same inputs and stored twice with the same result.
    const int32_t lastPair = h - 7;

    for (int32_t i = 0; i < size; i += 4 * m)
    {
        float* g = x + i;

        fourPoint (g[0], g[m], g[2 * m], g[3 * m]);
        halfButterfly (g[h], g[m + h], g[2 * m + h], g[3 * m + h], sqrt2);

        for (int32_t k = 1; k < lastPair; k += 4)
        {
            ButterflyLanes b;
            b.loadFrom (g, m, k);
            b.compute (w, k);
            b.storeTo (g, m, k);
        }

        ButterflyLanes b0, b1;
        b0.loadFrom (g, m, lastPair);
        b1.loadFrom (g, m, lastPair + 3);
        b0.compute (w, lastPair);
        b1.compute (w, lastPair + 3);
        b0.storeTo (g, m, lastPair);
        b1.storeTo (g, m, lastPair + 3);
    }
}

void HartleyTransform::transformVector (float* x) const
{
    const float* firstPassTable = twiddles.data();

    if (headBits == 5)
        head<5> (x, log2Size, firstPassTable, sqrt2);
    else
        head<4> (x, log2Size, firstPassTable, sqrt2);

    const int32_t headM = int32_t (1) << (oddPower + 2);
    size_t pass = 0;

    for (int32_t m = headM * 4; m <= size / 4; m *= 4, ++pass)
        radix4PassVector (x, m, laneTwiddles.data() + laneTwiddleOffsets[pass]);
}

void HartleyTransform::forwardByQuarters (float* x, float* work) const
{
    const int32_t n = size;
    const int32_t quarter = n / 4;
    const int32_t* source = quarterSources.data();
    const Four root2 = splatFour (sqrt2);

    // Place j of quarter q, for the four q at once: inputs 4 rev (j) + 0, 2, 1, 3.
    const auto gather = [x, source] (int32_t j)
    {
        const __m128 v = _mm_load_ps (x + source[j]);
        return Four { _mm_shuffle_ps (v, v, _MM_SHUFFLE (3, 1, 2, 0)) };
    };

    firstPassFour (work, quarter, oddPower != 0, root2, gather);
    radix4PassesInterleaved (work, quarter);

    /*  The last pass, M = N/4: place k of quarter q is x[q M + k]. Its outputs go straight to
        their places in the paired layout, which exchanges x[N/2 + j] and x[N - j] for
        1 <= j < N/4: the outputs for x[2M + k] and x[4M - k], and those for x[3M - k] and
        x[3M + k], trade places. */
    const int32_t m = quarter;
    const int32_t h = m >> 1;
    const float* twiddle = laneTwiddles.data() + laneTwiddleOffsets.back();
    const float* w[6] = { twiddle, twiddle + h, twiddle + 2 * h, twiddle + 3 * h, twiddle + 4 * h, twiddle + 5 * h };

    {
        float a = work[0], b = work[1], c = work[2], d = work[3];
        fourPoint (a, b, c, d);
        x[0] = a;
        x[m] = b;
        x[2 * m] = c;
        x[3 * m] = d;
    }

    {
        const float* g = work + 4 * h;
        float a = g[0], b = g[1], c = g[2], d = g[3];
        halfButterfly (a, b, c, d, sqrt2);
        x[h] = a;
        x[m + h] = b;
        x[3 * m + h] = c;
        x[2 * m + h] = d;
    }

    // Four k at a time; the groups of places k .. k + 3 and M - k - 3 .. M - k, each turned so
    // that a vector holds one quarter, give the eight inputs of four butterflies. The source is
    // not overwritten, so the last run may overlap the one before it.
    const auto run = [work, x, m, &w] (int32_t k)
    {
        Lanes t = load (work + 4 * k), y1 = load (work + 4 * k + 4), y2 = load (work + 4 * k + 8), y3 = load (work + 4 * k + 12);
        transpose (t, y1, y2, y3);

        const float* mirror = work + 4 * (m - k - 3);
        Lanes u = load (mirror), y1r = load (mirror + 4), y2r = load (mirror + 8), y3r = load (mirror + 12);
        transpose (u, y1r, y2r, y3r);
        u = reversed (u);
        y1r = reversed (y1r);
        y2r = reversed (y2r);
        y3r = reversed (y3r);

        butterfly (t, u, y1, y1r, y2, y2r, y3, y3r,
                   load (w[0] + k), load (w[1] + k), load (w[2] + k),
                   load (w[3] + k), load (w[4] + k), load (w[5] + k));

        store (x + k, t);
        storeBackwards (x + m - k, u);
        store (x + m + k, y1);
        storeBackwards (x + 2 * m - k, y1r);
        storeBackwards (x + 4 * m - k, y2);
        store (x + 3 * m + k, y2r);
        storeBackwards (x + 3 * m - k, y3);
        store (x + 2 * m + k, y3r);
    };

    const int32_t lastPair = h - 7;

    for (int32_t k = 1; k < lastPair; k += 4)
        run (k);

    run (lastPair);
    run (lastPair + 3);
}

#endif
