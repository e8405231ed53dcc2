/*
 * Moves a followed wheel value toward its goal one sample at a time and derives the per-sample
 * step sizes from the knobs and the sample rate. step reads target, offset and the three step
 * fields, limits how far slewedTarget moves toward the goal, accelerates position toward
 * slewedTarget, and pulls it in with gravity. jumpTo, rescaleTo and stepRangeTo put the follower
 * at rest on a new goal. rateFactor must be set before the knob setters run, since each of them
 * multiplies by it.
 */
#include "WheelFollower.h"

#include <algorithm>
#include <cmath>

float WheelFollower::step() noexcept
{
    // The goal is in normalised wheel units: offset in semitones is divided by the range. For
    // example, range 24, offset 12 and target 0.5 give 0.5 + 0.5 = 1.0.
    const double goal = rangeInverse * offset + target;

    double slewed = slewedTarget;
    // The slew limit moves at most slewStep per sample and clamps so the goal is never passed.
    if (goal < slewed)
    {
        slewed -= slewStep;
        if (slewed < goal)
            slewed = goal;
    }
    else if (slewed < goal)
    {
        slewed += slewStep;
        if (slewed > goal)
            slewed = goal;
    }

    // Inertia only ever accelerates toward the slewed goal, so the position overshoots and
    // swings; gravity damps the swing. Exactly on the goal the velocity is kept but not applied.
    double pos = position;
    double vel = velocity;
    if (slewed < pos)
    {
        vel -= inertiaStep;
        pos += vel;
    }
    else if (slewed > pos)
    {
        vel += inertiaStep;
        pos += vel;
    }

    // Gravity moves the position a fraction gravityStep of the remaining distance. At gravityStep
    // 1 it lands exactly on slewed.
    pos = (slewed - pos) * gravityStep + pos;

    // Once the position is both near the goal and nearly still, it lands exactly on the goal at
    // rest, so later steps start from zero velocity.
    if (std::abs (goal - pos) < 3e-5 && std::abs (vel) < 1e-6)
    {
        vel = 0.0;
        slewed = goal;
        pos = goal;
    }

    slewedTarget = slewed;
    velocity = vel;
    position = pos;

    // The output is centred so that position 0.5 gives 0. With range 24, position 0.75 gives 0.25
    // x 24 = 6 semitones.
    return static_cast<float> ((pos - 0.5) * range);
}

void WheelFollower::jumpTo (double v) noexcept
{
    const double goal = v + offset * rangeInverse;
    target = goal;
    position = goal;
    slewedTarget = goal;
    velocity = 0.0;
}

void WheelFollower::rescaleTo (double newRange) noexcept
{
    const double oldRange = range;
    double v = target;
    // A range of 0 or less (the -1 start value) keeps the raw target. Example: old 24, new 12,
    // target 0.75 gives 0.25 x 2 + 0.5 = 1.0, so 6 semitones above centre either way.
    if (oldRange > 0.0)
    {
        const double ratio = oldRange / newRange;
        v = std::clamp ((target - 0.5) * ratio + 0.5, 0.0, 1.0);
    }

    // setRange must come first because jumpTo converts the offset through the new rangeInverse.
    setRange (newRange);
    jumpTo (v);
}

void WheelFollower::stepRangeTo (double newRange) noexcept
{
    const double oldRange = range;
    const double v = oldRange <= 0.0 ? static_cast<double> (target)
                                     : std::clamp (((target - 0.5) * oldRange) / newRange + 0.5, 0.0, 1.0);

    setRange (newRange);
    jumpTo (v);
}

void WheelFollower::setRange (double newRange) noexcept
{
    range = newRange;
    rangeInverse = 1.0 / newRange;
}

void WheelFollower::setSmoothing (double smoothing) noexcept
{
    const double rest = 1.0 - smoothing;
    // 0.30000000000000004 keeps the slowest slew step strictly positive at smoothing 1.
    const double l = rest * rest * 1.7 * rest + 0.30000000000000004;
    const double l4 = (l * l) * (l * l);
    slewStep = rateFactor * 1e-4 * l4;
}

void WheelFollower::setInertia (double inertia) noexcept
{
    // Inertia is linear: at 44.1 kHz, inertia 0 gives 5e-10 per sample and inertia 1 gives
    // 1.05e-8.
    inertiaStep = (inertia * 1e-8 + 5e-10) * rateFactor;
}

void WheelFollower::setGravity (double gravity) noexcept
{
    // Gravity to the fifth power plus a 0.002 floor is capped at 1, then scaled. At 44.1 kHz,
    // gravity 1 gives 0.004 and gravity 0 gives 8e-6. The outer cap keeps one step from passing
    // slewed.
    const double g5 = ((gravity * gravity) * (gravity * gravity)) * gravity;
    const double shaped = std::min (1.0, g5 + 0.002);
    gravityStep = std::min (1.0, rateFactor * 0.004 * shaped);
}

double WheelFollower::rateFactorFor (double sampleRate) noexcept
{
    // Stored at float precision: 48 kHz gives 0.918749988079071, not 0.91875.
    return static_cast<double> (static_cast<float> (44100.0 / sampleRate));
}
