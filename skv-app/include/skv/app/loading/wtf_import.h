#pragma once
// What the player set in the real client, read from the mounted client's
// WTF folder for the simulated character and handed to the Lua world: saved
// console variables, chat windows, Edit Mode layouts and key bindings (laid
// over the default bindings the companion addon recorded).

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "skv/core/edit_mode.h"

namespace skv {

namespace lua {
class World;
}

// One character's key bindings as the companion addon recorded them.
struct RecordedKeyBindings {
    // Seconds of the Unix epoch; absent counts as 0 when comparing age.
    std::optional<std::uint64_t> recorded;
    // (key, command) pairs.
    std::vector<std::pair<std::string, std::string>> bindings;
    // 1 the account's bindings, 2 the character's own.
    std::uint32_t binding_set = 1;
};

struct WtfImportInput {
    std::filesystem::path client_folder;
    std::string player_name;
    std::string realm_name;
    // Edit Mode's preset layout count of the installed documentation.
    std::int32_t preset_layouts = 2;
    // By recorded character, written "Name-Realm".
    const std::map<std::string, RecordedKeyBindings>* recorded_bindings = nullptr;
};

struct WtfImportResult {
    // Becomes the simulated world's Edit Mode state.
    EditModeState edit_mode;
    // Dev-log lines for the host, in order.
    std::vector<std::string> lines;
};

// Reads the four imports in order and gives the World all of them, also
// when a part is empty, so nothing of an earlier character survives.
WtfImportResult apply_wtf_data(lua::World& world, const WtfImportInput& input);

}  // namespace skv
