/*
 * Renders a plain rotary Slider styled by RotaryTick and checks the bar it draws: its direction
 * for several values, its extent out from the centre, its antialiasing about the half-pixel
 * centre, and which colour table it reads. KnobRig sets up a 77-pixel knob with a white thumb
 * colour on the look-and-feel and detaches the look-and-feel when it is destroyed.
 */
#include "EditorTestSupport.h"

#include "editor/RotaryTick.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct KnobRig
{
    KnobRig()
    {
        lookAndFeel.setColour (juce::Slider::thumbColourId, juce::Colour (0xffffffff));
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        knob.setRange (0.0, 1.0);
        knob.setLookAndFeel (&lookAndFeel);
        knob.setBounds (85, 422, 77, 77);
    }

    ~KnobRig() { knob.setLookAndFeel (nullptr); }

    RotaryTick lookAndFeel;
    juce::Slider knob;
};
} // namespace

TEST (RotaryTick, BarPointsAtTheValueFromTheKnobCentre)
{
    KnobRig rig;
    constexpr auto pi = juce::MathConstants<float>::pi;

    for (const auto value : { 0.0f, 0.25f, 0.5f, 1.0f })
    {
        SCOPED_TRACE (value);
        rig.knob.setValue (value, juce::dontSendNotification);
        const auto image = EditorTestSupport::render (rig.knob);
        EditorTestSupport::save (EditorTestSupport::renderOnBackground (rig.knob), "RotaryTick_" + juce::String (value, 2));

        // Value 0 points at 1.2π and value 1 at 2.8π, so 0.5 points straight up. 38.5 is the
        // centre of the 77-pixel knob.
        const auto angle = 1.2f * pi + value * 1.6f * pi;
        auto at = [&] (float radius)
        {
            return image.getPixelAt (juce::roundToInt (38.5f + radius * std::sin (angle) - 0.5f),
                                     juce::roundToInt (38.5f - radius * std::cos (angle) - 0.5f));
        };

        // The bar runs from 0.2 to 0.45 of the knob's size out from the centre, in white.
        EXPECT_EQ (at (0.33f * 77.0f), juce::Colour (0xffffffff));
        // 0.1 of the size lies inside the bar's 0.2 start and 0.49 lies beyond its 0.45 end, so
        // both points must stay transparent.
        EXPECT_EQ (at (0.1f * 77.0f).getAlpha(), 0);
        EXPECT_EQ (at (0.49f * 77.0f).getAlpha(), 0);
    }
}

TEST (RotaryTick, TurnsAboutTheHalfPixelCentre)
{
    KnobRig rig;
    rig.knob.setValue (0.5, juce::dontSendNotification);
    const auto image = EditorTestSupport::render (rig.knob);

    // An upright bar 3.85 wide centred on x = 38.5 covers pixels 36 and 40 equally.
    const auto left = image.getPixelAt (36, 10).getAlpha();
    // Pixels 36 and 40 straddle the bar's edges at 36.575 and 40.425, each partly covered, while
    // pixel 38 lies wholly inside.
    const auto right = image.getPixelAt (40, 10).getAlpha();
    EXPECT_GT (left, 0);
    EXPECT_LT (left, 255);
    EXPECT_NEAR (left, right, 2);
    EXPECT_EQ (image.getPixelAt (38, 10).getAlpha(), 255);
}

TEST (RotaryTick, TakesItsColourFromItsOwnTable)
{
    KnobRig rig;
    rig.knob.setColour (juce::Slider::thumbColourId, juce::Colours::red);
    // The knob's own thumb colour is set to red, yet the bar must come out green: the colour set
    // on the look-and-feel wins over the component's.
    rig.lookAndFeel.setColour (juce::Slider::thumbColourId, juce::Colour (0xff00ff00));
    rig.knob.setValue (0.5, juce::dontSendNotification);

    EXPECT_EQ (EditorTestSupport::render (rig.knob).getPixelAt (38, 10), juce::Colour (0xff00ff00));
}
