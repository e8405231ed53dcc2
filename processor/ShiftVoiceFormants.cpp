#include "processor/ShiftVoice.h"

namespace
{
// One step of the recursive envelope smoother: the bin moves towards its neighbour's value.
// The offset is added and taken off as two separate float operations.
inline float smoothTowards (float value, float neighbour, float coeff)
{
    const float smoothed = (value + 1.0e-10f) + (neighbour - value) * coeff;
    return smoothed - 1.0e-10f;
}

/*  Two backward passes without a floor, each followed by a forward pass that stores the values
    floored at 0.01 while the recursion carries on from the value before the floor. Every bin
    waits on its neighbour's result, so one envelope alone leaves the float units mostly idle;
    with two channels both recursions run side by side, each exactly as on its own. */
template <int count>
void smoothEnvelopes (float* const* env, const float* coeff, int m)
{
    for (int pass = 0; pass < 2; ++pass)
    {
        float y[count] {};

        for (int k = m - 1; k >= 0; --k)
        {
            for (int c = 0; c < count; ++c)
            {
                env[c][k] = smoothTowards (env[c][k], y[c], coeff[k]);
                y[c] = env[c][k];
            }
        }

        for (int c = 0; c < count; ++c)
            y[c] = 0.0f;

        for (int k = 0; k < m; ++k)
        {
            for (int c = 0; c < count; ++c)
            {
                const float smoothed = smoothTowards (env[c][k], y[c], coeff[k]);
                y[c] = smoothed;
                env[c][k] = smoothed < 0.01f ? 0.01f : smoothed;
            }
        }
    }
}
} // namespace

/*  Estimates each channel's spectral envelope by smoothing its magnitudes across the bins,
    divides it out and multiplies in the envelope read at k * formantRatio.

    The envelope lives in currentSum, whose ratios have served the transient counts and which
    the next analysis clears. With two channels, channel 0's envelope needs room of its own while
    both are smoothed together: highFrame[0] is free between syntheses, because every synthesis
    rewrites it completely before it is read. currentSum ends up holding the last channel's
    envelope either way. */
void ShiftVoice::correctFormants()
{
    const int m = numBins;
    float* env[2] = { currentSum, currentSum };

    if (numChannels == 2)
        env[0] = highFrame[0];

    for (int c = 0; c < numChannels; ++c)
        for (int k = 0; k < m; ++k)
            env[c][k] = magnitude[c][k];

    if (numChannels == 2)
        smoothEnvelopes<2> (env, smoothingCoeff, m);
    else
        smoothEnvelopes<1> (env, smoothingCoeff, m);

    const float lastStart = (float) (m - 1);

    for (int c = 0; c < numChannels; ++c)
    {
        const float* mag = magnitude[c];
        const float* envelope = env[c];
        float* corrected = correctedMagnitude[c];

        for (int k = 0; k < m; ++k)
            corrected[k] = mag[k] / envelope[k];

        for (int k = 0; k < m; ++k)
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

            corrected[k] = corrected[k] * e;
        }
    }
}
