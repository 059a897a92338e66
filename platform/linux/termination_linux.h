#pragma once

// A file descriptor that becomes readable when a termination request arrives
// and then stays readable; -1 before catchTerminationRequests. The GTK side
// watches it to close what is on screen.
int terminationWakeFd();
