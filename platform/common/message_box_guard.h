#pragma once

// The bookkeeping of setMessageBoxGuard that both platforms' message boxes
// share: who owns the guard, whether the owner has stepped aside, and how many
// boxes of other threads are up. The platform's showMessageBox brackets each
// box with beginGuardedBox and endGuardedBox.

// Before a box: steps aside when called on the owner thread, else counts the
// box as one of another thread's. Returns whether it was the owner's.
bool beginGuardedBox();

// After the box was answered; `fromOwner` is what beginGuardedBox returned.
void endGuardedBox(bool fromOwner);

// On the owner thread: steps aside while other threads' boxes are up and
// comes back after them. Returns true when it has just stepped aside (the
// platform may then raise the boxes that went up before the room was made).
bool attendGuardedBoxes();

// Defined by each platform's message box: what the platform itself does on
// the owner thread right after the owner's comeBack, for what comeBack cannot
// undo there (nothing on Linux; on Windows the show's window is brought
// back, see message_box_windows.cpp).
void afterComingBack();
