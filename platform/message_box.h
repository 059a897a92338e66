#pragma once

// A modal error message for the viewer: caption "ERROR", a warning icon and an
// OK button, owned by no window, centred on the screen, raised above every
// other window and given the keyboard, so Return, Space or a click on OK
// answers it. The call returns when the viewer has pressed OK. Safe to call
// from any thread. Without a display, or once the program has been asked to
// end (platform/termination.h), the text goes to standard error and the call
// returns at once; a box already on screen closes when that request comes.
void showMessageBox(const char* text);

// Something of the program's own that would keep a box from being seen or
// answered, such as a full-screen window holding the keyboard and pointer.
// `stepAside` makes room for boxes (leaves full screen, releases the input);
// `comeBack` undoes it. Both run only on the thread that registers them (the
// owner: the one that owns the window):
// - a box shown from the owner thread is preceded by stepAside and followed
//   by comeBack;
// - while a box shown from another thread is up, attendMessageBoxes (called
//   regularly by the owner) steps aside, and comes back once no such box is
//   left.
// Replaces any earlier registration; null pointers remove it.
void setMessageBoxGuard(void (*stepAside)(), void (*comeBack)());

// On the owner thread of the guard: makes room for boxes shown from other
// threads and comes back after them, as above. One atomic read when there is
// nothing to do; does nothing without a guard or on another thread.
void attendMessageBoxes();
