#include "ShiftEngine.h"

#include "MorvelanteAudioProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
// Semitones to ratio: exp (semitones * k) is 2^(semitones / 12) within 5.4e-7 per octave.
// k is 0.05776231 as written, not the float nearest ln 2 / 12.
constexpr float semitoneToLog = 0.05776231f;
} // namespace

ShiftEngine::ShiftEngine (MorvelanteAudioProcessor* owner)
    : processor (owner)
{
}

ShiftEngine::~ShiftEngine()
{
    for (auto& voice : voices)
        voice.reset();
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

    // Every prepare starts the voices afresh, also at an unchanged length.
    for (auto& voice : voices)
    {
        voice.reset();
        voice = std::make_unique<ShiftVoice> (n, sampleRate);
    }

    ready = true;
}

void ShiftEngine::resetVoices()
{
    for (auto& voice : voices)
        if (voice != nullptr)
            voice->reset();
}

void ShiftEngine::process (const float* in, float* out, int32_t numChannels) noexcept
{
    if (! ready)
        return;

    out[0] = 0.0f;
    out[1] = 0.0f;
    float tmp[2] = { 0.0f, 0.0f };

    const bool timbreOn = processor->timbreEnabled;

    if (processor->singleMode)
    {
        // Voice 0 sounds all the time; the Single note is already in pitchSemitones.
        const float a = (processor->voiceSlots[0].semitones + pitchSemitones) * semitoneToLog;
        const float pitchRatio = pitchExponential[0] (a);
        const float formantRatio = timbreOn ? formantExponential[0] (a + timbreSemitones * -semitoneToLog) : 1.0f;

        voices[0]->setRatios (pitchRatio, formantRatio);
        voices[0]->process (in, tmp, numChannels);
        for (int32_t c = 0; c < numChannels; ++c)
            out[c] += tmp[c];
        return;
    }

    for (const auto& slot : processor->voiceSlots)
    {
        if (! slot.active)
            continue;

        // The note offset cancels in the formant ratio: every note keeps the same envelope.
        const float s = slot.semitones;
        const float a = (pitchSemitones + s) * semitoneToLog;
        const auto index = static_cast<size_t> (slot.voiceIndex);
        const float pitchRatio = pitchExponential[index] (a);
        const float formantRatio = timbreOn ? formantExponential[index] (a + (s + timbreSemitones) * -semitoneToLog) : 1.0f;

        auto& voice = *voices[index];
        voice.setRatios (pitchRatio, formantRatio);

        // A slot still waiting out its start delay adds nothing, but its voice keeps running
        // so that its first output is ready when the gain rises.
        const float gain = std::max (slot.gain, 0.0f);
        voice.process (in, tmp, numChannels);
        for (int32_t c = 0; c < numChannels; ++c)
            out[c] += gain * tmp[c];
    }
}
