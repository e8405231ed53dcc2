#pragma once

#include "processor/MorvelanteAudioProcessor.h"

#include <array>
#include <ostream>

// Every field of a follower, to compare whole: a change asked of it from another thread leaves
// it untouched until the audio thread's next block.
struct FollowerFields
{
    std::array<double, 11> values {};

    static FollowerFields of (const WheelFollower& f)
    {
        return { { f.target, f.slewStep, f.inertiaStep, f.gravityStep, f.velocity, f.position, f.slewedTarget,
                   f.offset, f.range, f.rangeInverse, f.rateFactor } };
    }

    bool operator== (const FollowerFields& other) const { return values == other.values; }
};

inline std::ostream& operator<< (std::ostream& out, const FollowerFields& fields)
{
    const char* names[] = { "target", "slewStep", "inertiaStep", "gravityStep", "velocity", "position",
                            "slewedTarget", "offset", "range", "rangeInverse", "rateFactor" };
    for (size_t i = 0; i < fields.values.size(); ++i)
        out << (i == 0 ? "" : " ") << names[i] << " " << fields.values[i];
    return out;
}

// A block of no samples, as a host may call between two of its blocks: what was asked of the
// followers lands, and nothing moves.
inline void startBlock (MorvelanteAudioProcessor& processor)
{
    juce::AudioBuffer<float> none (processor.getTotalNumOutputChannels(), 0);
    juce::MidiBuffer midi;
    processor.processBlock (none, midi);
}

// The follower's sounding value in semitones.
inline double soundingSemitones (const WheelFollower& follower)
{
    return (follower.position - 0.5) * follower.range;
}
