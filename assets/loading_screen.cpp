#include "assets/loading_screen.h"

#include <chrono>
#include <cstdio>
#include <memory>

#include <GL/glew.h>
#include <SDL/SDL.h>

#include "app/demo_state.h"
#include "assets/asset_preloader.h"
#include "assets/model.h"
#include "assets/show_folders.h"
#include "platform/termination.h"
#include "render/draw2d.h"
#include "render/particle_effect.h"
#include "render/post_processor.h"

std::int32_t loadedCount = 0;
std::vector<EntryTimes> loadingTimes;

namespace {

constexpr int kParticleBufferSize = 512;

// The share of the catalogue processed, in percent. An empty catalogue has
// nothing left to do, so it is complete.
float percentDone(std::int32_t done, std::int32_t total) {
    if (total == 0) return 100.0f;
    return float(double(done) / double(total) * 100.0);
}

void drawBackground(const Draw2D& draw2D) {
    draw2D.drawFullscreen(demo.startupTextures.getTextureId(kLoadingBackgroundName));
}

// One frame of the progress display: the background, then the percentage
// done as 3D text. The text's depth follows `previousPercent`, the percentage
// of the frame before, so the text starts 12.8 units away and comes nearer as
// loading advances. Returns the percentage shown.
float drawProgressFrame(const Draw2D& draw2D, float previousPercent) {
    drawBackground(draw2D);
    glClear(GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    const float depth = -1.8f - (11.0f - previousPercent / 11.0f);
    glTranslatef(-1.0f, -0.3f, depth);
    demo.startupTextures.bind(kLoadingFontName);

    // Texture coordinates from the glyphs' own geometry (s = x, t = y in ems):
    // the picture repeats once per em across the text.
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);

    const float percent = percentDone(loadedCount, demo.assetCatalogue.total);
    char text[80];
    std::snprintf(text, sizeof text, "%.0f%%", double(percent));
    draw2D.printText(text);

    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    return percent;
}

// The workers on the catalogue, from startLoadingAhead() to the end of loading.
std::unique_ptr<AssetPreloader> preloader;

// Makes catalogue entry i ready and counts it, whatever the outcome: a
// picture that fails has shown its message, and a model whose file fails is
// kept all the same (it is simply never drawn).
void loadEntry(std::size_t i) {
    using Clock = std::chrono::steady_clock;
    const AssetCatalogue& catalogue = demo.assetCatalogue;
    const Clock::time_point start = Clock::now();
    PreparedAsset asset = preloader->take(i);
    const Clock::time_point prepared = Clock::now();
    switch (catalogue.kinds[i]) {
    case TextureAsset:
        demo.demoTextures.addDecoded(asset.failure, asset.picture, catalogue.paths[i].c_str(),
                                     catalogue.names[i].c_str());
        break;
    case ModelAsset:
        asset.model->uploadRead();
        asset.model->setTextureStore(&demo.demoTextures);
        demo.modelStore.add(std::move(asset.model), catalogue.names[i], catalogue.paths[i]);
        break;
    }
    ++loadedCount;
    loadingTimes[i] = EntryTimes{asset.prepareSeconds, std::chrono::duration<double>(prepared - start).count(),
                                 std::chrono::duration<double>(Clock::now() - prepared).count()};
}

// The end of loading: the workers are done with, then the particle effect.
void finishLoading() {
    preloader.reset();
    demo.particleEffect = new ParticleEffect(kParticleBufferSize, kParticleBufferSize);
}

}  // namespace

void startLoadingAhead() {
    if (preloader) return;
    for (const char* folder : kCatalogueFolders) demo.assetCatalogue.addDirectory(folder);
    loadingTimes.assign(demo.assetCatalogue.names.size(), EntryTimes{});
    preloader = std::make_unique<AssetPreloader>(demo.assetCatalogue, demo.demoTextures.maxSide(), preloadWorkerCount());
}

void runLoadingScreen(Draw2D& draw2D, const std::function<void()>& present) {
    // The background stays on screen while the font is built (and the
    // directories are listed, unless start-up has done that already).
    drawBackground(draw2D);
    present();

    startLoadingAhead();
    draw2D.buildFont();

    const std::size_t entries = demo.assetCatalogue.names.size();
    float percent = 0.0f;
    for (std::size_t i = 0; i <= entries; ++i) {
        // The program is asked to end: what is left would never be shown, and
        // loading it keeps the viewer waiting for many seconds.
        if (terminationRequested()) break;
        percent = drawProgressFrame(draw2D, percent);
        present();
        if (i < entries && loadedCount != demo.assetCatalogue.total) loadEntry(i);
    }

    finishLoading();
}

void runLoadingScreen() {
    runLoadingScreen(*demo.postProcessor->draw2D, [] { SDL_GL_SwapBuffers(); });
}

void loadAssetsUnseen(Draw2D& draw2D) {
    startLoadingAhead();
    draw2D.buildFont();

    const std::size_t entries = demo.assetCatalogue.names.size();
    for (std::size_t i = 0; i < entries; ++i) {
        if (terminationRequested()) break;
        if (loadedCount != demo.assetCatalogue.total) loadEntry(i);
    }
    // The last frame of the display, drawn but not shown, leaves the GL as the
    // loading screen leaves it. Its text stands where the frame before's
    // percentage puts it.
    const float before = entries == 0 ? 0.0f : percentDone(std::int32_t(entries - 1), demo.assetCatalogue.total);
    drawProgressFrame(draw2D, before);

    finishLoading();
}

void loadAssetsUnseen() {
    loadAssetsUnseen(*demo.postProcessor->draw2D);
}
