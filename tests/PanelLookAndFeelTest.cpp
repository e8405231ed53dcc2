/*
 * Tests the two panel look-and-feels by drawing into off-screen ARGB images and reading pixels
 * back. It covers font sizes against control heights, button backgrounds in each hover and press
 * state, popup menu items, the document window title bar and its buttons. The helpers below draw
 * one look-and-feel call into a new transparent image. anyPixel reports whether any pixel of an
 * area has non-zero alpha, so most checks read as "something was drawn here" or "nothing was". The
 * last test also saves its renders under fixed names through EditorTestSupport.
 */
#include "EditorTestSupport.h"

#include "editor/MidiOptionsLookAndFeel.h"
#include "editor/MorvelanteLookAndFeel.h"
#include "editor/TitleBarButton.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Draws only the button's background into a transparent image the size of the button. With a fully
// transparent face colour, any visible pixel comes from the hover or press highlight.
juce::Image drawBackground (juce::LookAndFeel& lookAndFeel, juce::Button& button, bool over, bool down)
{
    juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    juce::Graphics g (image);
    // The panel makes its button colours fully transparent.
    lookAndFeel.drawButtonBackground (g, button, juce::Colour (0x00000000), over, down);
    return image;
}

// Draws one 100 by 24 popup item at the origin. It is not a separator and has no submenu, shortcut
// text, icon or text colour.
juce::Image drawMenuItem (juce::LookAndFeel& lookAndFeel, bool active, bool highlighted, bool ticked,
                          const juce::String& text = {})
{
    juce::Image image (juce::Image::ARGB, 100, 24, true);
    juce::Graphics g (image);
    lookAndFeel.drawPopupMenuItem (g, { 0, 0, 100, 24 }, false, active, highlighted, ticked, false, text, {}, nullptr, nullptr);
    return image;
}

// Scans the area row by row and stops at the first pixel with non-zero alpha. An empty area gives
// false.
bool anyPixel (const juce::Image& image, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return true;
    return false;
}
} // namespace

TEST (PanelLookAndFeels, FontSizesFollowTheControlHeights)
{
    MorvelanteLookAndFeel panel;
    MidiOptionsLookAndFeel midi;
    juce::TextButton button;

    // The panel expects 0.8 of the height, so 28 gives 22.4, and the MIDI look 0.4, so 48 gives
    // 19.2. Both stop at 4, so a height of 2 still gives 4, and the MIDI look's 10 gives exactly
    // 4.
    const struct { juce::LookAndFeel* lookAndFeel; int height; float font; } buttons[] = {
        { &panel, 50, 40.0f }, { &panel, 28, 22.4f }, { &panel, 4, 4.0f }, { &panel, 2, 4.0f },
        { &midi, 48, 19.2f }, { &midi, 4, 4.0f }, { &midi, 10, 4.0f },
    };
    for (const auto& c : buttons)
        EXPECT_FLOAT_EQ (c.lookAndFeel->getTextButtonFont (button, c.height).getHeight(), c.font) << c.height;

    juce::ComboBox box;
    juce::Label label;
    // Both look-and-feels expect 0.8 of the box height with a floor of 16. So 50 gives 40 and 25
    // gives 20, while 10 and 20 both give 16.
    const struct { int height; float font; } boxes[] = { { 50, 40.0f }, { 10, 16.0f }, { 20, 16.0f }, { 25, 20.0f } };
    for (auto* lookAndFeel : { static_cast<juce::LookAndFeel*> (&panel), static_cast<juce::LookAndFeel*> (&midi) })
    {
        for (const auto& c : boxes)
        {
            box.setSize (74, c.height);
            EXPECT_FLOAT_EQ (lookAndFeel->getComboBoxFont (box).getHeight(), c.font) << c.height;

            // The label must fill the whole 74-pixel-wide box, with no room kept for an arrow, and
            // carry the same font height as getComboBoxFont.
            lookAndFeel->positionComboBoxText (box, label);
            EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (0, 0, 74, c.height));
            EXPECT_FLOAT_EQ (label.getFont().getHeight(), c.font);
        }
    }
}

TEST (PanelLookAndFeels, ButtonsShowAHighlightOnlyWhileHeldDown)
{
    MorvelanteLookAndFeel panel;
    MidiOptionsLookAndFeel midi;
    juce::TextButton button ("On");
    button.setSize (74, 50);

    for (auto* lookAndFeel : { static_cast<juce::LookAndFeel*> (&panel), static_cast<juce::LookAndFeel*> (&midi) })
    {
        // Neither rest nor hover may draw anything, so with a transparent face the pressed
        // highlight is the only mark.
        EXPECT_FALSE (anyPixel (drawBackground (*lookAndFeel, button, false, false), button.getLocalBounds()));
        EXPECT_FALSE (anyPixel (drawBackground (*lookAndFeel, button, true, false), button.getLocalBounds()));

        const auto down = drawBackground (*lookAndFeel, button, true, true);
        // The middle of the 74 by 50 button.
        const auto centre = down.getPixelAt (37, 25);
        EXPECT_NEAR (centre.getAlpha(), 26, 2);      // a tenth of white over a transparent face
        EXPECT_EQ (centre.getRed(), 255);

        // Rounded corners, inset by half a pixel.
        EXPECT_EQ (down.getPixelAt (0, 0).getAlpha(), 0);
        // The left edge at mid-height lies inside the rounded shape, while the corner pixel lies
        // outside it.
        EXPECT_GT (down.getPixelAt (0, 25).getAlpha(), 0);
    }

    // On a light face, the highlight darkens.
    juce::Image image (juce::Image::ARGB, 74, 50, true);
    {
        juce::Graphics g (image);
        // On a white face held down, the centre must fall below 0.95 brightness, so the highlight
        // cannot be white added over the face.
        panel.drawButtonBackground (g, button, juce::Colours::white, false, true);
    }
    EXPECT_LT (image.getPixelAt (37, 25).getBrightness(), 0.95f);
}

TEST (PanelLookAndFeels, MenuItemsHighlightAndTick)
{
    MorvelanteLookAndFeel panel;
    // A fixed colour is set so that the fill can be compared pixel for pixel.
    panel.setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff364e65));

    // Highlighted and active: filled inside a one-pixel inset.
    auto image = drawMenuItem (panel, true, true, false);
    // The outer ring of pixels stays clear, while (2, 2) and (98, 22) carry the exact colour. So
    // the fill covers the row shrunk by one pixel on every side.
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (2, 2), juce::Colour (0xff364e65));
    EXPECT_EQ (image.getPixelAt (98, 22), juce::Colour (0xff364e65));
    EXPECT_EQ (image.getPixelAt (99, 23).getAlpha(), 0);

    // Highlighted but inactive: no fill.
    EXPECT_FALSE (anyPixel (drawMenuItem (panel, false, true, false), { 0, 0, 100, 24 }));

    // The tick lies in the middle half of a column as wide as the text height (22 / 1.5).
    const auto tickColumn = juce::Rectangle<int> (1, 1, 15, 22);
    // reduced (4, 0) leaves x 5 to 11, the middle of the column from x 1 to 15. The tick must show
    // there, but not in x 1 to 3, and nothing may show from x 17 on in an item with no text.
    image = drawMenuItem (panel, true, false, true);
    EXPECT_TRUE (anyPixel (image, tickColumn.reduced (4, 0)));
    EXPECT_FALSE (anyPixel (image, { 1, 1, 3, 22 }));
    EXPECT_FALSE (anyPixel (image, { 17, 0, 83, 24 }));
    // Unticked, the same column stays empty.
    EXPECT_FALSE (anyPixel (drawMenuItem (panel, true, false, false), tickColumn));

    // Text centred in the rest of the row.
    image = drawMenuItem (panel, true, false, false, "12");
    // The text space starts after the tick column at x 16 and runs to x 99, so centred "12" sits
    // around x 57. It must show from x 50 and leave x 16 to 35 clear.
    EXPECT_TRUE (anyPixel (image, { 50, 1, 12, 22 }));
    EXPECT_FALSE (anyPixel (image, { 16, 1, 20, 22 }));
}

TEST (PanelLookAndFeels, TitleBarDrawsTheNameInItsUpperPart)
{
    MorvelanteLookAndFeel lookAndFeel;
    // A window that is not added to the desktop and has only a close button. The red text colour
    // lets redIn find the drawn title.
    juce::DocumentWindow window ("Morvelante Info Box", juce::Colours::black, juce::DocumentWindow::closeButton, false);
    window.setColour (juce::DocumentWindow::textColourId, juce::Colour (0xffff0000));

    // Draws a title bar w by h, with the title space starting at titleX and titleW wide. The image
    // is at least 1 by 1, so zero sizes still give a valid image.
    auto draw = [&] (int w, int h, int titleX, int titleW, bool onLeft)
    {
        juce::Image image (juce::Image::ARGB, juce::jmax (1, w), juce::jmax (1, h), true);
        juce::Graphics g (image);
        lookAndFeel.drawDocumentWindowTitleBar (window, g, w, h, titleX, titleW, nullptr, onLeft);
        return image;
    };

    // Counts a pixel as title text only when it is strongly red with little green.
    auto redIn = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (const auto p = image.getPixelAt (x, y); p.getRed() > 128 && p.getGreen() < 100)
                    return true;
        return false;
    };

    // Zero width or height draws nothing.
    EXPECT_FALSE (anyPixel (draw (0, 26, 0, 0, false), { 0, 0, 1, 1 }));
    // Only the top-left pixel is checked, since the image holds just one row.
    EXPECT_FALSE (anyPixel (draw (300, 0, 0, 300, false), { 0, 0, 1, 1 }));

    // A 26-pixel bar: the widget-background fill, the title within the top 20 rows.
    const auto bar = draw (600, 26, 30, 540, false);
    EditorTestSupport::save (bar, "MorvelanteLookAndFeel_titleBar");
    // A pixel near the bottom left, away from the title, must be exactly the scheme's
    // widget-background colour.
    EXPECT_EQ (bar.getPixelAt (2, 24), lookAndFeel.getCurrentColourScheme().getUIColour (juce::LookAndFeel_V4::ColourScheme::widgetBackground));
    EXPECT_TRUE (redIn (bar, { 0, 0, 600, 20 }));
    EXPECT_FALSE (redIn (bar, { 0, 20, 600, 6 }));

    // Centred: clear on both sides.
    EXPECT_FALSE (redIn (bar, { 0, 0, 150, 26 }));
    EXPECT_FALSE (redIn (bar, { 450, 0, 150, 26 }));

    // A long title is cut to the title space, starting at its left end when asked.
    const auto cut = draw (600, 26, 100, 120, true);
    EXPECT_TRUE (redIn (cut, { 100, 0, 20, 26 }));
    EXPECT_FALSE (redIn (cut, { 0, 0, 100, 26 }));
    EXPECT_FALSE (redIn (cut, { 220, 0, 380, 26 }));

    // Without a title colour of its own, the scheme's default text colour.
    window.removeColour (juce::DocumentWindow::textColourId);
    // With the window's own colour removed, the title must come out without the red.
    const auto plain = draw (600, 26, 30, 540, false);
    EXPECT_FALSE (redIn (plain, { 0, 0, 600, 26 }));
}

TEST (PanelLookAndFeels, TheTitleBarGetsOnlyAWhiteCloseButton)
{
    MorvelanteLookAndFeel lookAndFeel;

    // The created button is owned by the caller, here through unique_ptr.
    std::unique_ptr<juce::Button> close (lookAndFeel.createDocumentWindowButton (juce::DocumentWindow::closeButton));
    ASSERT_NE (dynamic_cast<TitleBarButton*> (close.get()), nullptr);
    EXPECT_EQ (close->getName(), "close");

    // Minimise and maximise are refused with null, so the bar offers only the close button.
    EXPECT_EQ (lookAndFeel.createDocumentWindowButton (juce::DocumentWindow::minimiseButton), nullptr);
    EXPECT_EQ (lookAndFeel.createDocumentWindowButton (juce::DocumentWindow::maximiseButton), nullptr);

    // Drawn on white outside any window: a white cross that shows when hovered.
    close->setSize (30, 26);
    juce::Image image (juce::Image::ARGB, 30, 26, true);
    {
        juce::Graphics g (image);
        close->paintEntireComponent (g, false);
    }
    EXPECT_EQ (image.getPixelAt (15, 13), juce::Colour (0xffffffff));
    EXPECT_EQ (image.getPixelAt (1, 1), juce::Colour (0xffffffff));
}

TEST (PanelLookAndFeels, RendersButtonsRangeBoxAndMenu)
{
    MorvelanteLookAndFeel panel;
    MidiOptionsLookAndFeel midi;
    panel.setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff364e65));
    for (auto* lookAndFeel : { static_cast<juce::LookAndFeel*> (&panel), static_cast<juce::LookAndFeel*> (&midi) })
    {
        // Both face colours are transparent, so the renders show the background through the
        // buttons and differ only by the pressed highlight.
        lookAndFeel->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0x00000000));
        lookAndFeel->setColour (juce::TextButton::buttonColourId, juce::Colour (0x00000000));
    }

    struct Case { const char* name; juce::LookAndFeel* lookAndFeel; const char* text; juce::Rectangle<int> bounds; };
    const Case cases[] = {
        { "MorvelanteLookAndFeel_snapButton", &panel, "On",     { 416, 22, 74, 50 } },
        { "MorvelanteLookAndFeel_helpButton", &panel, "Off",    { 16, 386, 56, 28 } },
        { "MidiOptionsLookAndFeel_midiButton", &midi, "Single", { 12, 518, 63, 48 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::TextButton button (c.text);
        button.setLookAndFeel (c.lookAndFeel);
        button.setBounds (c.bounds);

        const auto normal = EditorTestSupport::renderOnBackground (button);
        // The pressed state is set directly, with no mouse, before the second render.
        button.setState (juce::Button::buttonDown);
        const auto down = EditorTestSupport::renderOnBackground (button);
        EditorTestSupport::save (normal, juce::String (c.name) + "_normal");
        EditorTestSupport::save (down, juce::String (c.name) + "_down");

        // Held down, the frame's corner area lightens; otherwise the art shows unchanged.
        EXPECT_GT (down.getPixelAt (4, c.bounds.getHeight() / 2).getBrightness(),
                   normal.getPixelAt (4, c.bounds.getHeight() / 2).getBrightness());
        button.setLookAndFeel (nullptr);
    }

    // A range box with no face of its own: only its text, over the frame.
    struct FacelessComboBox : juce::ComboBox { void paint (juce::Graphics&) override {} };
    FacelessComboBox box;
    box.setLookAndFeel (&panel);
    int id = 1;
    for (const auto* item : { "2", "4", "6", "12", "24", "48" })
        box.addItem (item, id++);
    box.setJustificationType (juce::Justification::centred);
    box.setBounds (24, 22, 74, 50);
    // Id 4 is the fourth item, "12". It is selected without telling listeners.
    box.setSelectedId (4, juce::dontSendNotification);
    EditorTestSupport::save (EditorTestSupport::renderOnBackground (box), "MorvelanteLookAndFeel_rangeBox");
    box.setLookAndFeel (nullptr);

    // Its menu: "12" ticked, "24" under the mouse, "48" inactive.
    juce::Image menu (juce::Image::ARGB, 74, 6 * 26, true);
    {
        juce::Graphics g (menu);
        g.fillAll (panel.findColour (juce::PopupMenu::backgroundColourId));
        const char* items[] = { "2", "4", "6", "12", "24", "48" };
        for (int i = 0; i < 6; ++i)
            panel.drawPopupMenuItem (g, { 0, i * 26, 74, 26 }, false, i != 5, i == 4, i == 3, false, items[i], {}, nullptr, nullptr);
    }
    EditorTestSupport::save (menu, "MorvelanteLookAndFeel_rangeMenu");
    // Three pixels into row 4 lies inside the one-pixel inset fill, so it must be the highlight
    // colour exactly.
    EXPECT_EQ (menu.getPixelAt (3, 4 * 26 + 3), juce::Colour (0xff364e65));
}
