/*
 * Reports whether the shared X connection is available and, through it, the size of the default
 * screen's root window.
 */
#include "platform/display.h"

#include "platform/linux/x_connection.h"

bool holdDisplayConnection() { return heldXConnection() != nullptr; }

bool desktopSize(int& width, int& height) {
    Display* display = heldXConnection();
    if (!display) return false;
    XWindowAttributes root;
    if (!XGetWindowAttributes(display, DefaultRootWindow(display), &root)) return false;
    width = root.width;
    height = root.height;
    return true;
}
