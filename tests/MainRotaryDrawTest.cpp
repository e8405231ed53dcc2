/*
 * Tests how MainRotaryDraw places its puck image: puckTransform moves the puck onto a circle
 * around the slider's centre at the angle for the value, turns it so its top points outward, and
 * scales it with the bounds' width. angleAt maps values 0..1 linearly onto the slider's angle
 * range. imagePoint sends a point, given as fractions of the puck's size, through a transform, so
 * the tests can compare where the puck's centre and top land. The last test draws a real rotary
 * slider with this look-and-feel and samples its pixels.
 */
#include "EditorTestSupport.h"

#include "editor/MainRotaryDraw.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Angles run clockwise from twelve o'clock, since the tests place points at (sin, -cos). 1.2π to
// 2.8π spans 1.6π, centred on 2π, which is straight up.
constexpr float startAngle = 1.2f * juce::MathConstants<float>::pi;
constexpr float endAngle = 2.8f * juce::MathConstants<float>::pi;

// For example, 0.5 gives 1.2π + 0.5 × 1.6π = 2π, straight up.
float angleAt (float value) { return startAngle + value * (endAngle - startAngle); }

// fx and fy are fractions of the puck image's width and height: (0.5, 0.5) is its centre and (0.5,
// 0) the middle of its top edge.
juce::Point<float> imagePoint (const MainRotaryDraw& lookAndFeel, juce::AffineTransform t, float fx, float fy)
{
    const auto& puck = lookAndFeel.getPuckImage();
    auto x = fx * static_cast<float> (puck.getWidth());
    auto y = fy * static_cast<float> (puck.getHeight());
    t.transformPoint (x, y);
    return { x, y };
}
} // namespace

TEST (MainRotaryDraw, PuckOrbitsTheCentreAtTheSliderAngle)
{
    MainRotaryDraw lookAndFeel;
    ASSERT_TRUE (lookAndFeel.getPuckImage().isValid());

    // Value 0 at about seven o'clock, 0.5 straight up, 1 at about five o'clock.
    const struct { float value; float x; float y; } cases[] = {
        { 0.0f, 165.0f - 137.28f * std::sin (0.2f * juce::MathConstants<float>::pi), 165.0f + 137.28f * std::cos (0.2f * juce::MathConstants<float>::pi) },
        { 0.5f, 165.0f, 165.0f - 137.28f },
        { 1.0f, 165.0f + 137.28f * std::sin (0.2f * juce::MathConstants<float>::pi), 165.0f + 137.28f * std::cos (0.2f * juce::MathConstants<float>::pi) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        const auto angle = angleAt (c.value);
        // With 330 by 330 bounds the centre is (165, 165), and the orbit radius 137.28 is 0.416 ×
        // 330.
        const auto t = lookAndFeel.puckTransform (0, 0, 330, 330, angle);

        const auto centre = imagePoint (lookAndFeel, t, 0.5f, 0.5f);
        EXPECT_NEAR (centre.x, c.x, 1e-3f);
        EXPECT_NEAR (centre.y, c.y, 1e-3f);

        // The puck's top points away from the centre, at the scale 330/356.
        const auto top = imagePoint (lookAndFeel, t, 0.5f, 0.0f);
        const auto outward = top - centre;
        // 0.0028089888 is 1/356, so the scale is 330/356, about 0.927. Half the image's height at
        // that scale is the distance from the puck's centre to its top.
        const auto expectedLength = 0.5f * static_cast<float> (lookAndFeel.getPuckImage().getHeight()) * 330.0f * 0.0028089888f;
        EXPECT_NEAR (outward.getDistanceFromOrigin(), expectedLength, 1e-3f);
        // The outward direction is (sin, -cos) of the slider angle, which is screen-up turned
        // clockwise by that angle.
        EXPECT_NEAR (outward.x / expectedLength, std::sin (angle), 1e-4f);
        EXPECT_NEAR (outward.y / expectedLength, -std::cos (angle), 1e-4f);
    }
}

TEST (MainRotaryDraw, CentreUsesIntegerHalvesAndScaleFollowsTheWidth)
{
    MainRotaryDraw lookAndFeel;

    // 331 wide: the centre is 165, not 165.5; the orbit follows the smaller side.
    const auto t = lookAndFeel.puckTransform (10, 20, 331, 301, angleAt (0.5f));
    const auto centre = imagePoint (lookAndFeel, t, 0.5f, 0.5f);
    EXPECT_NEAR (centre.x, 10.0f + 165.0f, 1e-3f);
    // 301 / 2 truncates to 150. The radius comes from the smaller side, 0.416 × 301 = 125.216, so
    // at straight up y is 20 + 150 - 125.216 = 44.784.
    EXPECT_NEAR (centre.y, 20.0f + 150.0f - 0.416f * 301.0f, 1e-3f);
    // A uniform scale s has a determinant of s², and s here is 331/356, taken from the width
    // rather than from the smaller height of 301.
    EXPECT_NEAR (t.getDeterminant(), std::pow (331.0f * 0.0028089888f, 2.0f), 1e-4f);
}

TEST (MainRotaryDraw, DrawsThePuckOnTheWheel)
{
    MainRotaryDraw lookAndFeel;
    juce::Slider wheel;
    wheel.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    wheel.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    wheel.setRange (0.0, 1.0);
    wheel.setLookAndFeel (&lookAndFeel);
    wheel.setBounds (92, 66, 330, 330);

    for (const auto value : { 0.0, 0.5, 1.0 })
    {
        wheel.setValue (value, juce::dontSendNotification);
        const auto image = EditorTestSupport::render (wheel);
        EditorTestSupport::save (EditorTestSupport::renderOnBackground (wheel),
                                 "MainRotaryDraw_" + juce::String (value, 1));

        // The puck's centre is opaque; the wheel's centre is left to the art beneath.
        const auto angle = angleAt (static_cast<float> (value));
        // The same centre and radius as the 330-pixel case, in the slider's own coordinates, which
        // is where render draws it.
        const auto px = juce::roundToInt (165.0f + 137.28f * std::sin (angle));
        const auto py = juce::roundToInt (165.0f - 137.28f * std::cos (angle));
        EXPECT_EQ (image.getPixelAt (px, py).getAlpha(), 255) << value;
        // Only the puck is painted: the wheel's centre pixel stays fully transparent.
        EXPECT_EQ (image.getPixelAt (165, 165).getAlpha(), 0) << value;
    }

    // Detaches the look-and-feel from the slider before the test's locals are destroyed.
    wheel.setLookAndFeel (nullptr);
}
