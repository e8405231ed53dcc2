#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class EditorMain;

// A range box that sits on the panel's painted frame: it draws no face of its own, only its
// text, and tells the panel when the mouse comes or goes.
class MyComboBox : public juce::ComboBox
{
public:
    MyComboBox();

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    // Set by the panel right after construction.
    EditorMain* owner = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MyComboBox)
};
