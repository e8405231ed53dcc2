/*
 * Forwards button, menu and range-box drawing to PanelDrawing with a text-button font of 0.8 of
 * the button's height. It also draws document-window title bars itself: a widget-background fill,
 * a title in a font of 0.9 of the bar's height, and a close button as the only window button.
 */
#include "MorvelanteLookAndFeel.h"

#include "PanelDrawing.h"
#include "TitleBarButton.h"

MorvelanteLookAndFeel::MorvelanteLookAndFeel() = default;
MorvelanteLookAndFeel::~MorvelanteLookAndFeel() = default;

void MorvelanteLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                  const juce::Colour& backgroundColour, bool,
                                                  bool shouldDrawButtonAsDown)
{
    PanelDrawing::drawButtonBackground (g, button, backgroundColour, shouldDrawButtonAsDown);
}

juce::Font MorvelanteLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // For example, a 25-pixel button gets a 20-pixel font.
    return PanelDrawing::textButtonFont (buttonHeight, 0.8f);
}

void MorvelanteLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool,
                                               bool isActive, bool isHighlighted, bool isTicked, bool,
                                               const juce::String& text, const juce::String&, const juce::Drawable*,
                                               const juce::Colour* textColourToUse)
{
    PanelDrawing::drawPopupMenuItem (*this, g, area, isActive, isHighlighted, isTicked, text, textColourToUse);
}

juce::Font MorvelanteLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    return PanelDrawing::comboBoxFont (box);
}

void MorvelanteLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    PanelDrawing::positionComboBoxText (*this, box, label);
}

void MorvelanteLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                                        int titleSpaceX, int titleSpaceW, const juce::Image*,
                                                        bool drawTitleTextOnLeft)
{
    // A bar of zero width or height draws nothing.
    if (w == 0 || h == 0)
        return;

    g.fillAll (getCurrentColourScheme().getUIColour (ColourScheme::widgetBackground));

    const juce::Font font (static_cast<float> (h) * 0.9f, juce::Font::plain);
    g.setFont (font);

    // The title is cut to the title space when it is wider.
    const auto textW = juce::jmin (titleSpaceW, font.getStringWidth (window.getName()));
    // Centring uses the whole bar width, not the title space. With w 400 and textW 100 this gives
    // textX 150; if the title space is x 10 and width 200, then 250 > 210, so the next step pulls
    // textX back to 110.
    auto textX = drawTitleTextOnLeft ? titleSpaceX : juce::jmax (titleSpaceX, (w - textW) / 2);

    if (textX + textW > titleSpaceX + titleSpaceW)
        textX = titleSpaceX + titleSpaceW - textW;

    // A text colour set on the window or on this look-and-feel wins over the scheme's default text
    // colour.
    if (window.isColourSpecified (juce::DocumentWindow::textColourId) || isColourSpecified (juce::DocumentWindow::textColourId))
        g.setColour (window.findColour (juce::DocumentWindow::textColourId));
    else
        g.setColour (getCurrentColourScheme().getUIColour (ColourScheme::defaultText));

    // Shorter than the bar, so the title sits in its upper part.
    g.drawText (window.getName(), textX, 0, textW, static_cast<int> (h * 0.8), juce::Justification::centredLeft, true);
}

juce::Button* MorvelanteLookAndFeel::createDocumentWindowButton (int buttonType)
{
    // Minimise, maximise and any other type get no button from here.
    if (buttonType != juce::DocumentWindow::closeButton)
        return nullptr;

    constexpr auto crossThickness = 0.25f;
    juce::Path cross;
    // Each segment runs from -0.3 to 1.3, past the unit square's corners, so the two cross as an X
    // with stroke 0.25; the same path is passed for both shapes.
    cross.addLineSegment ({ -0.3f, -0.3f, 1.3f, 1.3f }, crossThickness);
    cross.addLineSegment ({ 1.3f, -0.3f, -0.3f, 1.3f }, crossThickness);

    return new TitleBarButton ("close", juce::Colour (0xffffffff), cross, cross);
}
