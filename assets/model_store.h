#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "assets/reload_outcome.h"

class Model;

// Every model the loading screen loaded, under its file name ("Spikeball.obj").
// Names are compared exactly; every entry that carries a name is drawn, in the
// order the models were added, and a name no entry carries draws nothing.
// Filled during start-up, read by the frame renderer, main thread only. The
// studio's live reload may replace a model; the player never does.
class ModelStore {
public:
    ModelStore();
    // Destroys every model. When the GL context is already gone (SDL_Quit runs
    // at exit before the globals are destroyed) the models' buffers went with
    // it, so they are forgotten instead of deleted through GL.
    ~ModelStore();
    ModelStore(const ModelStore&) = delete;
    ModelStore& operator=(const ModelStore&) = delete;

    // Takes the model; `name` is its file name, the lookup key, and `path`
    // where it was loaded from.
    void add(std::unique_ptr<Model> model, const std::string& name, const std::string& path);

    // The opaque pass, then the transparent pass, of every loaded model named `name`.
    void draw(const std::string& name);
    // drawTransformed of every model named `name` (the model itself skips
    // drawing when it is not loaded, but still pushes and pops the matrix).
    void drawTransformed(const std::string& name, float tx, float ty, float tz, float rx, float ry, float rz,
                         float sx, float sy, float sz);
    // Both passes of every loaded model named `name`, each batch drawn as `mode`.
    void drawWithMode(unsigned int mode, const std::string& name);

    // Live reload. Each entry concerned is read again from its path into a new
    // Model that uses the old one's texture store; when the new model loads
    // and holds at least one face it takes the old one's place (the old one is
    // destroyed with its buffers), otherwise the new one is destroyed and the
    // old one stays. Shows no message. One outcome per entry concerned, in
    // store order, with the entry's name as `file`: ok with "reloaded", or why
    // not ("cannot be read", "holds no faces", a buffer failure). Needs the GL
    // context current.
    //
    // The entries named `objName` (entry names are the OBJ file names).
    std::vector<ReloadOutcome> reloadModelsNamed(const std::string& objName);
    // The entries whose model names a material library whose file name is
    // `libraryName` ("Spikeball.mtl").
    std::vector<ReloadOutcome> reloadModelsUsingLibrary(const std::string& libraryName);

    std::size_t size() const { return models.size(); }
    Model& modelAt(std::size_t i) const { return *models[i]; }
    const std::string& nameAt(std::size_t i) const { return names[i]; }
    const std::string& pathAt(std::size_t i) const { return paths[i]; }

private:
    ReloadOutcome reloadEntry(std::size_t i);

    // Parallel lists: entry i of each belongs to the same model.
    std::vector<std::unique_ptr<Model>> models;
    std::vector<std::string> names;
    std::vector<std::string> paths;
};
