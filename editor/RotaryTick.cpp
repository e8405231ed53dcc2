#include "RotaryTick.h"

RotaryTick::RotaryTick() = default;
RotaryTick::~RotaryTick() = default;

void RotaryTick::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                   float rotaryStartAngle, float rotaryEndAngle, juce::Slider&)
{
    // Sums in integers, halved as floats: a 77-pixel knob turns about 38.5.
    const auto cx = static_cast<float> (x + width) * 0.5f;
    const auto cy = static_cast<float> (y + height) * 0.5f;
    const auto side = static_cast<float> (juce::jmin (width, height));
    const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);

    juce::Path bar;
    bar.addRectangle (-0.025f * side, -0.45f * side, 0.05f * side, 0.25f * side);

    // The look-and-feel's own colour, never the slider's.
    g.setColour (findColour (juce::Slider::thumbColourId));
    g.fillPath (bar, juce::AffineTransform::rotation (angle).translated (cx, cy));
}
