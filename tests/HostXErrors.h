#pragma once

// Installs an X error handler that ignores errors, as a host application has one. A plug-in's
// windows live in a host that handles X errors, and the framework leaves that to the host;
// without a handler Xlib ends the process on the first harmless error, such as a window property
// named by an atom that no window manager has created on a bare virtual display. The tests that
// put windows on the desktop call it first.
void handleXErrorsAsAHostDoes();
