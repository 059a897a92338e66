#include <SDL/SDL.h>

#include "app/demo_main.h"
#include "platform/show_folder.h"
#include "platform/termination.h"

// The process exit status is 0 after a normal run and 255 (-1) when start-up
// fails or the viewer quits the setup dialog. Ended by SIGINT or SIGTERM, it
// ends by that signal once it has shut down.
int main(int, char**) {
    enterFolderWithShowData();  // without one, start-up reports what it misses as always
    const int status = runDemo();
    if (terminationRequested()) {
        SDL_Quit();
        endByTerminationSignal();
    }
    return status;
}
