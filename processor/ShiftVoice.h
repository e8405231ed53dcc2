#pragma once

#include "processor/HartleyTransform.h"

#include <cstdint>
#include <memory>

/*  One voice of the pitch and timbre shifter: a phase vocoder for up to two channels with
    eight-fold overlap, per-bin transient detection, optional formant correction and a low and a
    high synthesis band with their own windows.

    N = fftSize (2048, 4096 or 8192), M = N / 2 bins. Every call to process() takes one sample
    per channel and returns the sample that went in N calls earlier, processed. A spectrum holds
    bin k as the pair (x[k], x[M + k]), the layout of HartleyTransform::forward.

    All storage is allocated in the constructor, 16 bytes aligned for the four-bin loops;
    reset(), setRatios() and process() never allocate, lock or call the system. The state is
    plain public data, the way the engine and its tests look into it. */
class ShiftVoice
{
public:
    ShiftVoice (int fftSize, float sampleRate);
    ~ShiftVoice();

    ShiftVoice (const ShiftVoice&) = delete;
    ShiftVoice& operator= (const ShiftVoice&) = delete;

    void reset();

    void setRatios (float pitch, float formant) noexcept
    {
        // Written as comparisons so that a pitch that is not a number lands on the lower limit.
        const float atLeastLowest = pitch > 1.0e-10f ? pitch : 1.0e-10f;
        targetPitchRatio = atLeastLowest < 96.0f ? atLeastLowest : 96.0f;
        formantRatio = formant < 0.0f ? 0.001f : formant;
    }

    /*  input[c] in, output[c] out for c < channels (1 or 2). The sample step is written here so
        that callers inline it: most calls do nothing else, and the analysis and synthesis,
        when due, run in processFrames. */
    void process (const float* input, float* output, int channels)
    {
        numChannels = channels;
        ratioHistory[inputPos] = targetPitchRatio;

        // outputPos - N, kept non-negative: -N and +N agree modulo 2N.
        const int readPos = (outputPos + fftSize) & outputMask;

        for (int c = 0; c < numChannels; ++c)
        {
            inputRing[c][inputPos] = input[c];
            output[c] = outputRing[c][readPos];
        }

        inputPos = (inputPos + 1) & inputMask;
        outputPos = (outputPos + 1) & outputMask;

        const bool analysisDue = ++analysisCount >= analysisHop;
        const bool synthesisDue = ++synthesisCount >= synthesisHop;

        if (analysisDue || synthesisDue)
            processFrames (analysisDue, synthesisDue);
    }

    void computePhaseSteps (int channel);
    void correctFormants();
    void synthesise (int channel);

    static void* allocateBuffer (int byteCount);

    template <typename T>
    static void freeBuffer (T** buffer)
    {
        releaseStorage (*buffer);
        *buffer = nullptr;
    }

    //==============================================================================
    float epsilon = 1.0e-10f;
    int fftSize = 0;
    int ringSize = 0;
    int outputMask = 0;
    int inputMask = 0;
    int numBins = 0;
    float formantRatio = 1.0f;
    float appliedFormantRatio = 1.0f;
    int analysisHop = 0;
    float outputGain = 0.0f;
    float overlap = 8.0f;
    int inputPos = 0;
    int outputPos = 0;
    int analysisCount = 0;
    int synthesisCount = 0;
    float sampleRate = 0.0f;
    float pitchRatio = 1.0f;
    float targetPitchRatio = 1.0f;
    int synthesisFrame = 0;
    int activeBins = 0;
    int synthesisHop = 0;
    int addLength = 0;

    // Per channel.
    float* inputRing[2] {};              // N
    float* outputRing[2] {};             // 2N
    float* frame[2] {};                  // N + 1, element N stays 0; analysis frame and spectrum
    float* highFrame[2] {};              // N + 1, stays 0: the synthesis works in synthesisFrames
    float* magnitude[2] {};              // M + 1
    float* phaseStep[2] {};              // N, bin pairs
    float* correctedMagnitude[2] {};     // M + 1
    float* previousPhasor[2] {};         // N, bin pairs
    float* accumulatedPhasor[2] {};      // N, bin pairs

    // Shared by both channels.
    float* bandMask = nullptr;           // M
    float* sineWindow = nullptr;         // N + 1
    float* shortWindow = nullptr;        // N + 1
    float* previousSum = nullptr;        // M
    float* currentSum = nullptr;         // M + 1
    uint8_t* stableCount = nullptr;      // M
    float* ratioHistory = nullptr;       // N
    float* transientThreshold = nullptr; // M
    float* smoothingCoeff = nullptr;     // M

    std::unique_ptr<HartleyTransform> fft;
    int numChannels = 2;

    /*  Working storage beyond the buffers above, allocated with them.
        - frameSineWindow, frameShortWindow: sineWindow and shortWindow at the overlap-add's
          window index of each frame place, for the frame length windowTableFrame (0: not yet).
        - synthesisFrames: the low- and high-band synthesis frames of both channels, interleaved
          in groups of four (low 0, high 0, low 1, high 1), so that one four-lane inverse
          transform makes all four from the spectra that synthesise() leaves, interleaved the
          same way, in scratch. Group N stays 0.
        - envelopeCoeff: smoothingCoeff laid out for the envelope passes (ShiftVoiceFormants.cpp).
        - scratch: besides the synthesis spectra, straightened copies of the rings for a
          resampled analysis frame, and the envelopes while they are smoothed. */
    static constexpr int envelopeLead = 48;
    static constexpr int envelopeSegments = 16;
    float* frameSineWindow = nullptr;       // N
    float* frameShortWindow = nullptr;      // N
    float* envelopeCoeff = nullptr;         // 3 M
    float* synthesisFrames = nullptr;       // 4 (N + 1): groups of four, see overlapAdd
    float* scratch = nullptr;               // 4 (N + 4)
    int windowTableFrame = 0;

    /*  Restarts kept for the next synthesis (see keepRestarts): restartPending is 1 for a bin
        whose count an earlier analysis since the last synthesis left at 0, and restartsKept
        tells whether any is. synthesisSinceAnalysis: a synthesis ran since the last analysis. */
    uint8_t* restartPending = nullptr;      // M
    bool restartsKept = false;
    bool synthesisSinceAnalysis = true;

private:
    static void releaseStorage (void* storage);

    template <typename T>
    static T* allocateArray (int count)
    {
        return static_cast<T*> (allocateBuffer (count * (int) sizeof (T)));
    }

    void processFrames (bool analysisDue, bool synthesisDue);
    void buildTables();
    void buildEnvelopeTables();
    void analyse();
    void keepRestarts();
    template <bool withKeptRestarts>
    void synthesiseBins (int channel);
    void measureMagnitudes (int groupsEnd);
    void buildResampledFrames();
    void overlapAdd();
    void fillWindowTables();
    void copyRatios (float* destination, int start, int count) const;
    void addFrameRun (float* ring, int first, int count, const float* lo, const float* hi,
                      const float* sw, const float* hw, const float* inside) const;
    void updateRatio();
    static int wholeLength (float length) noexcept;
    int binGroupsEnd() const noexcept;
};
