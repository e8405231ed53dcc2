#include "InfoBox.h"

#include "EditorMain.h"
#include "HelpTexts.h"

InfoBox::InfoBox (EditorMain* ownerToUse, const juce::String& name, juce::Colour backgroundColour,
                  int buttonsWanted)
    : juce::DocumentWindow (name, backgroundColour, buttonsWanted, true),
      owner (ownerToUse)
{
    textPane.setMultiLine (true, true);
    textPane.setReadOnly (true);
    textPane.setFont (juce::Font (20.0f, juce::Font::plain));
    textPane.setJustification (juce::Justification::topLeft);
    textPane.setBorder (juce::BorderSize<int> (12, 8, 0, 12));
    textPane.setColour (juce::TextEditor::textColourId, juce::Colour (0xffffefd5));

    windowLookAndFeel.getCurrentColourScheme().setUIColour (juce::LookAndFeel_V4::ColourScheme::widgetBackground,
                                                            juce::Colour (0xff102030));
    windowLookAndFeel.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff152535));
    windowLookAndFeel.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff30ffff));
    windowLookAndFeel.setColour (juce::DocumentWindow::textColourId, juce::Colour (0xfffffff0));

    setLookAndFeel (&windowLookAndFeel);
    setUsingNativeTitleBar (false);
    setResizable (true, true);
    setContentNonOwned (&textPane, true);
    setAlwaysOnTop (true);
}

InfoBox::~InfoBox()
{
    // Back on the default look before the window's own instance goes, so nothing refers to it.
    setLookAndFeel (nullptr);
    clearContentComponent();
}

void InfoBox::setHelpFor (const juce::String& controlName)
{
    if (const auto* entry = HelpTexts::find (controlName))
    {
        helpTitle = entry->title;
        textPane.setText (entry->body, true);
    }

    setTitle (helpTitle);
    setName (helpTitle);
    textPane.setTitle (helpTitle);
    repaint();
}

// Leaving the help window puts the help of whatever control the mouse is over now.
void InfoBox::mouseExit (const juce::MouseEvent& event)
{
    owner->mouseEnter (event);
}

// The panel deletes this window; nothing may touch it after the call.
void InfoBox::closeButtonPressed()
{
    owner->closeInfoBox();
}
