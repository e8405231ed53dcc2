/*
 * Free functions behind both look-and-feels. Each one takes the look-and-feel it needs as an
 * argument, so menu colours and fonts still come from the caller.
 */
#include "PanelDrawing.h"

namespace PanelDrawing
{
void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                           bool shouldDrawButtonAsDown)
{
    if (! shouldDrawButtonAsDown)
        return;

    // The half-pixel inset keeps the rounded edge inside the button's bounds.
    const auto bounds = button.getLocalBounds().toFloat().reduced (0.5f, 0.5f);

    // Saturation goes up (1.3) for a focused button and down (0.9) otherwise, and alpha is halved
    // when disabled; contrasting then shifts the brightness slightly, so the highlight differs
    // from the given colour.
    const auto colour = backgroundColour.withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.3f : 0.9f)
                                        .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f)
                                        .contrasting (0.1f);

    g.setColour (colour);
    g.fillRoundedRectangle (bounds, 6.0f);
}

void drawPopupMenuItem (juce::LookAndFeel& lookAndFeel, juce::Graphics& g, const juce::Rectangle<int>& area,
                        bool isActive, bool isHighlighted, bool isTicked, const juce::String& text,
                        const juce::Colour* textColourToUse)
{
    // A colour passed by the caller wins over the menu's text colour.
    const auto textColour = textColourToUse != nullptr ? *textColourToUse
                                                       : lookAndFeel.findColour (juce::PopupMenu::textColourId);
    auto r = area.reduced (1);

    // Only active items get the highlight; inactive ones are drawn at half alpha.
    if (isActive && isHighlighted)
    {
        g.setColour (lookAndFeel.findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        g.setColour (lookAndFeel.findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (textColour.withMultipliedAlpha (isActive ? 1.0f : 0.5f));
    }

    auto font = lookAndFeel.getPopupMenuFont();
    // The font is two thirds of the row. For example, a 24-pixel row is reduced to 22, which gives
    // a font of about 14.7.
    font.setHeight (static_cast<float> (r.getHeight()) / 1.5f);
    g.setFont (font);

    // The column is cut from every row, ticked or not, so all item texts centre in the same
    // remaining width.
    const auto tickColumn = r.removeFromLeft (juce::jmin (r.getWidth(), juce::roundToInt (font.getHeight()))).toFloat();

    if (isTicked)
    {
        const auto tick = lookAndFeel.getTickShape (1.0f);
        // The tick is fitted into the column, narrowed by a quarter of its width on each side.
        g.fillPath (tick, tick.getTransformToScaleToFit (tickColumn.reduced (tickColumn.getWidth() / 4.0f, 0.0f), true));
    }

    // The text stays on one line, squeezed to fit when it is too wide.
    g.drawFittedText (text, r, juce::Justification::centred, 1);
}

juce::Font textButtonFont (int buttonHeight, float heightShare)
{
    return juce::Font (juce::jmax (4.0f, heightShare * static_cast<float> (buttonHeight)));
}

juce::Font comboBoxFont (const juce::ComboBox& box)
{
    // For example, a 15-pixel box still gets 16, and a 30-pixel box gets 24.
    return juce::Font (juce::jmax (16.0f, 0.8f * static_cast<float> (box.getHeight())));
}

void positionComboBoxText (juce::LookAndFeel& lookAndFeel, juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (0, 0, box.getWidth(), box.getHeight());
    // Going through lookAndFeel uses whatever getComboBoxFont the caller's class provides.
    label.setFont (lookAndFeel.getComboBoxFont (box));
}
} // namespace PanelDrawing
