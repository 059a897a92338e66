#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "studio/editor_keys.h"
#include "studio/grid_keys.h"
#include "studio/lanes_keys.h"
#include "studio/transport_keys.h"

namespace {

using Chord = std::pair<int, unsigned>;

template <typename Action>
std::vector<Chord> chords(const std::vector<KeyBinding<Action>>& table) {
    std::vector<Chord> made;
    for (const auto& binding : table) made.push_back({binding.key, binding.modifiers});
    return made;
}

// A chord bound twice in a table: the second binding would never act. A
// view's chord that the editor's own table holds: the view would never see it.
// A view binding Alt: Alt+key is how the transport's keys stay reachable
// where a view gives them another meaning.
TEST(KeyTables, EveryChordActsAndAltIsTheTransports) {
    const std::vector<std::pair<std::string, std::vector<Chord>>> tables = {
        {"transport", chords(transportKeys())},
        {"editor", chords(editorKeys())},
        {"lanes", chords(lanesKeys())},
        {"grid", chords(gridKeys())},
    };
    const std::vector<Chord> editor = chords(editorKeys());
    const std::set<Chord> editorSet(editor.begin(), editor.end());
    for (const auto& table : tables) {
        std::set<Chord> seen;
        for (const Chord& chord : table.second) {
            EXPECT_TRUE(seen.insert(chord).second) << table.first << ": key " << chord.first << " bound twice";
            if (table.first == "lanes" || table.first == "grid") {
                EXPECT_EQ(editorSet.count(chord), 0u) << table.first << ": key " << chord.first << " is the editor's";
                EXPECT_EQ(chord.second & kAlt, 0u) << table.first << ": key " << chord.first << " with Alt";
            }
        }
    }
}

TEST(KeyTables, ABindingMatchesItsExactModifiers) {
    SDL_keysym key{};
    key.sym = SDLK_LEFT;
    key.mod = SDLMod(KMOD_LSHIFT | KMOD_NUM | KMOD_CAPS);  // the locks do not count
    const KeyBinding<TransportAction>* found = findBinding(transportKeys(), key);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->action, TransportAction::BarBack);
    key.mod = SDLMod(KMOD_LSHIFT | KMOD_RCTRL);
    EXPECT_EQ(findBinding(transportKeys(), key), nullptr) << "Ctrl+Shift+Left is no transport key";
    key.sym = SDLK_UP;
    key.mod = SDLMod(KMOD_RCTRL | KMOD_LSHIFT);
    ASSERT_NE(findBinding(gridKeys(), key), nullptr);
    EXPECT_EQ(findBinding(gridKeys(), key)->action, GridKey::MoveEarlier);
}

}  // namespace
