#pragma once
// The Edit Mode state of one account and character: the account's settings
// and saved layouts, the character's saved layouts, the active layout of
// each specialization, and which cache files the state came from. Plain
// values, copied whole between the World, the Lua side and the application.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/core/json_fwd.h"

namespace skv {

// Where a system is anchored. Points are numbered 0 TOPLEFT, 1 TOP,
// 2 TOPRIGHT, 3 LEFT, 4 CENTER, 5 RIGHT, 6 BOTTOMLEFT, 7 BOTTOM, 8 BOTTOMRIGHT.
struct EditModeAnchor {
    std::uint8_t point = 0;
    std::string relative_to;
    std::uint8_t relative_point = 0;
    double offset_x = 0.0;
    double offset_y = 0.0;

    bool operator==(const EditModeAnchor&) const = default;
};

// One numbered setting of a system.
struct EditModeSetting {
    std::uint32_t setting = 0;
    std::uint32_t value = 0;

    bool operator==(const EditModeSetting&) const = default;
};

// One UI system's placement and settings inside a layout.
struct EditModeSystemInfo {
    std::uint32_t system = 0;
    // Which copy of a system that exists several times (the action bars),
    // counted from 1 as the game counts; none for a system that exists once.
    std::optional<std::uint32_t> system_index;
    bool is_in_default_position = false;
    EditModeAnchor anchor;
    std::optional<EditModeAnchor> anchor2;
    std::vector<EditModeSetting> settings;

    bool operator==(const EditModeSystemInfo&) const = default;
};

// One saved layout.
struct EditModeLayout {
    std::string name;
    // The input interface style that version-5 caches store with a layout;
    // a negative value stands for none (the Lua side shows nil).
    std::optional<std::int32_t> interface_style;
    std::vector<EditModeSystemInfo> systems;

    bool operator==(const EditModeLayout&) const = default;
};

// Layouts are numbered from 1 in one sequence: the game's preset layouts
// (not held here), then the account layouts, then the character layouts.
struct EditModeState {
    // Position n holds the value of account setting number n.
    std::vector<std::int32_t> account_settings;
    std::vector<EditModeLayout> account_layouts;
    std::vector<EditModeLayout> character_layouts;
    // Per specialization (position = specialization number from 0): the
    // layout index of its active layout, -1 where none was chosen.
    std::vector<std::int32_t> active_layouts;
    // The current specialization; picks the entry of active_layouts in force.
    std::uint64_t spec = 0;
    // The cache files the state was read from, as display paths: the
    // account's cache first, then the character's.
    std::vector<std::string> sources;
    std::int32_t preset_layouts = 2;

    bool operator==(const EditModeState&) const = default;
};

// The saved layout at a layout index, or nothing for a preset, an index
// below 1 or one past the last character layout.
const EditModeLayout* edit_mode_layout_at(const EditModeState& state, std::int32_t index);

// Writes one layout list as a member of the Edit Mode object being written:
// the key, then the list with every member present and absent values null.
void serialize_edit_mode_field(JsonWriter& writer, std::string_view key, const std::vector<EditModeLayout>& layouts);

}  // namespace skv
