#include "WindowSnapshot.h"

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#else
 // Kept apart from the framework's headers: Xlib's macros (None, Bool, Status) clash with them.
 #include <X11/Xlib.h>
 #include <X11/Xutil.h>
#endif

namespace WindowSnapshot
{
#if JUCE_WINDOWS
juce::Image grab (const juce::Component& window, juce::Rectangle<int> area)
{
    const auto handle = static_cast<HWND> (window.getWindowHandle());

    // JUCE's windows on Windows hold their repaints back until the display's next vertical blank,
    // which Wine does not report (its WaitForVBlank is a stub): have the window and the plug-in's
    // in it paint what they show now, as a host does when it redraws its window.
    RedrawWindow (handle, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);

    const auto snapshot = juce::createSnapshotOfNativeWindow (handle);
    if (! snapshot.getBounds().contains (area))
        return {};
    return snapshot.getClippedImage (area).createCopy();
}
#else
namespace
{
// One channel of an X pixel, by the visual's mask for it.
juce::uint8 channel (unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;
    const auto maximum = mask >> shift;
    return static_cast<juce::uint8> (((pixel & mask) >> shift) * 255 / maximum);
}
} // namespace

// JUCE's createSnapshotOfNativeWindow leaves a flag of its X image uninitialised on Linux, which
// its destructor reads; the pixels are read with Xlib here, on a connection of this function's.
juce::Image grab (const juce::Component& window, juce::Rectangle<int> area)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return {};

    juce::Image pixels;
    const auto handle = static_cast<::Window> (reinterpret_cast<juce::pointer_sized_uint> (window.getWindowHandle()));
    XWindowAttributes attributes {};
    if (handle != 0 && XGetWindowAttributes (display, handle, &attributes) != 0 && attributes.map_state == IsViewable
        && juce::Rectangle<int> (attributes.width, attributes.height).contains (area) && ! area.isEmpty())
    {
        if (auto* image = XGetImage (display, handle, area.getX(), area.getY(), static_cast<unsigned int> (area.getWidth()),
                                     static_cast<unsigned int> (area.getHeight()), AllPlanes, ZPixmap))
        {
            pixels = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
            for (int y = 0; y < area.getHeight(); ++y)
            {
                for (int x = 0; x < area.getWidth(); ++x)
                {
                    const auto pixel = XGetPixel (image, x, y);
                    pixels.setPixelAt (x, y, juce::Colour (channel (pixel, image->red_mask), channel (pixel, image->green_mask),
                                                           channel (pixel, image->blue_mask)));
                }
            }
            XDestroyImage (image);
        }
    }

    XCloseDisplay (display);
    return pixels;
}
#endif
} // namespace WindowSnapshot
