#include "MyComboBox.h"

#include "EditorMain.h"

MyComboBox::MyComboBox()
    : juce::ComboBox (juce::String())
{
}

// Entering and leaving are handled alike: the panel looks up whatever is under the mouse now.
void MyComboBox::mouseEnter (const juce::MouseEvent& event)
{
    if (owner != nullptr)
        owner->mouseEnter (event);
}

void MyComboBox::mouseExit (const juce::MouseEvent& event)
{
    if (owner != nullptr)
        owner->mouseEnter (event);
}

void MyComboBox::paint (juce::Graphics&)
{
}
