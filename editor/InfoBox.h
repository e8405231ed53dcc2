#pragma once

#include "MorvelanteLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

class EditorMain;

// The help window: a separate, always-on-top window that shows the help entry of the control
// under the mouse. The main panel opens, feeds and deletes it.
class InfoBox : public juce::DocumentWindow
{
public:
    InfoBox (EditorMain* ownerToUse, const juce::String& name, juce::Colour backgroundColour,
             int buttonsWanted);
    ~InfoBox() override;

    // Shows the entry for a component name; a name without an entry keeps what is shown.
    void setHelpFor (const juce::String& controlName);

    void mouseExit (const juce::MouseEvent& event) override;
    void closeButtonPressed() override;

    juce::String helpTitle;
    juce::TextEditor textPane;

private:
    MorvelanteLookAndFeel windowLookAndFeel;
    EditorMain* owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoBox)
};
