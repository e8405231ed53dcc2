#pragma once

#include <algorithm>

// Wheel ranges in semitones, indexed by the range parameters.
inline constexpr double semitoneRanges[6] = { 2.0, 4.0, 6.0, 12.0, 24.0, 48.0 };

// The index a range parameter's real value selects: truncated toward zero, clamped to 0..5.
inline int semitoneRangeIndex (float rangeValue) noexcept
{
    return std::clamp (static_cast<int> (rangeValue), 0, 5);
}
