#include "HostXErrors.h"

#ifdef _WIN32

// Windows has no X server.
void handleXErrorsAsAHostDoes() {}

#else

// Kept apart from the framework's headers: Xlib's macros (None, Bool, Status) clash with them.
#include <X11/Xlib.h>

namespace
{
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

void handleXErrorsAsAHostDoes()
{
    static const auto installed = [] { XSetErrorHandler (ignoreXError); return true; }();
    (void) installed;
}

#endif
