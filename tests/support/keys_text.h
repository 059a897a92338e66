#pragma once

// Keys as text, "row:value/type" with the type's initial (H L S Q, or its
// number) and the value to the float's last digit, so that a table of cases
// compares whole tracks and a failure shows them. Without types: "row:value".

#include <cstdio>
#include <string>

#include "studio/key_edits.h"

inline std::string describeKeys(const TrackKeys& keys, bool withTypes = true) {
    std::string text;
    for (const SyncKey& key : keys) {
        char buffer[64];
        const char* names[] = {"H", "L", "S", "Q"};
        const std::string type = key.type >= 0 && key.type <= 3 ? names[key.type] : std::to_string(key.type);
        std::snprintf(buffer, sizeof buffer, "%d:%.9g%s%s", key.row, double(key.value), withTypes ? "/" : "",
                      withTypes ? type.c_str() : "");
        if (!text.empty()) text += ' ';
        text += buffer;
    }
    return text;
}
