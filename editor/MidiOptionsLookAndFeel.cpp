/*
 * Forwards every override to PanelDrawing, so the MIDI mode button and its menus draw as the rest
 * of the panel does. The one difference is the text-button font, which takes a share of 0.4 of the
 * button's height instead of 0.8.
 */
#include "MidiOptionsLookAndFeel.h"

#include "PanelDrawing.h"

MidiOptionsLookAndFeel::MidiOptionsLookAndFeel() = default;
MidiOptionsLookAndFeel::~MidiOptionsLookAndFeel() = default;

void MidiOptionsLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                   const juce::Colour& backgroundColour, bool,
                                                   bool shouldDrawButtonAsDown)
{
    // The hover flag is dropped, so only a held-down button gets a highlight.
    PanelDrawing::drawButtonBackground (g, button, backgroundColour, shouldDrawButtonAsDown);
}

juce::Font MidiOptionsLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // For example, a 30-pixel button gets a 12-pixel font; below 10 pixels the 4-pixel floor takes
    // over.
    return PanelDrawing::textButtonFont (buttonHeight, 0.4f);
}

void MidiOptionsLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool,
                                                bool isActive, bool isHighlighted, bool isTicked, bool,
                                                const juce::String& text, const juce::String&, const juce::Drawable*,
                                                const juce::Colour* textColourToUse)
{
    // The separator, sub-menu, shortcut-text and icon arguments are dropped here before
    // forwarding.
    PanelDrawing::drawPopupMenuItem (*this, g, area, isActive, isHighlighted, isTicked, text, textColourToUse);
}

juce::Font MidiOptionsLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    return PanelDrawing::comboBoxFont (box);
}

void MidiOptionsLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Passing *this makes the label's font come from this class's getComboBoxFont.
    PanelDrawing::positionComboBoxText (*this, box, label);
}
