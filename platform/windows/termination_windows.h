#pragma once

// The event handle (a HANDLE) that is signalled when the first termination
// request arrives and stays signalled; null before catchTerminationRequests.
void* terminationEvent();
