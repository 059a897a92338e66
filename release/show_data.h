#pragma once

#include <string>
#include <vector>

// The show's Data tree as a release carries it: every file the player opens,
// each read as the player reads it, so that a missing or broken file is found
// before the archive is made rather than at the party.
struct ShowDataCheck {
    std::vector<std::string> opened;    // every file the player opens, "Data/..." paths, sorted
    std::vector<std::string> unopened;  // every other file under Data (not packed), sorted
    std::vector<std::string> problems;  // one line per missing or broken file
    int pictures = 0, models = 0, materialLibraries = 0, shaders = 0, tracks = 0, soundtracks = 0;
};

// Checks "Data" in the current directory: the pictures directly in "Data/"
// and the pictures and models of the catalogue's folders, as start-up lists
// them, with the material libraries the models name and the maps those name;
// the shader pairs; the 101 sync tracks; the soundtrack. Pictures, models,
// tracks and the soundtrack are decoded by the player's own readers, shaders
// read whole. Also missing: the loading screen's pictures, a layer's picture
// or the scene's model when start-up would not find it by name.
ShowDataCheck checkShowData();
