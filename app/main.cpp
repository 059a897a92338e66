#include "app/demo_main.h"

// The process exit status is 0 after a normal run and 255 (-1) when start-up
// fails or the viewer quits the setup dialog.
int main() { return runDemo(); }
