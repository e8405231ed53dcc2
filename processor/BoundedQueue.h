#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

/*  A first-in first-out queue of a fixed number of items that any number of threads write and
    one thread at a time reads, without a lock and without the heap: the audio thread may be
    either, and must never wait for another thread.

    Each cell carries a sequence number that says whose turn it is: a writer claims the next
    cell by advancing the write position and publishes the item by advancing the cell's number;
    the reader takes a cell only once it is published and hands it back by advancing the number
    a lap. A writer stopped between claiming and publishing delays the reader at that cell (it
    finds the queue empty there and takes the rest later) but never blocks another writer. */
template <typename Item, size_t capacity>
class BoundedQueue
{
    static_assert (capacity >= 2 && (capacity & (capacity - 1)) == 0, "the capacity must be a power of two");

public:
    BoundedQueue() noexcept
    {
        for (size_t i = 0; i < capacity; ++i)
            cells[i].sequence.store (i, std::memory_order_relaxed);
    }

    // Any thread. False when the queue is full: the item is not queued.
    bool push (const Item& item) noexcept
    {
        auto position = writePosition.load (std::memory_order_relaxed);

        for (;;)
        {
            auto& cell = cells[position & mask];
            const auto lead = distance (cell.sequence.load (std::memory_order_acquire), position);

            if (lead == 0)
            {
                if (writePosition.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
                {
                    cell.item = item;
                    cell.sequence.store (position + 1, std::memory_order_release);
                    return true;
                }
            }
            else if (lead < 0)
            {
                return false; // the reader has not handed this cell back yet
            }
            else
            {
                position = writePosition.load (std::memory_order_relaxed);
            }
        }
    }

    // One thread at a time. False when there is no published item at the head.
    bool pop (Item& item) noexcept
    {
        const auto position = readPosition.load (std::memory_order_relaxed);
        auto& cell = cells[position & mask];

        if (distance (cell.sequence.load (std::memory_order_acquire), position + 1) < 0)
            return false;

        item = cell.item;
        cell.sequence.store (position + capacity, std::memory_order_release);
        readPosition.store (position + 1, std::memory_order_relaxed);
        return true;
    }

    static constexpr size_t size() noexcept { return capacity; }

private:
    static constexpr size_t mask = capacity - 1;

    // The positions wrap around; their difference, taken signed, stays meaningful.
    static std::ptrdiff_t distance (size_t a, size_t b) noexcept
    {
        return static_cast<std::ptrdiff_t> (a - b);
    }

    struct Cell
    {
        std::atomic<size_t> sequence { 0 };
        Item item {};
    };

    std::array<Cell, capacity> cells;
    std::atomic<size_t> writePosition { 0 };
    std::atomic<size_t> readPosition { 0 }; // written by the reader only; atomic for a reader that moves between threads
};
