#pragma once
// Pieces of the Lua side's user-interface state that the window draws
// without the frame store: the showing tooltip, Edit Mode and its systems,
// the key bindings in effect; and the globals only the host can fill from
// the game catalog (global strings, LE_EXPANSION_*, LE_UNIT_STAT_*).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "skv/casc/game_catalog.h"
#include "skv/lua/frames/frame_detail_sync.h"

namespace skv::lua {

class World;

struct TooltipLine {
    std::string left;
    std::optional<std::string> right;
    std::array<float, 3> left_color{1.0f, 0.82f, 0.0f};
    std::array<float, 3> right_color{1.0f, 1.0f, 1.0f};
    bool operator==(const TooltipLine&) const = default;
};

struct TooltipState {
    std::string name;
    std::string anchor_type;
    std::vector<TooltipLine> lines;
    std::optional<std::string> owner;
    // As the tooltip's padding table holds them: right, bottom, left, top.
    std::array<float, 4> padding{};
    bool operator==(const TooltipState&) const = default;
};

// The Edit Mode systems menu's rows, as the frame detail sync reads them.
using EditModeOption = EditModeSettingOption;
using EditModeVisibility = EditModeVisibilitySetting;
using EditModeSystemRow = EditModeSystemFrame;

struct EditModeSystems {
    std::string layout_name;
    std::vector<EditModeSystemRow> systems;
    bool preset = false;
    bool edit_mode_active = false;
};

struct BindingRow {
    std::string key;
    std::string command;
    bool override_binding = false;
    bool operator==(const BindingRow&) const = default;
};

// GameTooltip when it shows at least one line, else ItemRefTooltip; none
// when neither does.
std::optional<TooltipState> read_tooltip_state(World& world);

bool is_edit_mode_active(World& world);
// True when the Lua side asked Edit Mode to open or close.
bool toggle_edit_mode(World& world);
// None until Edit Mode has loaded its layouts.
std::optional<EditModeSystems> edit_mode_systems(World& world);

std::vector<BindingRow> list_bindings(World& world);

// The LE_UNIT_STAT_* rows: each SPELL_STAT{n}_NAME paired with the one
// ITEM_MOD_{NAME}_SHORT string of the same text.
std::vector<std::pair<std::string, std::int64_t>> unit_stat_rows(const std::vector<GlobalStringEntry>& strings);
// The LE_EXPANSION_* rows from EXPANSION_NAME{n}: "The War Within" gives
// WAR_WITHIN; a name holding a digit is left out.
std::vector<std::pair<std::string, std::int64_t>> expansion_rows(const std::vector<GlobalStringEntry>& strings);

// Sets the catalog's global strings and enum globals, then the recorded
// global strings the state leaves nil; every access is raw.
void fill_enum_tables(World& world);

}  // namespace skv::lua
