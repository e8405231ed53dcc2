#pragma once

// Range parameter values as a host may set them: the range box's own entries and values between
// them, as an automation ramp from one entry to the next leaves them. A value selects the range
// at or below it, never the nearest: 2.7 is the 6-semitone range, as the range box and the
// wheel's rings show it.
struct RangeParameterValue
{
    float value;         // the parameter, 0..5
    float selected;      // the range box's entry it selects
    double semitones;    // that range's span
};

inline constexpr RangeParameterValue rangeParameterValues[] = {
    { 2.7f, 2.0f, 6.0 }, { 3.0f, 3.0f, 12.0 }, { 3.999f, 3.0f, 12.0 },
    { 4.0f, 4.0f, 24.0 }, { 0.2f, 0.0f, 2.0 }, { 5.0f, 5.0f, 48.0 },
};
