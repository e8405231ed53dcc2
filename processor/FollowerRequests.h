#pragma once

#include "BoundedQueue.h"
#include "RelaxedAtomic.h"
#include "WheelFollower.h"

#include <atomic>
#include <cstdint>

/*  Changes that other threads ask of a WheelFollower: a new range that keeps the sounding value
    (a range picked in the window, a state load, a host's automation), a jump after a typed value,
    and a state load's jump onto the loaded wheel.

    The audio thread steps the follower sample by sample, so it alone writes it: a change lands at
    the start of the audio thread's next block (applyTo), before its first sample, in the order
    asked. Any thread may ask, the audio thread included; none waits or touches the heap.

    A change also sets the wheel parameter, which a block reads once at its start and glides the
    follower toward. What is asked and what is set therefore go together in a Change: a block
    that starts while one is under way cannot tell whether the wheel value it reads goes with the
    requests it has, so it glides toward the wheel value it knows goes with its follower (that of
    the last request it applied, else the one it glided toward before), and the rest of the
    change lands at its next start. */
class FollowerRequests
{
public:
    // One change of the follower and its wheel parameter, from the moment it is made until the
    // object goes. Changes may nest; the outermost one ends the change.
    class Change
    {
    public:
        explicit Change (FollowerRequests& requestsToUse) noexcept;
        ~Change();

        // The range the follower has once everything asked so far has landed: what a new range
        // rescales the wheel parameter from.
        double range() const noexcept;

        // A new range (semitones) keeping the sounding value; `wheel` is the wheel parameter's
        // value, rescaled to match.
        void rescale (double newRange, float wheel) const noexcept;

        // Onto the wheel value, standing still.
        void jump (float wheel) const noexcept;

        // The target onto the wheel value, then the range stepped to `newRange` and the
        // follower jumped, as prepare puts it on its parameters.
        void resync (float wheel, double newRange) const noexcept;

        Change (const Change&) = delete;
        Change& operator= (const Change&) = delete;

    private:
        FollowerRequests& requests;
    };

    // The follower's thread, at the start of a block: applies what was asked, in order, and
    // returns the wheel value for the block to glide toward. `wheel` and `range` are the raw
    // values of the wheel and range parameters.
    float applyTo (WheelFollower& follower, const std::atomic<float>& wheel, const std::atomic<float>& range) noexcept;

    // Once the follower has been put on its parameters directly (prepare): the range it now has
    // and the wheel value it stands on.
    void restart (double range, float wheel) noexcept;

    static constexpr int capacity = 32;

private:
    struct Request
    {
        enum class Kind : uint8_t { rescale, jump, resync };

        Kind kind = Kind::jump;
        double value = 0.0;  // rescale, resync: the new range in semitones; jump: where to
        float wheel = 0.0f;  // the wheel parameter's value that goes with the follower after it
    };

    void push (const Request& request) noexcept;
    static void apply (WheelFollower& follower, const Request& request) noexcept;

    BoundedQueue<Request, capacity> queue;
    std::atomic<uint32_t> begun { 0 }, ended { 0 };
    std::atomic<bool> overflowed { false };
    RelaxedAtomic<double> askedRange { -1.0 };
    RelaxedAtomic<float> glideWheel { 0.5f };
};
