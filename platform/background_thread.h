#pragma once

// Gives the calling thread a lower scheduling priority than the rest of the
// process, so that work done ahead on helper threads (decoding during
// start-up) takes only the time the main thread leaves: on a machine with
// few cores the main thread's work, which the viewer waits for, goes first.
// Does nothing where priorities cannot be set.
void runThisThreadInBackground();
