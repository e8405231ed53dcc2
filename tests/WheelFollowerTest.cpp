#include "processor/WheelFollower.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// rateFactor is set before the knob setters because the steps they compute scale with it (see
// KnobLaws). Assigning it afterwards would leave steps for the old rate.
WheelFollower makeFollower (double rateFactor, double gravity, double inertia, double smoothing)
{
    WheelFollower f;
    f.rateFactor = rateFactor;
    f.range = 12.0;
    f.rangeInverse = 1.0 / 12.0;
    f.setGravity (gravity);
    f.setInertia (inertia);
    f.setSmoothing (smoothing);
    f.jumpTo (0.5);
    return f;
}

// Moves the wheel to `wheel` and runs the follower the way the block processing does:
// target smoothing, then one step per sample.
struct Motion
{
    double maximum = 0.0;
    int firstWithin = -1;      // first sample within 0.001 of the wheel
    double finalPosition = 0.0;
    double finalVelocity = 0.0;
};

Motion run (WheelFollower& f, double wheel, int samples)
{
    Motion m;
    for (int i = 0; i < samples; ++i)
    {
        // Eases the target 0.5 % of the remaining way per sample at rateFactor 1. For example, a
        // wheel at 0.75 with the target at 0.5 gives 0.5 + 0.25 × 0.005 = 0.50125.
        f.target = (wheel - f.target) * (f.rateFactor * 0.005) + f.target;
        f.step();
        m.maximum = std::max (m.maximum, static_cast<double> (f.position));
        if (m.firstWithin < 0 && std::abs (f.position - wheel) < 0.001)
            m.firstWithin = i;
    }
    m.finalPosition = f.position;
    m.finalVelocity = f.velocity;
    return m;
}
} // namespace

// With the wheel moved from 0.5 to 0.75, the position overshoots to about 0.835. It first stays
// within 0.001 of the wheel between samples 6500 and 7500, about 0.15 to 0.17 s at 44.1 kHz.
TEST (WheelFollower, DefaultKnobsOvershootAndSettle)
{
    auto f = makeFollower (1.0, 0.5, 0.5, 0.0);
    const auto m = run (f, 0.75, 3 * 44100);
    EXPECT_NEAR (m.maximum, 0.835, 0.002);
    EXPECT_GT (m.firstWithin, 6500);
    EXPECT_LT (m.firstWithin, 7500);
}

TEST (WheelFollower, NoGravitySwingsWithoutSettling)
{
    auto f = makeFollower (1.0, 0.0, 0.5, 0.0);
    const auto m = run (f, 0.75, 3 * 44100);
    // Without gravity the swing peaks near 0.977 and is still more than 0.001 from the wheel after
    // three seconds.
    EXPECT_NEAR (m.maximum, 0.977, 0.002);
    EXPECT_GT (std::abs (m.finalPosition - 0.75), 0.001);
}

TEST (WheelFollower, FullSmoothingMovesSlowly)
{
    auto f = makeFollower (1.0, 0.5, 0.5, 1.0);
    const auto m = run (f, 0.75, 3 * 44100);
    // Full smoothing covers only 0.107 of the 0.25 step in three seconds.
    EXPECT_NEAR (m.finalPosition, 0.607, 0.002);
}

TEST (WheelFollower, StepReturnsSemitonesOfThePosition)
{
    auto f = makeFollower (1.0, 1.0, 1.0, 0.0);
    f.offset = 0.0;
    f.jumpTo (0.75);
    // With range 12 and offset 0, position 0.75 gives 3 semitones, which equals (0.75 − 0.5) × 12.
    EXPECT_FLOAT_EQ (f.step(), 3.0f);
}

TEST (WheelFollower, RateFactorIsKeptAtFloatPrecision)
{
    // The factor is 44100 / rate rounded to float. For example, 44100 / 48000 is exactly 0.91875
    // but is expected as 0.918749988…, and the 1e-15 tolerance would catch the unrounded value.
    const struct { double rate; double factor; } cases[] = {
        { 44100.0, 1.0 },
        { 48000.0, 0.918749988079071 },
        { 88200.0, 0.5 },
        { 192000.0, 0.22968749701976776 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (WheelFollower::rateFactorFor (c.rate), c.factor, 1e-15) << c.rate;
}

TEST (WheelFollower, KnobLaws)
{
    const struct { double rate, smoothing, inertia, gravity, slew, inertiaStep, gravityStep; } cases[] = {
        { 1.0, 0.0, 0.0, 1.0, 0.0016,  5e-10,   0.004 },
        { 1.0, 1.0, 1.0, 0.0, 8.1e-7,  1.05e-8, 8e-6 },
        { 1.0, 0.0, 0.5, 0.5, 0.0016,  5.5e-9,  1.33e-4 },
        { 0.5, 0.0, 0.0, 1.0, 0.0008,  2.5e-10, 0.002 },
    };
    // At rateFactor 0.5 the slew, inertia and gravity steps are half those at 1.0.
    for (const auto& c : cases)
    {
        WheelFollower f;
        f.rateFactor = c.rate;
        f.setSmoothing (c.smoothing);
        f.setInertia (c.inertia);
        f.setGravity (c.gravity);
        EXPECT_NEAR (f.slewStep, c.slew, c.slew * 1e-9);
        EXPECT_NEAR (f.inertiaStep, c.inertiaStep, c.inertiaStep * 1e-9);
        EXPECT_NEAR (f.gravityStep, c.gravityStep, c.gravityStep * 1e-9);
    }
}

TEST (WheelFollower, GravityStepNeverExceedsOne)
{
    WheelFollower f;
    f.rateFactor = 1000.0;
    f.setGravity (1.0);
    // 0.004 × 1000 would be 4, so the gravity step is clamped to 1.
    EXPECT_EQ (f.gravityStep, 1.0);
}

TEST (WheelFollower, RestingOnTheGoalStaysPut)
{
    auto f = makeFollower (1.0, 0.5, 0.5, 0.0);
    f.jumpTo (0.6);
    for (int i = 0; i < 1000; ++i)
        f.step();
    // Exact equality: a thousand steps at rest on the goal must not drift at all.
    EXPECT_EQ (f.position, 0.6);
    EXPECT_EQ (f.slewedTarget, 0.6);
    EXPECT_EQ (f.velocity, 0.0);
}

TEST (WheelFollower, VelocityIsKeptButNotAppliedExactlyOnTheGoal)
{
    WheelFollower f;
    f.range = 12.0;
    f.rangeInverse = 1.0 / 12.0;
    f.slewStep = 0.0016;
    f.inertiaStep = 1e-6;
    f.gravityStep = 0.0;
    f.target = 0.7;
    f.slewedTarget = 0.7;
    f.position = 0.7;
    f.velocity = 0.01;
    f.step();
    // The position already equals the goal, so a velocity of 0.01 is neither added to the position
    // nor cleared.
    EXPECT_EQ (f.position, 0.7);
    EXPECT_EQ (f.velocity, 0.01);
}

TEST (WheelFollower, SnapNeedsBothNearAndSlow)
{
    const struct { double distance; double velocity; bool snaps; } cases[] = {
        { 2e-5, 5e-7, true },
        { 2e-5, 2e-6, false }, // passing through the goal at speed
        { 4e-5, 5e-7, false },
    };
    for (const auto& c : cases)
    {
        WheelFollower f;
        f.range = 12.0;
        f.rangeInverse = 1.0 / 12.0;
        // A slew step of 1 makes the slewed target reach the target in one step, so only the
        // position's own motion decides the snap.
        f.slewStep = 1.0;
        f.target = 0.5;
        f.slewedTarget = 0.5;
        f.position = 0.5 + c.distance;
        f.velocity = -c.velocity; // already heading for the goal; no inertia or gravity
        f.step();
        // The cases place the distance limit between 2e-5 and 4e-5, and the speed limit between
        // 5e-7 and 2e-6.
        EXPECT_EQ (f.position == 0.5 && f.velocity == 0.0, c.snaps) << c.distance << " " << c.velocity;
    }
}

TEST (WheelFollower, JumpCarriesTheOffsetAndStandsStill)
{
    WheelFollower f;
    f.range = 24.0;
    f.rangeInverse = 1.0 / 24.0;
    f.offset = 12.0;
    f.velocity = 0.3;
    for (int repeat = 0; repeat < 2; ++repeat)
    {
        f.jumpTo (0.25);
        // The offset is added in range units: 0.25 + 12 / 24 = 0.75. Repeating the jump gives the
        // same result, so nothing accumulates.
        EXPECT_EQ (f.target, 0.75);
        EXPECT_EQ (f.position, 0.75);
        EXPECT_EQ (f.slewedTarget, 0.75);
        EXPECT_EQ (f.velocity, 0.0);
    }
}
