/*
 * Builds the catalogue by listing a directory once per extension pattern, appending each file's
 * name, path and kind in step and counting it.
 */
#include "assets/asset_catalogue.h"

#include "platform/directory_listing.h"

namespace {

struct Pattern {
    const char* extension;
    AssetKind kind;
};
constexpr Pattern kPatterns[] = {{"jpg", TextureAsset}, {"png", TextureAsset}, {"obj", ModelAsset}};

}  // namespace

void AssetCatalogue::addDirectory(const char* directory) {
    // A null directory gives an empty base, so the paths are bare file names.
    const std::string base = directory ? directory : "";
    for (const Pattern& pattern : kPatterns) {
        for (const std::string& name : listFiles(base, pattern.extension)) {
            names.push_back(name);
            paths.push_back(base + name);
            kinds.push_back(pattern.kind);
            ++total;
        }
    }
}
