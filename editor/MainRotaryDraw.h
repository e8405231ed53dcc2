#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Draws a wheel as the puck image orbiting the wheel's centre at the slider's angle, its top
// always pointing away from the centre.
class MainRotaryDraw : public juce::LookAndFeel_V4
{
public:
    MainRotaryDraw();
    ~MainRotaryDraw() override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    // Where the puck goes for a slider of the given bounds and angle: the transform from image
    // pixels to slider pixels.
    juce::AffineTransform puckTransform (int x, int y, int width, int height, float angle) const;

    const juce::Image& getPuckImage() const noexcept { return puckImg; }

private:
    juce::Image puckImg;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainRotaryDraw)
};
