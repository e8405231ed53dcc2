/*
 * Paints a symbol path over the nearest enclosing resizable window's V4 widget-background colour,
 * or white without one. The toggle state picks which of the two paths is drawn; hovering fills the
 * button with the symbol colour and draws the symbol in the background colour, and a pressed or
 * disabled button dims the symbol to 60% alpha.
 */
#include "TitleBarButton.h"

TitleBarButton::TitleBarButton (const juce::String& name, juce::Colour symbolColour, const juce::Path& normal,
                                const juce::Path& toggled)
    : juce::Button (name), colour (symbolColour), normalShape (normal), toggledShape (toggled)
{
}

void TitleBarButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    auto background = juce::Colour (0xffffffff);

    // Only the nearest resizable window counts.
    if (auto* window = findParentComponentOfClass<juce::ResizableWindow>())
        if (auto* windowLook = dynamic_cast<juce::LookAndFeel_V4*> (&window->getLookAndFeel()))
            background = windowLook->getCurrentColourScheme().getUIColour (juce::LookAndFeel_V4::ColourScheme::widgetBackground);

    g.fillAll (background);

    g.setColour ((! isEnabled() || shouldDrawButtonAsDown) ? colour.withAlpha (0.6f) : colour);

    if (shouldDrawButtonAsHighlighted)
    {
        // With no argument, fillAll uses the current colour, the symbol's.
        g.fillAll();
        g.setColour (background);
    }

    const auto& shape = getToggleState() ? toggledShape : normalShape;

    const auto side = getHeight();
    // The symbol square is the height, centred, then shrunk by 30% of it on each side: a
    // 30-pixel-high button gives a 12-pixel square.
    const auto symbolArea = juce::Justification (juce::Justification::centred)
                                .appliedToRectangle (juce::Rectangle<int> (side, side), getLocalBounds())
                                .toFloat()
                                .reduced (static_cast<float> (side) * 0.3f);

    // The shape keeps its proportions inside that square.
    g.fillPath (shape, shape.getTransformToScaleToFit (symbolArea, true));
}
