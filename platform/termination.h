#pragma once

// Requests from outside to end the program: SIGINT (Ctrl+C in a terminal) and
// SIGTERM (a session or service manager shutting down).
//
// After the first request the program ends through its normal exit path: the
// frame loop ends after the frame it is drawing, start-up stops before its
// next step, the setup dialog ends as if "Quit" had been pressed, a message
// box on screen closes as if OK had been pressed and later message boxes are
// not waited for (their text goes to standard error). Once it has cleaned up,
// the program ends by the request's signal (endByTerminationSignal), so a
// shell sees it was ended and not that it finished. A second request ends the
// process at once, the default action of the signal.

// Starts listening for the requests. Call once, early, on the main thread.
void catchTerminationRequests();

// True once a request has arrived. Cheap enough to ask every frame; any thread.
bool terminationRequested();

// The signal of the first request (SIGINT or SIGTERM), 0 before any.
int terminationSignal();

// After a request, once the program has cleaned up: flushes standard output
// and error and ends the process by the request's signal with its default
// action (a shell sees status 128 + the signal). Returns at once when no
// request has arrived. Exit handlers do not run.
void endByTerminationSignal();
