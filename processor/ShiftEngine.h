#pragma once

#include "DryDelayLine.h"

#include <cstdint>

class MorvelanteAudioProcessor;

// Chooses the transform length from the sample rate and turns one input frame into one wet
// frame. The delay lines give the dry signal the same delay as the voices.
class ShiftEngine
{
public:
    explicit ShiftEngine (MorvelanteAudioProcessor* owner);

    void prepare();
    void resetVoices();
    void process (const float* in, float* out, int32_t numChannels) noexcept;

    static int32_t fftSizeFor (float sampleRate) noexcept;

    int32_t fftSize = 2048;
    DryDelayLine dryDelay[2];
    float pitchSemitones = 0.0f;
    float timbreSemitones = 0.0f;
    float sampleRate = 0.0f;
    MorvelanteAudioProcessor* processor;
    bool ready = false;
};
