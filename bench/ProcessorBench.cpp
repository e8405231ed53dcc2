/*
 * Times the whole processor over ten seconds of shared stereo noise, fed block by block as a host
 * would, and times Rubber Band on the same samples with one stretcher per voice. Each timed
 * iteration covers every block. The processor keeps its state from one iteration to the next,
 * while the stretchers are rebuilt, untimed, before each iteration. The registered names, with
 * empty argument strings, are the ones the summary in BenchMain.cpp looks up.
 */
#include "processor/MorvelanteAudioProcessor.h"

#include <benchmark/benchmark.h>
#include <rubberband/RubberBandStretcher.h>

#include <cmath>
#include <random>
#include <vector>

/*  The whole processor as a host drives it: 48 kHz stereo in 256-sample blocks over 10 s of
    noise, (a) Single mode at +7 semitones with the timbre wheel on, (b) Multi mode with eight held
    notes. Beside it, in the same run, the same signal through Rubber Band in real-time mode with
    the same pitch ratios and formants preserved, one stretcher per voice, with its R2 ("faster")
    and R3 ("finer") engines. "xRealTime" is seconds of audio per second of computing. */

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int seconds = 10;
// 48,000 times 10 gives 480,000 frames, exactly 1,875 blocks of 256, so neither loop ever meets a
// partial block. The 48000 here must agree with sampleRate.
constexpr int frames = seconds * 48000;

// MIDI note numbers. Rubber Band's ratio is 2 to the power (note - 60) / 12, so 48 gives 0.5 and
// 72 gives 2.
const int chordNotes[8] = { 48, 52, 55, 60, 64, 67, 72, 76 };

const juce::AudioBuffer<float>& stereoNoise()
{
    // Built once on first use from a fixed seed and shared, so every benchmark processes identical
    // samples.
    static const juce::AudioBuffer<float> noise = []
    {
        juce::AudioBuffer<float> x (2, frames);
        std::mt19937 rng (7);
        std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < frames; ++i)
                x.setSample (c, i, dist (rng));
        return x;
    }();
    return noise;
}

void runProcessor (benchmark::State& state, bool multi)
{
    // Declared before the processor, so JUCE stays initialised until the processor has been
    // destroyed.
    juce::ScopedJuceInitialiser_GUI juce;
    MorvelanteAudioProcessor processor;
    if (multi)
    {
        // 0 leaves the MIDI button off, which the editor labels Multi.
        processor.setParameterFromValue ("midiOptions", 0.0f);
    }
    else
    {
        processor.setParameterFromValue ("mainRange", 4.0f);                 // 24 semitones
        processor.setParameterFromValue ("mainWheelPar", 0.5f + 7.0f / 24.0f);
        processor.setParameterFromValue ("toggleSize", 1.0f);
        processor.setParameterFromValue ("timbWheelPar", 0.6f);
    }
    processor.prepareToPlay (sampleRate, blockSize);

    const auto& noise = stereoNoise();
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        for (int start = 0; start < frames; start += blockSize)
        {
            // Refilled from the shared noise every block, because processBlock works on the buffer
            // in place.
            block.copyFrom (0, 0, noise, 0, start, blockSize);
            block.copyFrom (1, 0, noise, 1, start, blockSize);
            midi.clear();
            // The chord's note-ons go out on the first block of every iteration, and no note-offs
            // are ever sent.
            if (multi && start == 0)
                for (int note : chordNotes)
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 0);
            processor.processBlock (block, midi);
        }
        benchmark::DoNotOptimize (block.getReadPointer (0)[0]);
    }

    // Seconds of audio over the measured time: three iterations in 0.6 s give 30 / 0.6 = 50 x.
    state.counters["xRealTime"] = benchmark::Counter ((double) seconds * (double) state.iterations(),
                                                      benchmark::Counter::kIsRate);
}

void runRubberBand (benchmark::State& state, bool multi, RubberBand::RubberBandStretcher::Options engine)
{
    using RubberBand::RubberBandStretcher;
    // With threading turned off, each stretcher does all its work on the calling thread.
    const auto options = RubberBandStretcher::OptionProcessRealTime | engine
                         | RubberBandStretcher::OptionFormantPreserved
                         | RubberBandStretcher::OptionThreadingNever;

    std::vector<double> ratios;
    if (multi)
        for (int note : chordNotes)
            ratios.push_back (std::pow (2.0, (note - 60) / 12.0));
    else
        ratios.push_back (std::pow (2.0, 7.0 / 12.0));

    const auto& noise = stereoNoise();
    // Holds 8,192 floats per channel, the cap on each retrieve. The output is overwritten and
    // never read.
    std::vector<float> scratch (2 * 8192);
    float* out[2] = { scratch.data(), scratch.data() + 8192 };

    for (auto _ : state)
    {
        // Building the stretchers, eight in multi mode, stays out of the timing, and each
        // iteration starts with fresh ones.
        state.PauseTiming();
        std::vector<std::unique_ptr<RubberBandStretcher>> stretchers;
        for (double ratio : ratios)
        {
            stretchers.push_back (std::make_unique<RubberBandStretcher> ((size_t) sampleRate, 2, options, 1.0, ratio));
            stretchers.back()->setMaxProcessSize (blockSize);
        }
        state.ResumeTiming();

        for (int start = 0; start < frames; start += blockSize)
        {
            const float* in[2] = { noise.getReadPointer (0) + start, noise.getReadPointer (1) + start };
            for (auto& stretcher : stretchers)
            {
                stretcher->process (in, blockSize, false);
                while (stretcher->available() > 0)
                    stretcher->retrieve (out, std::min<size_t> ((size_t) stretcher->available(), 8192));
            }
        }
        benchmark::DoNotOptimize (scratch[0]);
    }

    state.counters["xRealTime"] = benchmark::Counter ((double) seconds * (double) state.iterations(),
                                                      benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK_CAPTURE (runProcessor, single_plus7_timbre, false)->Name ("Processor/single")->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE (runProcessor, multi_8notes, true)->Name ("Processor/multi8")->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE (runRubberBand, r2_single, false, RubberBand::RubberBandStretcher::OptionEngineFaster)
    ->Name ("RubberBand/R2_single")->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE (runRubberBand, r3_single, false, RubberBand::RubberBandStretcher::OptionEngineFiner)
    ->Name ("RubberBand/R3_single")->Unit (benchmark::kMillisecond)->UseRealTime();
// The multi8 Rubber Band runs are fixed at one iteration, a single ten-second pass.
BENCHMARK_CAPTURE (runRubberBand, r2_multi8, true, RubberBand::RubberBandStretcher::OptionEngineFaster)
    ->Name ("RubberBand/R2_multi8")->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (1);
BENCHMARK_CAPTURE (runRubberBand, r3_multi8, true, RubberBand::RubberBandStretcher::OptionEngineFiner)
    ->Name ("RubberBand/R3_multi8")->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (1);
