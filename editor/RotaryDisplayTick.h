#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

// Draws a tick ring around a wheel: one major tick per semitone with four minor ticks between,
// and the semitone numbers from minus to plus half the range. The step count comes from the
// SnapSlider's snapTo; the slider's value is not shown.
class RotaryDisplayTick : public juce::LookAndFeel_V4
{
public:
    RotaryDisplayTick();
    ~RotaryDisplayTick() override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    // Calls tick (angle, isMajor) for every tick of a ring with the given semitone count.
    template <typename TickFunction>
    static void forEachTick (float steps, float startAngle, float endAngle, TickFunction&& tick)
    {
        const auto delta = (endAngle - startAngle) / (5.0f * steps);

        if (! (delta > 0.0f) || ! std::isfinite (delta))
            return;

        int countdown = 0;

        // Accumulated by float addition; the tolerance lets the tick at the end angle appear.
        for (auto angle = startAngle; angle <= endAngle + 0.001f; angle += delta)
        {
            const auto isMajor = countdown == 0;
            countdown = isMajor ? 4 : countdown - 1;
            tick (angle, isMajor);
        }
    }

    // Calls label (text, box) for every semitone number a ring of the given bounds shows.
    template <typename LabelFunction>
    static void forEachLabel (float steps, float startAngle, float endAngle,
                              int x, int y, int width, int height, LabelFunction&& label)
    {
        const auto delta = (endAngle - startAngle) / (5.0f * steps);

        if (! (delta > 0.0f) || ! std::isfinite (delta))
            return;

        const auto cx = static_cast<float> (x + width) * 0.5f;
        const auto cy = static_cast<float> (y + height) * 0.5f;
        const auto side = static_cast<float> (juce::jmin (width, height));
        const auto boxSide = 0.6f * static_cast<float> (width);
        const auto radius = 0.4416f * side;
        const auto quarterTurn = 1.5707964f;

        // Wide ranges show every second number only.
        int skipState = steps > 24.0f ? 1 : 0;
        auto value = -0.5f * steps;

        for (auto angle = startAngle; angle <= endAngle + 0.001f; angle += 5.0f * delta)
        {
            if (skipState > 0)
                skipState = (skipState % 2 == 1) ? 2 : 3;

            if (skipState == 0 || skipState == 2)
            {
                const juce::Point<float> centre (cx - radius * std::cos (angle + quarterTurn),
                                                 cy - radius * std::sin (angle + quarterTurn) + 0.5f);
                auto box = juce::Rectangle<float> (boxSide, boxSide).withCentre (centre);

                if (value >= 1.0f)
                    label ("+" + juce::String (value), box.translated (-0.01f * side, 0.0f));
                else
                    label (juce::String (value), box);
            }

            value += 1.0f;
        }
    }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RotaryDisplayTick)
};
