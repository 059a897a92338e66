/*
 * Keeps one pending entry per name, due at its latest change plus the quiet time. takeQuiet
 * removes and returns the entries that are due, and nextDue says when to call it next.
 */
#include "studio/change_coalescer.h"

#include <algorithm>
#include <limits>

void ChangeCoalescer::note(const std::string& name, double at) {
    double due = at + quiet;
    for (Pending& entry : pending) {
        if (entry.name == name) {
            entry.due = std::max(entry.due, due);  // the latest change counts, whatever the arrival order
            return;
        }
    }
    pending.push_back({name, due});
}

std::vector<std::string> ChangeCoalescer::takeQuiet(double now) {
    std::vector<std::string> quietNames;
    // The stable partition puts the busy entries first and keeps both halves in first-noted order,
    // so the due tail comes out in that order and is then erased.
    auto stillBusy = std::stable_partition(pending.begin(), pending.end(), [&](const Pending& entry) {
        return entry.due > now;
    });
    for (auto it = stillBusy; it != pending.end(); ++it) quietNames.push_back(std::move(it->name));
    pending.erase(stillBusy, pending.end());
    return quietNames;
}

double ChangeCoalescer::nextDue() const {
    double earliest = std::numeric_limits<double>::infinity();
    for (const Pending& entry : pending) earliest = std::min(earliest, entry.due);
    return earliest;
}
