#include "processor/MorvelanteAudioProcessor.h"

#include <iostream>
#include <random>

// Writes real saved states into a folder, as seeds for the state fuzzer: the defaults, states
// with every parameter moved, the extremes, and states with a window height.
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: " << argv[0] << " <folder>\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    if (! folder.createDirectory())
        return 1;

    std::mt19937 random (5);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    for (int seed = 0; seed < 8; ++seed)
    {
        MorvelanteAudioProcessor processor;
        for (auto* p : processor.getParameters())
        {
            if (seed == 1)
                p->setValueNotifyingHost (0.0f);
            else if (seed == 2)
                p->setValueNotifyingHost (1.0f);
            else if (seed >= 3)
                p->setValueNotifyingHost (unit (random));
        }
        processor.uiHeight = seed * 97;

        juce::MemoryBlock state;
        processor.getStateInformation (state);
        if (! folder.getChildFile ("state-" + juce::String (seed)).replaceWithData (state.getData(), state.getSize()))
            return 1;
    }
    return 0;
}
