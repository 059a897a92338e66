#pragma once

// A modal error message for the viewer: caption "ERROR", a warning icon and an
// OK button, owned by no window. The call returns when the viewer has pressed
// OK. Safe to call from any thread. Without a display the text goes to standard
// error and the call returns at once.
void showMessageBox(const char* text);
