#pragma once

#include <string>

// What one live reload did, for the studio to show. `file` names what was
// reloaded: the changed file, or the OBJ file of a model that was rebuilt
// because a material library it reads changed. `message` is "reloaded" on
// success, else why the old object stays (a compiler log, a decoder's
// complaint, a read failure).
struct ReloadOutcome {
    std::string file;
    bool ok = false;
    std::string message;
};
