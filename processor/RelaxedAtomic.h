#pragma once

#include <atomic>

// A value that the audio thread and the message thread both touch without a lock.
// Each read and write is whole and relaxed: no ordering is implied between two values,
// which matches how the processor uses them (single flags and numbers, each meaningful alone).
template <typename T>
class RelaxedAtomic
{
public:
    constexpr RelaxedAtomic (T initial = T {}) noexcept : value (initial) {}

    RelaxedAtomic (const RelaxedAtomic& other) noexcept : value (other.load()) {}
    RelaxedAtomic& operator= (const RelaxedAtomic& other) noexcept { store (other.load()); return *this; }

    RelaxedAtomic& operator= (T newValue) noexcept { store (newValue); return *this; }
    operator T() const noexcept { return load(); }

    T load() const noexcept            { return value.load (std::memory_order_relaxed); }
    void store (T newValue) noexcept   { value.store (newValue, std::memory_order_relaxed); }

private:
    std::atomic<T> value;
};
