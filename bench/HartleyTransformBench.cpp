#include "processor/HartleyTransform.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <random>
#include <vector>

/*  The voice's transform against FFTW (single precision, FFTW_MEASURE plans) at the three voice
    sizes: FFTW's own DHT, the like-for-like bar, and its real-to-complex FFT, the fastest real
    transform it has. The summary printed after the run (see BenchMain.cpp) gives the ratios. */

namespace
{
constexpr int voiceSizes[] = { 2048, 4096, 8192 };

void fillNoise (float* x, int n)
{
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);

    for (int i = 0; i < n; ++i)
        x[i] = dist (rng);
}

// FFTW-aligned storage for both the Hartley frame and FFTW's arrays, so all run on equal terms.
struct FftwBuffer
{
    explicit FftwBuffer (size_t floats) : data (fftwf_alloc_real (floats)) {}
    ~FftwBuffer() { fftwf_free (data); }
    FftwBuffer (const FftwBuffer&) = delete;
    FftwBuffer& operator= (const FftwBuffer&) = delete;
    float* data;
};

/*  Each call scales the frame's energy by exactly N (the transform is orthogonal up to sqrt N),
    so running it on its own output would overflow within some twenty calls. Every eighth call
    the frame is brought back by N^-4, a power of two, which keeps the values where they started
    at a cost of a few hundred cycles spread over eight transforms. */
template <void (HartleyTransform::*direction) (float*) const>
void hartley (benchmark::State& state)
{
    const auto n = (int) state.range (0);
    HartleyTransform t (n);
    FftwBuffer x ((size_t) n);
    fillNoise (x.data, n);

    const float rescale = 1.0f / ((float) n * (float) n * (float) n * (float) n);
    int count = 0;

    for (auto _ : state)
    {
        (t.*direction) (x.data);
        benchmark::ClobberMemory();

        if (++count == 8)
        {
            count = 0;

            for (int i = 0; i < n; ++i)
                x.data[i] *= rescale;
        }
    }
}

void hartleyForward (benchmark::State& state) { hartley<&HartleyTransform::forward> (state); }
void hartleyInverse (benchmark::State& state) { hartley<&HartleyTransform::inverse> (state); }

// The entry points the voice uses: forward with working storage (rescaled like the above), and
// four inverses in one call, whose source stays as it was. The time is per transform.
void hartleyForwardWithWork (benchmark::State& state)
{
    const auto n = (int) state.range (0);
    HartleyTransform t (n);
    FftwBuffer x ((size_t) n), work ((size_t) n);
    fillNoise (x.data, n);

    const float rescale = 1.0f / ((float) n * (float) n * (float) n * (float) n);
    int count = 0;

    for (auto _ : state)
    {
        t.forward (x.data, work.data);
        benchmark::ClobberMemory();

        if (++count == 8)
        {
            count = 0;

            for (int i = 0; i < n; ++i)
                x.data[i] *= rescale;
        }
    }
}

void hartleyInverseFour (benchmark::State& state)
{
    const auto n = (int) state.range (0);
    HartleyTransform t (n);
    FftwBuffer spectra (4 * (size_t) n), frames (4 * (size_t) n);
    fillNoise (spectra.data, 4 * n);

    for (auto _ : state)
    {
        t.inverseFour (spectra.data, frames.data);
        benchmark::ClobberMemory();
    }

    state.counters["perTransform"] = benchmark::Counter (4.0 * (double) state.iterations(),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void fftwDht (benchmark::State& state)
{
    const auto n = (int) state.range (0);
    FftwBuffer in ((size_t) n), out ((size_t) n);
    fftwf_plan plan = fftwf_plan_r2r_1d (n, in.data, out.data, FFTW_DHT, FFTW_MEASURE);
    fillNoise (in.data, n);

    for (auto _ : state)
    {
        fftwf_execute (plan);
        benchmark::ClobberMemory();
    }

    fftwf_destroy_plan (plan);
}

void fftwR2c (benchmark::State& state)
{
    const auto n = (int) state.range (0);
    FftwBuffer in ((size_t) n), out ((size_t) n + 2);
    auto* spectrum = reinterpret_cast<fftwf_complex*> (out.data);
    fftwf_plan plan = fftwf_plan_dft_r2c_1d (n, in.data, spectrum, FFTW_MEASURE);
    fillNoise (in.data, n);

    for (auto _ : state)
    {
        fftwf_execute (plan);
        benchmark::ClobberMemory();
    }

    fftwf_destroy_plan (plan);
}
} // namespace

BENCHMARK (hartleyForward)->Name ("Transform/Hartley_forward")->ArgName ("N")->Arg (2048)->Arg (4096)->Arg (8192);
BENCHMARK (hartleyInverse)->Name ("Transform/Hartley_inverse")->ArgName ("N")->Arg (2048)->Arg (4096)->Arg (8192);
BENCHMARK (hartleyForwardWithWork)->Name ("Transform/Hartley_forward_quarters")->ArgName ("N")->Arg (2048)->Arg (4096)->Arg (8192);
BENCHMARK (hartleyInverseFour)->Name ("Transform/Hartley_inverse_four")->ArgName ("N")->Arg (2048)->Arg (4096)->Arg (8192);
BENCHMARK (fftwDht)->Name ("Transform/FFTW_DHT")->ArgName ("N")->Arg (2048)->Arg (4096)->Arg (8192);
BENCHMARK (fftwR2c)->Name ("Transform/FFTW_r2c")->ArgName ("N")->Arg (2048)->Arg (4096)->Arg (8192);
