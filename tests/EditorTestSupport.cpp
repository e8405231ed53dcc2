/*
 * Test helpers that paint a component into an image, either blank or over a crop of the panel
 * background, and write such images as PNG files to a render folder. They also build a synthetic
 * mouse press at a component's centre, override the framework's global modifier keys for a scope,
 * and match a pixel against a reference colour.
 */
#include "EditorTestSupport.h"

#include <BinaryData.h>

#include <cmath>

namespace EditorTestSupport
{
juce::Image render (juce::Component& component)
{
    // Each side is kept at least 1, so a component with zero width or height still gets a usable
    // image.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

juce::Image renderOnBackground (juce::Component& component)
{
    const auto background = juce::ImageCache::getFromMemory (BinaryData::background_png, BinaryData::background_pngSize);
    // The clipped image shares pixels with the cached background, so the copy keeps painting from
    // changing the cache.
    auto image = background.getClippedImage (component.getBounds()).createCopy().convertedToFormat (juce::Image::ARGB);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

void save (const juce::Image& image, const juce::String& name)
{
    const juce::File folder (MORVELANTE_RENDER_DIR);
    folder.createDirectory();

    const auto file = folder.getChildFile (name + ".png");
    // A JUCE output stream appends to an existing file, so the old picture is removed first.
    file.deleteFile();

    if (auto stream = file.createOutputStream())
    {
        juce::PNGImageFormat png;
        png.writeImageToStream (image, *stream);
    }
}

juce::MouseEvent pressAt (juce::Component& component, juce::ModifierKeys modifiers, juce::Time when)
{
    const auto centre = component.getLocalBounds().getCentre().toFloat();
    // The event and originator are both the component, and the press position doubles as the
    // mouse-down position with a click count of 1.
    return { juce::Desktop::getInstance().getMainMouseSource(), centre, modifiers,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &component, &component, when, centre, when, 1, false };
}

ScopedModifiers::ScopedModifiers (juce::ModifierKeys modifiers)
    : previous (juce::ModifierKeys::currentModifiers)
{
    juce::ModifierKeys::currentModifiers = modifiers;
}

ScopedModifiers::~ScopedModifiers()
{
    juce::ModifierKeys::currentModifiers = previous;
}

bool isKeyOrange (juce::Colour pixel)
{
    // Each channel may differ by up to 11 and alpha must exceed 200.
    return pixel.getAlpha() > 200 && std::abs (pixel.getRed() - 249) < 12 && std::abs (pixel.getGreen() - 126) < 12
        && std::abs (pixel.getBlue() - 4) < 12;
}

} // namespace EditorTestSupport
