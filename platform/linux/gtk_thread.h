#pragma once

#include <functional>

// The one thread that does all GTK work. Started on first use; lives until the
// process ends. X is put into thread-safe mode before main runs, so the GTK
// thread and SDL's connection can coexist.

// Runs `work` on the GTK thread and waits until it has returned. False (and
// `work` not run) when GTK cannot be started, e.g. without a display.
bool runOnGtkThread(const std::function<void()>& work);
