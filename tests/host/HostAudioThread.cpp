/*
 * Builds the per-block player for the host audio thread, and the two warm-up blocks. The player
 * applies each block's parameter moves, then bypass, then processes. The warm-up flips the mixer
 * and back, and sends as many key-pressure events as the fullest block.
 */
#include "HostAudioThread.h"

#include <algorithm>

namespace
{
constexpr int mixerParameter = 13; // as hosts number it

CountedAudioThread::PlayBlock playThrough (HostedPlugin& plugin)
{
    // `bypassed` is captured state that starts false, so `setBypassed` is called only when a
    // block's bypass differs from the last one sent.
    return [&plugin, bypassed = false] (juce::AudioBuffer<float>& buffer, const HostBlock& block) mutable
    {
        for (const auto& move : block.moves)
            plugin.setParameterValue (move.parameter, move.value);
        if (block.bypassed != bypassed)
            plugin.setBypassed (bypassed = block.bypassed);

        plugin.process (buffer, block.midi);
    };
}
} // namespace

HostAudioThread::HostAudioThread (HostedPlugin& plugin, int samplesPerBlock)
    : CountedAudioThread (2, samplesPerBlock, playThrough (plugin), [&plugin] { plugin.idle(); })
{
}

std::vector<HostBlock> warmUp (HostedPlugin& plugin, const std::vector<HostBlock>& blocksToCome)
{
    // Starting at one gives the first block an event even when no block to come carries MIDI.
    int mostEvents = 1;
    for (const auto& block : blocksToCome)
        mostEvents = std::max (mostEvents, block.midi.getNumEvents());

    const float was = plugin.parameterValue (mixerParameter);
    std::vector<HostBlock> blocks (2);
    // For example, a mixer at 0.3 goes to 1.0 and then back to 0.3, so both moves are real
    // changes.
    blocks[0].moves.push_back ({ mixerParameter, was > 0.5f ? 0.0f : 1.0f });
    for (int e = 0; e < mostEvents; ++e)
        blocks[0].midi.addEvent (juce::MidiMessage::aftertouchChange (1, 60, 0), e);
    blocks[1].moves.push_back ({ mixerParameter, was });
    return blocks;
}
