/*
 * Compares two stamp maps and lists each name in `now` that has no entry in `before` or has a
 * different stamp there.
 */
#include "watch/file_tree_changes.h"

std::vector<std::string> filesChangedBetween(const FileTreeStamps& before, const FileTreeStamps& now) {
    std::vector<std::string> changed;
    for (const auto& [name, stamp] : now) {
        auto known = before.find(name);
        // Any difference in the stamp counts as a change, not just a newer one.
        if (known == before.end() || known->second != stamp) changed.push_back(name);
    }
    return changed;
}
