#include "EditorTestSupport.h"

#include "editor/Keyboard.h"
#include "processor/MorvelanteAudioProcessor.h"

#include <gtest/gtest.h>

#include <initializer_list>

using EditorTestSupport::isKeyOrange;

namespace
{
// The panel's keyboard: 336 x 36, so one unit of w/168 is 2 pixels.
struct KeyboardRig
{
    KeyboardRig()
    {
        keyboard.processor = &processor;
        keyboard.setBounds (89, 526, 336, 36);
    }

    juce::Image renderWith (std::initializer_list<int> notes)
    {
        for (auto& key : processor.keyDown)
            key = false;
        for (auto note : notes)
            processor.keyDown[static_cast<size_t> (note - 36)] = true;
        return EditorTestSupport::render (keyboard);
    }

    MorvelanteAudioProcessor processor;
    Keyboard keyboard;
};

bool isBlackKey (int semitone)
{
    const auto inOctave = semitone % 12;
    return inOctave == 1 || inOctave == 3 || inOctave == 6 || inOctave == 8 || inOctave == 10;
}

// Where a held key may paint, from the key layout: white keys 12 apart and 10.5 wide, black
// keys at 3, 11, 21, 28 and 35 units of an octave of 42, 6 wide and 20/33 of the height.
juce::Rectangle<float> keyArea (int semitone)
{
    const auto octave = semitone / 12;
    const auto inOctave = semitone % 12;

    if (isBlackKey (semitone))
    {
        const int starts[] = { 0, 3, 0, 11, 0, 0, 21, 0, 28, 0, 35 };
        return { 2.0f * static_cast<float> (octave * 42 + starts[inOctave]), 0.0f, 6.0f, 36.0f * 20.0f / 33.0f };
    }

    const int whiteIndex[] = { 0, 0, 1, 0, 2, 3, 0, 4, 0, 5, 0, 6 };
    return { 12.0f * static_cast<float> (octave * 7 + whiteIndex[inOctave]), 0.0f, 10.5f, 36.0f };
}
} // namespace

TEST (Keyboard, NothingHeldDrawsNothing)
{
    KeyboardRig rig;
    const auto image = rig.renderWith ({});

    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 336; ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0);

    // Without a processor there is nothing to show either.
    Keyboard unbound;
    unbound.setBounds (0, 0, 336, 36);
    EXPECT_EQ (EditorTestSupport::render (unbound).getPixelAt (5, 30).getAlpha(), 0);
}

TEST (Keyboard, EachHeldKeyLightsItsOwnPlace)
{
    KeyboardRig rig;

    for (int semitone = 0; semitone < 48; ++semitone)
    {
        SCOPED_TRACE (semitone + 36);
        const auto image = rig.renderWith ({ semitone + 36 });
        const auto area = keyArea (semitone);

        // Filled at the key's foot, nothing outside its area.
        const auto footY = juce::roundToInt (area.getBottom() - 3.0f);
        EXPECT_TRUE (isKeyOrange (image.getPixelAt (juce::roundToInt (area.getCentreX() - 0.5f), footY)));

        const auto allowed = area.expanded (1.0f);
        for (int y = 0; y < 36; ++y)
            for (int x = 0; x < 336; ++x)
            {
                if (image.getPixelAt (x, y).getAlpha() != 0)
                {
                    ASSERT_TRUE (allowed.contains (static_cast<float> (x) + 0.5f, static_cast<float> (y) + 0.5f))
                        << "pixel " << x << ", " << y;
                }
            }
    }
}

TEST (Keyboard, KeyShapesAtTheEdgesOfTheRange)
{
    KeyboardRig rig;

    // Note 36: the C shape from x 0 to w/32, its upper column to 0.4 of the key.
    auto image = rig.renderWith ({ 36 });
    EXPECT_TRUE (isKeyOrange (image.getPixelAt (1, 2)));
    EXPECT_TRUE (isKeyOrange (image.getPixelAt (9, 34)));
    EXPECT_EQ (image.getPixelAt (7, 5).getAlpha(), 0);

    // Note 37: the sharp from w/56 to w/28 over 20/33 of the height.
    image = rig.renderWith ({ 37 });
    EXPECT_TRUE (isKeyOrange (image.getPixelAt (6, 1)));
    EXPECT_TRUE (isKeyOrange (image.getPixelAt (11, 20)));
    EXPECT_EQ (image.getPixelAt (9, 23).getAlpha(), 0);

    // Note 82: the last black key at 161w/168; note 83: the last white key (B) at 27w/28.
    image = rig.renderWith ({ 82, 83 });
    EXPECT_TRUE (isKeyOrange (image.getPixelAt (322, 10)));
    EXPECT_TRUE (isKeyOrange (image.getPixelAt (327, 10)));
    EXPECT_TRUE (isKeyOrange (image.getPixelAt (324, 34)));
    EXPECT_TRUE (isKeyOrange (image.getPixelAt (333, 2)));
    EXPECT_EQ (image.getPixelAt (335, 30).getAlpha(), 0);

    // Note 84 is flagged by the processor but lies beyond the display.
    image = rig.renderWith ({ 84 });
    for (int y = 0; y < 36; y += 2)
        for (int x = 0; x < 336; x += 2)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0);
}

TEST (Keyboard, HeldNeighboursShowAGapAndBlackKeysLieOnTop)
{
    KeyboardRig rig;
    const auto image = rig.renderWith ({ 36, 37, 38, 40, 41, 43, 45, 47, 48, 61, 66, 70, 72, 76, 79 });
    EditorTestSupport::save (EditorTestSupport::renderOnBackground (rig.keyboard), "Keyboard_chords");

    // C and D both held: the 1.5-pixel gap between them stays clear below the black key.
    EXPECT_EQ (image.getPixelAt (11, 30).getAlpha(), 0);
    EXPECT_TRUE (isKeyOrange (image.getPixelAt (9, 30)));
    EXPECT_TRUE (isKeyOrange (image.getPixelAt (13, 30)));

    // C sharp covers the meeting of C and D at the top.
    EXPECT_TRUE (isKeyOrange (image.getPixelAt (11, 10)));
}
