#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class EditorMain;

// Hands a control's mouse enter and exit to the main panel, which shows help and values for the
// control under the mouse. Registered on controls whose own mouse handling the panel can't see.
class MouseEventListener : public juce::MouseListener
{
public:
    explicit MouseEventListener (EditorMain* ownerToUse);

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;

    EditorMain* owner;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MouseEventListener)
};
