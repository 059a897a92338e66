/*
 * Keeps the HUD's live-reload report as results and notices arrive. add records the latest success
 * and keeps one entry per failing file. A repeat failure replaces the entry's message in place, so
 * the order of first failure stays, and a later success removes the entry. addNotice keeps a
 * sliding window of the newest kNotices, and lines turns all of it into HUD lines in a fixed
 * order.
 */
#include "studio/reload_report.h"

#include <algorithm>

void ReloadReport::add(const ReloadResult& result) {
    auto known = std::find_if(broken.begin(), broken.end(), [&](const Broken& b) { return b.file == result.file; });
    if (result.ok) {
        lastReloaded = result.file;
        if (known != broken.end()) broken.erase(known);
    } else if (known != broken.end()) {
        known->message = result.message;
    } else {
        broken.push_back({result.file, result.message});
    }
}

void ReloadReport::addNotice(const std::string& notice) {
    notices.push_back(notice);
    // Each call adds one notice, so at most one is over the limit, and erasing the front drops the
    // oldest.
    if (notices.size() > kNotices) notices.erase(notices.begin());
}

std::vector<std::string> ReloadReport::brokenFiles() const {
    std::vector<std::string> names;
    for (const Broken& b : broken) names.push_back(b.file);
    return names;
}

std::vector<HudReportLine> ReloadReport::lines() const {
    using Kind = HudReportLine::Kind;
    std::vector<HudReportLine> lines;
    if (!lastReloaded.empty()) lines.push_back({lastReloaded + ": reloaded", Kind::Reloaded});
    for (const Broken& b : broken) {
        lines.push_back({b.file + ": not reloaded, the last good version stays", Kind::Failed});
        std::size_t start = 0, shown = 0;
        // Up to kDetailLines non-empty lines of the message are shown, and blank lines are skipped
        // without counting; for example "a\n\nb" gives a and b.
        while (start < b.message.size() && shown < kDetailLines) {
            std::size_t end = b.message.find('\n', start);
            if (end == std::string::npos) end = b.message.size();
            if (end > start) {
                lines.push_back({b.message.substr(start, end - start), Kind::Detail});
                ++shown;
            }
            start = end + 1;
        }
    }
    for (const std::string& notice : notices) lines.push_back({notice, Kind::Notice});
    return lines;
}
