// Platform services for the fuzz harnesses: nothing is shown, nothing waits.
#include "platform/message_box.h"

void showMessageBox(const char*) {}
