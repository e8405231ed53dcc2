#pragma once

#include "DryDelayLine.h"
#include "ShiftVoice.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

class MorvelanteAudioProcessor;

// The processor's multi-voice stage: picks the transform length from the sample rate and turns
// one input frame into one wet frame, through voice 0 in Single mode or through the voice of
// every sounding note slot in Multi mode. The dry delay lines give the unprocessed signal the
// voices' delay, which is also the latency the processor reports.
class ShiftEngine
{
public:
    explicit ShiftEngine (MorvelanteAudioProcessor* owner);
    ~ShiftEngine();

    ShiftEngine (const ShiftEngine&) = delete;
    ShiftEngine& operator= (const ShiftEngine&) = delete;

    // Allocates: rebuilds the voices and the delay lines for sampleRate. Not on the audio thread.
    void prepare();
    void resetVoices();

    // One sample frame: in holds two samples (the left one twice for a mono input); out receives
    // the wet samples of the first numChannels channels.
    void process (const float* in, float* out, int32_t numChannels) noexcept;

    static int32_t fftSizeFor (float sampleRate) noexcept;

    int32_t fftSize = 2048;
    std::array<std::unique_ptr<ShiftVoice>, 8> voices;
    DryDelayLine dryDelay[2];
    float pitchSemitones = 0.0f;
    float timbreSemitones = 0.0f;
    float sampleRate = 0.0f;
    MorvelanteAudioProcessor* processor;
    bool ready = false;

private:
    // The exponential of the argument it was last given: a ratio whose argument has not moved
    // since the previous sample (equal arguments have equal exponentials) costs no call.
    struct Exponential
    {
        float argument = std::numeric_limits<float>::quiet_NaN();
        float value = 0.0f;

        float operator() (float a) noexcept
        {
            if (! (a == argument))
            {
                argument = a;
                value = std::exp (a);
            }

            return value;
        }
    };

    // One pair per voice: pitch ratio, formant ratio.
    std::array<Exponential, 8> pitchExponential, formantExponential;
};
