// emberwick-capture runs unattended: the show's messages go to standard error
// instead of waiting for someone to press OK.
#include <cstdio>

#include "platform/message_box.h"

void showMessageBox(const char* text) { std::fprintf(stderr, "emberwick-capture: %s\n", text); }

// No box ever waits on screen, so nothing needs to make room for one.
void setMessageBoxGuard(void (*)(), void (*)()) {}
void attendMessageBoxes() {}
