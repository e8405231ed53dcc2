/*
 * Tests the phase-vocoder voice: its construction sizes and tables, the lengths it derives from a
 * pitch ratio, clamping, silence, mono handling, pitch accuracy, formant correction, and that
 * processing does not allocate. A scalar ReferenceVoice redoes the voice's analysis, synthesis,
 * overlap-add and ratio update with its own state, borrowing only the voice's tables and
 * transform. The reference tests then require the voice to give exactly the same bits through
 * schedules of ratios, glides, silences and channel changes. Helpers feed sines through a voice
 * and measure the strongest spectral component. Many tests read the voice's members directly, so
 * they depend on its field names and buffer layouts.
 */
#include "processor/ShiftVoice.h"

#include "AllocationCounter.h"
#include "MusicalIntervals.h"
#include "SignalAnalysis.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

// Calls until the voice's next synthesis hop has run (the ratio update happens there).
void runToNextSynthesis (ShiftVoice& voice, int numChannels = 2)
{
    const float in[2] {};
    float out[2] {};
    // The ratio update runs in the call whose count reaches the hop, so hop minus count calls get
    // there: with hop 256 and count 100, 156 calls, the last of which synthesises and updates.
    const int calls = voice.synthesisHop - voice.synthesisCount;

    for (int i = 0; i < calls; ++i)
        voice.process (in, out, numChannels);
}

// Frequency of the strongest component, from a Hann-windowed spectrum with parabolic
// interpolation of the log power around the peak; also the share of power near the peak.
struct Peak
{
    double frequency;
    // Fraction of the power in bins 1 to n/2 - 1 that lies within four bins of the peak; near 1
    // for a clean tone.
    double share;
};

Peak strongestComponent (const std::vector<float>& signal, double sampleRate)
{
    constexpr int n = 16384;
    // Only the last 16384 samples are analysed, so the signal must hold at least that many.
    std::vector<float> x (signal.end() - n, signal.end());

    for (int i = 0; i < n; ++i)
        x[(size_t) i] *= (float) (0.5 - 0.5 * std::cos (2.0 * pi * i / n));

    HartleyTransform t (n);
    t.forward (x.data());

    std::vector<double> power ((size_t) n / 2);
    double total = 0.0;

    // Bin 0 is left out of both the peak search and the total, so a DC offset neither wins nor
    // dilutes the share. The code reads bin k's real part at k and its imaginary part at n/2 + k.
    for (int k = 1; k < n / 2; ++k)
    {
        const double re = x[(size_t) k], im = x[(size_t) (n / 2 + k)];
        power[(size_t) k] = re * re + im * im;
        total += power[(size_t) k];
    }

    // The search leaves out the first two and last two bins so that the neighbours used for
    // interpolation exist.
    const auto peak = (int) (std::max_element (power.begin() + 2, power.end() - 2) - power.begin());
    const double a = std::log (power[(size_t) peak - 1]), b = std::log (power[(size_t) peak]),
                 c = std::log (power[(size_t) peak + 1]);
    // Vertex of the parabola through the three log powers, within half a bin of the peak: equal
    // neighbours give 0, a stronger upper neighbour a positive offset.
    const double offset = 0.5 * (a - c) / (a - 2.0 * b + c);

    double near = 0.0;

    for (int k = peak - 4; k <= peak + 4; ++k)
        near += power[(size_t) k];

    // At 44.1 kHz one bin is 44100 / 16384 ≈ 2.69 Hz, so a peak at 163.8 bins reads as about 441
    // Hz.
    return { (peak + offset) * sampleRate / n, near / total };
}

// A single voice at a fixed ratio with formant 1, fed a mono sine; the ratio is set again before
// every call and only channel 0 is processed and returned.
std::vector<float> sineThroughVoice (float pitch, int calls, int n = 2048, double rate = 44100.0, double hz = 441.0)
{
    ShiftVoice voice (n, (float) rate);
    voice.reset();
    std::vector<float> output ((size_t) calls);

    for (int i = 0; i < calls; ++i)
    {
        const float in[2] { (float) std::sin (2.0 * pi * hz * i / rate), 0.0f };
        float out[2] {};
        voice.setRatios (pitch, 1.0f);
        voice.process (in, out, 1);
        output[(size_t) i] = out[0];
    }

    return output;
}

//==============================================================================
/*  The voice in plain scalar form, bin by bin in the written order, with its own state. It
    borrows only the tables (checked by the table tests) and the transform (checked by its own
    tests) from a real voice. The real voice must produce exactly its bits.
    A restart that an analysis calls for (a count at 0) waits for the next synthesis, as it must
    below ratio 1, where several analyses run between two syntheses. With onlyAtCountZero a bin
    restarts only at a synthesis that finds its count at 0: at ratio 1 and above, where every
    analysis is followed by a synthesis, the voice must give the same bits either way. */
class ReferenceVoice
{
public:
    enum class Restarts { wait, onlyAtCountZero };

    // Buffers match the voice's sizes: the output ring is 2n, frames have n + 1 places so
    // interpolation may read index n, and the ratio history starts at 1 so the first frames read
    // as unshifted. The lengths are those of ratio 1, e.g. for n = 2048 hops of 256, an add length
    // of 1792 and 1024 active bins.
    explicit ReferenceVoice (const ShiftVoice& tablesFrom, Restarts r = Restarts::wait)
        : v (tablesFrom), n (tablesFrom.fftSize), m (tablesFrom.fftSize / 2), fft (tablesFrom.fftSize),
          restartsWait (r == Restarts::wait)
    {
        for (int c = 0; c < 2; ++c)
        {
            inRing[c].assign ((size_t) n, 0.0f);
            outRing[c].assign (2 * (size_t) n, 0.0f);
            frame[c].assign ((size_t) n + 1, 0.0f);
            high[c].assign ((size_t) n + 1, 0.0f);
            mag[c].assign ((size_t) m + 1, 0.0f);
            corrected[c].assign ((size_t) m + 1, 0.0f);
            step[c].assign ((size_t) n, 0.0f);
            prev[c].assign ((size_t) n, 0.0f);
            acc[c].assign ((size_t) n, 0.0f);
        }

        prevSum.assign ((size_t) m, 0.0f);
        curSum.assign ((size_t) m + 1, 0.0f);
        stable.assign ((size_t) m, 0);
        pending.assign ((size_t) m, 0);
        history.assign ((size_t) n, 1.0f);
        aHop = sHop = n / 8;
        sFrame = n;
        addLen = n - n / 8;
        active = m;
    }

    // Only the target changes here; the lengths follow at the next synthesis. NaN and anything
    // below 1e-10 become 1e-10, anything above 96 becomes 96, a negative formant becomes 0.001,
    // while zero and NaN formants pass as they are.
    void setRatios (float p, float f)
    {
        target = std::isnan (p) ? 1.0e-10f : std::min (std::max (p, 1.0e-10f), 96.0f);
        formant = f < 0.0f ? 0.001f : f;
    }

    void process (const float* in, float* out, int channels)
    {
        const juce::ScopedNoDenormals noDenormals;
        ch = channels;
        // The target is logged per input sample, before the ring position advances, so the
        // stretched analysis and the overlap-add can read the ratio each sample came in with.
        history[(size_t) inPos] = target;

        for (int c = 0; c < ch; ++c)
        {
            inRing[c][(size_t) inPos] = in[c];
            // Output is read n places behind the write position; the double modulo keeps the index
            // non-negative, e.g. outPos 0 with n 2048 reads place 2048.
            out[c] = outRing[c][(size_t) (((outPos - n) % (2 * n) + 2 * n) % (2 * n))];
        }

        inPos = (inPos + 1) % n;
        outPos = (outPos + 1) % (2 * n);

        // Analysis runs before synthesis in the same call, so a synthesis that falls on the same
        // call as an analysis uses that analysis's phases.
        if (++aCount >= aHop)
        {
            aCount = 0;
            analyse();
        }

        if (++sCount >= sHop)
        {
            sCount = 0;

            for (int c = 0; c < ch; ++c)
                synthesise (c);

            // Restart marks are cleared only after every channel has synthesised, so both channels
            // see the same marks.
            for (auto& p : pending)
                p = 0;

            overlapAdd();
            // The new ratio takes effect after this hop's overlap-add, so the frame just written
            // still used the old lengths.
            updateRatio();
        }
    }

    // Highest stability count any analysis produced; 255 shows a count ran through the
    // renormalisation at 254 and on to the wrap.
    int maxCountSeen = 0;

private:
    // Non-negative remainders, e.g. wrapN(-3) with n = 2048 gives 2045.
    int wrapN (int i) const { return ((i % n) + n) % n; }
    int wrap2N (int i) const { return ((i % (2 * n)) + 2 * n) % (2 * n); }

    void analyse()
    {
        // inPos has already advanced, so s is the oldest sample still in the input ring and the
        // frame covers the last n inputs.
        const int s = inPos - n;

        for (int c = 0; c < ch; ++c)
        {
            for (int j = 0; j < n; ++j)
            {
                // Below ratio 1 the frame stretches the input: sample j reads position j times the
                // ratio logged with input j, interpolated linearly, so at 0.5 the first n/2 inputs
                // fill the whole frame; places whose position reaches n are zero.
                if (pitch < 1.0f)
                {
                    const float p = (float) j * history[(size_t) wrapN (s + j)];

                    if (p >= (float) n)
                    {
                        frame[c][(size_t) j] = 0.0f;
                    }
                    else
                    {
                        const int i = (int) p;
                        const float f = p - (float) i;
                        const float a = inRing[c][(size_t) wrapN (s + i)];
                        const float b = inRing[c][(size_t) wrapN (s + i + 1)];
                        frame[c][(size_t) j] = ((b - a) * f + a) * v.sineWindow[j];
                    }
                }
                else
                {
                    frame[c][(size_t) j] = v.sineWindow[j] * inRing[c][(size_t) wrapN (s + j)];
                }
            }

            fft.forward (frame[c].data());
        }

        // Magnitudes and phasors are worked out up to the next multiple of four at or above the
        // active count, at least 4: 683 active bins give 684, 0 give 4. Since m is a multiple of
        // four this never passes m.
        int k4 = 4;

        while (k4 < active)
            k4 += 4;

        for (int k = 0; k < m; ++k)
            curSum[(size_t) k] = 0.0f;

        for (int c = 0; c < ch; ++c)
        {
            for (int k = 0; k < k4; ++k)
            {
                const float r = frame[c][(size_t) k], i = frame[c][(size_t) (m + k)];
                // The 1e-10 under the root keeps every magnitude above zero: a silent bin gets
                // exactly sqrt(1e-10) = 1e-5.
                const float value = std::sqrt (r * r + i * i + 1.0e-10f);
                mag[c][(size_t) k] = value;
                curSum[(size_t) k] += value;
            }
        }

        // prevSum takes the fresh sum and curSum becomes the growth over the last analysis: a sum
        // rising from 0.4 to 1.0 gives 2.5.
        for (int k = 0; k < k4; ++k)
        {
            const float d = prevSum[(size_t) k] + 1.0e-10f;
            prevSum[(size_t) k] = curSum[(size_t) k];
            curSum[(size_t) k] = curSum[(size_t) k] / d;
        }

        for (int k = 0; k < active; ++k)
        {
            // Growth above the bin's threshold restarts its count; otherwise it counts up and
            // wraps from 255 to 0, so a long steady bin also restarts every 256 analyses. In wait
            // mode any count at 0 is marked for the next synthesis.
            if (curSum[(size_t) k] > v.transientThreshold[k])
                stable[(size_t) k] = 0;
            else
                stable[(size_t) k] = (uint8_t) ((stable[(size_t) k] + 1) % 256);

            if (stable[(size_t) k] == 0 && restartsWait)
                pending[(size_t) k] = 1;

            maxCountSeen = std::max (maxCountSeen, (int) stable[(size_t) k]);
        }

        for (int c = 0; c < ch; ++c)
        {
            for (int k = 0; k < k4; ++k)
            {
                // Each bin becomes a unit phasor. Its step is the current phasor times the
                // conjugate of the previous one, the phase advance since the last analysis; at
                // count 0 the step is the current phasor itself, an absolute phase to restart
                // from.
                const float r = 1.0f / mag[c][(size_t) k];
                const float ur = frame[c][(size_t) k] * r, ui = frame[c][(size_t) (m + k)] * r;
                frame[c][(size_t) k] = ur;
                frame[c][(size_t) (m + k)] = ui;

                if (stable[(size_t) k] != 0)
                {
                    const float pr = prev[c][(size_t) k], pim = prev[c][(size_t) (m + k)];
                    step[c][(size_t) k] = pr * ur + pim * ui;
                    step[c][(size_t) (m + k)] = pr * ui - pim * ur;
                }
                else
                {
                    step[c][(size_t) k] = ur;
                    step[c][(size_t) (m + k)] = ui;
                }

                prev[c][(size_t) k] = ur;
                prev[c][(size_t) (m + k)] = ui;
            }

            // Bins past the active count are parked at phasor 1 with count 0, so they restart if
            // the ratio brings them back into range.
            for (int k = active; k < m; ++k)
            {
                step[c][(size_t) k] = 1.0f;
                step[c][(size_t) (m + k)] = 0.0f;
                prev[c][(size_t) k] = 1.0f;
                prev[c][(size_t) (m + k)] = 0.0f;
                stable[(size_t) k] = 0;
            }
        }

        // A formant of exactly 1 skips the correction; NaN fails both comparisons and skips it
        // too, leaving the applied ratio at 1.
        if (formant < 1.0f || formant > 1.0f)
        {
            correctFormants();
            applied = formant;
        }
        else
        {
            applied = 1.0f;
        }
    }

    void correctFormants()
    {
        // The envelope reuses curSum, whose growth ratios the transient decisions have already
        // used, so after a corrected analysis curSum holds the last channel's envelope.
        float* env = curSum.data();

        for (int c = 0; c < ch; ++c)
        {
            for (int k = 0; k < m; ++k)
                env[k] = mag[c][(size_t) k];

            // Four one-pole passes over the bins alternate direction, starting from the top: each
            // value moves toward the previous output by the bin's smoothing coefficient. Adding
            // and taking away 1e-10 around the step is part of the arithmetic the voice must
            // match. The state y is taken before the 0.01 floor, which only the upward passes
            // apply, so the floor does not feed into the next bin.
            for (int pass = 0; pass < 4; ++pass)
            {
                float y = 0.0f;
                const bool forwards = (pass % 2) == 1;

                for (int pos = 0; pos < m; ++pos)
                {
                    const int k = forwards ? pos : m - 1 - pos;
                    const float value = env[k];
                    env[k] = (value + 1.0e-10f) + (y - value) * v.smoothingCoeff[k];
                    env[k] = env[k] - 1.0e-10f;
                    y = env[k];

                    if (forwards && env[k] < 0.01f)
                        env[k] = 0.01f;
                }
            }

            // Each magnitude is divided by its own envelope and multiplied by the envelope read at
            // k times the formant, interpolated; a read from index m - 1 on gives 0.01. With
            // formant 2 that is every bin from m/2 up: bin 512 of 1024 would read at 1024.
            for (int k = 0; k < m; ++k)
                corrected[c][(size_t) k] = mag[c][(size_t) k] / env[k];

            for (int k = 0; k < m; ++k)
            {
                const float p = (float) k * formant;
                // p stays well inside the int range for the ratios used here.
                const int i = (int) p;
                const float e = (i >= m - 1 || i < 0) ? 0.01f : env[i] + (env[i + 1] - env[i]) * (p - (float) i);
                corrected[c][(size_t) k] = corrected[c][(size_t) k] * e;
            }
        }
    }

    void synthesise (int c)
    {
        // Corrected magnitudes are used only when the last analysis applied a correction.
        const std::vector<float>& amp = applied != 1.0f ? corrected[c] : mag[c];

        for (int k = 0; k < active; ++k)
        {
            const float g = v.outputGain * amp[(size_t) k];
            const float tr = step[c][(size_t) k], ti = step[c][(size_t) (m + k)];
            float ar = acc[c][(size_t) k], ai = acc[c][(size_t) (m + k)];

            // A count of 0 restarts the accumulated phasor from the measured phase; a restart
            // marked by an earlier analysis whose count has since moved on takes the latest
            // measured phasor; otherwise the phasor is rotated by the step, and scaled back to
            // unit length when the count is 254 so rounding cannot let its length drift.
            if (stable[(size_t) k] == 0)
            {
                ar = tr;
                ai = ti;
            }
            else if (pending[(size_t) k] != 0)
            {
                // The count has moved on since the restart was called for: the phase measured
                // by the last analysis.
                ar = prev[c][(size_t) k];
                ai = prev[c][(size_t) (m + k)];
            }
            else
            {
                const float nr = ar * tr - ai * ti;
                const float ni = ai * tr + ar * ti;
                ar = nr;
                ai = ni;

                if (stable[(size_t) k] == 254)
                {
                    const float l = 1.0f / (std::sqrt (ar * ar + 1.0e-10f + ai * ai) + 1.0e-10f);
                    ar = ar * l;
                    ai = ai * l;
                }
            }

            acc[c][(size_t) k] = ar;
            acc[c][(size_t) (m + k)] = ai;
            const float vr = ar * g, vi = ai * g;
            // The band mask splits each bin between the low frame and the high frame, w and 1 - w,
            // so the two parts sum back to the full spectrum; overlap-add then windows them
            // differently.
            const float w = v.bandMask[k];
            frame[c][(size_t) k] = w * vr;
            frame[c][(size_t) (m + k)] = w * vi;
            high[c][(size_t) k] = (1.0f - w) * vr;
            high[c][(size_t) (m + k)] = (1.0f - w) * vi;
        }

        for (int k = active; k < m; ++k)
        {
            frame[c][(size_t) k] = frame[c][(size_t) (m + k)] = 0.0f;
            high[c][(size_t) k] = high[c][(size_t) (m + k)] = 0.0f;
        }

        fft.inverse (frame[c].data());
        fft.inverse (high[c].data());
    }

    void overlapAdd()
    {
        // The frame lands where the next read happens: process reads outPos - n, and b is that
        // place, so sample 0 of a new frame is heard on the following call.
        const int b = outPos - n;

        for (int c = 0; c < ch; ++c)
        {
            float q = 0.0f;
            const float qStep = (float) n / (float) sFrame;

            for (int j = 0; j < sFrame; ++j)
            {
                bool has = false;
                float lo = 0.0f, hi = 0.0f;
                int w = 0;

                // Below ratio 1 the stretch was done in the analysis, so samples go out in place
                // with window index j, except those whose logged ratio puts them at or beyond n.
                if (pitch < 1.0f)
                {
                    const float r = history[(size_t) wrapN (b + j)];

                    if (! ((float) j * r >= (float) n))
                    {
                        has = true;
                        lo = frame[c][(size_t) j];
                        hi = high[c][(size_t) j];
                        w = j;
                    }
                }
                else
                {
                    // At ratio 1 and above the n-point frame is resampled into sFrame samples at
                    // position j times the logged ratio, and the window index steps by n / sFrame
                    // so the whole window spans the shorter frame: at ratio 2, sFrame 1024,
                    // indices 0, 2, 4 and on.
                    const float r = history[(size_t) wrapN (inPos - sFrame + j)];
                    const float p = (float) j * r;
                    w = (int) q;
                    q = q + qStep;

                    if (! (p >= (float) n))
                    {
                        has = true;
                        const int i = (int) p;
                        const float f = p - (float) i;
                        lo = frame[c][(size_t) i] + (frame[c][(size_t) i + 1] - frame[c][(size_t) i]) * f;
                        hi = high[c][(size_t) i] + (high[c][(size_t) i + 1] - high[c][(size_t) i]) * f;
                    }
                }

                float& x = outRing[c][(size_t) wrap2N (b + j)];

                // The first addLen samples are added to what earlier frames left; the last
                // synthesis hop of samples is written fresh, or zeroed, replacing whatever that
                // place held before.
                if (j < addLen)
                {
                    if (has)
                    {
                        x = x + lo * v.sineWindow[w];
                        x = x + hi * v.shortWindow[w];
                    }
                }
                else if (has)
                {
                    x = lo * v.sineWindow[w];
                    x = x + hi * v.shortWindow[w];
                }
                else
                {
                    x = 0.0f;
                }
            }
        }
    }

    // Lengths made from the ratio that lie within 1e-5 of themselves below a whole number count
    // as that number (the ratio's exponential leaves whole octaves a hair off).
    static int whole (float x)
    {
        // 2048 / 2.00004 ≈ 1023.980 stays 1023, since its gap of 0.020 exceeds 1023.98 × 1e-5 ≈
        // 0.010; a gap of 0.0001 would round up.
        const int t = (int) x;
        return (float) t + 1.0f - x < x * 1.0e-5f ? t + 1 : t;
    }

    void updateRatio()
    {
        // Nothing changes while the target equals the ratio in force, so the lengths are computed
        // only on a change.
        if (pitch == target)
            return;

        const int f0 = sFrame;
        pitch = target;
        const float g = pitch, h = 1.0f / 8.0f;

        // At 1 and above the synthesis frame shrinks to n / ratio, never below 250, with an eighth
        // of it as hop, and the active bins to m / ratio: at 2048 and ratio 16 a frame of 250, hop
        // 31, add length 219 and 64 bins.
        if (g >= 1.0f)
        {
            aHop = (int) ((float) n * h);
            sFrame = std::max (250, whole ((float) n * (1.0f / g)));
            sHop = (int) ((float) sFrame * h);
            addLen = sFrame - sHop;
            active = whole ((float) m * (1.0f / g));
        }
        else
        {
            // Below 1 the analysis span shrinks to n times the ratio, never below 250, setting the
            // analysis hop, while synthesis keeps n; ratio 1e-10 gives an analysis hop of 31 and
            // no active bins.
            const int span = std::max (250, whole (g * (float) n));
            aHop = (int) ((float) span * h);
            sFrame = n;
            sHop = (int) ((float) n * h);
            addLen = n - sHop;
            active = whole ((float) m * g);
        }

        // Ring places between the old and the new frame length are zeroed, so that stretch starts
        // from silence whichever way the frame changed.
        for (int c = 0; c < ch; ++c)
            for (int j = std::min (f0, sFrame); j < std::max (f0, sFrame); ++j)
                outRing[c][(size_t) wrap2N (outPos - n + j)] = 0.0f;
    }

    // The voice the tables come from; it must outlive the reference.
    const ShiftVoice& v;
    const int n, m;
    HartleyTransform fft;
    std::vector<float> inRing[2], outRing[2], frame[2], high[2], mag[2], corrected[2], step[2], prev[2], acc[2];
    std::vector<float> prevSum, curSum, history;
    std::vector<uint8_t> stable, pending;
    const bool restartsWait;
    int inPos = 0, outPos = 0, aCount = 0, sCount = 0, aHop = 0, sHop = 0, sFrame = 0, addLen = 0, active = 0, ch = 2;
    // pitch is the ratio in force, target the requested one; applied is the formant ratio the last
    // analysis used, 1 when it skipped correction.
    float pitch = 1.0f, target = 1.0f, formant = 1.0f, applied = 1.0f;
};
} // namespace

//==============================================================================
TEST (ShiftVoice, ConstructionLeavesTheSizesOfRatioOne)
{
    // At ratio 1 both hops are n/8, the synthesis frame is n and every bin is active; the masks
    // are n - 1 and 2n - 1, all-ones bit patterns for these power-of-two lengths.
    for (int n : { 2048, 4096, 8192 })
    {
        ShiftVoice v (n, 48000.0f);
        EXPECT_EQ (v.fftSize, n);
        EXPECT_EQ (v.ringSize, 2 * n);
        EXPECT_EQ (v.outputMask, 2 * n - 1);
        EXPECT_EQ (v.inputMask, n - 1);
        EXPECT_EQ (v.numBins, n / 2);
        EXPECT_EQ (v.analysisHop, n / 8);
        EXPECT_EQ (v.synthesisHop, n / 8);
        EXPECT_EQ (v.synthesisFrame, n);
        EXPECT_EQ (v.addLength, n - n / 8);
        EXPECT_EQ (v.activeBins, n / 2);
        EXPECT_EQ (v.analysisCount, 0);
        EXPECT_EQ (v.synthesisCount, 0);
        EXPECT_EQ (v.inputPos, 0);
        EXPECT_EQ (v.outputPos, 0);
        EXPECT_EQ (v.pitchRatio, 1.0f);
        EXPECT_EQ (v.targetPitchRatio, 1.0f);
        EXPECT_EQ (v.formantRatio, 1.0f);
        EXPECT_EQ (v.appliedFormantRatio, 1.0f);
        EXPECT_EQ (v.outputGain, 0.26f / (float) n);
        EXPECT_EQ (v.overlap, 8.0f);
        EXPECT_EQ (v.epsilon, 1.0e-10f);
        EXPECT_EQ (v.numChannels, 2);
        ASSERT_NE (v.fft, nullptr);
        EXPECT_EQ (v.fft->size, n);
    }
}

TEST (ShiftVoice, BuffersAreSixteenByteAligned)
{
    ShiftVoice v (2048, 44100.0f);
    const void* buffers[] = {
        v.inputRing[0], v.inputRing[1], v.outputRing[0], v.outputRing[1], v.frame[0], v.frame[1],
        v.highFrame[0], v.highFrame[1], v.magnitude[0], v.magnitude[1], v.phaseStep[0], v.phaseStep[1],
        v.correctedMagnitude[0], v.correctedMagnitude[1], v.previousPhasor[0], v.previousPhasor[1],
        v.accumulatedPhasor[0], v.accumulatedPhasor[1], v.bandMask, v.sineWindow, v.shortWindow,
        v.previousSum, v.currentSum, v.stableCount, v.ratioHistory, v.transientThreshold, v.smoothingCoeff
    };

    EXPECT_EQ (std::size (buffers), 27u);

    for (const void* b : buffers)
    {
        ASSERT_NE (b, nullptr);
        EXPECT_EQ (reinterpret_cast<uintptr_t> (b) % 16, 0u);
    }
}

TEST (ShiftVoice, FreeBufferReleasesOnceAndClearsThePointer)
{
    auto* buffer = static_cast<float*> (ShiftVoice::allocateBuffer (64 * (int) sizeof (float)));
    ASSERT_NE (buffer, nullptr);
    ShiftVoice::freeBuffer (&buffer);
    EXPECT_EQ (buffer, nullptr);
    ShiftVoice::freeBuffer (&buffer);   // a null pointer is left alone
    EXPECT_EQ (buffer, nullptr);
}

TEST (ShiftVoice, ProcessingResetAndRatioChangesDoNotAllocate)
{
    if (! AllocationCounter::available())
        GTEST_SKIP() << "allocation counting is not available in this build";

    {
        // The counter does see the voice's allocations.
        AllocationCounter counter;
        // One allocation and its release must register as one count, or a zero count below would
        // prove nothing.
        void* buffer = ShiftVoice::allocateBuffer (16);
        ShiftVoice::freeBuffer (&buffer);
        ASSERT_EQ (counter.count(), 1);
    }

    ShiftVoice v (2048, 44100.0f);
    // The counter starts after construction, so only ratio changes, processing and reset are
    // counted.
    const AllocationCounter counter;
    // The ratios include both clamp limits, 96 and 0 (taken as 1e-10), and formants up and down.
    const float ratios[][2] = { { 1.0f, 1.0f }, { 1.5f, 1.2f }, { 0.7f, 0.8f }, { 96.0f, 1.0f }, { 0.0f, 2.0f } };

    for (const auto& r : ratios)
    {
        for (int i = 0; i < 4096; ++i)
        {
            const float in[2] { (float) std::sin (0.07 * i), (float) std::sin (0.011 * i) };
            float out[2] {};
            v.setRatios (r[0], r[1]);
            v.process (in, out, 2);
        }

        v.reset();
    }

    EXPECT_EQ (counter.count(), 0);
}

//==============================================================================
struct ThresholdCase
{
    float sampleRate;
    int firstBin;
    int lastBin;
    float expected;
    float tolerance;
};

TEST (ShiftVoiceTables, TransientThresholds)
{
    // At 44.1 kHz and n = 2048 bins are 21.5 Hz apart: bin 9 sits near 194 Hz and bin 24 near 517
    // Hz, so the 2.0 plateau ends below 200 Hz and the 1.25 plateau starts above 500 Hz; at 48 kHz
    // the 23.4 Hz spacing moves the edges to bins 8 and 22.
    const ThresholdCase cases[] = {
        { 44100.0f, 0, 9, 2.0f, 0.0f },
        { 44100.0f, 10, 10, 1.9943f, 1e-4f },
        { 44100.0f, 13, 13, 1.8686f, 1e-4f },
        { 44100.0f, 16, 16, 1.6455f, 1e-4f },
        { 44100.0f, 19, 19, 1.4147f, 1e-4f },
        { 44100.0f, 22, 22, 1.2662f, 1e-4f },
        { 44100.0f, 23, 23, 1.2506f, 1e-4f },
        { 44100.0f, 24, 1023, 1.25f, 0.0f },
        { 48000.0f, 0, 8, 2.0f, 0.0f },
        { 48000.0f, 9, 9, 1.9971f, 1e-4f },
        { 48000.0f, 22, 1023, 1.25f, 0.0f },
    };

    for (const auto& c : cases)
    {
        ShiftVoice v (2048, c.sampleRate);

        for (int k = c.firstBin; k <= c.lastBin; ++k)
            ASSERT_NEAR (v.transientThreshold[k], c.expected, c.tolerance) << c.sampleRate << " Hz, bin " << k;
    }

    // Between the plateaus the limit falls monotonically.
    ShiftVoice v (2048, 44100.0f);

    for (int k = 10; k < 24; ++k)
        EXPECT_LT (v.transientThreshold[k + 1], v.transientThreshold[k]) << "bin " << k;
}

struct BandCase
{
    int n;
    float sampleRate;
    int lo;
    int hi;
};

TEST (ShiftVoiceTables, BandMaskFallsFromOneToZeroBetweenTheEdges)
{
    // Cases with the same spacing, rate over n, give the same edges: 44.1 kHz at 2048 and 88.2 kHz
    // at 4096 are both 21.5 Hz a bin, with bin 32 near 689 Hz and bin 46 near 991 Hz.
    const BandCase cases[] = {
        { 2048, 44100.0f, 32, 46 },
        { 4096, 88200.0f, 32, 46 },
        { 2048, 48000.0f, 29, 42 },
        { 4096, 96000.0f, 29, 42 },
        { 8192, 192000.0f, 29, 42 },
        { 2048, 22050.0f, 65, 92 },
    };

    for (const auto& c : cases)
    {
        ShiftVoice v (c.n, c.sampleRate);
        const int m = c.n / 2;

        for (int k = 0; k <= c.lo; ++k)
            ASSERT_EQ (v.bandMask[k], 1.0f) << c.sampleRate << " Hz, bin " << k;

        for (int k = c.lo + 1; k < c.hi; ++k)
        {
            ASSERT_LT (v.bandMask[k], v.bandMask[k - 1]) << c.sampleRate << " Hz, bin " << k;
            ASSERT_GT (v.bandMask[k], 0.0f) << c.sampleRate << " Hz, bin " << k;
        }

        for (int k = c.hi; k < m; ++k)
            ASSERT_EQ (v.bandMask[k], 0.0f) << c.sampleRate << " Hz, bin " << k;
    }

    ShiftVoice v (2048, 44100.0f);
    // The fall is symmetric about bin 39, halfway between 32 and 46: bins 33 and 45, six either
    // side, sum to 1.
    EXPECT_NEAR (v.bandMask[33], 0.9875f, 1e-4f);
    EXPECT_NEAR (v.bandMask[39], 0.5f, 1e-4f);
    EXPECT_NEAR (v.bandMask[45], 0.0125f, 1e-4f);
}

TEST (ShiftVoiceTables, SmoothingCoefficientsFallAcrossTheBins)
{
    struct Case { int n; float last; };

    for (const auto c : { Case { 2048, 0.38985f }, Case { 4096, 0.38975f }, Case { 8192, 0.38968f } })
    {
        for (float rate : { 44100.0f, 48000.0f })
        {
            ShiftVoice v (c.n, rate);
            const int m = c.n / 2;
            // The same values at 44.1 and 48 kHz: the coefficients depend on the bin and the
            // length here, not the rate.
            EXPECT_NEAR (v.smoothingCoeff[0], 0.6242284f, 1e-7f);
            EXPECT_NEAR (v.smoothingCoeff[m - 1], c.last, 1e-5f) << "N = " << c.n;

            for (int k = 1; k < m; ++k)
                ASSERT_LT (v.smoothingCoeff[k], v.smoothingCoeff[k - 1]);
        }
    }
}

TEST (ShiftVoiceTables, SineWindowEnds)
{
    for (int n : { 2048, 4096, 8192 })
    {
        for (float rate : { 44100.0f, 48000.0f })
        {
            ShiftVoice v (n, rate);
            EXPECT_EQ (v.sineWindow[0], 0.0f);
            // The window is sin(pi i / (n - 1)), so its last sample is float sin(pi), a tiny
            // negative rather than zero, and the extra place at n holds 0.
            EXPECT_EQ (v.sineWindow[n - 1], std::sin (3.14159265358979323846f));
            EXPECT_FLOAT_EQ (v.sineWindow[n - 1], -8.742278e-8f);
            EXPECT_EQ (v.sineWindow[n], 0.0f);
            EXPECT_NEAR (v.sineWindow[n / 2], 1.0f, 1e-6f);
            EXPECT_NEAR (v.sineWindow[n / 4], std::sin (pi * (n / 4) / (n - 1)), 1e-6);
        }
    }
}

TEST (ShiftVoiceTables, ShortWindowIsAScaledSquaredSineOfAQuarterFrame)
{
    struct Case { int n; int start; int end; double scale; };

    for (const auto c : { Case { 2048, 768, 1280, 4.0059 }, Case { 4096, 1536, 2560, 4.0029 },
                          Case { 8192, 3072, 5120, 4.0015 } })
    {
        for (float rate : { 44100.0f, 48000.0f })
        {
            ShiftVoice v (c.n, rate);
            const int length = c.end - c.start;

            for (int i = 0; i <= c.n; ++i)
            {
                // The short window is non-zero only over the middle quarter, 3n/8 to 5n/8, and its
                // product with the sine window there is a squared sine over that quarter times a
                // scale just above 4.
                if (i < c.start || i >= c.end)
                {
                    ASSERT_EQ (v.shortWindow[i], 0.0f) << "N = " << c.n << ", i = " << i;
                }
                else
                {
                    const double s = std::sin (pi * (i - c.start) / (length - 1));
                    ASSERT_NEAR ((double) v.sineWindow[i] * v.shortWindow[i], c.scale * s * s, 2e-4)
                        << "N = " << c.n << ", i = " << i;
                }
            }
        }
    }
}

//==============================================================================
struct SizesCase
{
    int n;
    float ratio;
    int analysisHop;
    int synthesisFrame;
    int synthesisHop;
    int addLength;
    int activeBins;
};

class ShiftVoiceSizes : public ::testing::TestWithParam<SizesCase> {};

TEST_P (ShiftVoiceSizes, RatioUpdateAtTheNextSynthesisHop)
{
    const auto c = GetParam();
    ShiftVoice v (c.n, 48000.0f);
    const float in[2] {};
    float out[2] {};

    v.setRatios (c.ratio, 1.0f);
    v.process (in, out, 2);

    // Recorded at once, in force only at the synthesis hop.
    EXPECT_EQ (v.ratioHistory[0], v.targetPitchRatio);
    EXPECT_EQ (v.pitchRatio, 1.0f);
    EXPECT_EQ (v.synthesisFrame, c.n);

    runToNextSynthesis (v);

    EXPECT_EQ (v.pitchRatio, v.targetPitchRatio);
    EXPECT_EQ (v.analysisHop, c.analysisHop);
    EXPECT_EQ (v.synthesisFrame, c.synthesisFrame);
    EXPECT_EQ (v.synthesisHop, c.synthesisHop);
    EXPECT_EQ (v.addLength, c.addLength);
    EXPECT_EQ (v.activeBins, c.activeBins);
}

// For ratio 1.4983071 at 2048: 2048 / 1.4983071 ≈ 1366.9 gives a frame of 1366 and a hop of 170,
// add length 1196, and 1024 / 1.4983071 ≈ 683.4 gives 683 bins. Ratios 16 and 96 hit the 250
// floor; 1e-10 leaves no active bin.
INSTANTIATE_TEST_SUITE_P (Table, ShiftVoiceSizes, ::testing::Values (
    SizesCase { 2048, 1.0f, 256, 2048, 256, 1792, 1024 },
    SizesCase { 2048, 2.0f, 256, 1024, 128, 896, 512 },
    SizesCase { 2048, 1.4983071f, 256, 1366, 170, 1196, 683 },
    SizesCase { 2048, 16.0f, 256, 250, 31, 219, 64 },
    SizesCase { 2048, 96.0f, 256, 250, 31, 219, 10 },
    SizesCase { 2048, 0.5f, 128, 2048, 256, 1792, 512 },
    SizesCase { 2048, 0.0625f, 31, 2048, 256, 1792, 64 },
    SizesCase { 2048, 1.0e-10f, 31, 2048, 256, 1792, 0 },
    SizesCase { 4096, 16.0f, 512, 256, 32, 224, 128 },
    SizesCase { 4096, 96.0f, 512, 250, 31, 219, 21 },
    SizesCase { 8192, 96.0f, 1024, 250, 31, 219, 42 },
    SizesCase { 8192, 2.0f, 1024, 4096, 512, 3584, 2048 }));

// Lengths a little further below a whole number than the ratio's exponential ever puts them are
// still cut to the whole number below.
INSTANTIATE_TEST_SUITE_P (NearlyWhole, ShiftVoiceSizes, ::testing::Values (
    SizesCase { 2048, 2.00004f, 256, 1023, 127, 896, 511 },
    SizesCase { 2048, 0.49999f, 127, 2048, 256, 1792, 511 }));

/*  The ratio of a whole number of octaves, exp (12 j * 0.05776231), lies a little off 2^j (above
    it going up, below it going down), yet makes exactly the lengths that 2^j makes: synthesis
    frame and hop going up, analysis span and hop going down, and the active bins, at every
    transform length and over every whole octave the controls reach (seven down with the wheel
    and a low note; up to the ratio limit of 96). */
TEST (ShiftVoice, WholeOctavesMakeTheLengthsOfTheirExactRatio)
{
    for (int n : { 2048, 4096, 8192 })
    {
        for (int octaves = -7; octaves <= 6; ++octaves)
        {
            ShiftVoice v (n, 48000.0f);
            v.setRatios (std::exp ((float) (12 * octaves) * 0.05776231f), 1.0f);
            runToNextSynthesis (v);

            const double exact = std::ldexp (1.0, octaves);
            // Expected lengths come from the exact power of two: at six octaves up n / 64 falls
            // under 250, so the frame stays at 250; at seven down the span n / 128 does the same.
            const int frame = octaves >= 0 ? std::max (250, (int) (n / exact)) : n;
            const int span = octaves >= 0 ? n : std::max (250, (int) (n * exact));
            EXPECT_EQ (v.synthesisFrame, frame) << "N = " << n << ", " << octaves << " octaves";
            EXPECT_EQ (v.synthesisHop, frame / 8) << "N = " << n << ", " << octaves << " octaves";
            EXPECT_EQ (v.analysisHop, span / 8) << "N = " << n << ", " << octaves << " octaves";
            EXPECT_EQ (v.activeBins, (int) (n / 2 * std::min (exact, 1.0 / exact))) << "N = " << n << ", " << octaves << " octaves";
        }
    }
}

TEST (ShiftVoice, HopCountersRunOnThroughARatioChange)
{
    ShiftVoice v (2048, 44100.0f);
    const float in[2] {};
    float out[2] {};

    for (int i = 0; i < 100; ++i)
        v.process (in, out, 2);

    v.setRatios (2.0f, 1.0f);
    runToNextSynthesis (v);

    // The synthesis ran at call 256, the analysis too; neither count was restarted by the change.
    EXPECT_EQ (v.synthesisHop, 128);
    EXPECT_EQ (v.synthesisCount, 0);
    EXPECT_EQ (v.analysisCount, 0);

    // With the analysis hop now 256 and the synthesis hop 128, the counters drift apart.
    for (int i = 0; i < 128; ++i)
        v.process (in, out, 2);

    // After 128 more calls the synthesis has run again and its count is back at 0, while the
    // analysis count stands at 128 of its 256.
    EXPECT_EQ (v.synthesisCount, 0);
    EXPECT_EQ (v.analysisCount, 128);
}

//==============================================================================
TEST (ShiftVoice, SetRatiosClamps)
{
    struct Case { float pitch; float formant; float expectedPitch; float expectedFormant; };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    const Case cases[] = {
        { 0.0f, 1.0f, 1.0e-10f, 1.0f },
        { 200.0f, 1.0f, 96.0f, 1.0f },
        { 1.0f, -1.0f, 1.0f, 0.001f },
        { 1.0f, 0.0f, 1.0f, 0.0f },
        { -3.0f, 2.5f, 1.0e-10f, 2.5f },
        { nan, 1.0f, 1.0e-10f, 1.0f },
        { inf, 1.0f, 96.0f, 1.0f },
        { -inf, 1.0f, 1.0e-10f, 1.0f },
        { 1.5f, 1.2f, 1.5f, 1.2f },
    };

    for (const auto& c : cases)
    {
        ShiftVoice v (2048, 44100.0f);
        v.setRatios (c.pitch, c.formant);
        EXPECT_EQ (v.targetPitchRatio, c.expectedPitch) << "pitch " << c.pitch;
        EXPECT_EQ (v.formantRatio, c.expectedFormant) << "formant " << c.formant;
        EXPECT_EQ (v.pitchRatio, 1.0f);
        EXPECT_EQ (v.appliedFormantRatio, 1.0f);
    }

    // A NaN formant is stored as it is, since the only check is for values below zero.
    ShiftVoice v (2048, 44100.0f);
    v.setRatios (1.0f, nan);
    EXPECT_TRUE (std::isnan (v.formantRatio));
}

TEST (ShiftVoice, SilenceInGivesSilenceOut)
{
    struct Case { float pitch; float formant; int channels; };

    for (const auto c : { Case { 1.0f, 1.0f, 2 }, Case { 2.0f, 1.0f, 2 }, Case { 0.5f, 1.2f, 2 },
                          Case { 1.4983071f, 0.8f, 1 }, Case { 96.0f, 1.0f, 2 }, Case { 0.0625f, 2.0f, 1 } })
    {
        ShiftVoice v (2048, 44100.0f);
        v.reset();
        const float in[2] {};

        // Twelve transform lengths of calls, at ratios both sides of 1, the limit of 96 and in
        // mono; the ratios are set on every call.
        for (int i = 0; i < 12 * 2048; ++i)
        {
            float out[2] { 1.0f, 1.0f };
            v.setRatios (c.pitch, c.formant);
            v.process (in, out, c.channels);

            for (int ch = 0; ch < c.channels; ++ch)
                ASSERT_EQ (out[ch], 0.0f) << "pitch " << c.pitch << ", call " << i;
        }
    }
}

TEST (ShiftVoice, FirstSynthesisHopOfOutputIsZeroAfterConstructionAndAfterReset)
{
    ShiftVoice v (2048, 44100.0f);
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    float out[2] {};

    auto feed = [&] { const float in[2] { dist (rng), dist (rng) }; v.process (in, out, 2); };

    // The first synthesis runs on call 256, after that call's output was read, so the first 256
    // outputs are zero.
    for (int i = 0; i < 256; ++i)
    {
        feed();
        ASSERT_EQ (out[0], 0.0f) << "call " << i;
        ASSERT_EQ (out[1], 0.0f) << "call " << i;
    }

    // Let sound build up at ratio 2, then reset: the synthesis hop is now 128.
    v.setRatios (2.0f, 1.0f);
    bool heard = false;

    for (int i = 0; i < 4 * 2048; ++i)
    {
        feed();
        heard = heard || out[0] != 0.0f;
    }

    ASSERT_TRUE (heard);
    ASSERT_EQ (v.synthesisHop, 128);

    const int inputPos = v.inputPos, outputPos = v.outputPos;
    // Reset keeps both ring positions, the ratio in force, its lengths and the history, yet the
    // output stays zero for one synthesis hop, now 128 calls.
    v.reset();
    EXPECT_EQ (v.inputPos, inputPos);
    EXPECT_EQ (v.outputPos, outputPos);
    EXPECT_EQ (v.pitchRatio, 2.0f);
    EXPECT_EQ (v.synthesisHop, 128);
    EXPECT_EQ (v.ratioHistory[0], 2.0f);

    for (int i = 0; i < 128; ++i)
    {
        feed();
        ASSERT_EQ (out[0], 0.0f) << "call " << i << " after reset";
        ASSERT_EQ (out[1], 0.0f) << "call " << i << " after reset";
    }
}

TEST (ShiftVoice, ARatioBelowOneBinFallsSilent)
{
    ShiftVoice v (2048, 44100.0f);

    for (int i = 0; i < 6 * 2048; ++i)
    {
        const float in[2] { (float) std::sin (0.0628 * i), 0.0f };
        float out[2] {};
        // After 2048 calls at ratio 1 the ratio drops to 1e-10, which leaves no active bin; from
        // call 8192 on nothing may come out.
        v.setRatios (i < 2048 ? 1.0f : 1.0e-10f, 1.0f);
        v.process (in, out, 1);

        if (i >= 4 * 2048)
        {
            ASSERT_EQ (out[0], 0.0f) << "call " << i;
        }
    }

    EXPECT_EQ (v.activeBins, 0);
}

/*  Notes must not vanish when the pitch goes down. Below ratio 1 several analyses run between
    two syntheses, so a bin that one analysis finds starting (a transient, or the wrap of its
    count) must still restart at the next synthesis after later analyses have counted on, or it
    stays silent until the next restart that happens to fall in step. Ten bursts of a sine, half
    a second each with half a second of silence between: every burst comes out within 3 dB of
    the input's level and of the other bursts. */
TEST (ShiftVoice, EveryBurstOfASineSoundsBelowRatioOne)
{
    constexpr int n = 2048;
    const auto input = intervals::bursts::signal (n);

    for (float ratio : { 0.5f, 0.25f, 0.2f })
    {
        SCOPED_TRACE (testing::Message() << "ratio " << ratio);
        ShiftVoice v (n, 44100.0f);
        v.reset();
        std::vector<float> output (input.size());

        for (size_t i = 0; i < input.size(); ++i)
        {
            const float in[2] { input[i], 0.0f };
            float out[2] {};
            v.setRatios (ratio, 1.0f);
            v.process (in, out, 1);
            output[i] = out[0];
        }

        intervals::bursts::expectEven (intervals::bursts::levels (output, n), 3.0);
    }
}

TEST (ShiftVoice, MonoTouchesOnlyTheFirstChannel)
{
    ShiftVoice v (2048, 44100.0f);
    v.setRatios (1.5f, 1.2f);

    for (int i = 0; i < 4 * 2048; ++i)
    {
        const float in[2] { (float) std::sin (0.05 * i), 0.7f };
        float out[2] { 0.0f, 0.25f };
        v.process (in, out, 1);
        ASSERT_EQ (out[1], 0.25f);
    }

    // Lengths are those of each buffer: n for the input ring, 2n for the output ring, n + 1 for a
    // frame and m + 1 for magnitudes.
    const std::pair<const float*, int> channelOne[] = {
        { v.inputRing[1], 2048 }, { v.outputRing[1], 4096 }, { v.frame[1], 2049 },
        { v.magnitude[1], 1025 }, { v.phaseStep[1], 2048 }, { v.correctedMagnitude[1], 1025 },
        { v.previousPhasor[1], 2048 },
    };

    for (const auto& [buffer, length] : channelOne)
        for (int i = 0; i < length; ++i)
            ASSERT_EQ (buffer[i], 0.0f);

    // The synthesis makes the frames of both bands of both channels side by side, four to a
    // group (low 0, high 0, low 1, high 1): channel 1's two lanes stay empty, channel 0's not.
    bool channelZeroHeard = false;

    for (int i = 0; i <= 2048; ++i)
    {
        ASSERT_EQ (v.synthesisFrames[4 * i + 2], 0.0f) << "place " << i;
        ASSERT_EQ (v.synthesisFrames[4 * i + 3], 0.0f) << "place " << i;
        channelZeroHeard = channelZeroHeard || v.synthesisFrames[4 * i] != 0.0f;
    }

    EXPECT_TRUE (channelZeroHeard);

    // Without a second channel the transient sums are channel 0's magnitudes alone: at the
    // last analysis, previousSum took the fresh sums.
    for (int k = 0; k < v.activeBins; ++k)
        ASSERT_EQ (v.previousSum[k], v.magnitude[0][k]) << "bin " << k;
}

//==============================================================================
// A steady tone comes out at the interval of the ratio the engine makes from semitones,
// exp (semitones * 0.05776231), judged against 2^(semitones / 12) within its hops' error.
class ShiftVoicePitch : public ::testing::TestWithParam<intervals::Interval> {};

TEST_P (ShiftVoicePitch, SteadySineComesOutAtTheInterval)
{
    const auto c = GetParam();
    // Eight transform lengths of settling, then one second at 44.1 kHz; the tone is sought between
    // 0.94 and 1.06 times the expected frequency, about a semitone either way.
    const auto output = sineThroughVoice (std::exp ((float) c.semitones * 0.05776231f), 8 * 2048 + 44100);
    const double expected = 441.0 * std::pow (2.0, c.semitones / 12.0);
    const auto tone = measure::strongestTone (output.data() + 8 * 2048, 44100, 44100.0, expected * 0.94, expected * 1.06);
    EXPECT_NEAR (measure::cents (tone.frequency, expected), 0.0, c.toleranceCents()) << tone.frequency << " Hz for " << expected << " Hz";

    const auto peak = strongestComponent (output, 44100.0);
    // At most 1 % of the power may lie outside four bins of the peak.
    EXPECT_GT (peak.share, 0.99);
}

INSTANTIATE_TEST_SUITE_P (Intervals, ShiftVoicePitch, ::testing::ValuesIn ([]
{
    // The intervals at N = 2048 (44.1 kHz), and no shift at all.
    auto shifts = intervals::tables().front().intervals;
    shifts.push_back ({ 0, 256, 256 });
    return shifts;
}()));

TEST (ShiftVoice, AtRatioOneASteadyInputComesOutNSamplesLaterScaledByAbout104)
{
    constexpr int n = 2048;
    constexpr double rate = 44100.0;
    const auto output = sineThroughVoice (1.0f, 8 * n);

    auto input = [] (int i) { return i < 0 ? 0.0 : std::sin (2.0 * pi * 441.0 * i / rate); };

    // Least-squares gain of the output against the input delayed by a given number of samples,
    // over the last four transform lengths, and the relative error left: with gain g = xy / xx the
    // squared error is yy - g·xy.
    auto fit = [&] (int delay, double& gain, double& residual)
    {
        double xy = 0.0, xx = 0.0, yy = 0.0;

        for (int i = 4 * n; i < 8 * n; ++i)
        {
            const double x = input (i - delay), y = output[(size_t) i];
            xy += x * y;
            xx += x * x;
            yy += y * y;
        }

        gain = xy / xx;
        residual = std::sqrt (std::max (0.0, yy - gain * xy) / yy);
    };

    double gain = 0.0, residual = 0.0;
    fit (n, gain, residual);
    EXPECT_NEAR (gain, 1.04, 0.005);
    EXPECT_LT (residual, 1e-3);

    // One sample at 441 Hz shifts the phase by 2π × 441 / 44100 ≈ 0.063 rad, a residual near 6 %,
    // so a delay one off fails the 3 % bound and the delay is exactly n.
    for (int delay : { n - 1, n + 1 })
    {
        double otherGain = 0.0, otherResidual = 0.0;
        fit (delay, otherGain, otherResidual);
        EXPECT_GT (otherResidual, 0.03) << "delay " << delay;
    }
}

//==============================================================================
TEST (ShiftVoiceFormants, ARatioOfExactlyOneSkipsTheCorrection)
{
    struct Case { float formant; bool corrects; };
    // 1.0000001 and 0.99999994 are the floats next to 1 on either side, so any value other than
    // exactly 1 corrects.
    const Case cases[] = {
        { 1.0f, false },
        { 1.0000001f, true },
        { 0.99999994f, true },
        { 1.2f, true },
        { std::numeric_limits<float>::quiet_NaN(), false },
    };

    for (const auto& c : cases)
    {
        ShiftVoice v (2048, 44100.0f);
        v.reset();
        v.setRatios (1.0f, c.formant);

        // 256 calls are one analysis hop at n = 2048, so exactly one analysis has run.
        for (int i = 0; i < 256; ++i)
        {
            const float in[2] { (float) std::sin (0.1 * i), (float) std::cos (0.03 * i) };
            float out[2] {};
            v.process (in, out, 2);
        }

        bool anyCorrected = false;

        for (int k = 0; k < 1024; ++k)
            anyCorrected = anyCorrected || v.correctedMagnitude[0][k] != 0.0f;

        EXPECT_EQ (anyCorrected, c.corrects) << "formant " << c.formant;

        const float expectedApplied = c.corrects ? c.formant : 1.0f;
        EXPECT_EQ (v.appliedFormantRatio, expectedApplied) << "formant " << c.formant;
    }
}

TEST (ShiftVoiceFormants, AnAllSilentChannelHasTheFloorAsItsEnvelope)
{
    for (float formant : { 1.2f, 0.5f, 2.0f })
    {
        ShiftVoice v (2048, 48000.0f);
        v.reset();
        v.setRatios (1.0f, formant);
        const float in[2] {};
        float out[2] {};

        for (int i = 0; i < 256; ++i)
            v.process (in, out, 1);

        ASSERT_EQ (v.appliedFormantRatio, formant);

        for (int k = 0; k < 1024; ++k)
        {
            // A silent bin has magnitude 1e-5, so the smoothed envelope falls under the floor and
            // is held at 0.01; dividing by it and multiplying by it again gives back 1e-5.
            ASSERT_EQ (v.currentSum[k], 0.01f) << "bin " << k;
            ASSERT_EQ (v.magnitude[0][k], 1.0e-5f) << "bin " << k;
            ASSERT_NEAR (v.correctedMagnitude[0][k], 1.0e-5f, 1e-11f) << "bin " << k;
        }
    }
}

TEST (ShiftVoiceFormants, ARatioOfTwoDampsTheUpperHalf)
{
    ShiftVoice v (2048, 44100.0f);
    v.reset();
    v.setRatios (1.0f, 2.0f);
    std::mt19937 rng (9);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);

    for (int i = 0; i < 256; ++i)
    {
        const float in[2] { dist (rng), dist (rng) };
        float out[2] {};
        v.process (in, out, 2);
    }

    // Bins from M/2 read the envelope beyond its end: divided by their envelope, times 0.01.
    const float* env = v.currentSum;   // the envelope of the last channel corrected

    for (int k = 512; k < 1024; ++k)
        ASSERT_FLOAT_EQ (v.correctedMagnitude[1][k], v.magnitude[1][k] / env[k] * 0.01f) << "bin " << k;
}

//==============================================================================
struct ReferenceCase
{
    int n;
    float sampleRate;
    int channels;
};

class ShiftVoiceAgainstReference : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P (ShiftVoiceAgainstReference, OutputIsBitIdenticalToThePlainWrittenOrder)
{
    const auto c = GetParam();
    ShiftVoice voice (c.n, c.sampleRate);
    voice.reset();
    ReferenceVoice reference (voice);

    struct Segment { int calls; float pitch; float formant; };

    // Steady tones let counts climb to 254 and wrap (the slow ratio 0.2 gives many analyses);
    // level steps at segment starts make transients; the ratios cover both modes, the frame
    // floor, the silent extreme and formant correction up and down.
    const Segment schedule[] = {
        { 3000, 1.0f, 1.0f },      { 4000, 1.5f, 1.0f },  { 3000, 0.7f, 1.2f },
        { 16000, 0.2f, 1.0f },     { 3000, 2.0f, 0.8f },  { 2000, 96.0f, 1.0f },
        { 2000, 0.0f, 1.0f },      { 3000, 1.4983071f, 1.4983071f },
        { 3000, 0.5f, 2.0f },      { 2000, 1.0f, 1.0000001f },
    };

    std::mt19937 rng (77);
    std::uniform_real_distribution<float> noise (-1.0e-3f, 1.0e-3f);
    const double rate = c.sampleRate;
    // Calls scale with the transform length so larger n go through as many hops per segment.
    const int scale = c.n / 2048;
    int t = 0, segmentIndex = 0;

    for (const auto& s : schedule)
    {
        // The level cycles through 0.5, 0.75 and 1.0 from segment to segment, so each segment
        // start is a step that makes transients.
        const float level = 0.5f + 0.25f * (float) (segmentIndex++ % 3);

        for (int i = 0; i < s.calls * scale; ++i, ++t)
        {
            const float in[2] {
                level * (float) (0.5 * std::sin (2.0 * pi * 441.0 * t / rate) + 0.2 * std::sin (2.0 * pi * 1234.5 * t / rate)
                                 + 0.1 * std::sin (2.0 * pi * 5000.0 * t / rate)) + noise (rng),
                level * (float) (0.4 * std::sin (2.0 * pi * 300.0 * t / rate) + 0.3 * std::sin (2.0 * pi * 2500.0 * t / rate))
                    + noise (rng)
            };

            float got[2] {}, expected[2] {};
            voice.setRatios (s.pitch, s.formant);
            reference.setRatios (s.pitch, s.formant);
            voice.process (in, got, c.channels);
            reference.process (in, expected, c.channels);

            // memcmp compares bits, so even a zero of the other sign counts as a difference.
            ASSERT_EQ (std::memcmp (got, expected, sizeof (float) * (size_t) c.channels), 0)
                << "call " << t << ": " << got[0] << " against " << expected[0];
        }
    }

    // The run went through the renormalisation (count 254) and the wrap after 255.
    EXPECT_EQ (reference.maxCountSeen, 255);
}

namespace
{
enum class Input { tones, silence, constant };

struct GlideSegment
{
    int calls;   // at N = 2048; more in proportion at larger N
    float pitchFrom, pitchTo, formantFrom, formantTo;
    Input input;
    bool mono;
};

// Runs a voice and a reference side by side through the schedule; every output sample must be
// the same bits. Returns the highest stability count the reference reached.
int compareWithReference (const ReferenceCase& c, ReferenceVoice::Restarts restarts,
                          std::initializer_list<GlideSegment> schedule, unsigned seed)
{
    ShiftVoice voice (c.n, c.sampleRate);
    voice.reset();
    ReferenceVoice reference (voice, restarts);

    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> noise (-1.0e-3f, 1.0e-3f);
    const double rate = c.sampleRate;
    const int scale = c.n / 2048;
    int t = 0;

    for (const auto& s : schedule)
    {
        const int calls = s.calls * scale;
        // A mono segment overrides the case's channel count, so the count changes between
        // segments.
        const int channels = s.mono ? 1 : c.channels;

        for (int i = 0; i < calls; ++i, ++t)
        {
            const float along = (float) i / (float) calls;
            // Ratios glide linearly across the segment and are set on every call, so the logged
            // history changes from sample to sample.
            const float pitch = s.pitchFrom + (s.pitchTo - s.pitchFrom) * along;
            const float formant = s.formantFrom + (s.formantTo - s.formantFrom) * along;
            float in[2] { 0.0f, 0.0f };

            if (s.input == Input::tones)
            {
                in[0] = (float) (0.5 * std::sin (2.0 * pi * 441.0 * t / rate) + 0.2 * std::sin (2.0 * pi * 3100.0 * t / rate)) + noise (rng);
                in[1] = (float) (0.4 * std::sin (2.0 * pi * 300.0 * t / rate)) + noise (rng);
            }
            else if (s.input == Input::constant)
            {
                in[0] = in[1] = 0.25f;
            }

            float got[2] {}, expected[2] {};
            voice.setRatios (pitch, formant);
            reference.setRatios (pitch, formant);
            voice.process (in, got, channels);
            reference.process (in, expected, channels);

            EXPECT_EQ (std::memcmp (got, expected, sizeof (float) * (size_t) channels), 0)
                << "call " << t << ": " << got[0] << " against " << expected[0];

            // Stops at the first mismatch, so one divergence is reported once rather than on every
            // later call.
            if (::testing::Test::HasFailure())
                return reference.maxCountSeen;
        }
    }

    return reference.maxCountSeen;
}
} // namespace

TEST_P (ShiftVoiceAgainstReference, GlidesSilenceAndChannelChangesAreBitIdentical)
{
    // Ratios that move at every sample (the history then holds many values, some stretched
    // positions reach N), glides across 1 both ways, formant glides, stretches of exact silence
    // and of a constant level (where the envelope passes rest on fixed values), and a channel
    // count that changes between segments.
    compareWithReference (GetParam(), ReferenceVoice::Restarts::wait, {
        { 3000, 1.0f, 1.0f, 1.0f, 1.0f, Input::tones, false },
        { 4000, 1.0f, 0.4f, 1.0f, 1.3f, Input::tones, false },      // falling below 1
        { 3000, 0.4f, 0.9f, 1.3f, 0.7f, Input::tones, false },      // rising below 1
        { 4000, 0.9f, 2.5f, 0.7f, 1.6f, Input::tones, false },      // across 1
        { 3000, 2.5f, 1.2f, 1.6f, 1.6f, Input::silence, false },    // silence while gliding down
        { 3000, 1.2f, 1.2f, 1.6f, 0.9f, Input::constant, true },
        { 3000, 1.2f, 0.6f, 0.9f, 0.9f, Input::tones, true },
        { 4000, 0.6f, 0.6f, 1.1f, 1.1f, Input::silence, false },
        { 3000, 0.6f, 3.0f, 1.1f, 2.0f, Input::tones, false },
    }, 5);
}

/*  Keeping a restart until the next synthesis changes nothing while the ratio is 1 or above:
    a synthesis then runs between every two analyses, so the count it finds is the one the
    restart was called with. The voice must give the bits of a reference that restarts at a
    count of 0 alone, through transients, glides, silence, the frame floor, formant correction
    and the wrap of the counts (a steady stretch of more than 256 analyses). */
TEST_P (ShiftVoiceAgainstReference, AtRatiosOfOneAndAboveRestartsAreTakenAsBefore)
{
    // Twelve semitones through the semitone formula, a hair above 2.
    const float octave = std::exp (12.0f * 0.05776231f);
    const int highestCount = compareWithReference (GetParam(), ReferenceVoice::Restarts::onlyAtCountZero, {
        { 3000, 1.0f, 1.0f, 1.0f, 1.0f, Input::tones, false },
        { 70000, 1.5f, 1.5f, 1.0f, 1.0f, Input::tones, false },
        { 8000, 1.5f, 4.0f, 1.0f, 1.3f, Input::tones, false },
        { 3000, 2.0f, 2.0f, 0.8f, 0.8f, Input::silence, false },
        { 3000, 2.0f, 2.0f, 0.8f, 0.8f, Input::tones, false },
        { 2000, 96.0f, 96.0f, 1.0f, 1.0f, Input::tones, false },
        { 6000, 96.0f, 1.0f, 1.0f, 1.2f, Input::tones, true },
        { 3000, 1.2f, 1.2f, 1.6f, 0.9f, Input::constant, false },
        { 4000, octave, octave, 1.0f, 1.0f, Input::tones, false },
        { 3000, 1.0f, 1.0f, 1.0000001f, 1.0000001f, Input::tones, false },
    }, 11);

    // 255 shows a count reached the wrap during the long steady stretch.
    EXPECT_EQ (highestCount, 255);
}

// Each length at a matching rate, with the 48 kHz case in mono.
INSTANTIATE_TEST_SUITE_P (Voices, ShiftVoiceAgainstReference, ::testing::Values (
    ReferenceCase { 2048, 44100.0f, 2 },
    ReferenceCase { 2048, 48000.0f, 1 },
    ReferenceCase { 4096, 96000.0f, 2 },
    ReferenceCase { 8192, 192000.0f, 2 }));
