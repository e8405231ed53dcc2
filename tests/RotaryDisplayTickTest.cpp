/*
 * Tests RotaryDisplayTick, the look-and-feel that draws a semitone scale of ticks and signed
 * numbers around a ring. Its static forEachTick and forEachLabel helpers are collected into
 * vectors over a sweep from 1.2π to 2.8π to check tick counts, major spacing, label texts and
 * label positions for several ranges. RingRig sets up a SnapSlider as the main panel does and
 * renders it to check where and in which colours ticks and numbers appear. A plain Slider with the
 * same look-and-feel is rendered to check that it stays blank.
 */
#include "EditorTestSupport.h"

#include "editor/RotaryDisplayTick.h"
#include "editor/SnapSlider.h"
#include "processor/MorvelanteAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
// The sweep covers 1.6π, measured clockwise from twelve o'clock (x = sin, y = -cos in the tests
// below), so its midpoint 2π points straight up.
constexpr float startAngle = 1.2f * pi;
constexpr float endAngle = 2.8f * pi;

struct Tick { float angle; bool major; };
struct TickLabel { juce::String text; juce::Rectangle<float> box; };

// Records the callbacks in the order they come, so index i in the result is the i-th tick from the
// start angle.
std::vector<Tick> ticksFor (float steps)
{
    std::vector<Tick> ticks;
    RotaryDisplayTick::forEachTick (steps, startAngle, endAngle,
                                    [&] (float angle, bool major) { ticks.push_back ({ angle, major }); });
    return ticks;
}

// Lays the labels out in a size-by-size box at the origin. The default 430 matches the ring's
// bounds in RingRig, so centres fall around (215, 215).
std::vector<TickLabel> labelsFor (float steps, int size = 430)
{
    std::vector<TickLabel> labels;
    RotaryDisplayTick::forEachLabel (steps, startAngle, endAngle, 0, 0, size, size,
                                     [&] (const juce::String& text, juce::Rectangle<float> box) { labels.push_back ({ text, box }); });
    return labels;
}

juce::StringArray textsOf (const std::vector<TickLabel>& labels)
{
    juce::StringArray texts;
    for (const auto& label : labels)
        texts.add (label.text);
    return texts;
}

// A tick ring as the main panel sets it up.
struct RingRig
{
    // Ticks come out in the thumb colour and numbers in the text-box highlight colour, as the
    // drawing test checks. snapTo carries the number of semitones the scale is drawn for.
    explicit RingRig (double steps)
    {
        lookAndFeel.setColour (juce::Slider::thumbColourId, juce::Colour (0xff203040));
        lookAndFeel.setColour (juce::Slider::textBoxHighlightColourId, juce::Colour (0xfffaebd7));
        ring.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        ring.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        ring.setRange (0.0, 1.0);
        ring.setLookAndFeel (&lookAndFeel);
        ring.setBounds (42, 16, 430, 430);
        ring.snapTo = steps;
    }

    // Detaches the look-and-feel explicitly before the members go. The slider is declared after it
    // and so is destroyed first.
    ~RingRig() { ring.setLookAndFeel (nullptr); }

    MorvelanteAudioProcessor processor;
    RotaryDisplayTick lookAndFeel;
    // SnapSlider is handed the processor, so the processor member must be declared, and so
    // constructed, before it.
    juce::SnapSlider ring { &processor };
};
} // namespace

TEST (RotaryDisplayTick, OneMajorTickPerSemitoneAndFourMinorBetween)
{
    // Each semitone gets five tick slots, so a range of n semitones gives 5n + 1 ticks with a
    // major one every fifth. For example, 2 semitones give 11 ticks, with majors at 0, 5 and 10.
    const struct { float steps; size_t ticks; size_t majors; } cases[] = {
        { 2.0f, 11, 3 }, { 4.0f, 21, 5 }, { 6.0f, 31, 7 }, { 12.0f, 61, 13 }, { 24.0f, 121, 25 }, { 48.0f, 241, 49 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.steps);
        const auto ticks = ticksFor (c.steps);
        ASSERT_EQ (ticks.size(), c.ticks);

        size_t majors = 0;
        for (size_t i = 0; i < ticks.size(); ++i)
        {
            EXPECT_EQ (ticks[i].major, i % 5 == 0) << i;
            majors += ticks[i].major ? 1 : 0;
        }

        EXPECT_EQ (majors, c.majors);
        EXPECT_FLOAT_EQ (ticks.front().angle, startAngle);
        // Only near, within 1e-3, to allow for float rounding in the step arithmetic.
        EXPECT_NEAR (ticks.back().angle, endAngle, 1e-3f);
    }
}

TEST (RotaryDisplayTick, LabelsRunFromMinusToPlusHalfTheRange)
{
    EXPECT_EQ (textsOf (labelsFor (2.0f)), juce::StringArray ({ "-1", "0", "+1" }));

    juce::StringArray upToTwelve;
    // Positive values carry a plus sign and zero does not, so 24 semitones give -12 through +12,
    // which is 25 labels.
    for (int v = -12; v <= 12; ++v)
        upToTwelve.add (v >= 1 ? "+" + juce::String (v) : juce::String (v));
    EXPECT_EQ (textsOf (labelsFor (24.0f)), upToTwelve);

    // Above 24 semitones only every second number.
    juce::StringArray everySecond;
    for (int v = -24; v <= 24; v += 2)
        everySecond.add (v >= 1 ? "+" + juce::String (v) : juce::String (v));
    EXPECT_EQ (textsOf (labelsFor (48.0f)), everySecond);
}

TEST (RotaryDisplayTick, LabelsSitOnTheirMajorTicks)
{
    const auto labels = labelsFor (48.0f);
    // 48 semitones labelled every second number: -24 to +24 in steps of 2 is 25 labels.
    ASSERT_EQ (labels.size(), 25u);

    const auto side = 430.0f;
    // The labels sit on a circle of radius 0.4416 of the side, about 190 pixels for 430.
    const auto radius = 0.4416f * side;

    for (size_t i = 0; i < labels.size(); ++i)
    {
        SCOPED_TRACE (labels[i].text);
        // Label i sits on major tick 2i, and one semitone spans 1/48 of the sweep. So label 12,
        // the "0", is at 1.2π + 24·1.6π/48 = 2π, straight up.
        const auto angle = startAngle + static_cast<float> (i) * 2.0f * (endAngle - startAngle) / 48.0f;
        // Labels with a plus sign are moved left by 1% of the side, 4.3 pixels, and each centre
        // sits 0.5 pixel below the circle.
        const auto shift = labels[i].text.startsWith ("+") ? -0.01f * side : 0.0f;
        const auto centre = labels[i].box.getCentre();

        EXPECT_NEAR (centre.x, 215.0f + radius * std::sin (angle) + shift, 2e-3f);
        EXPECT_NEAR (centre.y, 215.0f - radius * std::cos (angle) + 0.5f, 2e-3f);
        // Each box is a fixed square of 0.6 of the side, 258 pixels, so its centre alone places
        // the text.
        EXPECT_FLOAT_EQ (labels[i].box.getWidth(), 0.6f * side);
        EXPECT_FLOAT_EQ (labels[i].box.getHeight(), 0.6f * side);
    }

    EXPECT_EQ (labels.front().text, "-24");
    EXPECT_EQ (labels.back().text, "+24");
    EXPECT_EQ (labels[12].text, "0");
}

TEST (RotaryDisplayTick, NoScaleWithoutPositiveSteps)
{
    for (const auto steps : { 0.0f, -12.0f })
    {
        EXPECT_TRUE (ticksFor (steps).empty());
        EXPECT_TRUE (labelsFor (steps).empty());
    }
}

TEST (RotaryDisplayTick, DrawsTicksAndNumbersInItsColours)
{
    for (const auto steps : { 2.0, 12.0, 24.0, 48.0 })
    {
        RingRig rig (steps);
        const auto image = EditorTestSupport::render (rig.ring);
        EditorTestSupport::save (EditorTestSupport::renderOnBackground (rig.ring), "RotaryDisplayTick_" + juce::String (steps, 0));

        // The value is not shown: the centre stays clear.
        EXPECT_EQ (image.getPixelAt (215, 215).getAlpha(), 0);

        // Where the numbers stand apart from the ticks: the second tick is minor, 0.84 to 0.93 of
        // the radius, in the thumb colour.
        if (steps > 4.0)
            continue;

        // The second tick is one fifth of a semitone past the start: for 2 semitones that is
        // 1.6π/10 = 0.16π. The sample point, 0.445 of the side out, is 0.89 of the radius, inside
        // the minor tick's span. The -0.5 turns the continuous position into the index of the
        // pixel covering it.
        const auto angle = startAngle + (endAngle - startAngle) / (5.0f * static_cast<float> (steps));
        const auto x = juce::roundToInt (215.0f + 0.445f * 430.0f * std::sin (angle) - 0.5f);
        const auto y = juce::roundToInt (215.0f - 0.445f * 430.0f * std::cos (angle) - 0.5f);
        const auto pixel = image.getPixelAt (x, y);
        EXPECT_GT (pixel.getAlpha(), 100) << steps;
        // The rig's thumb colour is 0xff203040, so each channel must be within 8 of 0x20, 0x30 and
        // 0x40.
        EXPECT_NEAR (pixel.getRed(), 0x20, 8);
        EXPECT_NEAR (pixel.getGreen(), 0x30, 8);
        EXPECT_NEAR (pixel.getBlue(), 0x40, 8);

        // Inside the minor tick's inner end, nothing.
        const auto xi = juce::roundToInt (215.0f + 0.40f * 430.0f * std::sin (angle) - 0.5f);
        const auto yi = juce::roundToInt (215.0f - 0.40f * 430.0f * std::cos (angle) - 0.5f);
        EXPECT_EQ (image.getPixelAt (xi, yi).getAlpha(), 0) << steps;
    }

    // The "0" at twelve o'clock in antique white.
    RingRig rig (2.0);
    const auto image = EditorTestSupport::render (rig.ring);
    int numberPixels = 0;
    // Counts opaque, bright, warm pixels in a 40 by 30 box at the top centre, where the "0" stands
    // for 2 semitones. More than 10 shows the number is drawn in the 0xfffaebd7 highlight colour
    // and not in the dark thumb colour.
    for (int y = 10; y < 40; ++y)
        for (int x = 195; x < 235; ++x)
            if (const auto pixel = image.getPixelAt (x, y); pixel.getAlpha() > 200 && pixel.getRed() > 200 && pixel.getBlue() > 150)
                ++numberPixels;
    EXPECT_GT (numberPixels, 10);
}

TEST (RotaryDisplayTick, DrawsNothingOnAPlainSlider)
{
    RotaryDisplayTick lookAndFeel;
    juce::Slider slider;
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    slider.setLookAndFeel (&lookAndFeel);
    slider.setBounds (0, 0, 100, 100);

    const auto image = EditorTestSupport::render (slider);
    // Samples every third pixel, and any opaque one stops the test at once, so the plain Slider
    // must get no drawing at all from this look-and-feel.
    for (int y = 0; y < 100; y += 3)
        for (int x = 0; x < 100; x += 3)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0);

    slider.setLookAndFeel (nullptr);
}
