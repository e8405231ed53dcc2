/*
 * Checks a fixed-capacity queue in two ways. One thread fills and drains it over and over to check
 * first-in-first-out order, refusal when full and failure when empty. Then four writer threads
 * push tagged items while the main thread pops them and checks that each writer's counts arrive in
 * order, with none lost or repeated. A shared stop flag and a time ceiling let any thread give up
 * without hanging the joins.
 */
#include "processor/BoundedQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

TEST (BoundedQueue, GivesItemsBackInTheOrderTheyCameAndRefusesOnceFull)
{
    // The second template argument is the capacity, so eight pushes fill it.
    BoundedQueue<int, 8> queue;
    int item = 0;
    EXPECT_FALSE (queue.pop (item));

    // Many laps round the cells, each filling the queue to the brim.
    int next = 0, expected = 0;
    for (int lap = 0; lap < 100; ++lap)
    {
        for (int i = 0; i < 8; ++i)
            ASSERT_TRUE (queue.push (next++)) << "lap " << lap;
        // The refused -1 must never be popped: the pops below expect only the running counts that
        // start at 0.
        ASSERT_FALSE (queue.push (-1)) << "a ninth item went into eight cells, lap " << lap;

        for (int i = 0; i < 8; ++i)
        {
            ASSERT_TRUE (queue.pop (item));
            ASSERT_EQ (item, expected++);
        }
        // After eight pops of eight pushes the queue is empty again, so the next lap starts from
        // the same fill level.
        ASSERT_FALSE (queue.pop (item));
    }
}

TEST (BoundedQueue, ManyWritersAndOneReaderLoseNothingRepeatNothingAndKeepEachWritersOrder)
{
    struct Item { int writer = -1; int count = -1; };
    constexpr int writers = 4, itemsEach = 50000;
    BoundedQueue<Item, 16> queue;

    // A hung run ends at the ceiling; a busy machine only takes longer.
    const auto ceiling = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    // Set by the reader on a bad item or at the end, so writers still retrying a full queue leave
    // their loops and can be joined.
    std::atomic<bool> stop { false };
    const auto giveUp = [&] { return stop.load() || std::chrono::steady_clock::now() > ceiling; };

    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w)
        threads.emplace_back ([&queue, &giveUp, w]
        {
            // Each writer pushes counts 0 to 49999 in turn and retries a refused push after a
            // yield, so no count is skipped unless the run gives up.
            for (int n = 0; n < itemsEach && ! giveUp(); ++n)
                while (! queue.push ({ w, n }) && ! giveUp())
                    std::this_thread::yield();
        });

    // Holds each writer's next expected count. A writer pushes its counts in sequence, so with
    // FIFO order they must arrive as 0, 1, 2 and so on.
    std::vector<int> nextOf (writers, 0);
    int taken = 0;
    Item item;
    while (taken < writers * itemsEach && ! giveUp())
    {
        if (! queue.pop (item))
        {
            std::this_thread::yield();
            continue;
        }

        // The writer index is range-checked before it indexes nextOf, so a damaged item fails the
        // test instead of reading out of bounds.
        const bool known = item.writer >= 0 && item.writer < writers;
        if (! known || item.count != nextOf[static_cast<size_t> (item.writer)])
        {
            ADD_FAILURE() << "item " << item.count << " of writer " << item.writer << " came after "
                          << taken << " others: out of order, lost or repeated";
            stop = true;
            break;
        }
        ++nextOf[static_cast<size_t> (item.writer)];
        ++taken;
    }
    // Set on every path, including normal completion, before the joins below.
    stop = true;

    for (auto& thread : threads)
        thread.join();

    // Four writers of 50000 items each make 200000.
    EXPECT_EQ (taken, writers * itemsEach) << "the run reached its ceiling or failed";
    // Every pushed item has been taken, so nothing may remain.
    EXPECT_FALSE (queue.pop (item));
}
