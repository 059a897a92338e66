#pragma once

#include <X11/Xlib.h>

#include <functional>

// The player's own connection to the X server named by DISPLAY, opened on first
// use and held until the process ends.
//
// An X server that is not told otherwise resets when its last client leaves,
// and drops every connection still being set up at that moment. While this
// connection is open the player is always one of the server's clients, so the
// connections opened after it (the toolkit's, the window's) never meet a reset.
// Opening it may meet one (another client just left), so that is tried again
// for a short, bounded time.
//
// Null when no server can be reached. Safe to call from any thread.
Display* heldXConnection();

// Calls `attempt` until it returns true. When it fails and DISPLAY names a
// server, it is tried again after growing pauses (from 10 ms) for about two
// seconds, ample time for a server to come back from a reset; without DISPLAY
// it is tried once. Returns the last attempt's result.
bool retryWhileDisplayResets(const std::function<bool()>& attempt);
