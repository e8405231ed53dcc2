#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Drawing shared by the panel's two look-and-feels, which differ only in their text-button font
// and in document windows.
namespace PanelDrawing
{
// A rounded highlight while the button is held down; nothing otherwise, so the button shows
// the background art beneath it.
void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                           bool shouldDrawButtonAsDown);

// A centred item text, a tick in a column on the left; separators, sub-menu arrows, shortcut
// texts and icons are not drawn.
void drawPopupMenuItem (juce::LookAndFeel& lookAndFeel, juce::Graphics& g, const juce::Rectangle<int>& area,
                        bool isActive, bool isHighlighted, bool isTicked, const juce::String& text,
                        const juce::Colour* textColourToUse);

// Text-button font of the given share of the button's height, at least 4 pixels.
juce::Font textButtonFont (int buttonHeight, float heightShare);

// Range-box font: 0.8 of the box's height, at least 16 pixels.
juce::Font comboBoxFont (const juce::ComboBox& box);

// The box's label covers the whole box.
void positionComboBoxText (juce::LookAndFeel& lookAndFeel, juce::ComboBox& box, juce::Label& label);
} // namespace PanelDrawing
