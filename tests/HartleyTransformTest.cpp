/*
 * Tests the Hartley transform three ways: against a scalar re-run of its own butterfly passes,
 * which must match bit for bit; against a double-precision direct Hartley sum, within a tolerance;
 * and against closed-form results for impulses, constants and alternating signs. Table tests check
 * the sizes, swap pairs and twiddle angles that the passes read, so the reference can rely on
 * them. Further tests check that the work-buffer forward and the interleaved four-lane inverse
 * give the same bits as the plain calls, and that no call touches the heap. Sizes run over powers
 * of two from 4 to 32768.
 */
#include "processor/HartleyTransform.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

/*  The transform in plain scalar form, straight from its definition: the swap list, the first
    pass, then the radix-4 passes one butterfly at a time. The optimised transform must give
    exactly these bits. It uses the object's own tables, which are checked separately. */
void referenceTransform (const HartleyTransform& t, float* x)
{
    // Bit-reversal permutation comes first; each pair appears once, so one run through the list
    // reorders the whole input.
    for (int s = 0; s < t.swapCount; ++s)
    {
        const int a = t.swapPairs[(size_t) s].a, b = t.swapPairs[(size_t) s].b;
        const float tmp = x[a];
        x[a] = x[b];
        x[b] = tmp;
    }

    const int n = t.size;
    const float r2 = t.sqrt2;

    // An even power of two starts with 4-point transforms and an odd power with 8-point ones, so
    // that the radix-4 passes after it, each quadrupling the length, end exactly on n.
    if (t.oddPower == 0)
    {
        for (int i = 0; i < n; i += 4)
        {
            const float x0 = x[i], x1 = x[i + 1], x2 = x[i + 2], x3 = x[i + 3];
            const float p = x1 + x0, m = x0 - x1, q = x3 + x2, d = x2 - x3;
            x[i] = q + p;
            x[i + 1] = d + m;
            x[i + 2] = p - q;
            x[i + 3] = m - d;
        }
    }
    else
    {
        // Eight-point first pass: two 4-point sums are combined, with the second half's
        // differences weighted by t.sqrt2.
        for (int i = 0; i < n; i += 8)
        {
            const float* y = x + i;
            const float a = y[1] + y[0], b = y[0] - y[1], c = y[3] + y[2], d = y[2] - y[3];
            const float P = a - c, Q = c + a, R = b - d, S = d + b;
            const float u = y[5] + y[4], g2 = (y[4] - y[5]) * r2;
            const float v = y[7] + y[6], g3 = (y[6] - y[7]) * r2;
            const float W = u - v, Z = v + u;
            x[i] = Z + Q;
            x[i + 1] = g2 + S;
            x[i + 2] = W + P;
            x[i + 3] = g3 + R;
            x[i + 4] = Q - Z;
            x[i + 5] = S - g2;
            x[i + 6] = P - W;
            x[i + 7] = R - g3;
        }
    }

    // The twiddle table is read pass by pass: each pass uses 6·(M/2 − 1) floats, and w moves past
    // them at the pass's end.
    const float* w = t.twiddles.data();

    // Each pass joins four transforms of length M into one of length 4M. For n = 2048 (odd power)
    // M runs 8, 32, 128, 512, and the last pass yields the full 2048.
    for (int M = 1 << (t.oddPower + 2); M <= n / 4; M *= 4)
    {
        const int h = M / 2;

        for (int i = 0; i < n; i += 4 * M)
        {
            {
                // Position 0 of each quarter needs no rotation, only a plain 4-point butterfly
                // across the quarter starts.
                const float a0 = x[i], a1 = x[i + M], a2 = x[i + 2 * M], a3 = x[i + 3 * M];
                const float p = a1 + a0, m = a0 - a1, q = a3 + a2, d = a2 - a3;
                x[i] = q + p;
                x[i + M] = d + m;
                x[i + 2 * M] = p - q;
                x[i + 3 * M] = m - d;
            }
            {
                // The middle position h of each quarter is also done without table entries, scaled
                // only by sqrt2.
                const float bp = x[i + M + h] + x[i + h], bm = x[i + h] - x[i + M + h];
                const float g2 = r2 * x[i + 2 * M + h], g3 = r2 * x[i + 3 * M + h];
                x[i + h] = g2 + bp;
                x[i + M + h] = g3 + bm;
                x[i + 2 * M + h] = bp - g2;
                x[i + 3 * M + h] = bm - g3;
            }

            // Each remaining k is paired with its mirror M − k, so one step updates eight values
            // from one set of cos and sin for the angles k, 2k and 3k.
            for (int k = 1; k < h; ++k)
            {
                // Entry k − 1 of the pass holds six floats: cos and sin of kθ, 2kθ and 3kθ, in
                // that order, as the twiddle test checks.
                const float* e = w + 6 * (k - 1);
                const float c1 = e[0], s1 = e[1], c2 = e[2], s2 = e[3], c3 = e[4], s3 = e[5];
                const float A = s2 * x[i + 2 * M - k] + c2 * x[i + M + k];
                const float B = s2 * x[i + M + k] - c2 * x[i + 2 * M - k];
                const float C = s1 * x[i + 3 * M - k] + c1 * x[i + 2 * M + k];
                const float D = s1 * x[i + 2 * M + k] - c1 * x[i + 3 * M - k];
                const float E = s3 * x[i + 4 * M - k] + c3 * x[i + 3 * M + k];
                const float F = s3 * x[i + 3 * M + k] - c3 * x[i + 4 * M - k];
                const float t0 = x[i + k], u = x[i + M - k];
                x[i + k] = (A + t0) + (E + C);
                x[i + 2 * M + k] = (A + t0) - (E + C);
                x[i + M + k] = (t0 - A) - (D - F);
                x[i + 3 * M + k] = (D - F) + (t0 - A);
                x[i + M - k] = (B + u) + (C - E);
                x[i + 3 * M - k] = (B + u) - (C - E);
                x[i + 2 * M - k] = (u - B) + (F + D);
                x[i + 4 * M - k] = (u - B) - (F + D);
            }
        }

        w += 6 * (h - 1);
    }
}

// Direct O(n²) Hartley sum in double, H[k] = Σ x[i]·(cos + sin)(2πik/n). The index i·k is reduced
// mod n, so every term reads the table at an angle under one turn.
std::vector<double> plainDht (const std::vector<float>& x)
{
    const size_t n = x.size();
    std::vector<double> cosTable (n), sinTable (n), h (n, 0.0);

    for (size_t i = 0; i < n; ++i)
    {
        cosTable[i] = std::cos (2.0 * pi * (double) i / (double) n);
        sinTable[i] = std::sin (2.0 * pi * (double) i / (double) n);
    }

    for (size_t k = 0; k < n; ++k)
    {
        double sum = 0.0;

        for (size_t i = 0; i < n; ++i)
        {
            const size_t j = (i * k) % n;
            sum += (double) x[i] * (cosTable[j] + sinTable[j]);
        }

        h[k] = sum;
    }

    return h;
}

std::vector<float> randomSignal (int n, unsigned seed)
{
    // Seeded, so each size and seed gives the same signal on every run; values are uniform in [−1,
    // 1).
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> x ((size_t) n);

    for (auto& v : x)
        v = dist (rng);

    return x;
}

// Position in the forward layout of Hartley coefficient k.
size_t pairedPosition (size_t k, size_t n)
{
    // Coefficients up to n/2 stay in place, and coefficient n − k sits at n/2 + k; with n = 8,
    // coefficient 5 lands at 4 + 3 = 7.
    return k <= n / 2 ? k : n / 2 + (n - k);
}

bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    // Compares raw bits rather than values, so 0.0 against −0.0, or a one-ulp difference, fails.
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}
} // namespace

//==============================================================================
struct TableCase
{
    int n;
    int oddPower;
    // Count of six-float entries, one for each k = 1 … M/2 − 1 of each pass.
    size_t twiddleEntries;
    int swapCount;
};

class HartleyTables : public ::testing::TestWithParam<TableCase> {};

TEST_P (HartleyTables, SizesOfTheTables)
{
    const auto c = GetParam();
    HartleyTransform t (c.n);

    EXPECT_EQ (t.size, c.n);
    EXPECT_EQ (t.halfSize, c.n / 2);
    EXPECT_EQ (t.oddPower, c.oddPower);
    // Compared exactly against the float nearest √2.
    EXPECT_EQ (t.sqrt2, 1.4142135f);
    EXPECT_EQ (t.twiddles.size(), 6 * c.twiddleEntries);
    EXPECT_EQ (t.swapCount, c.swapCount);
    EXPECT_EQ (t.swapPairs.size(), (size_t) c.swapCount);
}

// Worked counts for 2048 = 2^11: oddPower is 1 and the passes are M = 8, 32, 128, 512, giving 3 +
// 15 + 63 + 255 = 336 entries. Of its indices, 64 read the same reversed over 11 bits; the other
// 1984 form 992 pairs.
INSTANTIATE_TEST_SUITE_P (Sizes, HartleyTables, ::testing::Values (
    TableCase { 4, 0, 0, 1 },
    TableCase { 8, 1, 0, 2 },
    TableCase { 16, 0, 1, 6 },
    TableCase { 2048, 1, 336, 992 },
    TableCase { 4096, 0, 677, 2016 },
    TableCase { 8192, 1, 1359, 4032 }));

TEST (HartleyTransform, SwapListHoldsEachReversedPairOnceInIncreasingOrder)
{
    struct Case { int n; std::vector<std::pair<int, int>> firstPairs; };
    // Each pair gives the larger index a first, then its bit reversal b; for n = 8, index 4 (100)
    // reverses to 1 (001) and 6 (110) to 3 (011).
    const Case cases[] = {
        { 4, { { 2, 1 } } },
        { 8, { { 4, 1 }, { 6, 3 } } },
        { 16, { { 4, 2 }, { 8, 1 }, { 10, 5 }, { 12, 3 } } },
    };

    for (const auto& c : cases)
    {
        HartleyTransform t (c.n);

        for (size_t i = 0; i < c.firstPairs.size(); ++i)
        {
            EXPECT_EQ (t.swapPairs[i].a, c.firstPairs[i].first) << "N = " << c.n << ", pair " << i;
            EXPECT_EQ (t.swapPairs[i].b, c.firstPairs[i].second) << "N = " << c.n << ", pair " << i;
        }
    }

    // For the larger sizes every pair is recomputed by reversing a over log2 n bits; a rising
    // strictly also rules out any pair listed twice.
    for (int n : { 2048, 4096, 8192, 32768 })
    {
        HartleyTransform t (n);
        int bits = 0;

        while ((1 << bits) < n)
            ++bits;

        int previous = 0;

        for (const auto& p : t.swapPairs)
        {
            int reversed = 0;

            for (int b = 0; b < bits; ++b)
                reversed |= ((p.a >> b) & 1) << (bits - 1 - b);

            ASSERT_EQ (p.b, reversed) << "N = " << n;
            ASSERT_GT (p.a, p.b);
            ASSERT_GT (p.a, previous);
            previous = p.a;
        }
    }
}

TEST (HartleyTransform, TwiddleEntriesAreTheAnglesOfEachPassInTurn)
{
    for (int n : { 16, 2048, 4096, 8192 })
    {
        HartleyTransform t (n);
        size_t e = 0;

        for (int M = 1 << (t.oddPower + 2); M <= n / 4; M *= 4)
        {
            // θ = 2π/(4M) is the base angle of the pass that produces length 4M.
            const double theta = 2.0 * pi / (4.0 * M);

            for (int k = 1; k < M / 2; ++k, e += 6)
            {
                for (int mult = 1; mult <= 3; ++mult)
                {
                    EXPECT_NEAR (t.twiddles[e + 2 * (size_t) (mult - 1)], std::cos (mult * k * theta), 2e-6)
                        << "N = " << n << ", M = " << M << ", k = " << k;
                    EXPECT_NEAR (t.twiddles[e + 2 * (size_t) (mult - 1) + 1], std::sin (mult * k * theta), 2e-6)
                        << "N = " << n << ", M = " << M << ", k = " << k;
                }
            }
        }

        // Every float in the table is accounted for by some pass, with none left over.
        EXPECT_EQ (e, t.twiddles.size());
    }
}

//==============================================================================
class HartleySizes : public ::testing::TestWithParam<int> {};

TEST_P (HartleySizes, ImpulseAtZeroGivesOnesEverywhere)
{
    const int n = GetParam();
    HartleyTransform t (n);
    std::vector<float> x ((size_t) n, 0.0f);
    x[0] = 1.0f;
    t.forward (x.data());

    // The Hartley kernel at index 0 is cos 0 + sin 0 = 1 for every k, so every output is exactly
    // one.
    for (int k = 0; k < n; ++k)
        ASSERT_EQ (x[(size_t) k], 1.0f) << "position " << k;
}

TEST_P (HartleySizes, ImpulseAtOneGivesCosPlusSinThenCosMinusSin)
{
    const int n = GetParam();
    HartleyTransform t (n);
    std::vector<float> x ((size_t) n, 0.0f);
    x[1] = 1.0f;
    t.forward (x.data());

    // The paired layout holds H[k] = cos + sin at k for k ≤ n/2, and H[n − k] = cos − sin at n/2 +
    // k.
    for (int k = 0; k <= n / 2; ++k)
    {
        const double a = 2.0 * pi * k / n;
        ASSERT_NEAR (x[(size_t) k], std::cos (a) + std::sin (a), 2e-6) << "position " << k;

        if (k > 0 && k < n / 2)
        {
            ASSERT_NEAR (x[(size_t) (n / 2 + k)], std::cos (a) - std::sin (a), 2e-6) << "position " << n / 2 + k;
        }
    }
}

TEST_P (HartleySizes, ConstantAndAlternatingInputsLandOnDcAndNyquist)
{
    const int n = GetParam();
    HartleyTransform t (n);

    std::vector<float> constant ((size_t) n, 0.75f);
    t.forward (constant.data());

    std::vector<float> alternating ((size_t) n);

    for (int i = 0; i < n; ++i)
        alternating[(size_t) i] = (i & 1) ? -1.0f : 1.0f;

    t.forward (alternating.data());

    for (int k = 0; k < n; ++k)
    {
        // A constant 0.75 sums to 0.75·n at DC and cancels everywhere else; the ±1 alternation
        // sums to n only at n/2. The tolerance grows with n as rounding accumulates.
        ASSERT_NEAR (constant[(size_t) k], k == 0 ? 0.75 * n : 0.0, 1e-6 * n) << "constant, position " << k;
        ASSERT_NEAR (alternating[(size_t) k], k == n / 2 ? (double) n : 0.0, 1e-6 * n) << "alternating, position " << k;
    }
}

TEST_P (HartleySizes, FastTransformIsBitIdenticalToThePlainOne)
{
    const int n = GetParam();
    HartleyTransform t (n);

    for (unsigned seed : { 1u, 2u, 3u })
    {
        // The seed is mixed with n so that different sizes do not share a signal.
        auto x = randomSignal (n, seed * 7919u + (unsigned) n);
        auto reference = x;
        // transform, not forward, is the call the reference reproduces step for step.
        t.transform (x.data());
        referenceTransform (t, reference.data());
        ASSERT_TRUE (sameBits (x, reference)) << "seed " << seed;
    }
}

TEST_P (HartleySizes, InverseAfterForwardReturnsNTimesTheInput)
{
    const int n = GetParam();
    HartleyTransform t (n);
    const auto input = randomSignal (n, 99u);
    auto x = input;
    t.forward (x.data());
    t.inverse (x.data());

    // Divided by n because the inverse is unscaled: forward then inverse multiplies every sample
    // by n.
    for (int i = 0; i < n; ++i)
        ASSERT_NEAR (x[(size_t) i] / (float) n, input[(size_t) i], 2e-6f) << "sample " << i;
}

namespace
{
// The interleaved passes come in four lanes everywhere and in eight where the processor runs AVX.
std::vector<bool> passWidthsHere (const HartleyTransform& t)
{
    // Four lanes are always tried; eight only when the transform starts with eightLanes set.
    if (t.eightLanes)
        return { false, true };

    return { false };
}
} // namespace

TEST_P (HartleySizes, ForwardWithWorkingStorageIsBitIdenticalToForward)
{
    const int n = GetParam();
    HartleyTransform t (n);
    std::vector<float> work ((size_t) n);

    for (const bool eightLanes : passWidthsHere (t))
    for (unsigned seed : { 4u, 5u })
    {
        // Set on each round, so the same object is checked at each lane width.
        t.eightLanes = eightLanes;
        auto x = randomSignal (n, seed * 104729u + (unsigned) n);

        if (seed == 5u)
            for (int i = 0; i < n; i += 3)
                x[(size_t) i] = (i % 2 == 0) ? 0.0f : -0.0f;   // signed zeros among the values

        auto expected = x;
        // Forward without working storage gives the expected bits.
        t.forward (expected.data());

        t.forward (x.data(), work.data());
        ASSERT_TRUE (sameBits (x, expected)) << "seed " << seed << ", eight lanes " << eightLanes;
    }
}

TEST_P (HartleySizes, InverseFourIsBitIdenticalToFourSingleInverses)
{
    // Lane 3 is a sparse spectrum: signed zeros elsewhere, as the voice's band spectra have.
    const int n = GetParam();
    HartleyTransform t (n);
    std::vector<std::vector<float>> spectra;

    for (unsigned lane = 0; lane < 3; ++lane)
        spectra.push_back (randomSignal (n, 31u * lane + (unsigned) n));

    std::vector<float> sparse ((size_t) n, 0.0f);

    for (int i = 0; i < n; ++i)
        sparse[(size_t) i] = (i % 3 == 0) ? -0.0f : 0.0f;

    sparse[1] = 0.5f;
    sparse[(size_t) (n / 2 + 1)] = -0.25f;
    spectra.push_back (sparse);

    // frames holds one extra group of four past the n interleaved frames, zeroed, so a write past
    // the end shows up.
    std::vector<float> interleaved (4 * (size_t) n), frames (4 * (size_t) n + 4, 0.0f);

    // Sample i of lane l sits at 4i + l.
    for (size_t i = 0; i < (size_t) n; ++i)
        for (size_t lane = 0; lane < 4; ++lane)
            interleaved[4 * i + lane] = spectra[lane][i];

    const auto before = interleaved;

    for (const bool eightLanes : passWidthsHere (t))
    {
        SCOPED_TRACE (eightLanes ? "eight lanes" : "four lanes");
        t.eightLanes = eightLanes;
        std::fill (frames.begin(), frames.end(), 0.0f);
        // Reads interleaved and writes frames; the check below requires interleaved to be left as
        // it was.
        t.inverseFour (interleaved.data(), frames.data());

        EXPECT_TRUE (sameBits (interleaved, before)) << "the spectra are left as they were";

        for (size_t lane = 0; lane < 4; ++lane)
        {
            auto expected = spectra[lane];
            t.inverse (expected.data());
            std::vector<float> got ((size_t) n);

            for (size_t i = 0; i < (size_t) n; ++i)
                got[i] = frames[4 * i + lane];

            ASSERT_TRUE (sameBits (got, expected)) << "lane " << lane;
        }

        for (size_t lane = 0; lane < 4; ++lane)
            EXPECT_EQ (frames[4 * (size_t) n + lane], 0.0f) << "the group after the last is not written";
    }
}

// The voices transform on the audio thread: no way through the transform touches the heap.
TEST_P (HartleySizes, TransformsDoNotAllocate)
{
    if (! AllocationCounter::available())
        GTEST_SKIP() << "allocation counting is not available in this build";

    const int n = GetParam();
    HartleyTransform t (n);
    auto x = randomSignal (n, 3u);
    std::vector<float> work ((size_t) n), interleaved (4 * (size_t) n), frames (4 * (size_t) n + 4);
    // Each sample is repeated in all four lanes.
    for (size_t i = 0; i < interleaved.size(); ++i)
        interleaved[i] = x[i / 4];

    for (const bool eightLanes : passWidthsHere (t))
    {
        t.eightLanes = eightLanes;
        const AllocationCounter counter;
        t.forward (x.data());
        t.inverse (x.data());
        t.forward (x.data(), work.data());
        t.inverseFour (interleaved.data(), frames.data());
        const auto allocations = counter.count(), frees = counter.frees(); // before a failure's message allocates
        EXPECT_EQ (allocations, 0) << "eight lanes " << eightLanes;
        EXPECT_EQ (frees, 0) << "eight lanes " << eightLanes;
    }
}

INSTANTIATE_TEST_SUITE_P (PowersOfTwo, HartleySizes,
                          ::testing::Values (4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768));

//==============================================================================
class HartleyVoiceSizes : public ::testing::TestWithParam<int> {};

TEST_P (HartleyVoiceSizes, ForwardAgreesWithADoublePrecisionDht)
{
    const int n = GetParam();
    HartleyTransform t (n);
    const auto input = randomSignal (n, 12345u);
    const auto expected = plainDht (input);

    auto x = input;
    t.forward (x.data());

    double errorPower = 0.0, signalPower = 0.0, worst = 0.0;

    for (size_t k = 0; k < (size_t) n; ++k)
    {
        // Each double-precision coefficient k is compared with the value held at its paired
        // position.
        const double e = (double) x[pairedPosition (k, (size_t) n)] - expected[k];
        errorPower += e * e;
        signalPower += expected[k] * expected[k];
        worst = std::max (worst, std::abs (e));
    }

    // Relative RMS error must be under 1e-6 and the worst single error under 1e-4·√n; for n = 4096
    // that bound is 6.4e-3.
    EXPECT_LT (std::sqrt (errorPower / signalPower), 1e-6);
    EXPECT_LT (worst, 1e-4 * std::sqrt ((double) n));
}

TEST_P (HartleyVoiceSizes, InverseIsTheUnscaledInverseDftOfThePairedSpectrum)
{
    // Bin k holds (1 + i) X[k]; a single bin z at k must come back as 2 Re (X[k] e^(2 pi i n k / N)).
    const int n = GetParam();
    HartleyTransform t (n);

    struct Bin { int k; float re; float im; };

    for (const auto b : { Bin { 3, 1.0f, 0.0f }, Bin { 17, 0.25f, -0.5f }, Bin { n / 2 - 1, -0.75f, 0.5f } })
    {
        std::vector<float> x ((size_t) n, 0.0f);
        // Real part at k, imaginary part at n/2 + k.
        x[(size_t) b.k] = b.re;
        x[(size_t) (n / 2 + b.k)] = b.im;
        t.inverse (x.data());

        // X = z / (1 + i) = z (1 - i) / 2
        const double xr = 0.5 * (b.re + b.im), xi = 0.5 * (b.im - b.re);

        for (int i = 0; i < n; ++i)
        {
            // The product is reduced mod n in 64 bits, so the angle stays within one turn.
            const double a = 2.0 * pi * (double) ((long long) i * b.k % n) / n;
            const double expected = 2.0 * (xr * std::cos (a) - xi * std::sin (a));
            ASSERT_NEAR (x[(size_t) i], expected, 1e-4) << "bin " << b.k << ", sample " << i;
        }
    }
}

// Only the three larger sizes, since plainDht costs n² terms: for 8192 that is about 67 million.
INSTANTIATE_TEST_SUITE_P (VoiceSizes, HartleyVoiceSizes, ::testing::Values (2048, 4096, 8192));
