#include "processor/ShiftVoice.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

/*  One voice turning 10 s of stereo noise at 48 kHz (N = 2048), at pitch ratios 1, 1.5 and 0.7
    with the formant correction off (ratio 1) and on (1.2). The "xRealTime" counter is the
    speed as a multiple of real time: seconds of audio processed per second of computing. */

namespace
{
constexpr float sampleRate = 48000.0f;
constexpr int seconds = 10;
constexpr int frames = seconds * 48000;

const std::vector<float>& stereoNoise()
{
    static const std::vector<float> noise = []
    {
        std::mt19937 rng (2024);
        std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
        std::vector<float> x (2 * (size_t) frames);

        for (auto& v : x)
            v = dist (rng);

        return x;
    }();

    return noise;
}

void voiceSpeed (benchmark::State& state)
{
    const float pitch = (float) state.range (0) / 100.0f;
    const float formant = (float) state.range (1) / 100.0f;
    const auto& noise = stereoNoise();

    ShiftVoice voice (2048, sampleRate);
    voice.reset();
    float out[2] {};
    float checksum = 0.0f;

    for (auto _ : state)
    {
        for (int i = 0; i < frames; ++i)
        {
            voice.setRatios (pitch, formant);
            voice.process (noise.data() + 2 * i, out, 2);
            checksum += out[0];
        }

        benchmark::DoNotOptimize (checksum);
    }

    state.counters["xRealTime"] = benchmark::Counter ((double) seconds * (double) state.iterations(),
                                                      benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (voiceSpeed)
    ->Name ("ShiftVoice/stereo_10s_48k")
    ->ArgNames ({ "pitch%", "formant%" })
    ->ArgsProduct ({ { 100, 150, 70 }, { 100, 120 } })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();
