#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a catalogue entry becomes when it is loaded.
enum AssetKind : std::int32_t {
    TextureAsset = 1,  // a .jpg or .png picture: a texture in demoTextures
    ModelAsset = 2,    // an .obj file: a model in the ModelStore
};

// The files the loading screen loads, in loading order. Filled once during
// start-up by addDirectory and kept, unchanged, until the program ends. The
// three lists are parallel: entry i of each belongs to the same file.
class AssetCatalogue {
public:
    // Appends the files directly inside `directory` (not recursive): first the
    // .jpg files, then the .png files, then the .obj files, each group in name
    // order; extensions compare without regard to letter case. `directory`
    // ends with "/"; each path is directory + file name. A directory that is
    // missing or holds none of these files adds nothing and reports nothing.
    void addDirectory(const char* directory);

    std::vector<std::string> names;  // file name with extension, no directory
    std::vector<std::string> paths;  // directory + file name
    std::vector<std::int32_t> kinds;  // AssetKind codes
    std::int32_t total = 0;          // number of entries
};
