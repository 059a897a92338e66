#pragma once

// Requests from outside to end the program: SIGINT (Ctrl+C in a terminal) and
// SIGTERM (a session or service manager shutting down).
//
// After the first request the program ends through its normal exit path: the
// frame loop ends after the frame it is drawing, the setup dialog ends as if
// "Quit" had been pressed, a message box on screen closes as if OK had been
// pressed and later message boxes are not waited for (their text goes to
// standard error). A second request ends the process at once, the default
// action of the signal.

// Starts listening for the requests. Call once, early, on the main thread.
void catchTerminationRequests();

// True once a request has arrived. Cheap enough to ask every frame; any thread.
bool terminationRequested();

// The signal of the first request (SIGINT or SIGTERM), 0 before any. A
// program that has cleaned up after a request can end with that signal's
// default action, so its parent sees it ended by the signal.
int terminationSignal();
