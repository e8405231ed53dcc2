/*
 * Runs a host-like audio thread. The thread sleeps on a condition variable until run hands it a
 * job, then processes each block of noise through the play function and counts that block's heap,
 * system-write and lock calls. After that it marks the stretch finished and goes back to waiting.
 * run blocks until that flag is set, either running the message loop or waiting plainly. The free
 * functions turn the per-block counts into one-line failure messages.
 */
#include "CountedAudioThread.h"

#include "AllocationCounter.h"
#include "MessageLoop.h"
#include "SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <sstream>
#include <utility>

// input holds one growing sample vector per channel. buffer is the single block-sized buffer that
// every block is copied into and played from.
CountedAudioThread::CountedAudioThread (int numChannels, int size, PlayBlock playToUse, std::function<void()> idleToUse)
    : channels (numChannels), blockSize (size), play (std::move (playToUse)), idle (std::move (idleToUse)),
      buffer (numChannels, size), input (static_cast<size_t> (numChannels)), thread ([this] { serve(); })
{
}

// stopping is set under the mutex so serve cannot miss it between checking its predicate and
// waiting. serve checks it only between jobs, so the join also waits out any stretch in progress.
CountedAudioThread::~CountedAudioThread()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        stopping = true;
    }
    wake.notify_all();
    thread.join();
}

Stretch CountedAudioThread::run (const std::vector<HostBlock>& blocks, MessageThread messageThread)
{
    // Everything the thread reads or writes is made here, before it starts: the test host holds
    // itself to the rule it checks.
    const auto length = static_cast<int> (blocks.size()) * blockSize;
    Stretch stretch;
    stretch.calls.resize (blocks.size());
    // This is the input length before this stretch's noise is appended, so each stretch reads on
    // from where the last one ended. For example, after one stretch of 10 blocks of 512, the next
    // starts at 5120.
    stretch.firstSample = static_cast<int64_t> (input[0].size());
    stretch.output.setSize (channels, length);
    // The seed is 7 plus the stretch index, so stretch n gets the same noise on every thread.
    // Channel c takes the slice from c times length up to (c + 1) times length.
    const auto noise = measure::noise (static_cast<size_t> (channels * length), 7 + static_cast<unsigned> (stretches++));
    for (size_t c = 0; c < input.size(); ++c)
        input[c].insert (input[c].end(), noise.begin() + static_cast<std::ptrdiff_t> (c) * length,
                         noise.begin() + static_cast<std::ptrdiff_t> (c + 1) * length);

    // Cleared before the job is published. Otherwise both waits below could see the last stretch's
    // true and return at once.
    finished = false;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // The thread keeps pointers to blocks and to the local stretch. These stay valid only
        // because run does not return until the thread has finished with them.
        job = { &blocks, &stretch };
    }
    wake.notify_all();

    // A slow thread is waited for; one that hangs has been reported before the wait hangs too.
    const auto inTime = messageThread == MessageThread::runsItsLoop
                            ? MessageLoop::runUntil ([this] { return finished.load(); }, idle)
                            : waitPlainly (MessageLoop::ceilingMilliseconds);
    EXPECT_TRUE (inTime) << "the audio thread did not get through its " << blocks.size() << " blocks before the ceiling";
    // Waits on past the ceiling until the thread is done, because process still writes into
    // stretch, a local of this call.
    while (! waitPlainly (MessageLoop::ceilingMilliseconds))
    {
    }
    return stretch;
}

float CountedAudioThread::inputAt (int channel, int64_t sample) const
{
    // The sample index counts across every stretch this thread has run.
    return input[static_cast<size_t> (channel)][static_cast<size_t> (sample)];
}

// Waits for the stretch to finish, or for the ceiling; returns whether it finished.
bool CountedAudioThread::waitPlainly (int milliseconds)
{
    std::unique_lock<std::mutex> lock (mutex);
    // serve sets finished under the same mutex, so a completion cannot slip between the predicate
    // check and the wait. On timeout the predicate's last result is returned.
    return wake.wait_for (lock, std::chrono::milliseconds (milliseconds), [this] { return finished.load(); });
}

void CountedAudioThread::serve()
{
    for (;;)
    {
        Job current;
        {
            std::unique_lock<std::mutex> lock (mutex);
            // The predicate covers spurious wakeups and a notify that was sent before this wait
            // began.
            wake.wait (lock, [this] { return stopping || job.blocks != nullptr; });
            if (stopping)
                return;
            // Taking the job empties it, so after finishing the loop waits for the next run
            // instead of replaying the same blocks.
            current = std::exchange (job, {});
        }

        // Processing happens outside the lock, so run and the destructor can take the mutex
        // meanwhile.
        process (*current.blocks, *current.stretch);

        {
            const std::lock_guard<std::mutex> lock (mutex);
            finished = true;
        }
        wake.notify_all();
    }
}

void CountedAudioThread::process (const std::vector<HostBlock>& blocks, Stretch& stretch)
{
    for (size_t b = 0; b < blocks.size(); ++b)
    {
        // This is the block's offset within the stretch; block 3 of 512-sample blocks starts at
        // 1536.
        const auto at = static_cast<int> (b) * blockSize;
        for (int c = 0; c < channels; ++c)
            buffer.copyFrom (c, 0, input[static_cast<size_t> (c)].data() + stretch.firstSample + at, blockSize);

        // Made after the input copy and read before the output copy, so only the play call is
        // counted.
        const AllocationCounter counter;
        play (buffer, blocks[b]);
        stretch.calls[b] = { counter.count(), counter.frees(), counter.systemWrites(), counter.lockCalls() };

        for (int c = 0; c < channels; ++c)
            stretch.output.copyFrom (c, at, buffer, c, 0, blockSize);
    }
}

std::vector<HostBlock> restFor (double seconds, double sampleRate, int blockSize)
{
    // Rounds up to cover at least the time asked. For example, 1 s at 48000 Hz in blocks of 512 is
    // 93.75, giving 94 blocks with no moves, no bypass and no MIDI.
    return std::vector<HostBlock> (static_cast<size_t> (std::ceil (seconds * sampleRate / blockSize)));
}

std::string describe (const std::vector<BlockCalls>& calls)
{
    // Locks are left out here, since they are compared between stretches rather than held to none.
    BlockCalls total;
    int64_t blocksWithCalls = 0, first = -1;
    for (size_t b = 0; b < calls.size(); ++b)
    {
        total.allocations += calls[b].allocations;
        total.frees += calls[b].frees;
        total.systemWrites += calls[b].systemWrites;
        // A block counts once if any of its three counts is non-zero.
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
    // Zeroed counts of the same length give the exact text a clean stretch would produce, which
    // callers can compare describe's line against.
    return describe (std::vector<BlockCalls> (stretch.calls.size()));
}

int64_t lockCalls (const Stretch& stretch)
{
    int64_t total = 0;
    for (const auto& block : stretch.calls)
        total += block.locks;
    return total;
}

std::string lockCallsAgainst (const Stretch& reference, const std::string& referenceName,
                              const Stretch& compared, const std::string& comparedName)
{
    std::ostringstream text;
    // Stretches of different lengths are reported by their sizes alone, with no block-by-block
    // comparison.
    if (reference.calls.size() != compared.calls.size())
    {
        text << reference.calls.size() << " blocks " << referenceName << ", " << compared.calls.size() << " " << comparedName;
        return text.str();
    }

    int64_t blocksThatDiffer = 0, first = -1;
    for (size_t b = 0; b < reference.calls.size(); ++b)
    {
        if (reference.calls[b].locks != compared.calls[b].locks)
        {
            ++blocksThatDiffer;
            if (first < 0)
                first = static_cast<int64_t> (b);
        }
    }
    // An empty result means every block took the same number of locks in both stretches.
    if (first < 0)
        return {};

    const auto at = static_cast<size_t> (first);
    text << "block " << first << " took " << compared.calls[at].locks << " locks " << comparedName << " and "
         << reference.calls[at].locks << " " << referenceName << " (" << blocksThatDiffer << " of blocks 0 to "
         << reference.calls.size() - 1 << " differ; " << lockCalls (compared) << " locks in all " << comparedName << ", "
         << lockCalls (reference) << " " << referenceName << ")";
    return text.str();
}
