#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

class MorvelanteAudioProcessor;

// An activity light whose brightness is one of the processor's level floats. The audio thread
// raises the level; the light lowers it by 0.05 on every 20 ms tick.
class LEDlight : public juce::Component,
                 public juce::Timer
{
public:
    LEDlight (MorvelanteAudioProcessor* processor, std::atomic<float>* levelToShow);
    ~LEDlight() override;

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    float getOpacity() const noexcept { return opacity; }

private:
    std::atomic<float>* level;
    float opacity = 0.0f;
    juce::Image ledImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LEDlight)
};
