#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Draws a small knob as one thin bar pointing at the slider's angle; the knob body is part of
// the panel background.
class RotaryTick : public juce::LookAndFeel_V4
{
public:
    RotaryTick();
    ~RotaryTick() override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RotaryTick)
};
