#pragma once

#include "app/demo_settings.h"
#include "app/keyboard_state.h"
#include "sync/music.h"
#include "sync/sync_track.h"
#include "sync/track_names.h"

// The program-wide record through which every subsystem reaches the long-lived
// objects. Members are built before main runs, in declaration order, and
// destroyed at exit in reverse order. Objects created during start-up are
// kept here and live until the process ends.
struct DemoState {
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
};

extern DemoState demo;
