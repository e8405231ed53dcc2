/*
 * Runs the registered benchmarks through a reporter that passes every result on to the library's
 * normal display and also records seconds per iteration, keyed by function name and argument
 * string. Once the runs end, two summaries read those records back: first Hartley against FFTW at
 * three sizes, then the processor and Rubber Band as multiples of real time and as per-voice
 * ratios. A benchmark that did not run, as when a filter leaves it out, drops its row or line
 * instead of printing zeros.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>

/*  Runs the registered benchmarks as usual, then prints the transform timings side by side with
    FFTW's, as ratios measured in this same run: our forward and inverse Hartley transform over
    FFTW's real-to-complex FFT (the target is at most 2) and over FFTW's own DHT. */

namespace
{
// Shows the runs as the library would (its --benchmark_format and --benchmark_color flags apply)
// and keeps each benchmark's time per iteration for the summary.
class SummaryReporter : public benchmark::BenchmarkReporter
{
public:
    // The display reporter's answer is returned unchanged, so the library decides whether to run
    // benchmarks just as it would without this wrapper.
    bool ReportContext (const Context& context) override
    {
        return display->ReportContext (context);
    }

    void Finalize() override
    {
        display->Finalize();
    }

    void ReportRuns (const std::vector<Run>& runs) override
    {
        display->ReportRuns (runs);

        for (const auto& run : runs)
        {
            // Keeps only runs that completed at least one iteration, which also keeps the division
            // below from being by zero.
            if (run.error_occurred || run.iterations == 0)
                continue;

            const auto key = std::make_pair (run.run_name.function_name, run.run_name.args);
            // Accumulated wall time over the iteration count gives seconds per iteration: 0.5 s
            // over 10,000 iterations is 50 microseconds.
            const double seconds = run.real_accumulated_time / (double) run.iterations;

            // With repetitions the median stands for the benchmark; without, the single run.
            if (run.run_type == Run::RT_Aggregate)
            {
                if (run.aggregate_name == "median")
                    medians[key] = seconds;
            }
            else
            {
                // Plain runs under one key build a running sum and count, so runs of 40 and 60
                // microseconds average to 50 in secondsFor.
                auto& entry = singles[key];
                entry.first += seconds;
                entry.second += 1;
            }
        }
    }

    // A median wins over plain runs. A result of 0 means nothing was recorded, and both summaries
    // treat any value at or below zero as absent.
    double secondsFor (const std::string& function, const std::string& args) const
    {
        const auto key = std::make_pair (function, args);

        if (auto m = medians.find (key); m != medians.end())
            return m->second;

        if (auto s = singles.find (key); s != singles.end())
            return s->second.first / s->second.second;

        return 0.0;
    }

private:
    benchmark::BenchmarkReporter* display = benchmark::CreateDefaultDisplayReporter();   // owned by the library
    std::map<std::pair<std::string, std::string>, double> medians;
    std::map<std::pair<std::string, std::string>, std::pair<double, int>> singles;
};

void printTransformSummary (const SummaryReporter& reporter)
{
    // The header is printed once, before the first size that has all four timings. If no size has
    // all four, nothing is printed.
    bool header = false;

    for (const char* size : { "2048", "4096", "8192" })
    {
        const std::string args = std::string ("N:") + size;
        const double forward = reporter.secondsFor ("Transform/Hartley_forward", args);
        const double inverse = reporter.secondsFor ("Transform/Hartley_inverse", args);
        const double r2c = reporter.secondsFor ("Transform/FFTW_r2c", args);
        const double dht = reporter.secondsFor ("Transform/FFTW_DHT", args);

        if (forward <= 0.0 || inverse <= 0.0 || r2c <= 0.0 || dht <= 0.0)
            continue;

        if (! header)
        {
            std::printf ("\nHartley transform against FFTW (times in microseconds, ratios = ours / FFTW)\n");
            std::printf ("%6s %9s %9s %9s %9s %12s %12s %12s %12s\n", "N", "forward", "inverse", "FFTW r2c",
                         "FFTW DHT", "fwd/r2c", "inv/r2c", "fwd/DHT", "inv/DHT");
            header = true;
        }

        // Times print in microseconds. The note appears when either direction exceeds twice the
        // r2c time: forward 30 against r2c 20 gives 1.50 and no note, while 45 gives 2.25 and the
        // note.
        std::printf ("%6s %9.2f %9.2f %9.2f %9.2f %12.2f %12.2f %12.2f %12.2f%s\n", size,
                     forward * 1e6, inverse * 1e6, r2c * 1e6, dht * 1e6,
                     forward / r2c, inverse / r2c, forward / dht, inverse / dht,
                     (forward <= 2.0 * r2c && inverse <= 2.0 * r2c) ? "" : "   (over 2x r2c)");
    }
}
// The processor against Rubber Band, per voice: one voice in Single mode, eight in Multi mode.
void printProcessorSummary (const SummaryReporter& reporter)
{
    constexpr double audioSeconds = 10.0;
    const double single = reporter.secondsFor ("Processor/single", "");
    const double multi = reporter.secondsFor ("Processor/multi8", "");
    if (single <= 0.0 || multi <= 0.0)
        return;

    std::printf ("\nProcessor, 48 kHz stereo, 256-sample blocks (x real time on one core)\n");
    // Audio seconds over seconds per pass, so 0.2 s per pass prints 50.0 x.
    std::printf ("  Single, +7 semitones, timbre on: %8.1f x\n", audioSeconds / single);
    std::printf ("  Multi, eight held notes:         %8.1f x%s\n", audioSeconds / multi,
                 audioSeconds / multi >= 15.0 ? "" : "   (below the target of 15 x)");

    const struct { const char* name; const char* single; const char* multi; } engines[] = {
        { "R2", "RubberBand/R2_single", "RubberBand/R2_multi8" },
        { "R3", "RubberBand/R3_single", "RubberBand/R3_multi8" },
    };
    // An engine's line prints only when both of its timings exist. Ratios are its time over ours,
    // so 1.5 s against 0.1 s prints 15.0.
    for (const auto& engine : engines)
    {
        const double theirSingle = reporter.secondsFor (engine.single, "");
        const double theirMulti = reporter.secondsFor (engine.multi, "");
        if (theirSingle <= 0.0 || theirMulti <= 0.0)
            continue;
        std::printf ("  Rubber Band %s real-time, cost per voice over ours: single %6.1f, multi %6.1f%s\n",
                     engine.name, theirSingle / single, theirMulti / multi,
                     std::string (engine.name) == "R2" && (theirSingle / single < 10.0 || theirMulti / multi < 10.0)
                         ? "   (below the target of 10)" : "");
    }
}
} // namespace

int main (int argc, char** argv)
{
    // Initialize strips the flags the library recognises from argv. Anything left over is reported
    // and ends the program with status 1.
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    printTransformSummary (reporter);
    printProcessorSummary (reporter);
    benchmark::Shutdown();
    return 0;
}
