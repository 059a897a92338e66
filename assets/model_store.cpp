/*
 * Keeps every loaded model together with its lookup name and source path in three parallel
 * vectors, where index i of each belongs to the same entry; add appends to all three so they stay
 * aligned. The draw methods scan every entry in insertion order and draw each model whose name
 * matches exactly. Both reload methods pick entries, by model name or by material library file
 * name, and pass each to reloadEntry, which swaps in a freshly read Model only when it loaded and
 * produced vertices. The destructor first asks SDL whether an OpenGL surface still exists.
 */
#include "assets/model_store.h"

#include <SDL/SDL.h>

#include "assets/file_name.h"
#include "assets/model.h"

namespace {

// The program's GL context is the one of SDL's OpenGL video surface; SDL_Quit
// takes both away.
bool glContextExists() {
    // A null surface, before a video mode is set or after SDL_Quit, counts as no context.
    const SDL_Surface* screen = SDL_GetVideoSurface();
    return screen && (screen->flags & SDL_OPENGL);
}

}  // namespace

ModelStore::ModelStore() = default;

ModelStore::~ModelStore() {
    // The handles are zeroed before clear() destroys the models, so the order matters.
    if (!glContextExists()) {
        for (const std::unique_ptr<Model>& model : models) {
            model->vertexBuffer = 0;
            model->indexBuffer = 0;
        }
    }
    models.clear();
}

void ModelStore::add(std::unique_ptr<Model> model, const std::string& name, const std::string& path) {
    models.push_back(std::move(model));
    names.push_back(name);
    paths.push_back(path);
}

void ModelStore::draw(const std::string& name) {
    for (std::size_t i = 0; i < models.size(); ++i) {
        // Unloaded models are skipped here, so neither pass runs for them.
        if (names[i] != name || !models[i]->loaded) continue;
        models[i]->draw(false);
        models[i]->draw(true);
    }
}

void ModelStore::drawTransformed(const std::string& name, float tx, float ty, float tz, float rx, float ry,
                                 float rz, float sx, float sy, float sz) {
    for (std::size_t i = 0; i < models.size(); ++i)
        if (names[i] == name) models[i]->drawTransformed(tx, ty, tz, rx, ry, rz, sx, sy, sz);
}

void ModelStore::drawWithMode(unsigned int mode, const std::string& name) {
    for (std::size_t i = 0; i < models.size(); ++i) {
        if (names[i] != name || !models[i]->loaded) continue;
        models[i]->drawWithMode(mode, false);
        models[i]->drawWithMode(mode, true);
    }
}

std::vector<ReloadOutcome> ModelStore::reloadModelsNamed(const std::string& objName) {
    std::vector<ReloadOutcome> outcomes;
    for (std::size_t i = 0; i < models.size(); ++i)
        if (names[i] == objName) outcomes.push_back(reloadEntry(i));
    return outcomes;
}

std::vector<ReloadOutcome> ModelStore::reloadModelsUsingLibrary(const std::string& libraryName) {
    std::vector<ReloadOutcome> outcomes;
    for (std::size_t i = 0; i < models.size(); ++i) {
        for (const std::string& library : models[i]->materialLibraries) {
            if (fileNameOf(library) == libraryName) {
                // The break below makes an entry that names several matching libraries reload only
                // once.
                outcomes.push_back(reloadEntry(i));
                break;
            }
        }
    }
    return outcomes;
}

ReloadOutcome ModelStore::reloadEntry(std::size_t i) {
    ReloadOutcome outcome{names[i], false, std::string()};
    auto fresh = std::make_unique<Model>();
    fresh->setTextureStore(models[i]->textureStore);
    // On failure, the message loadQuietly wrote is returned and models[i] is left untouched.
    if (!fresh->loadQuietly(paths[i], outcome.message)) return outcome;
    // A file caught while an editor is rewriting it can be empty for a moment;
    // the write that completes it brings the next reload.
    if (fresh->emittedVertexCount == 0) {
        outcome.message = "holds no faces";
        return outcome;
    }
    // Assigning here destroys the old Model; the names and paths vectors keep their entries.
    models[i] = std::move(fresh);
    outcome.ok = true;
    outcome.message = "reloaded";
    return outcome;
}
