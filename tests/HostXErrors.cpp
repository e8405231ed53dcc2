// Kept apart from the framework's headers: Xlib's macros (None, Bool, Status) clash with them.
#include <X11/Xlib.h>

namespace WindowTestSupport
{
namespace
{
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

// A plug-in's windows live in a host that handles X errors, and the framework leaves that to
// the host. Without a handler Xlib ends the process on the first harmless error, such as a
// window property named by an atom that no window manager has created on a bare virtual display.
void handleXErrorsAsAHostDoes()
{
    static const auto installed = [] { XSetErrorHandler (ignoreXError); return true; }();
    (void) installed;
}
} // namespace WindowTestSupport
