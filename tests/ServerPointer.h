#pragma once

// The display's own pointer, moved and pressed through the X server's test extension (XTest) as
// a person's mouse is: the server sends the windows under it its motion and button events, which
// reach a window through the framework's event loop like any other. The pointer is the display's,
// so the tests that use it take turns (a resource lock in the test list). Kept apart from the
// framework's headers: Xlib's macros (None, Bool, Status) clash with them.
class ServerPointer
{
public:
    // Opens a connection of its own to the display.
    ServerPointer();

    // Lets go of the left button if a failed test left it down, and parks the pointer in the
    // screen's corner, so that the next test starts from a pointer at rest.
    ~ServerPointer();

    ServerPointer (const ServerPointer&) = delete;
    ServerPointer& operator= (const ServerPointer&) = delete;

    // Whether the display was reached and has the test extension; nothing else works without.
    bool isReady() const { return display != nullptr; }

    // Whether a native window is mapped and shown, so that the server delivers the pointer's
    // events over it to it.
    bool isViewable (void* nativeWindow) const;

    // Moves the pointer to a point of the screen in the display's pixels.
    void moveTo (int x, int y);

    // The left button goes down, or up, where the pointer is.
    void pressLeft();
    void releaseLeft();

private:
    void setLeftButton (bool down);

    void* display = nullptr;
    bool leftDown = false;
};
