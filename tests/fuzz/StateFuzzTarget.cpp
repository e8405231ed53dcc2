#include "processor/MorvelanteAudioProcessor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

/*  libFuzzer target for the saved-state reader. Every input is handed to setStateInformation of
    a processor whose parameters hold values no saved state of ours starts from. Besides what
    the sanitizers catch, it checks the reader's promise: a block it refuses leaves every
    parameter, the stored window height and the resize flag as they were; a block it takes is
    one that carried all of its declared text and holds our element, and leaves every parameter
    a number in 0..1 that saving and loading again reproduce. */

namespace
{
constexpr int heightBefore = 4321;

[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "state fuzz check failed: %s\n", what);
    std::abort();
}

std::vector<float> parameterValues (MorvelanteAudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* p : processor.getParameters())
        values.push_back (p->getValue());
    return values;
}

// Whether the block carries all of the text it declares, with no zero byte cutting it short,
// and that text holds our element.
bool isWholeStateOfOurs (const uint8_t* data, size_t size)
{
    if (size <= 8 || juce::ByteOrder::littleEndianInt (data) != 0x21324356)
        return false;
    const auto declared = juce::ByteOrder::littleEndianInt (data + 4);
    if (declared == 0 || declared > size - 8 || std::memchr (data + 8, 0, declared) != nullptr)
        return false;
    const auto xml = juce::AudioProcessor::getXmlFromBinary (data, static_cast<int> (size));
    return xml != nullptr && xml->hasTagName ("MORVELANTEVERSION");
}

struct Fixture
{
    juce::ScopedJuceInitialiser_GUI juce; // parameters and value trees expect a message manager
    MorvelanteAudioProcessor processor;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static Fixture* fixture = new Fixture(); // kept for the whole run, as a host keeps an instance
    auto& processor = fixture->processor;

    // Odd values in every parameter (the ranges first: their listeners move the wheels).
    int index = 0;
    for (auto* p : processor.getParameters())
        p->setValueNotifyingHost (0.013f + 0.061f * static_cast<float> (index++));
    processor.uiHeight = heightBefore;
    processor.sizeChanged = false;
    const auto before = parameterValues (processor);

    processor.setStateInformation (data, static_cast<int> (size));
    const auto after = parameterValues (processor);

    if (! processor.sizeChanged)
    {
        if (after != before)
            fail ("a refused block changed parameters");
        if (processor.uiHeight != heightBefore)
            fail ("a refused block changed the window height");
        return 0;
    }

    if (! isWholeStateOfOurs (data, size))
        fail ("a block that is cut off or not ours was taken");

    for (const float v : after)
        if (! (v >= 0.0f && v <= 1.0f))
            fail ("a parameter left outside 0..1 or not a number");

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    processor.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    if (parameterValues (processor) != after)
        fail ("saving and loading again changed parameters");

    return 0;
}
