#include "HostAudioThread.h"

#include "AllocationCounter.h"
#include "MessageLoop.h"
#include "SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <utility>

namespace
{
constexpr int mixerParameter = 13; // as hosts number it
} // namespace

HostAudioThread::HostAudioThread (HostedPlugin& p, int size)
    : plugin (p), blockSize (size), buffer (2, size), thread ([this] { serve(); })
{
}

HostAudioThread::~HostAudioThread()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        stopping = true;
    }
    wake.notify_all();
    thread.join();
}

Stretch HostAudioThread::run (const std::vector<HostBlock>& blocks, MessageThread messageThread)
{
    // Everything the thread reads or writes is made here, before it starts: the test host holds
    // itself to the rule it checks.
    const auto length = static_cast<int> (blocks.size()) * blockSize;
    Stretch stretch;
    stretch.calls.resize (blocks.size());
    stretch.firstSample = static_cast<int64_t> (input[0].size());
    stretch.output.setSize (2, length);
    const auto noise = measure::noise (2 * static_cast<size_t> (length), 7 + static_cast<unsigned> (stretches++));
    for (size_t c = 0; c < 2; ++c)
        input[c].insert (input[c].end(), noise.begin() + static_cast<std::ptrdiff_t> (c) * length,
                         noise.begin() + static_cast<std::ptrdiff_t> (c + 1) * length);

    finished = false;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        job = { &blocks, &stretch };
    }
    wake.notify_all();

    // A slow thread is waited for; one that hangs has been reported before the wait hangs too.
    const auto inTime = messageThread == MessageThread::runsItsLoop
                            ? MessageLoop::runUntil ([this] { return finished.load(); }, [this] { plugin.idle(); })
                            : waitPlainly (MessageLoop::ceilingMilliseconds);
    EXPECT_TRUE (inTime) << "the audio thread did not get through its " << blocks.size() << " blocks before the ceiling";
    while (! waitPlainly (MessageLoop::ceilingMilliseconds))
    {
    }
    return stretch;
}

float HostAudioThread::inputAt (int channel, int64_t sample) const
{
    return input[static_cast<size_t> (channel)][static_cast<size_t> (sample)];
}

// Waits for the stretch to finish, or for the ceiling; returns whether it finished.
bool HostAudioThread::waitPlainly (int milliseconds)
{
    std::unique_lock<std::mutex> lock (mutex);
    return wake.wait_for (lock, std::chrono::milliseconds (milliseconds), [this] { return finished.load(); });
}

void HostAudioThread::serve()
{
    for (;;)
    {
        Job current;
        {
            std::unique_lock<std::mutex> lock (mutex);
            wake.wait (lock, [this] { return stopping || job.blocks != nullptr; });
            if (stopping)
                return;
            current = std::exchange (job, {});
        }

        process (*current.blocks, *current.stretch);

        {
            const std::lock_guard<std::mutex> lock (mutex);
            finished = true;
        }
        wake.notify_all();
    }
}

void HostAudioThread::process (const std::vector<HostBlock>& blocks, Stretch& stretch)
{
    for (size_t b = 0; b < blocks.size(); ++b)
    {
        const auto at = static_cast<int> (b) * blockSize;
        const AllocationCounter counter;
        const auto& block = blocks[b];
        for (const auto& move : block.moves)
            plugin.setParameterValue (move.parameter, move.value);
        if (block.bypassed != bypassed)
            plugin.setBypassed (bypassed = block.bypassed);

        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, input[static_cast<size_t> (c)].data() + stretch.firstSample + at, blockSize);
        plugin.process (buffer, block.midi);

        stretch.calls[b] = { counter.count(), counter.frees(), counter.systemWrites() };
        for (int c = 0; c < 2; ++c)
            stretch.output.copyFrom (c, at, buffer, c, 0, blockSize);
    }
}

std::vector<HostBlock> warmUp (HostedPlugin& plugin, const std::vector<HostBlock>& blocksToCome)
{
    int mostEvents = 1;
    for (const auto& block : blocksToCome)
        mostEvents = std::max (mostEvents, block.midi.getNumEvents());

    const float was = plugin.parameterValue (mixerParameter);
    std::vector<HostBlock> blocks (2);
    blocks[0].moves.push_back ({ mixerParameter, was > 0.5f ? 0.0f : 1.0f });
    for (int e = 0; e < mostEvents; ++e)
        blocks[0].midi.addEvent (juce::MidiMessage::aftertouchChange (1, 60, 0), e);
    blocks[1].moves.push_back ({ mixerParameter, was });
    return blocks;
}

std::string describe (const std::vector<BlockCalls>& calls)
{
    BlockCalls total;
    int64_t blocksWithCalls = 0, first = -1;
    for (size_t b = 0; b < calls.size(); ++b)
    {
        total.allocations += calls[b].allocations;
        total.frees += calls[b].frees;
        total.systemWrites += calls[b].systemWrites;
        if (calls[b].allocations + calls[b].frees + calls[b].systemWrites > 0)
        {
            ++blocksWithCalls;
            if (first < 0)
                first = static_cast<int64_t> (b);
        }
    }

    std::ostringstream text;
    text << total.allocations << " allocations, " << total.frees << " frees and " << total.systemWrites
         << " writes to the system in " << blocksWithCalls << " of blocks 0 to " << calls.size() - 1;
    if (first >= 0)
    {
        const auto& at = calls[static_cast<size_t> (first)];
        text << ", the first in block " << first << " (" << at.allocations << " allocations, " << at.frees << " frees, "
             << at.systemWrites << " writes)";
    }
    return text.str();
}

std::string noCalls (const Stretch& stretch)
{
    return describe (std::vector<BlockCalls> (stretch.calls.size()));
}
