#pragma once

#include "processor/MorvelanteAudioProcessor.h"
#include "AllocationCounter.h"
#include "SignalAnalysis.h"

#include <cmath>
#include <cstdint>
#include <iomanip>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// A host's audio stream: blocks of noise at 48 kHz, every heap call made in the block calls
// counted, and what goes into and comes out of channel 0 kept for listening to.
class CountedStream
{
public:
    static constexpr double streamRate = 48000.0;
    static constexpr int streamBlock = 256;

    explicit CountedStream (int numChannels) : block (numChannels, streamBlock) {}

    void play (MorvelanteAudioProcessor& processor, double seconds)
    {
        const auto count = static_cast<int> (std::ceil (seconds * streamRate / streamBlock));
        for (int b = 0; b < count; ++b)
        {
            for (int c = 0; c < block.getNumChannels(); ++c)
                for (int i = 0; i < streamBlock; ++i)
                    block.setSample (c, i, unit (random) - 0.5f);
            input.insert (input.end(), block.getReadPointer (0), block.getReadPointer (0) + streamBlock);
            midi.clear();

            const AllocationCounter counter;
            processor.processBlock (block, midi);
            const auto allocations = counter.count(), frees = counter.frees();
            heapCallsPerBlock.push_back ({ allocations, frees });

            output.insert (output.end(), block.getReadPointer (0), block.getReadPointer (0) + streamBlock);
        }
    }

    // Seconds of audio played so far.
    double now() const { return static_cast<double> (output.size()) / streamRate; }

    // The output's level against the input's as it comes out of the plug-in (later by the
    // latency), between two times of the output in seconds.
    double gainBetween (double from, double to, int latency) const
    {
        const auto first = static_cast<int> (from * streamRate);
        const auto length = static_cast<int> (to * streamRate) - first;
        return measure::rms (output.data() + first, length) / measure::rms (input.data() + first - latency, length);
    }

    // The blocks that called the heap, from the block that starts at a time of the stream on.
    int blocksTouchingTheHeap (double from = 0.0) const
    {
        int touching = 0;
        for (auto b = firstBlockAt (from); b < heapCallsPerBlock.size(); ++b)
            touching += heapCallsPerBlock[b].first + heapCallsPerBlock[b].second > 0 ? 1 : 0;
        return touching;
    }

    // What those blocks did, for a failure message.
    std::string heapCalls (double from = 0.0) const
    {
        int64_t allocations = 0, frees = 0;
        double first = -1.0;
        for (auto b = firstBlockAt (from); b < heapCallsPerBlock.size(); ++b)
        {
            allocations += heapCallsPerBlock[b].first;
            frees += heapCallsPerBlock[b].second;
            if (first < 0.0 && heapCallsPerBlock[b].first + heapCallsPerBlock[b].second > 0)
                first = static_cast<double> (b * streamBlock) / streamRate;
        }

        std::ostringstream text;
        text << std::fixed << std::setprecision (3) << allocations << " allocations and " << frees << " frees in "
             << blocksTouchingTheHeap (from) << " of the " << heapCallsPerBlock.size() - firstBlockAt (from) << " blocks from "
             << from << " s on (" << streamBlock << " samples at " << static_cast<int> (streamRate) << " Hz)";
        if (first >= 0.0)
            text << ", the first at " << first << " s";
        return text.str();
    }

    std::vector<float> input, output;

private:
    static size_t firstBlockAt (double time) { return static_cast<size_t> (std::lround (time * streamRate / streamBlock)); }

    std::vector<std::pair<int64_t, int64_t>> heapCallsPerBlock; // allocations, frees
    juce::AudioBuffer<float> block;
    juce::MidiBuffer midi;
    std::mt19937 random { 23 };
    std::uniform_real_distribution<float> unit { 0.0f, 1.0f };
};
