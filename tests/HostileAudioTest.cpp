#include "processor/MorvelanteAudioProcessor.h"
#include "AllocationCounter.h"
#include "ChannelLayout.h"
#include "SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

/*  What hosts do to a plug-in besides the plain 44.1 kHz, 512-sample run: any sample rate from
    22.05 to 384 kHz, blocks of any size up to the one announced and changing from block to
    block, empty blocks, prepare again without a release, mono or stereo. The plug-in must not
    crash, must not allocate after prepare, must keep its output aligned with the latency it
    reports, and must never put a NaN, an infinity or a denormal into the host's buffer. */

namespace
{
constexpr double hostileRates[] = { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 384000.0 };
constexpr int largestBlock = 8192;

// Block sizes as an erratic host sends them: empty blocks, single samples, odd sizes, and the
// largest one announced at prepare.
class BlockSizes
{
public:
    explicit BlockSizes (unsigned seed) : random (seed) {}

    int next()
    {
        static constexpr int typical[] = { 0, 1, 2, 3, 17, 64, 255, 256, 1000, 4096, largestBlock };
        if (random() % 3 == 0)
            return std::uniform_int_distribution<int> (1, largestBlock) (random);
        return typical[random() % std::size (typical)];
    }

private:
    std::mt19937 random;
};

bool isNormalOrZero (float x)
{
    const int kind = std::fpclassify (x);
    return kind == FP_NORMAL || kind == FP_ZERO;
}

struct Rig
{
    explicit Rig (int numChannels) : channels (numChannels)
    {
        EXPECT_TRUE (setChannels (processor, channels));
        block.setSize (channels, largestBlock);
        midi.ensureSize (4096);
    }

    void set (const char* id, float value) { processor.setParameterFromValue (id, value); }

    // Runs `input` through every channel in blocks of erratic sizes, with `midiFor` giving the
    // MIDI of a block. Returns channel 0 of the output; counts the audio thread's heap calls
    // and the output samples that are not normal numbers or zero, across all channels.
    template <typename MidiFor>
    std::vector<float> run (const std::vector<float>& input, BlockSizes& sizes, MidiFor&& midiFor)
    {
        std::vector<float> output (input.size());
        size_t start = 0;
        for (int index = 0; start < input.size(); ++index)
        {
            const int n = static_cast<int> (std::min<size_t> (static_cast<size_t> (sizes.next()), input.size() - start));
            block.setSize (channels, n, false, false, true);
            for (int c = 0; c < channels; ++c)
                block.copyFrom (c, 0, input.data() + start, n);
            midi.clear();
            midiFor (index, midi);

            const AllocationCounter counter;
            processor.processBlock (block, midi);
            heapCalls += counter.count() + counter.frees();

            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < n; ++i)
                    badSamples += isNormalOrZero (block.getSample (c, i)) ? 0 : 1;
            std::copy (block.getReadPointer (0), block.getReadPointer (0) + n, output.begin() + static_cast<long> (start));
            start += static_cast<size_t> (n);
        }
        return output;
    }

    std::vector<float> run (const std::vector<float>& input, BlockSizes& sizes)
    {
        return run (input, sizes, [] (int, juce::MidiBuffer&) {});
    }

    int channels;
    MorvelanteAudioProcessor processor;
    juce::AudioBuffer<float> block;
    juce::MidiBuffer midi;
    int64_t heapCalls = 0; // allocations and frees
    int64_t badSamples = 0;
};

} // namespace

// One processor goes through every rate in turn, prepared again each time without a release:
// after each prepare the dry signal comes out exactly the reported latency later.
TEST (HostileAudio, LatencyIsTheMeasuredDelayAtEveryRateAndBlockPattern)
{
    if (! AllocationCounter::available())
        std::cerr << "allocation counting is not available in this build; checking the latency only\n";

    for (const int channels : { 2, 1 })
    {
        Rig rig (channels);
        rig.set ("mixerPar", 0.0f);
        rig.set ("mainWheelPar", 0.8f); // the voices run; the mixer hides them
        BlockSizes sizes (static_cast<unsigned> (channels));

        for (const double rate : hostileRates)
        {
            rig.processor.prepareToPlay (rate, largestBlock);
            const int latency = rig.processor.getLatencySamples();
            EXPECT_EQ (latency, ShiftEngine::fftSizeFor (static_cast<float> (rate))) << rate;

            const auto input = measure::noise (static_cast<size_t> (3 * latency + largestBlock), 7);
            const auto output = rig.run (input, sizes);
            EXPECT_EQ (measure::delayOf (input, output, static_cast<size_t> (latency + largestBlock)), latency)
                << rate << " Hz, " << channels << " channel(s)";
        }

        EXPECT_EQ (rig.heapCalls, 0) << channels << " channel(s)";
        EXPECT_EQ (rig.badSamples, 0) << channels << " channel(s)";
    }
}

// The wet path at full tilt: both wheels off centre with the timbre wheel on, Multi mode with
// notes coming and going (chords of one note more than there are voices, each let go before the
// next), pitch bends, then silence long enough for every decay to reach the denormal
// range; prepare comes again in the middle of it at the same rate.
TEST (HostileAudio, OutputIsAlwaysNormalOrZeroAndNothingAllocates)
{
    if (! AllocationCounter::available())
        std::cerr << "allocation counting is not available in this build; checking the output only\n";

    for (const double rate : hostileRates)
    {
        for (const int channels : { 2, 1 })
        {
            Rig rig (channels);
            rig.set ("mainRange", 5.0f);
            rig.set ("mainWheelPar", 0.6f);
            rig.set ("timbWheelPar", 0.3f);
            rig.set ("toggleSize", 1.0f);
            rig.set ("midiOptions", 0.0f);
            rig.set ("mixerPar", 0.7f);
            BlockSizes sizes (static_cast<unsigned> (rate) + static_cast<unsigned> (channels));

            const auto length = static_cast<size_t> (rate * 0.4);
            auto signal = measure::noise (length, 3);
            // A stretch of input denormals, then true silence for the tails to decay in.
            for (size_t i = length / 4; i < length / 2; ++i)
                signal[i] = signal[i] * 1.0e-38f;
            for (size_t i = length / 2; i < length; ++i)
                signal[i] = 0.0f;

            // Every third block brings a chord of nine notes, a fourth higher each time: the
            // ninth finds all eight slots taken and is dropped (later chords may also find keys
            // and slots still fading out from the one before). Two blocks later the whole chord
            // is let go, the dropped note too, and its slots fade out.
            int fullChords = 0, freedSlots = 0;
            std::array<bool, 8> wasActive {};
            const auto notes = [&] (int index, juce::MidiBuffer& midi) {
                static constexpr int chord[] = { 0, 2, 4, 5, 7, 9, 11, 12, 14 };
                const int root = 30 + (index / 3 * 5) % 50;
                if (index % 3 == 0)
                    for (const int step : chord)
                        midi.addEvent (juce::MidiMessage::noteOn (1, root + step, 0.8f), 0);
                if (index % 3 == 2)
                    for (const int step : chord)
                        midi.addEvent (juce::MidiMessage::noteOff (1, root + step), 0);
                if (index % 11 == 0)
                    midi.addEvent (juce::MidiMessage::pitchWheel (1, (index * 977) % 16384), 0);

                // What the blocks so far have left in the slots.
                const auto& slots = rig.processor.voiceSlots;
                fullChords += std::all_of (slots.begin(), slots.end(), [] (const VoiceSlot& slot) { return slot.active; }) ? 1 : 0;
                for (size_t k = 0; k < slots.size(); ++k)
                {
                    freedSlots += wasActive[k] && ! slots[k].active ? 1 : 0;
                    wasActive[k] = slots[k].active;
                }
            };

            rig.processor.prepareToPlay (rate, largestBlock);
            rig.run (signal, sizes, notes);
            rig.processor.prepareToPlay (rate, largestBlock); // again, without a release
            wasActive = {};
            rig.run (signal, sizes, notes);

            EXPECT_EQ (rig.heapCalls, 0) << rate << " Hz, " << channels << " channel(s)";
            EXPECT_EQ (rig.badSamples, 0) << rate << " Hz, " << channels << " channel(s)";
            EXPECT_GT (fullChords, 0) << rate << " Hz, " << channels << " channel(s): no chord ever took every slot";
            EXPECT_GT (freedSlots, 0) << rate << " Hz, " << channels << " channel(s): no released note ever faded out";
        }
    }
}

// Empty blocks and buffers without channels are calls like any other: nothing moves, nothing
// breaks, and the stream goes on where it was.
TEST (HostileAudio, EmptyBlocksChangeNothing)
{
    Rig rig (2);
    rig.set ("mixerPar", 0.0f);
    rig.processor.prepareToPlay (44100.0, largestBlock);

    const auto input = measure::noise (3 * 2048, 9);
    BlockSizes sizes (5);
    std::vector<float> output;
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> empty (2, 0);
    juce::AudioBuffer<float> noChannels (0, 64);
    for (size_t start = 0; start < input.size(); start += 100)
    {
        const AllocationCounter counter;
        rig.processor.processBlock (empty, midi);
        rig.processor.processBlock (noChannels, midi);
        rig.heapCalls += counter.count() + counter.frees();

        const auto part = rig.run (std::vector<float> (input.begin() + static_cast<long> (start),
                                                       input.begin() + static_cast<long> (std::min (start + 100, input.size()))),
                                   sizes);
        output.insert (output.end(), part.begin(), part.end());
    }
    EXPECT_EQ (measure::delayOf (input, output, 2048), 2048);

    // The defaults hold both wheels at rest in Single mode, so the crossfade to the plain delayed
    // input ran to its end in these blocks; neither they nor the empty ones touched the heap.
    EXPECT_EQ (rig.processor.restFade, 1.0f);
    EXPECT_EQ (rig.heapCalls, 0);
}
