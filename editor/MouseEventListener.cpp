/*
 * Forwards mouse enter and exit unchanged to its owner, which must be non-null while registered.
 */
#include "MouseEventListener.h"

#include "EditorMain.h"

MouseEventListener::MouseEventListener (EditorMain* ownerToUse)
    : owner (ownerToUse)
{
}

void MouseEventListener::mouseEnter (const juce::MouseEvent& event)
{
    owner->mouseEnter (event);
}

void MouseEventListener::mouseExit (const juce::MouseEvent& event)
{
    owner->mouseExit (event);
}
