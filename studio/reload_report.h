#pragma once

#include <string>
#include <vector>

#include "studio/hud.h"
#include "studio/live_reload.h"

// What the HUD says about live reload: the latest file that reloaded, every
// file whose last reload failed (with the first lines of why) until a reload
// of it succeeds, however many other files reload meanwhile, and the latest
// things the directory watcher had to say. Pure bookkeeping.
class ReloadReport {
public:
    static constexpr std::size_t kDetailLines = 3;  // lines of a failure's message shown
    static constexpr std::size_t kNotices = 3;      // watcher notices kept

    void add(const ReloadResult& result);
    void addNotice(const std::string& notice);

    // Names of the files whose last reload failed, in the order they first failed.
    std::vector<std::string> brokenFiles() const;

    // The report as HUD lines: the latest reload, then each broken file and
    // its message, then the notices.
    std::vector<HudReportLine> lines() const;

private:
    struct Broken {
        std::string file;
        std::string message;
    };
    std::string lastReloaded;
    std::vector<Broken> broken;
    std::vector<std::string> notices;
};
