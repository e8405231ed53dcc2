/*
 * Fakes the display pointer's motion and left-button events through XTest: the constructor keeps a
 * connection only when the server has the extension, and the destructor lets go of a held button
 * and parks the pointer in the bottom-right corner before closing it.
 */
#include "ServerPointer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace
{
Display* asDisplay (void* display)
{
    return static_cast<Display*> (display);
}

// Each fake event is sent at once, and the server has handled it before the caller goes on.
void send (void* display)
{
    XSync (asDisplay (display), False);
}
} // namespace

ServerPointer::ServerPointer()
{
    auto* opened = XOpenDisplay (nullptr);
    if (opened == nullptr)
        return;

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // Without the extension the connection is closed again and display stays null, so each method
    // then does nothing.
    if (! XTestQueryExtension (opened, &eventBase, &errorBase, &major, &minor))
    {
        XCloseDisplay (opened);
        return;
    }

    display = opened;
}

ServerPointer::~ServerPointer()
{
    if (display == nullptr)
        return;

    if (leftDown)
        releaseLeft();

    const auto screen = DefaultScreen (asDisplay (display));
    // The corner is the last pixel: 1919, 1079 on a 1920 by 1080 screen.
    moveTo (DisplayWidth (asDisplay (display), screen) - 1, DisplayHeight (asDisplay (display), screen) - 1);
    XCloseDisplay (asDisplay (display));
}

bool ServerPointer::isViewable (void* nativeWindow) const
{
    if (display == nullptr || nativeWindow == nullptr)
        return false;

    XWindowAttributes attributes {};
    return XGetWindowAttributes (asDisplay (display), reinterpret_cast<Window> (nativeWindow), &attributes) != 0
           && attributes.map_state == IsViewable;
}

void ServerPointer::moveTo (int x, int y)
{
    if (display == nullptr)
        return;

    // Screen -1 moves the pointer on its current screen.
    XTestFakeMotionEvent (asDisplay (display), -1, x, y, CurrentTime);
    send (display);
}

void ServerPointer::pressLeft()
{
    setLeftButton (true);
}

void ServerPointer::releaseLeft()
{
    setLeftButton (false);
}

void ServerPointer::setLeftButton (bool down)
{
    if (display == nullptr)
        return;

    XTestFakeButtonEvent (asDisplay (display), Button1, down ? True : False, CurrentTime);
    // Tracked so the destructor knows whether to release.
    leftDown = down;
    send (display);
}
