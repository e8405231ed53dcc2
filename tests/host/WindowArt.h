#pragma once

#include "MessageLoop.h"
#include "WindowSnapshot.h"

#include <BinaryData.h>

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <functional>

/*  What a host's window shows of the plug-in's, read from the screen. The plug-in's panel draws
    its background art (1024 x 578: the pitch half left of x 512, the timbre half right of it)
    scaled to the window's height. While the panel is laid out for the pitch half only it is half
    the art wide, and a wider window shows the format's black fill right of it; the panel's tick
    widens it to the whole art, and the timbre half appears there. */
namespace WindowArt
{
// A patch of the timbre half's art that no control covers, in the art's pixels. It lies near the
// timbre half's left edge, so that a host window that kept the width the plug-in opened with
// (the pitch half, 453 x 512) still shows it.
const juce::Rectangle<int> bareTimbreArt { 520, 100, 30, 200 };

inline const juce::Image& backgroundArt()
{
    static const auto art = juce::ImageFileFormat::loadFrom (BinaryData::background_png, BinaryData::background_pngSize);
    return art;
}

inline juce::Colour meanColour (const juce::Image& image, juce::Rectangle<int> area)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    double red = 0.0, green = 0.0, blue = 0.0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto colour = pixels.getPixelColour (x, y);
            red += colour.getRed();
            green += colour.getGreen();
            blue += colour.getBlue();
        }
    }
    const auto count = static_cast<double> (area.getWidth() * area.getHeight());
    return juce::Colour::fromRGB (static_cast<juce::uint8> (red / count + 0.5), static_cast<juce::uint8> (green / count + 0.5),
                                  static_cast<juce::uint8> (blue / count + 0.5));
}

// The patch's colour in the art, worked out once: the waits compare every look with it.
inline juce::Colour bareTimbreColour()
{
    static const auto colour = meanColour (backgroundArt(), bareTimbreArt);
    return colour;
}

// The patch's colour as `hostWindow` shows it, when it holds a plug-in window
// `pluginWindowHeight` high at its top left with both halves laid out; transparent when the patch
// lies outside the host's window.
inline juce::Colour bareTimbreColourOnScreen (const juce::Component& hostWindow, int pluginWindowHeight)
{
    const auto scale = static_cast<float> (pluginWindowHeight) / static_cast<float> (backgroundArt().getHeight());
    // The scaled patch, less two pixels on each side where the smoothing blends in its border.
    const auto onScreen = (bareTimbreArt.toFloat() * scale).getSmallestIntegerContainer().reduced (2);
    const auto shown = WindowSnapshot::grab (hostWindow, onScreen);
    if (! shown.isValid())
        return juce::Colours::transparentBlack;
    return meanColour (shown, shown.getBounds());
}

// Whether a colour from bareTimbreColourOnScreen is the timbre half's art.
inline bool isBareTimbreColour (juce::Colour seen)
{
    const auto drawn = bareTimbreColour();
    const auto alike = [] (juce::uint8 a, juce::uint8 b) { return std::abs (static_cast<int> (a) - static_cast<int> (b)) <= 6; };
    return seen.isOpaque() && alike (seen.getRed(), drawn.getRed()) && alike (seen.getGreen(), drawn.getGreen())
           && alike (seen.getBlue(), drawn.getBlue());
}

// Runs the host's message loop, with `idle` between slices, until `hostWindow` shows the timbre
// half in the plug-in's window, which the panel's tick lays out. `size` reads the plug-in
// window's size, which must be `expected` at every look until then.
inline ::testing::AssertionResult waitForTimbreHalf (const juce::Component& hostWindow,
                                                     const std::function<juce::Point<int>()>& size,
                                                     juce::Point<int> expected, const std::function<void()>& idle = {})
{
    juce::Colour seen;
    juce::StringArray otherSizes;
    const auto appeared = MessageLoop::runUntil ([&]
    {
        if (size() != expected)
            otherSizes.addIfNotAlreadyThere (size().toString());
        seen = bareTimbreColourOnScreen (hostWindow, expected.y);
        return isBareTimbreColour (seen);
    }, idle);

    if (! appeared)
        return ::testing::AssertionFailure() << "waited for the panel's tick to show the timbre half: its patch shows "
                                             << seen.toDisplayString (true) << ", the art " << bareTimbreColour().toDisplayString (true);
    if (! otherSizes.isEmpty())
        return ::testing::AssertionFailure() << "the window left " << expected.x << " x " << expected.y << " for " << otherSizes.joinIntoString ("; ");
    return ::testing::AssertionSuccess();
}
} // namespace WindowArt
