/*
 * drawRotarySlider draws only for a SnapSlider. It builds two tick shapes scaled to the smaller
 * side, rotates one into place for each angle from forEachTick, and writes each number from
 * forEachLabel; ticks use the thumb colour and numbers the text-box highlight colour.
 */
#include "RotaryDisplayTick.h"

#include "SnapSlider.h"

RotaryDisplayTick::RotaryDisplayTick() = default;
RotaryDisplayTick::~RotaryDisplayTick() = default;

void RotaryDisplayTick::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float,
                                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // Any other slider draws nothing at all.
    auto* ring = dynamic_cast<juce::SnapSlider*> (&slider);

    if (ring == nullptr)
        return;

    const auto steps = static_cast<float> (ring->snapTo);
    const auto cx = static_cast<float> (x + width) * 0.5f;
    const auto cy = static_cast<float> (y + height) * 0.5f;
    const auto side = static_cast<float> (juce::jmin (width, height));

    // Both shapes once per paint; every tick is one of them turned into place.
    juce::Path minorTick, majorTick;
    // Both ticks are drawn upright, centred on the vertical axis: the minor tick spans 0.465 to
    // 0.42 of the side above the centre, the major one 0.46 to 0.395. At side 200 they are 1 by 9
    // and 1 by 13 pixels.
    minorTick.addRectangle (-0.0025f * side, -0.465000017f * side, 0.005f * side, 0.045000017f * side);
    majorTick.addRectangle (-0.0025f * side, -0.46f * side, 0.005f * side, 0.065f * side);

    const auto tickColour = findColour (juce::Slider::thumbColourId);

    forEachTick (steps, rotaryStartAngle, rotaryEndAngle, [&] (float angle, bool isMajor)
    {
        g.setColour (tickColour);
        // The tick is rotated about the origin first, then moved to the centre.
        g.fillPath (isMajor ? majorTick : minorTick, juce::AffineTransform::rotation (angle).translated (cx, cy));
    });

    // The ring keeps the context's typeface and sets only the height.
    g.setFont (0.0425f * side);
    const auto labelColour = findColour (juce::Slider::textBoxHighlightColourId);

    forEachLabel (steps, rotaryStartAngle, rotaryEndAngle, x, y, width, height,
                  [&] (const juce::String& text, juce::Rectangle<float> box)
    {
        g.setColour (labelColour);
        g.drawText (text, box, juce::Justification::centred, true);
    });
}
