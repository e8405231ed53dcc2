/*
 * Tests that an LEDlight, built on a processor and one of its atomic levels, shows that level as
 * its opacity on each 20 ms timer tick, clamped to 0..1, and then lowers the level by 0.05. The
 * opacity is read before the level drops, so a fresh level shows at once and fades over the
 * following ticks. LedRig pairs a new processor with a light bound to its midiActivity, so each
 * test starts from a level of zero. The last test renders the light and checks that the drawn
 * alpha follows the opacity.
 */
#include "EditorTestSupport.h"

#include "editor/LEDlight.h"
#include "processor/MorvelanteAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
struct LedRig
{
    // The lamp is 16 by 16, so the pixel (8, 8) sampled later is its centre in local coordinates.
    LedRig() { led.setBounds (462, 462, 16, 16); }

    MorvelanteAudioProcessor processor;
    LEDlight led { &processor, &processor.midiActivity };
};
} // namespace

TEST (LEDlight, StartsDarkWithItsTimerRunning)
{
    LedRig rig;
    EXPECT_EQ (rig.led.getOpacity(), 0.0f);
    EXPECT_TRUE (rig.led.isTimerRunning());
    EXPECT_EQ (rig.led.getTimerInterval(), 20);
}

TEST (LEDlight, ANoteOnFadesOutOverTwentyTicks)
{
    LedRig rig;
    rig.processor.midiActivity = 1.0f;

    for (int tick = 1; tick <= 20; ++tick)
    {
        rig.led.timerCallback();
        // Tick n shows 1 - 0.05 (n - 1): tick 1 shows 1.0, and tick 20 shows 0.05 because the
        // level falls only after being read.
        EXPECT_NEAR (rig.led.getOpacity(), 1.0f - 0.05f * static_cast<float> (tick - 1), 1e-5f) << tick;
    }

    rig.led.timerCallback();
    EXPECT_NEAR (rig.led.getOpacity(), 0.0f, 1e-5f);

    // The level keeps falling while nothing raises it; the light shows none of that.
    for (int tick = 0; tick < 40; ++tick)
        rig.led.timerCallback();
    // 20 + 1 + 40 = 61 ticks take the level to 1 - 3.05 = -2.05, and a negative level clamps to
    // zero opacity.
    EXPECT_NEAR (rig.processor.midiActivity.load(), 1.0f - 0.05f * 61.0f, 1e-4f);
    EXPECT_EQ (rig.led.getOpacity(), 0.0f);

    // After the silence any raise shows at once.
    rig.processor.midiActivity = 0.3f;
    rig.led.timerCallback();
    EXPECT_FLOAT_EQ (rig.led.getOpacity(), 0.3f);
}

TEST (LEDlight, LevelsAboveOneShowFullBrightness)
{
    LedRig rig;
    rig.processor.midiActivity = 3.0f;
    rig.led.timerCallback();
    // Opacity clamps at 1, while the level itself still loses 0.05 and goes from 3.0 to 2.95.
    EXPECT_EQ (rig.led.getOpacity(), 1.0f);
    EXPECT_FLOAT_EQ (rig.processor.midiActivity.load(), 2.95f);
}

TEST (LEDlight, ShowsTheLevelItWasGiven)
{
    MorvelanteAudioProcessor processor;
    LEDlight input (&processor, &processor.inputLevel);
    processor.inputLevel = 0.5f;
    processor.midiActivity = 1.0f;
    input.timerCallback();

    EXPECT_FLOAT_EQ (input.getOpacity(), 0.5f);
    EXPECT_FLOAT_EQ (processor.inputLevel.load(), 0.45f);
    // Only the level the light was given is read and lowered, so midiActivity keeps its 1.0.
    EXPECT_EQ (processor.midiActivity.load(), 1.0f);
}

TEST (LEDlight, DrawsTheLampAtItsOpacity)
{
    LedRig rig;
    int previousAlpha = -1;

    for (const auto level : { 0.0f, 0.5f, 1.0f })
    {
        rig.processor.midiActivity = level;
        rig.led.timerCallback();
        const auto image = EditorTestSupport::render (rig.led);
        EditorTestSupport::save (EditorTestSupport::renderOnBackground (rig.led), "LEDlight_" + juce::String (level, 1));

        const auto alpha = image.getPixelAt (8, 8).getAlpha();
        if (level == 0.0f)
        {
            EXPECT_EQ (alpha, 0);
        }
        // Alpha must rise strictly over 0, 0.5 and 1; previousAlpha starts at -1 so that the first
        // level, with alpha 0, passes.
        EXPECT_GT (static_cast<int> (alpha), previousAlpha);
        previousAlpha = alpha;
    }

    EXPECT_GT (previousAlpha, 240);
}
