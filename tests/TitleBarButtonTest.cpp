/*
 * Checks how TitleBarButton paints by drawing it straight into an image and reading single pixels.
 * The symbol paths fill unit boxes, so where their red lands in a 30 × 26 button shows where the
 * button places and scales its symbol. The tests cover the normal, disabled, pressed, hovered and
 * toggled states, and a button inside a window that uses MorvelanteLookAndFeel. Several images are
 * also passed to EditorTestSupport::save under a name.
 */
#include "EditorTestSupport.h"

#include "editor/MorvelanteLookAndFeel.h"
#include "editor/TitleBarButton.h"

#include <gtest/gtest.h>

namespace
{
// A symbol that fills its whole area, so the area shows in the pixels.
juce::Path square()
{
    juce::Path p;
    p.addRectangle (0.0f, 0.0f, 1.0f, 1.0f);
    return p;
}

// Covers only the top fifth of the unit box. In the toggle test it lands at y 7.8 to 9.88, so
// pixel (15, 16) lies inside the square but outside the bar.
juce::Path bar()
{
    juce::Path p;
    p.addRectangle (0.0f, 0.0f, 1.0f, 0.2f);
    return p;
}

// Calls paintButton directly on a cleared image the size of the button, so no window or peer is
// needed and the hover and press flags are chosen by the caller.
juce::Image paint (TitleBarButton& button, bool over, bool down)
{
    juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    juce::Graphics g (image);
    button.paintButton (g, over, down);
    return image;
}

const juce::Colour red { 0xffff0000 };
const juce::Colour white { 0xffffffff };
} // namespace

TEST (TitleBarButton, SymbolFillsACentredSquareOfFourTenthsOfTheHeight)
{
    TitleBarButton button ("close", red, square(), square());
    button.setSize (30, 26);
    const auto image = paint (button, false, false);
    EditorTestSupport::save (image, "TitleBarButton_normal");

    // The symbol area is 10.4 square at (9.8, 7.8).
    EXPECT_EQ (image.getPixelAt (10, 8), red);
    // 0.4 × 26 = 10.4, and (30 − 10.4) / 2 = 9.8, (26 − 10.4) / 2 = 7.8. The area therefore ends
    // at 20.2 and 18.2, so pixels 8 and 21 across and 6 and 19 down fall just outside it.
    EXPECT_EQ (image.getPixelAt (19, 17), red);
    EXPECT_EQ (image.getPixelAt (8, 13), white);
    EXPECT_EQ (image.getPixelAt (21, 13), white);
    EXPECT_EQ (image.getPixelAt (15, 6), white);
    EXPECT_EQ (image.getPixelAt (15, 19), white);
}

TEST (TitleBarButton, DisabledOrDownDrawsAtSixTenthsAndHoverInverts)
{
    TitleBarButton button ("close", red.withAlpha (0.2f), square(), square());
    button.setSize (30, 26);

    // Alpha 0.6 whatever the colour's own alpha: 60 % red over white.
    button.setEnabled (false);
    auto image = paint (button, false, true);
    // Green is 255 × (1 − 0.6) = 102 and red stays 255. If the colour's own 0.2 alpha were applied
    // as well, green would be far higher.
    EXPECT_NEAR (image.getPixelAt (15, 13).getGreen(), 102, 2);
    EXPECT_NEAR (image.getPixelAt (15, 13).getRed(), 255, 2);
    EditorTestSupport::save (image, "TitleBarButton_disabledDown");

    // Disabled without being pressed still gives 0.6, so disabled alone is enough to dim the
    // symbol.
    image = paint (button, false, false);
    EXPECT_NEAR (image.getPixelAt (15, 13).getGreen(), 102, 2);

    // Hovered: the button takes the symbol colour and the symbol the background colour.
    button.setEnabled (true);
    TitleBarButton plain ("close", red, square(), square());
    plain.setSize (30, 26);
    image = paint (plain, true, false);
    EXPECT_EQ (image.getPixelAt (2, 2), red);
    EXPECT_EQ (image.getPixelAt (15, 13), white);
    EditorTestSupport::save (image, "TitleBarButton_hover");
}

TEST (TitleBarButton, ToggledStateDrawsTheToggledShape)
{
    TitleBarButton button ("close", red, square(), bar());
    button.setSize (30, 26);
    EXPECT_EQ (paint (button, false, false).getPixelAt (15, 16), red);

    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (paint (button, false, false).getPixelAt (15, 16), white);
}

TEST (TitleBarButton, InsideAWindowItTakesTheTitleBarColour)
{
    MorvelanteLookAndFeel lookAndFeel;
    juce::DocumentWindow window ("Morvelante Info Box", juce::Colours::black, juce::DocumentWindow::closeButton, false);
    window.setLookAndFeel (&lookAndFeel);

    TitleBarButton button ("close", red, square(), square());
    button.setSize (30, 26);
    // Calls the Component version directly, so the button becomes a direct child of the window
    // itself.
    window.Component::addAndMakeVisible (button);

    const auto scheme = lookAndFeel.getCurrentColourScheme().getUIColour (juce::LookAndFeel_V4::ColourScheme::widgetBackground);
    EXPECT_EQ (paint (button, false, false).getPixelAt (2, 2), scheme);

    // Detaches the button and the local look-and-feel before the locals are destroyed.
    window.Component::removeChildComponent (&button);
    window.setLookAndFeel (nullptr);
}
