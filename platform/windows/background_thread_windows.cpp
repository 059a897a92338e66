#include "platform/background_thread.h"

#include <windows.h>

// Below normal: the scheduler runs the thread when the main thread, at
// normal priority, leaves a core free.
void runThisThreadInBackground() { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL); }
