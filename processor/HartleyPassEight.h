#pragma once

#include <cstdint>

/*  Part of a radix-4 pass over four interleaved transforms (lane l of group j is element j of
    transform l): the butterflies of k = 1 .. M/2 - 2, two neighbouring k in one 256-bit vector.
    The butterflies of a pass touch disjoint places, so the rest of the pass (k = 0, the last k
    and M/2) may run before or after, in four lanes.

    `table` holds each twiddle in four lanes, six groups of four floats per k, as the four-lane
    pass reads it. Each lane goes through the float operations of the four-lane butterflies
    unchanged, so the results are the same bits.

    Built only where the build defines MORVELANTE_HARTLEY_AVX, and compiled for AVX: call it only
    after the processor and the system have been seen to run AVX code.
*/
void hartleyRadix4PairsEight (float* x, int32_t n, int32_t m, const float* table) noexcept;
