/*
 * Allocates a ShiftVoice's aligned buffers, fills its fixed tables from fftSize and sampleRate,
 * clears its running state and frees it all again. The constructor derives sizes, masks and hops
 * from N, allocates through allocateArray, sets targetPitchRatio, calls reset() and then
 * buildTables(). buildTables fills smoothingCoeff before buildEnvelopeTables reads it, and
 * sineWindow before shortWindow is divided by it. The destructor hands each pointer to freeBuffer,
 * which also nulls it.
 */
#include "processor/ShiftVoice.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>

namespace
{
constexpr double pi = 3.141592653589793;
constexpr std::align_val_t bufferAlignment { 16 };
} // namespace

void* ShiftVoice::allocateBuffer (int byteCount)
{
    // The count is widened with its sign, so a negative one asks for an impossible size and
    // fails like any other failed allocation.
    return ::operator new ((size_t) (std::ptrdiff_t) byteCount, bufferAlignment);
}

void ShiftVoice::releaseStorage (void* storage)
{
    // freeBuffer nulls each member after releasing it, so a pointer released twice arrives here as
    // null. Aligned storage must be deleted with the same alignment it was allocated with.
    if (storage != nullptr)
        ::operator delete (storage, bufferAlignment);
}

ShiftVoice::ShiftVoice (int n, float rate)
{
    fftSize = n;
    sampleRate = rate;
    numChannels = 2;
    // The masks assume N is a power of two. For N = 2048: inputMask 2047, outputMask 4095, numBins
    // 1024.
    ringSize = 2 * n;
    inputMask = n - 1;
    outputMask = 2 * n - 1;
    numBins = n >> 1;

    fft = std::make_unique<HartleyTransform> (n);

    const int m = numBins;

    for (int c = 0; c < 2; ++c)
    {
        inputRing[c] = allocateArray<float> (n);
        outputRing[c] = allocateArray<float> (2 * n);
        frame[c] = allocateArray<float> (n + 1);
        highFrame[c] = allocateArray<float> (n + 1);
        magnitude[c] = allocateArray<float> (m + 1);
        phaseStep[c] = allocateArray<float> (n);
        correctedMagnitude[c] = allocateArray<float> (m + 1);
        previousPhasor[c] = allocateArray<float> (n);
        accumulatedPhasor[c] = allocateArray<float> (n);
    }

    bandMask = allocateArray<float> (m);
    sineWindow = allocateArray<float> (n + 1);
    shortWindow = allocateArray<float> (n + 1);
    previousSum = allocateArray<float> (m);
    currentSum = allocateArray<float> (m + 1);
    stableCount = allocateArray<uint8_t> (m);
    restartPending = allocateArray<uint8_t> (m);
    ratioHistory = allocateArray<float> (n);
    transientThreshold = allocateArray<float> (m);
    smoothingCoeff = allocateArray<float> (m);

    frameSineWindow = allocateArray<float> (n);
    frameShortWindow = allocateArray<float> (n);
    envelopeCoeff = allocateArray<float> (3 * m);
    // reset() never clears synthesisFrames or scratch, so this fill is what makes their last group
    // start at 0.
    synthesisFrames = allocateArray<float> (4 * (n + 1));
    std::fill (synthesisFrames, synthesisFrames + 4 * (n + 1), 0.0f);
    scratch = allocateArray<float> (4 * (n + 4));
    std::fill (scratch, scratch + 4 * (n + 4), 0.0f);
    windowTableFrame = 0;

    // Set before reset(), which fills ratioHistory with targetPitchRatio.
    pitchRatio = targetPitchRatio = 1.0f;
    reset();

    epsilon = 1.0e-10f;
    overlap = 8.0f;
    inputPos = outputPos = analysisCount = synthesisCount = 0;

    // One eighth of the frame. For N = 2048, analysisHop and synthesisHop are both 256, and
    // addLength is 1792.
    analysisHop = (int) ((float) n * 0.125f);
    synthesisFrame = n;
    synthesisHop = (int) ((float) synthesisFrame * 0.125f);
    addLength = n - analysisHop;
    activeBins = m;
    formantRatio = appliedFormantRatio = 1.0f;
    // For N = 2048 this is about 1.27e-4. It scales down the unnormalised inverse transform and
    // the eight overlapping frames.
    outputGain = 0.26f / (float) n;

    // Runs last because it needs sampleRate, N, M and every table buffer.
    buildTables();
}

ShiftVoice::~ShiftVoice()
{
    for (int c = 0; c < 2; ++c)
    {
        freeBuffer (&inputRing[c]);
        freeBuffer (&outputRing[c]);
        freeBuffer (&frame[c]);
        freeBuffer (&highFrame[c]);
        freeBuffer (&magnitude[c]);
        freeBuffer (&phaseStep[c]);
        freeBuffer (&correctedMagnitude[c]);
        freeBuffer (&previousPhasor[c]);
        freeBuffer (&accumulatedPhasor[c]);
    }

    freeBuffer (&bandMask);
    freeBuffer (&sineWindow);
    freeBuffer (&shortWindow);
    freeBuffer (&previousSum);
    freeBuffer (&currentSum);
    freeBuffer (&stableCount);
    freeBuffer (&restartPending);
    freeBuffer (&ratioHistory);
    freeBuffer (&transientThreshold);
    freeBuffer (&smoothingCoeff);
    freeBuffer (&frameSineWindow);
    freeBuffer (&frameShortWindow);
    freeBuffer (&envelopeCoeff);
    freeBuffer (&synthesisFrames);
    freeBuffer (&scratch);

    fft.reset();
}

void ShiftVoice::buildTables()
{
    const int n = fftSize;
    const int m = numBins;

    // Transient limit: a summed magnitude may grow by 2x per analysis below 200 Hz and by 1.25x
    // above 500 Hz before the bin counts as a transient; a smoothstep in between.
    {
        const float a = sampleRate * 0.0033333334f;
        const float b = 1.0f / (float) n;

        for (int k = 0; k < m; ++k)
        {
            // s equals f / 300 - 2/3 for the bin frequency f = k * sampleRate / N. It is 0 at 200
            // Hz and 1 at 500 Hz. At 350 Hz, s = 0.5, the smoothstep is 0.5, and the threshold is
            // 1.625.
            const float s = (float) k * a * b - 0.6666667f;
            const float clamped = s < 0.0f ? 0.0f : std::min (s, 1.0f);
            transientThreshold[k] = clamped * clamped * -0.75f * (3.0f - 2.0f * clamped) + 2.0f;
        }
    }

    // Low-band share: 1 up to 700 Hz, a raised-cosine fall to 0 at 1000 Hz.
    {
        const float binWidth = sampleRate / (float) n;
        const float perHz = 1.0f / binWidth;
        // Both bounds are truncated bin indices. At 48 kHz with N = 2048, the bin width is 23.4375
        // Hz, so lo = 29 and hi = 42. The step is negative, but cos is even, so theta walks the
        // same values. The last bin inside the band, 41, gets about 0.004.
        const int lo = (int) (700.0f * perHz);
        const int hi = (int) (perHz * 1000.0f);
        const float step = 3.1415927f / (float) (lo - hi);
        float theta = 0.0f;

        for (int k = 0; k < m; ++k)
        {
            if (k < lo)
            {
                bandMask[k] = 1.0f;
            }
            else if (k < hi)
            {
                bandMask[k] = 0.5f + 0.5f * std::cos (theta);
                theta += step;
            }
            else
            {
                bandMask[k] = 0.0f;
            }
        }
    }

    // Envelope smoothing: coefficients falling from exp(-0.15 pi) to exp(-0.3 pi) across the bins.
    {
        float a = 0.3f;
        const float step = 0.3f / (float) m;

        for (int k = 0; k < m; ++k)
        {
            smoothingCoeff[k] = std::exp (-1.5707964f * a);
            a += step;
        }

        // Must follow the loop: it lays out smoothingCoeff for the envelope passes.
        buildEnvelopeTables();
    }

    // Sine window over the whole frame; the angle accumulates in double, the sine is taken in float.
    {
        // With n - 1 steps, sample n - 1 lands on pi, so both ends of the window are near 0.
        const double step = pi / (double) (float) (n - 1);
        double x = 0.0;

        for (int i = 0; i < n; ++i)
        {
            sineWindow[i] = std::sin ((float) x);
            x += step;
        }

        sineWindow[n] = 0.0f;
    }

    /*  High-band window: a sine of a quarter frame in the middle, squared and divided by the sine
        window, so that sineWindow * shortWindow is a squared sine of N/4 points; then scaled so
        it carries the same overlap-added weight (energy of the analysis window) as sineWindow^2. */
    {
        std::fill (shortWindow, shortWindow + n + 1, 0.0f);

        // For N = 2048: length 512, start 768, end 1280.
        const int length = (int) ((double) n * 0.25);
        const int start = (n >> 1) - (length >> 1);
        const int end = (n >> 1) + (length >> 1);
        const double step = pi / (double) (float) (length - 1);
        double y = 0.0;

        for (int j = 0; j < end - start; ++j)
        {
            shortWindow[start + j] = std::sin ((float) y);
            y += step;
        }

        for (int i = 0; i < n; ++i)
            shortWindow[i] = shortWindow[i] * shortWindow[i] / (sineWindow[i] + 1.0e-10f);

        float sumSine = 0.0f;
        float sumProduct = 0.0f;

        for (int i = 0; i < n; ++i)
        {
            sumSine += sineWindow[i] * sineWindow[i];
            sumProduct += sineWindow[i] * shortWindow[i];
        }

        // After this scaling, the sum of sineWindow * shortWindow equals the sum of sineWindow
        // squared.
        const float inverseProduct = 1.0f / sumProduct;

        for (int i = 0; i < n; ++i)
            shortWindow[i] = shortWindow[i] * sumSine * inverseProduct;
    }
}

void ShiftVoice::reset()
{
    const int n = fftSize;
    const int m = numBins;

    // The first frames see a steady ratio equal to the current target instead of zeros.
    std::fill (ratioHistory, ratioHistory + n, targetPitchRatio);
    std::fill (stableCount, stableCount + m, uint8_t (0));
    std::fill (restartPending, restartPending + m, uint8_t (0));
    std::fill (previousSum, previousSum + m, 0.0f);
    std::fill (currentSum, currentSum + m + 1, 0.0f);

    // Only the channels of the last process() call are cleared. The constructor sets 2, but after
    // a mono call channel 1 keeps its contents.
    for (int c = 0; c < numChannels; ++c)
    {
        std::fill (outputRing[c], outputRing[c] + 2 * n, 0.0f);
        std::fill (inputRing[c], inputRing[c] + n, 0.0f);
        std::fill (magnitude[c], magnitude[c] + m + 1, 0.0f);
        std::fill (correctedMagnitude[c], correctedMagnitude[c] + m + 1, 0.0f);
        std::fill (phaseStep[c], phaseStep[c] + n, 0.0f);
        std::fill (previousPhasor[c], previousPhasor[c] + n, 0.0f);
        std::fill (frame[c], frame[c] + n + 1, 0.0f);
        std::fill (highFrame[c], highFrame[c] + n + 1, 0.0f);
    }

    analysisCount = 0;
    synthesisCount = 0;
    // Matches the cleared restartPending: no restarts are held back for a coming synthesis.
    synthesisSinceAnalysis = true;
    restartsKept = false;
}
