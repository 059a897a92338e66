#pragma once

#include "app/demo_settings.h"
#include "app/keyboard_state.h"
#include "assets/asset_catalogue.h"
#include "assets/model_store.h"
#include "assets/texture_store.h"
#include "sync/music.h"
#include "sync/sync_track.h"
#include "sync/track_names.h"
#include "watch/directory_watcher.h"

class ParticleEffect;
class PostProcessor;
class ShaderProgram;

// The program-wide record through which every subsystem reaches the long-lived
// objects. Members are built before main runs, in declaration order, and
// destroyed at exit in reverse order. Objects created during start-up are
// kept here and live until the process ends.
struct DemoState {
    // Assets to load: filled once by the loading screen and kept to the end.
    // Declared first, so it is built before every other member that needs
    // construction and destroyed after them.
    AssetCatalogue assetCatalogue;

    // Shell: set before the window opens.
    DemoSettings settings;
    KeyboardState keyboard;

    // Sync: created after the loading screen, destroyed right after the main loop.
    // The track pointers are borrowed from the device, in the order of kTrackNames.
    SyncDevice* syncDevice = nullptr;
    SyncTrack* tracks[kTrackCount] = {};

    // Clock: the music plays from just before the main loop to shutdown;
    // currentRow is written once per frame, before the frame is drawn.
    Music music;
    double currentRow = 0.0;

    // Rendering: created during start-up (postProcessor by initGlState, the three
    // scene programs by initSceneShaders) with `new` and never freed; null before.
    // Only normalMapShader is bound later, by the frame renderer.
    PostProcessor* postProcessor = nullptr;
    ShaderProgram* normalMapShader = nullptr;
    ShaderProgram* sineShader = nullptr;
    ShaderProgram* modelShader = nullptr;
    // Created at the end of the loading screen with `new`; never freed or drawn.
    ParticleEffect* particleEffect = nullptr;

    // Assets: empty until start-up fills them (startupTextures from "Data/" during
    // the GL set-up, the rest behind the loading screen), then read every frame.
    // The store destroys its models at exit.
    ModelStore modelStore;
    TextureStore startupTextures;
    TextureStore demoTextures;

    // Live reload: started just before the main loop. Last, so it is destroyed
    // first at exit, and its destructor stops the watcher thread beforehand.
    DirectoryWatcher directoryWatcher;
};

extern DemoState demo;
