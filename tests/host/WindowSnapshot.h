#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  What a window on the desktop shows, read from the screen as a person sees it, child windows of
    other processes and plug-ins included. */
namespace WindowSnapshot
{
// The pixels `window` shows in `area` (in its own coordinates), or a null image when the area is
// not wholly inside the window or the window is not showing.
juce::Image grab (const juce::Component& window, juce::Rectangle<int> area);
} // namespace WindowSnapshot
