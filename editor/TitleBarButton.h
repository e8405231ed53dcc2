#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A title-bar button drawn as a coloured symbol on the title bar's colour; hovering inverts it.
class TitleBarButton final : public juce::Button
{
public:
    TitleBarButton (const juce::String& name, juce::Colour symbolColour, const juce::Path& normal,
                    const juce::Path& toggled);

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::Colour colour;
    juce::Path normalShape, toggledShape;

    JUCE_DECLARE_NON_COPYABLE (TitleBarButton)
};
