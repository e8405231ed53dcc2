#include "EditorTestSupport.h"
#include "WindowTestSupport.h"

#include "processor/MorvelanteAudioProcessor.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

namespace
{
float brightnessAt (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getBrightness(); }
} // namespace

TEST (PanelArtwork, ControlsSitOnTheirArt)
{
    const auto background = juce::ImageCache::getFromMemory (BinaryData::background_png, BinaryData::background_pngSize);
    ASSERT_EQ (background.getBounds(), juce::Rectangle<int> (0, 0, 1024, 578));

    for (const auto ox : { 0, 512 })
    {
        SCOPED_TRACE (ox);
        const auto panel = brightnessAt (background, 40 + ox, 300);

        // The wheel's well is darker than the panel, the bezel under the tick ring lighter.
        EXPECT_LT (brightnessAt (background, 257 + ox, 231 + 130), panel);
        EXPECT_GT (brightnessAt (background, 257 + ox, 231 - 190), panel + 0.1f);
        EXPECT_GT (brightnessAt (background, 257 + ox + 190, 231), panel + 0.1f);

        // Knob bodies under the three knobs; boxes under the range box and the snap button.
        for (const auto x : { 85, 217, 351 })
            EXPECT_NE (background.getPixelAt (x + ox + 38, 422 + 38), background.getPixelAt (x + ox - 20, 422 + 38));
        EXPECT_LT (brightnessAt (background, 24 + ox + 37, 22 + 25), panel);
        EXPECT_LT (brightnessAt (background, 416 + ox + 37, 22 + 25), panel);
    }

    // Pitch half only: LED sockets, the keyboard strip with its dark black keys, the frames.
    EXPECT_LT (brightnessAt (background, 43, 470), brightnessAt (background, 43, 452));
    EXPECT_LT (brightnessAt (background, 470, 470), brightnessAt (background, 440, 470));
    EXPECT_GT (brightnessAt (background, 89 + 3, 526 + 30), brightnessAt (background, 89 + 9, 526 + 10));
    EXPECT_LT (brightnessAt (background, 12 + 31, 518 + 24), brightnessAt (background, 12 + 31, 518 - 30));

    // Each LED has its own caption just above its socket: light text on the panel, centred on it.
    const auto panel = brightnessAt (background, 40, 300);
    for (const auto ledX : { 35, 462 })
    {
        int captionPixels = 0;
        for (int y = 444; y < 458; ++y)
            for (int x = ledX + 8 - 26; x < ledX + 8 + 26; ++x)
                captionPixels += brightnessAt (background, x, y) > panel + 0.25f ? 1 : 0;
        EXPECT_GT (captionPixels, 40) << "caption over the LED at x " << ledX;
    }
}

TEST (PanelArtwork, RendersThePanelControlsOverTheBackground)
{
    // The real panel with both halves, its wheels off centre and a few held notes.
    WindowTestSupport::OpenWindow window (44100.0, [] (MorvelanteAudioProcessor& p)
    {
        p.setParameterFromValue ("toggleSize", 1.0f);
        p.setParameterFromValue ("timbRange", 4.0f);
        p.setParameterFromValue ("mainWheelPar", 0.6f);
        p.setParameterFromValue ("timbWheelPar", 0.45f);
        p.setParameterFromValue ("timbSnap", 0.0f);
        p.prepareToPlay (44100.0, 512); // the followers stand on the wheels
    });
    for (const auto note : { 48, 52, 55, 60, 63, 70 })
        window.processor.keyDown[static_cast<size_t> (note - 36)] = true;
    window.processor.inputLevel = 1.0f;
    window.processor.midiActivity = 0.7f;
    window.tick (25); // the value label of the opening fades, the panel takes its full width

    // One tick of the dials and the LEDs takes up the followers and the levels. It is given
    // here rather than left to their timers in the message loop, so that the picture is the same
    // however busy the machine is.
    auto& panel = window.panel();
    panel.pitchDial.timerCallback();
    panel.timbreDial.timerCallback();
    panel.inputLed->timerCallback();
    panel.midiLed->timerCallback();
    ASSERT_EQ (panel.getWidth(), 1024);
    ASSERT_FLOAT_EQ (panel.pitchDial.getFollowedPosition(), 0.6f);
    ASSERT_FLOAT_EQ (panel.timbreDial.getFollowedPosition(), 0.45f);
    ASSERT_EQ (panel.inputLed->getOpacity(), 1.0f);
    ASSERT_EQ (panel.midiLed->getOpacity(), 0.7f);
    const auto image = panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);
    EditorTestSupport::save (image, "Panel_bothHalves");
    EditorTestSupport::save (image.getClippedImage ({ 0, 0, 512, 578 }), "Panel_pitchHalf");

    // The puck stands on the wheel at 0.6: just right of twelve o'clock.
    const auto angle = 1.2f * juce::MathConstants<float>::pi + 0.6f * 1.6f * juce::MathConstants<float>::pi;
    const auto puck = image.getPixelAt (juce::roundToInt (257.0f + 137.28f * std::sin (angle)),
                                        juce::roundToInt (231.0f - 137.28f * std::cos (angle)));
    EXPECT_GT (puck.getRed(), 200);
}
