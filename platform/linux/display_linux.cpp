#include "platform/display.h"

#include <X11/Xlib.h>

bool desktopSize(int& width, int& height) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XWindowAttributes root;
    XGetWindowAttributes(display, DefaultRootWindow(display), &root);
    width = root.width;
    height = root.height;
    XCloseDisplay(display);
    return true;
}
