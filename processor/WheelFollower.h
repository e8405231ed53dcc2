#pragma once

#include "RelaxedAtomic.h"

// Motion model between a wheel parameter and the sound: the followed position chases the
// wheel through a slew limit (smoothing), a constant acceleration (inertia) and a pull toward
// the goal (gravity), and lands on the goal once it is close and slow.
//
// Only the thread that steps it (the audio thread, or prepare while no block runs) writes it;
// other threads ask for changes through FollowerRequests. The window reads the position and the
// range while it moves, so every field is a relaxed atomic; each is meaningful on its own.
struct WheelFollower
{
    RelaxedAtomic<double> target { -99999.0 };
    RelaxedAtomic<double> slewStep { 0.001 };
    RelaxedAtomic<double> inertiaStep { 0.0 };
    RelaxedAtomic<double> gravityStep { 0.0 };
    RelaxedAtomic<double> velocity { 0.0 };
    RelaxedAtomic<double> position { 0.0 };
    RelaxedAtomic<double> slewedTarget { 0.0 };
    RelaxedAtomic<double> offset { 0.0 };        // semitones added to the goal
    RelaxedAtomic<double> range { -1.0 };        // semitones; -1 until the first range is set
    RelaxedAtomic<double> rangeInverse { -1.0 };
    RelaxedAtomic<double> rateFactor { 0.0 };    // 44100 / sample rate

    // Advances one sample; returns the followed value in semitones.
    float step() noexcept;

    // Puts the follower on v (normalised) plus its offset, standing still.
    void jumpTo (double v) noexcept;

    // A new range in semitones that keeps the sounding value: the follower is rescaled about the
    // centre by old / new range (clamped to the wheel) and jumped there. Without a range yet it
    // jumps onto its target.
    void rescaleTo (double newRange) noexcept;

    // The range step of a prepare and a state load: the same move as rescaleTo, computed as
    // ((target - 0.5) x old) / new + 0.5, which rounds otherwise; the two stay apart so that
    // neither path's sound changes.
    void stepRangeTo (double newRange) noexcept;

    // The range and its inverse, without moving the follower.
    void setRange (double newRange) noexcept;

    // The knob laws; each scales with rateFactor so that motions take the same time at every rate.
    void setSmoothing (double smoothing) noexcept;
    void setInertia (double inertia) noexcept;
    void setGravity (double gravity) noexcept;

    static double rateFactorFor (double sampleRate) noexcept;
};
