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
} // namespace

/*  Estimates each channel's spectral envelope by smoothing the magnitudes across the bins, two
    backward and two forward passes, divides it out and multiplies in the envelope read at
    k * formantRatio. currentSum is free scratch here: its ratios have served the transient
    counts and the next analysis clears it. */
void ShiftVoice::correctFormants()
{
    const int m = numBins;
    float* env = currentSum;

    for (int c = 0; c < numChannels; ++c)
    {
        const float* mag = magnitude[c];
        float* corrected = correctedMagnitude[c];

        for (int k = 0; k < m; ++k)
            env[k] = mag[k];

        for (int pass = 0; pass < 2; ++pass)
        {
            float y = 0.0f;

            for (int k = m - 1; k >= 0; --k)
            {
                env[k] = smoothTowards (env[k], y, smoothingCoeff[k]);
                y = env[k];
            }

            // The floor is stored, but the recursion carries on from the value before it.
            y = 0.0f;

            for (int k = 0; k < m; ++k)
            {
                env[k] = smoothTowards (env[k], y, smoothingCoeff[k]);
                y = env[k];

                if (env[k] < 0.01f)
                    env[k] = 0.01f;
            }
        }

        for (int k = 0; k < m; ++k)
            corrected[k] = mag[k] / env[k];

        const float lastStart = (float) (m - 1);

        for (int k = 0; k < m; ++k)
        {
            const float p = (float) k * formantRatio;
            float e = 0.01f;

            // i = trunc (p) must satisfy 0 <= i < M - 1; p outside (-1, M - 1), or not a number,
            // gives no such i (and would not convert to int safely).
            if (p > -1.0f && p < lastStart)
            {
                const int i = (int) p;
                e = env[i] + (env[i + 1] - env[i]) * (p - (float) i);
            }

            corrected[k] = corrected[k] * e;
        }
    }
}
