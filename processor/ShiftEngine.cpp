#include "ShiftEngine.h"

ShiftEngine::ShiftEngine (MorvelanteAudioProcessor* owner)
    : processor (owner)
{
}

int32_t ShiftEngine::fftSizeFor (float rate) noexcept
{
    if (rate <= 96000.0f)
        return rate > 48000.0f ? 4096 : 2048;

    return 8192;
}

void ShiftEngine::prepare()
{
    ready = false;
    const int32_t n = fftSizeFor (sampleRate);
    dryDelay[0].resize (n);
    dryDelay[1].resize (n);
    fftSize = n;
    ready = true;
}

void ShiftEngine::resetVoices()
{
}

void ShiftEngine::process (const float*, float* out, int32_t) noexcept
{
    if (! ready)
        return;

    out[0] = 0.0f;
    out[1] = 0.0f;
}
