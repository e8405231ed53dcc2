#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Shared by the editor tests: painting a component into an image as a host window would,
// keeping the pictures for a person to look at, and synthetic mouse presses.
namespace EditorTestSupport
{
// Paints the component and its children into a transparent ARGB image of its size.
juce::Image render (juce::Component& component);

// Paints the component over a copy of the panel background, taken at the component's place
// in the panel (its bounds are panel coordinates).
juce::Image renderOnBackground (juce::Component& component);

// Writes the image as <build folder>/rendered/<name>.png.
void save (const juce::Image& image, const juce::String& name);

// A press at the component's centre with the given modifiers (buttons and keys), at the given
// time (now by default).
juce::MouseEvent pressAt (juce::Component& component, juce::ModifierKeys modifiers,
                          juce::Time when = juce::Time::getCurrentTime());

// Sets the framework's current modifier keys for the life of the object.
class ScopedModifiers
{
public:
    explicit ScopedModifiers (juce::ModifierKeys modifiers);
    ~ScopedModifiers();

private:
    juce::ModifierKeys previous;
};

// Whether the pixel is close to the key shapes' orange.
bool isKeyOrange (juce::Colour pixel);

} // namespace EditorTestSupport
