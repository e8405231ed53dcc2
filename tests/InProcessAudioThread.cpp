#include "InProcessAudioThread.h"

#include <memory>

namespace
{
CountedAudioThread::PlayBlock playThrough (MorvelanteAudioProcessor& processor)
{
    // The processor clears the MIDI it is given, so each block's goes into a buffer of the
    // thread's, made large enough before the thread starts.
    auto midi = std::make_shared<juce::MidiBuffer>();
    midi->ensureSize (8192);

    return [&processor, midi] (juce::AudioBuffer<float>& buffer, const HostBlock& block)
    {
        const auto& parameters = processor.getParameters();
        for (const auto& move : block.moves)
            parameters[move.parameter]->setValueNotifyingHost (move.value);

        midi->clear();
        midi->addEvents (block.midi, 0, -1, 0);
        if (block.bypassed)
            processor.processBlockBypassed (buffer, *midi);
        else
            processor.processBlock (buffer, *midi);
    };
}
} // namespace

InProcessAudioThread::InProcessAudioThread (MorvelanteAudioProcessor& processor, int numChannels, int samplesPerBlock)
    : CountedAudioThread (numChannels, samplesPerBlock, playThrough (processor))
{
}
