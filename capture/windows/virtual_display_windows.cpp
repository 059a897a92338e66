#include "capture/virtual_display.h"

// Windows always has its desktop: the capture's window shows on it while the
// capture renders, and no server of the capture's own is needed.

VirtualDisplay::~VirtualDisplay() = default;

bool VirtualDisplay::startWhereNeeded(int, int, std::string&) { return true; }

bool VirtualDisplay::start(int, int, std::string&) { return true; }

void VirtualDisplay::stop() {}
