/*
 * Swaps Xlib's process-wide error handler for one that prints the error and request codes and lets
 * the program run on.
 */
#include "support/XErrors.h"

#include <X11/Xlib.h>
#include <cstdio>

namespace tavo::testing {

namespace {
int reportXError(Display*, XErrorEvent* event)
{
    std::printf("X error ignored in test: code %d, request %d\n", event->error_code, event->request_code);
    return 0;
}
} // namespace

void reportXErrorsInsteadOfExiting()
{
    XSetErrorHandler(reportXError);
}

} // namespace tavo::testing
