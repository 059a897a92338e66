#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include "platform/display.h"
#include "platform/linux/x_connection.h"

// Kept apart from desktopSize so that a test double of the desktop size can be
// linked without pulling this in.

namespace {

// Bits per pixel of the pixmap format that matches the screen's depth.
int bitsPerPixelOfScreen(Display* display) {
    int depth = DefaultDepth(display, DefaultScreen(display));
    int bits = depth;
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
    for (int i = 0; formats && i < count; ++i)
        if (formats[i].depth == depth) bits = formats[i].bits_per_pixel;
    if (formats) XFree(formats);
    return bits;
}

// The primary output, or the first connected one when no primary is set.
RROutput primaryOutput(Display* display, Window root, XRRScreenResources* resources) {
    RROutput primary = XRRGetOutputPrimary(display, root);
    if (primary != None) return primary;
    for (int i = 0; i < resources->noutput; ++i) {
        XRROutputInfo* info = XRRGetOutputInfo(display, resources, resources->outputs[i]);
        bool connected = info && info->connection == RR_Connected;
        if (info) XRRFreeOutputInfo(info);
        if (connected) return resources->outputs[i];
    }
    return None;
}

}  // namespace

std::vector<DisplayMode> displayModes() {
    std::vector<DisplayMode> modes;
    Display* display = heldXConnection();
    if (!display) return modes;
    int eventBase = 0;
    int errorBase = 0;
    if (!XRRQueryExtension(display, &eventBase, &errorBase)) return modes;
    Window root = DefaultRootWindow(display);
    XRRScreenResources* resources = XRRGetScreenResources(display, root);
    if (resources) {
        RROutput output = primaryOutput(display, root, resources);
        XRROutputInfo* info = output != None ? XRRGetOutputInfo(display, resources, output) : nullptr;
        if (info) {
            int bits = bitsPerPixelOfScreen(display);
            for (int i = 0; i < info->nmode; ++i) {
                for (int j = 0; j < resources->nmode; ++j) {
                    const XRRModeInfo& mode = resources->modes[j];
                    if (mode.id != info->modes[i]) continue;
                    modes.push_back({static_cast<int>(mode.width), static_cast<int>(mode.height), bits});
                    break;
                }
            }
            XRRFreeOutputInfo(info);
        }
        XRRFreeScreenResources(resources);
    }
    return modes;
}
