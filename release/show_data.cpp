/*
 * Checks the show's Data folder the way the player will use it, before anything is packed.
 * checkShowData walks the files in start-up order: the loading-screen pictures, the catalogue's
 * pictures and models, the shader pairs, every sync track and the soundtrack. It passes each to
 * the Checker, which reads or decodes it with the player's own code, records its path as opened
 * and counts it by kind. Files that fail become problem lines in the shared ShowDataCheck. Names
 * that start-up looks up but would not find are added as missing. Finally the whole tree is
 * listed, and any file never opened is reported as unopened.
 */
#include "release/show_data.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <set>
#include <sys/stat.h>

#include "app/demo_main.h"
#include "assets/asset_catalogue.h"
#include "assets/loading_screen.h"
#include "assets/model.h"
#include "assets/picture_guard.h"
#include "assets/show_folders.h"
#include "assets/texture_store.h"
#include "platform/audio.h"
#include "platform/directory_listing.h"
#include "platform/regular_file.h"
#include "render/frame_renderer.h"
#include "render/layers.h"
#include "render/shader_files.h"
#include "sync/sync_track.h"
#include "sync/track_names.h"

namespace {

// The largest picture side the release accepts: what current GL drivers
// take as a texture (the player itself asks the GL it runs on).
constexpr int kLargestPictureSide = 16384;

// Every regular file below `folder` (symbolic links followed), "folder/..." paths.
void listTree(const std::string& folder, std::vector<std::string>& files) {
    // A folder that cannot be opened is skipped without a problem line.
    DIR* directory = opendir(folder.c_str());
    if (!directory) return;
    // All names are gathered and the directory closed before recursing, so only one directory
    // handle is open at a time.
    std::vector<std::string> names;
    while (dirent* entry = readdir(directory)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names.push_back(entry->d_name);
    }
    closedir(directory);
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        struct stat status;
        // stat follows links, so a link to a folder is descended into and a link to a file is
        // listed under the link's own path.
        if (stat(path.c_str(), &status) != 0) {
            files.push_back(path);  // a dangling link: listed, and refused if the show opens it
            continue;
        }
        if (S_ISDIR(status.st_mode))
            listTree(path, files);
        else
            files.push_back(path);
    }
}

class Checker {
public:
    explicit Checker(ShowDataCheck& check) : check_(check) {}

    void picture(const std::string& path) {
        opened_.insert(path);
        ++check_.pictures;
        DecodedPicture picture;
        // Pictures with a side larger than kLargestPictureSide are refused by the same decoder
        // start-up uses.
        const DecodeFailure failure = TextureStore::decodePicture(path.c_str(), kLargestPictureSide, picture);
        if (failure == DecodeFailure::Load)
            problem(path, picture.check == PictureCheck::Safe ? "DevIL cannot decode it" : pictureCheckReason(picture.check));
        else if (failure == DecodeFailure::Conversion)
            problem(path, "its colours cannot be made RGBA");
    }

    void model(const std::string& path, std::set<std::string>& mapNames) {
        opened_.insert(path);
        ++check_.models;
        // The file is read through readRegularFile first, so a refused file is reported with that
        // function's reason rather than as an unparsable model.
        if (!readable(path)) return;
        Model model;
        // A model that parses but has no indices is treated like one that does not parse.
        if (!readObjModel(path, model) || model.indices.empty()) {
            problem(path, "holds no faces the player can draw");
            return;
        }
        // Material libraries are recorded as opened and counted even when unreadable. Their
        // problems come from readable.
        for (const std::string& library : model.materialLibraries) {
            opened_.insert(library);
            ++check_.materialLibraries;
            readable(library);
        }
        for (const auto& material : model.materials)
            for (const std::string* map : {&material->mapKa, &material->mapKd, &material->mapKs, &material->mapKe,
                                           &material->mapNs, &material->mapD, &material->mapBump})
                if (!map->empty()) mapNames.insert(*map);
    }

    void shader(const char* path) {
        opened_.insert(path);
        ++check_.shaders;
        std::vector<unsigned char> bytes;
        std::string reason;
        if (readRegularFile(path, bytes, reason) != FileRefusal::None)
            problem(path, reason);
        else if (bytes.empty())
            problem(path, "is empty");
    }

    void track(SyncDevice* device, const char* name) {
        // The path has the form kTrackBasePath + "_" + name + ".track", and it must match how the
        // tree listing spells it, or the file also appears as unopened.
        const std::string path = std::string(kTrackBasePath) + "_" + name + ".track";
        opened_.insert(path);
        ++check_.tracks;
        if (!readable(path)) return;
        SyncTrack* track = getTrack(device, name);
        // A track that getTrack does not return is not decoded and adds no problem beyond
        // readability.
        if (track && loadTrack(device, track) != 0) problem(path, "is not a sync track (no valid key count)");
    }

    void soundtrack(const char* path) {
        opened_.insert(path);
        ++check_.soundtracks;
        if (!readable(path)) return;
        // Audio is started and shut down around this one file, so no audio state outlasts the
        // call.
        audio::init(0, audio::kSampleRate);  // no device: decoding only
        const audio::Stream stream = audio::streamCreateFile(path, audio::kStreamPrescan);
        if (stream == 0)
            problem(path, "cannot be decoded as MP3 audio");
        else
            audio::streamFree(stream);
        audio::shutdown();
    }

    // Stored as given, without the "path: " prefix that problem adds.
    void missing(const std::string& what) { check_.problems.push_back(what); }

    const std::set<std::string>& opened() const { return opened_; }

private:
    bool readable(const std::string& path) {
        std::vector<unsigned char> bytes;
        std::string reason;
        // The bytes read are discarded; only whether readRegularFile accepts the file matters.
        if (readRegularFile(path.c_str(), bytes, reason) == FileRefusal::None) return true;
        problem(path, reason);
        return false;
    }

    void problem(const std::string& path, const std::string& reason) { check_.problems.push_back(path + ": " + reason); }

    ShowDataCheck& check_;
    std::set<std::string> opened_;
};

}  // namespace

ShowDataCheck checkShowData() {
    ShowDataCheck check;
    Checker checker(check);
    struct stat status;
    // Without a Data folder nothing else is checked, and the result holds only this problem.
    if (stat("Data", &status) != 0 || !S_ISDIR(status.st_mode)) {
        check.problems.push_back("no Data folder here (run it in the folder that holds the show's Data)");
        return check;
    }

    // The loading screen's pictures, as start-up loads them: JPEGs, then PNGs.
    std::set<std::string> startupNames;
    // JPEGs are checked before PNGs, as start-up loads them.
    for (const char* extension : {"jpg", "png"})
        for (const std::string& name : listFiles(kStartupPictureFolder, extension)) {
            checker.picture(kStartupPictureFolder + name);
            startupNames.insert(name);
        }
    for (const char* name : {kLoadingBackgroundName, kLoadingFontName})
        if (!startupNames.count(name)) checker.missing(std::string(kStartupPictureFolder) + name + " is missing (the loading screen shows it)");

    // The catalogue: pictures and models, and what the models name.
    AssetCatalogue catalogue;
    for (const char* folder : kCatalogueFolders) catalogue.addDirectory(folder);
    std::set<std::string> pictureNames, modelNames, mapNames;
    for (int i = 0; i < catalogue.total; ++i) {
        // Every catalogue entry that is not a TextureAsset is checked as a model.
        if (catalogue.kinds[i] == TextureAsset) {
            checker.picture(catalogue.paths[i]);
            pictureNames.insert(catalogue.names[i]);
        } else {
            checker.model(catalogue.paths[i], mapNames);
            modelNames.insert(catalogue.names[i]);
        }
    }
    // The message names the first two catalogue folders.
    const std::string folders = std::string(kCatalogueFolders[0]) + " or " + kCatalogueFolders[1];
    for (const std::string& name : layerPictureNames())
        if (!pictureNames.count(name)) checker.missing(name + " is in neither " + folders + " (a picture layer shows it)");
    // A map name must equal a catalogue picture's name exactly to count as found.
    for (const std::string& name : mapNames)
        if (!pictureNames.count(name)) checker.missing(name + " is in neither " + folders + " (a material names it)");
    if (!modelNames.count(kShowModelName))
        checker.missing(std::string(kShowModelName) + " is in neither " + folders + " (the scene draws it)");

    for (const ShaderFiles& program : kShowShaderFiles) {
        checker.shader(program.vertex);
        checker.shader(program.fragment);
    }

    // One sync device serves every track and is destroyed once all of them are checked.
    SyncDevice* device = createSyncDevice(kTrackBasePath);
    for (const char* name : kTrackNames) checker.track(device, name);
    destroySyncDevice(device);

    checker.soundtrack(kSoundtrackPath);

    // opened_ is a std::set, so opened comes out sorted and without duplicates.
    check.opened.assign(checker.opened().begin(), checker.opened().end());
    std::vector<std::string> everything;
    listTree("Data", everything);
    // Sorted so that unopened is listed in order.
    std::sort(everything.begin(), everything.end());
    for (const std::string& path : everything)
        if (!checker.opened().count(path)) check.unopened.push_back(path);
    return check;
}
