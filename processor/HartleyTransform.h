#pragma once

#include <cstdint>
#include <vector>

#if (defined (__SSE2__) || defined (_M_X64)) && ! defined (MORVELANTE_SCALAR_DSP)
 #define MORVELANTE_HARTLEY_SSE2 1
#else
 #define MORVELANTE_HARTLEY_SSE2 0
#endif

/*  Radix-4 decimation-in-time fast Hartley transform of N real samples, in place.

    forward() leaves a paired spectrum: x[k] and x[N/2 + k] are the real and imaginary parts of
    (1 + i) times DFT bin k for 1 <= k < N/2, and (x[0], x[N/2]) pairs DC with Nyquist.
    inverse() takes that layout back to N times the time frame. Neither direction scales.

    N is a power of two, 4 <= N <= 32768 (swap indices are 16-bit). The tables are built once by
    initTables() and only read afterwards, so transforms of separate arrays share nothing mutable.

    The fast path works independent butterflies side by side in SSE2 lanes (and, for the passes
    over four interleaved transforms, in AVX lanes where the processor has them) and folds the
    bit-reversal into the first two passes; every element still goes through exactly the float
    operations of the scalar butterflies, in the same order, so all paths give identical bits.
    Define MORVELANTE_SCALAR_DSP to build the scalar path only (the voice honours it too); other
    targets than x86-64 get it anyway.
*/
class HartleyTransform
{
public:
    struct SwapPair
    {
        int16_t a;
        int16_t b;
    };

    explicit HartleyTransform (int32_t n);
    ~HartleyTransform() = default;

    HartleyTransform (const HartleyTransform&) = delete;
    HartleyTransform& operator= (const HartleyTransform&) = delete;

    void initTables (int32_t n);

    // Plain DHT in place: H[k] = sum over n of x[n] * cas (2 pi n k / N), no scaling.
    void transform (float* x) const;

    // transform(), then the upper half reversed into the paired layout.
    void forward (float* x) const;

    /*  forward() with N floats of 16-byte aligned working storage, bit for bit the same result.
        The bit reversal leaves four quarters that the passes before the last one transform
        independently, so those run as four lanes of one transform; the last pass then reads the
        lanes apart and writes the paired layout directly. */
    void forward (float* x, float* work) const;

    // Out of the paired layout, then transform(): inverse (forward (x)) == N * x.
    void inverse (float* x) const;

    /*  inverse() of four spectra at once, from `spectra` into `frames` (both 16-byte aligned,
        N groups of four floats: lane l of group n is element n of spectrum l; `spectra` is left
        as it was). Each lane goes through exactly the float operations of inverse() on its own
        spectrum; working whole groups needs no shuffling, and the reordering out of the paired
        layout and the bit reversal are folded into the first pass's loads. */
    void inverseFour (const float* spectra, float* frames) const;

    // Six floats per entry: cos, sin of k*theta, 2k*theta, 3k*theta; pass after pass.
    std::vector<float> twiddles;
    std::vector<SwapPair> swapPairs;
    int32_t swapCount = 0;
    int32_t size = 0;
    int32_t halfSize = 0;
    int32_t oddPower = 0;
    float sqrt2 = 1.4142135f;

    // Set by initTables() where the processor runs AVX: the passes of forward (x, work) and
    // inverseFour() then work two butterflies of each lane at once. Either way gives the same bits.
    bool eightLanes = false;

private:
    void transformScalar (float* x) const;
    void reorderPairs (float* x) const;

    // The twiddles of `twiddles`, each repeated in four lanes, and for each place of the first
    // pass the spectrum element that inverse() brings there, times four, for inverseFour.
    std::vector<float> fourLaneTwiddles;

    // The radix-4 passes after the first over four interleaved transforms of `count` places, in
    // 256-bit vectors where `eightLanes`.
    void radix4PassesInterleaved (float* x, int32_t count) const;
    std::vector<int32_t> inverseSources;

    // For each place j of a quarter, 4 times the (log2 N - 2)-bit reversal of j: the group of
    // four inputs whose lanes, reordered, feed place j of the four quarters.
    std::vector<int32_t> quarterSources;

   #if MORVELANTE_HARTLEY_SSE2
    void buildVectorTables();
    void transformVector (float* x) const;
    void radix4PassVector (float* x, int32_t m, const float* table) const;
    void forwardByQuarters (float* x, float* work) const;

    // The twiddles of each radix-4 pass after the head, split into six arrays of h = M/2 floats
    // (cos1, sin1, cos2, sin2, cos3, sin3; index k, entry 0 unused) so four consecutive k load as
    // one vector. Values are copies of `twiddles`.
    std::vector<float> laneTwiddles;
    std::vector<int32_t> laneTwiddleOffsets;
    int32_t headBits = 0;     // log2 of the head block: 5 (8-point + M = 8 pass) or 4 (4-point + M = 4)
    int32_t log2Size = 0;
    bool useVectorPath = false;
   #endif
};
