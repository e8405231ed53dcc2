/*
 * Draws a rotary slider as a puck image on a circle around the slider's centre, turned so its top
 * points outward. puckTransform computes the placement, and drawRotarySlider only maps the slider
 * position to an angle.
 */
#include "MainRotaryDraw.h"

#include <BinaryData.h>

#include <cmath>

MainRotaryDraw::MainRotaryDraw()
    : puckImg (juce::ImageCache::getFromMemory (BinaryData::Puck_png, BinaryData::Puck_pngSize))
{
}

MainRotaryDraw::~MainRotaryDraw() = default;

juce::AffineTransform MainRotaryDraw::puckTransform (int x, int y, int width, int height, float angle) const
{
    // Integer halving: an odd width puts the centre half a pixel to the left.
    const auto cx = static_cast<float> (x + width / 2);
    const auto cy = static_cast<float> (y + height / 2);
    const auto pivotX = 0.5f * static_cast<float> (puckImg.getWidth());
    const auto pivotY = 0.5f * static_cast<float> (puckImg.getHeight());

    // The puck's size follows the wheel's width alone; its orbit the smaller side.
    const auto scale = static_cast<float> (width) * 0.0028089888f;
    const auto orbit = 0.416f * static_cast<float> (juce::jmin (width, height));
    const auto quarterTurn = 1.5707964f;

    // With the quarter turn and the minus signs, angle 0 puts the puck straight above the centre
    // and positive angles go clockwise. For example, angle pi/2 gives cos pi = -1, so px = cx +
    // orbit.
    const auto px = cx - orbit * std::cos (angle + quarterTurn);
    const auto py = cy - orbit * std::sin (angle + quarterTurn);

    // The steps run in this order: rotate about the image centre, move that centre to the origin,
    // scale, then place it on the orbit point.
    return juce::AffineTransform::rotation (angle, pivotX, pivotY)
               .translated (-pivotX, -pivotY)
               .scaled (scale)
               .translated (px, py);
}

void MainRotaryDraw::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                       float rotaryStartAngle, float rotaryEndAngle, juce::Slider&)
{
    if (! puckImg.isValid())
        return;

    const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    g.drawImageTransformed (puckImg, puckTransform (x, y, width, height, angle), false);
}
