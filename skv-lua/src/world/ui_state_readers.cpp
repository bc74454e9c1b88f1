#include "skv/lua/world/ui_state_readers.h"
#include "vm/stack_guard.h"

#include <lua5.1/lua.hpp>

#include <cmath>
#include <unordered_map>

#include "skv/lua/world/host_contract.h"
#include "skv/lua/world/world.h"
#include "vm/lua_stack_values.h"

namespace skv::lua {

using namespace frame_field;

namespace {

// Raw reads of one field of the table at absolute index t; the value is
// popped before answering.
void push_field(lua_State* L, int t, const char* key) {
    lua_pushstring(L, key);
    lua_rawget(L, t);
}

std::optional<double> number_field(lua_State* L, int t, const char* key) {
    push_field(L, t, key);
    std::optional<double> number;
    if (lua_type(L, -1) == LUA_TNUMBER) number = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return number;
}

std::optional<std::int64_t> whole_field(lua_State* L, int t, const char* key) {
    auto number = number_field(L, t, key);
    if (!number || !std::isfinite(*number) || std::floor(*number) != *number || std::fabs(*number) >= 9.2e18) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(*number);
}

bool truth_field(lua_State* L, int t, const char* key) {
    push_field(L, t, key);
    bool truth = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return truth;
}

// Walks t[1], t[2], ... up to the first nil; `entry` sees each table entry
// at its absolute index.
template <class Entry>
void for_each_entry(lua_State* L, int t, Entry&& entry) {
    for (int i = 1;; ++i) {
        lua_rawgeti(L, t, i);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            return;
        }
        if (lua_istable(L, -1)) entry(lua_gettop(L));
        lua_pop(L, 1);
    }
}

// Calls a global function with no arguments; leaves its first result on
// the stack and answers true, or answers false with nothing left.
bool call_for_result(World& world, const char* name) {
    lua_State* L = world.state();
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    ScriptDeadline deadline(world.vm());
    return protected_call(L, 0, 1).has_value();
}

std::optional<TooltipState> read_tooltip(lua_State* L, const char* name) {
    StackGuard guard(L);
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (!lua_istable(L, -1)) return std::nullopt;
    int t = lua_gettop(L);
    if (!truth_field(L, t, kShown)) return std::nullopt;
    TooltipState state;
    state.name = name;
    push_field(L, t, kOwner);
    if (lua_istable(L, -1)) {
        auto owner = raw_text_field(L, lua_gettop(L), kDagId);
        if (owner && !owner->empty()) state.owner = std::move(owner);
    }
    lua_pop(L, 1);
    state.anchor_type = raw_text_field(L, t, kAnchorType).value_or("ANCHOR_RIGHT");
    push_field(L, t, kTtLines);
    if (lua_istable(L, -1)) {
        for_each_entry(L, lua_gettop(L), [&](int e) {
            TooltipLine line;
            line.left = raw_shown_text_field(L, e, "left").value_or("");
            line.right = raw_shown_text_field(L, e, "right");
            line.left_color = {static_cast<float>(number_field(L, e, "lr").value_or(1.0)),
                               static_cast<float>(number_field(L, e, "lg").value_or(0.82)),
                               static_cast<float>(number_field(L, e, "lb").value_or(0.0))};
            line.right_color = {static_cast<float>(number_field(L, e, "rr").value_or(1.0)),
                                static_cast<float>(number_field(L, e, "rg").value_or(1.0)),
                                static_cast<float>(number_field(L, e, "rb").value_or(1.0))};
            state.lines.push_back(std::move(line));
        });
    }
    lua_pop(L, 1);
    if (state.lines.empty()) return std::nullopt;
    push_field(L, t, kTtPadding);
    if (lua_istable(L, -1)) {
        int p = lua_gettop(L);
        for (int i = 0; i < 4; ++i) {
            lua_rawgeti(L, p, i + 1);
            state.padding[i] = lua_type(L, -1) == LUA_TNUMBER ? static_cast<float>(lua_tonumber(L, -1)) : 0.0f;
            lua_pop(L, 1);
        }
    }
    return state;
}

std::optional<EditModeVisibility> read_visibility(lua_State* L, int v) {
    push_field(L, v, "options");
    bool has_options = lua_istable(L, -1);
    lua_pop(L, 1);
    auto setting = whole_field(L, v, "setting");
    if (!has_options || !setting) return std::nullopt;
    EditModeVisibility visibility;
    visibility.setting = *setting;
    visibility.label = raw_shown_text_field(L, v, "label").value_or("");
    visibility.value = whole_field(L, v, "value");
    push_field(L, v, "options");
    for_each_entry(L, lua_gettop(L), [&](int o) {
        if (auto value = whole_field(L, o, "value")) {
            visibility.options.push_back({*value, raw_shown_text_field(L, o, "text").value_or("")});
        }
    });
    lua_pop(L, 1);
    return visibility;
}

bool is_capital_name(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

void set_raw_global(lua_State* L, const std::string& name) {
    lua_pushlstring(L, name.data(), name.size());
    lua_insert(L, -2);
    lua_rawset(L, LUA_GLOBALSINDEX);
}

}  // namespace

std::optional<TooltipState> read_tooltip_state(World& world) {
    for (const char* name : {"GameTooltip", "ItemRefTooltip"}) {
        if (auto state = read_tooltip(world.state(), name)) return state;
    }
    return std::nullopt;
}

bool is_edit_mode_active(World& world) {
    StackGuard guard(world.state());
    return call_for_result(world, bootstrap_global::kEditModeActive) && lua_toboolean(world.state(), -1);
}

bool toggle_edit_mode(World& world) {
    StackGuard guard(world.state());
    return call_for_result(world, bootstrap_global::kToggleEditMode) && lua_toboolean(world.state(), -1);
}

std::optional<EditModeSystems> edit_mode_systems(World& world) {
    lua_State* L = world.state();
    StackGuard guard(L);
    if (!call_for_result(world, bootstrap_global::kEditModeSystems) || !lua_istable(L, -1)) return std::nullopt;
    int t = lua_gettop(L);
    push_field(L, t, "systems");
    if (!lua_istable(L, -1)) return std::nullopt;
    EditModeSystems result;
    for_each_entry(L, lua_gettop(L), [&](int e) {
        auto system = whole_field(L, e, "system");
        if (!system) return;
        EditModeSystemRow row;
        row.system = *system;
        row.index = whole_field(L, e, "index").value_or(0);
        row.name = raw_text_field(L, e, "name").value_or("");
        row.frame = raw_text_field(L, e, "frame");
        row.shown = truth_field(L, e, "shown");
        push_field(L, e, "barEnabled");
        if (!lua_isnil(L, -1)) row.bar_enabled = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        push_field(L, e, "visibility");
        if (lua_istable(L, -1)) row.visibility = read_visibility(L, lua_gettop(L));
        lua_pop(L, 1);
        result.systems.push_back(std::move(row));
    });
    result.layout_name = raw_text_field(L, t, "layoutName").value_or("");
    result.preset = truth_field(L, t, "preset");
    result.edit_mode_active = truth_field(L, t, "editModeActive");
    return result;
}

std::vector<BindingRow> list_bindings(World& world) {
    lua_State* L = world.state();
    StackGuard guard(L);
    std::vector<BindingRow> rows;
    if (!push_global_function(L, bootstrap_global::kListBindings)) return rows;
    {
        ScriptDeadline deadline(world.vm());
        if (!protected_call(L, 0, 1)) return rows;
    }
    if (!lua_istable(L, -1)) return rows;
    for_each_entry(L, lua_gettop(L), [&](int e) {
        rows.push_back({raw_text_field(L, e, "key").value_or(""), raw_text_field(L, e, "command").value_or(""),
                        truth_field(L, e, "override")});
    });
    return rows;
}

std::vector<std::pair<std::string, std::int64_t>> unit_stat_rows(const std::vector<GlobalStringEntry>& strings) {
    std::unordered_map<std::string_view, std::string_view> by_name;
    for (const auto& [name, text] : strings) by_name.emplace(name, text);
    std::vector<std::pair<std::string, std::int64_t>> rows;
    for (std::int64_t n = 1;; ++n) {
        auto stat = by_name.find("SPELL_STAT" + std::to_string(n) + "_NAME");
        if (stat == by_name.end()) break;
        std::optional<std::string> match;
        int matches = 0;
        for (const auto& [name, text] : strings) {
            if (!name.starts_with("ITEM_MOD_") || !name.ends_with("_SHORT") || name.size() <= 15) continue;
            std::string_view stat_name = std::string_view(name).substr(9, name.size() - 15);
            if (!is_capital_name(stat_name) || text != stat->second) continue;
            if (!match || *match != stat_name) ++matches;
            match = std::string(stat_name);
        }
        if (matches == 1) rows.emplace_back(*match, n);
    }
    return rows;
}

std::vector<std::pair<std::string, std::int64_t>> expansion_rows(const std::vector<GlobalStringEntry>& strings) {
    std::unordered_map<std::string_view, std::string_view> by_name;
    for (const auto& [name, text] : strings) by_name.emplace(name, text);
    std::vector<std::pair<std::string, std::int64_t>> rows;
    for (std::int64_t n = 0;; ++n) {
        auto found = by_name.find("EXPANSION_NAME" + std::to_string(n));
        if (found == by_name.end()) break;
        std::string_view text = found->second;
        if (text.find_first_of("0123456789") != std::string_view::npos) continue;
        std::vector<std::string> words;
        std::string word;
        for (char c : text) {
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
                if (!word.empty()) words.push_back(std::move(word));
                word.clear();
            } else {
                word.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
            }
        }
        if (!word.empty()) words.push_back(std::move(word));
        if (words.size() > 1 && words.front() == "THE") words.erase(words.begin());
        std::string name;
        for (const std::string& part : words) name += (name.empty() ? "" : "_") + part;
        rows.emplace_back(std::move(name), n);
    }
    return rows;
}

void fill_enum_tables(World& world) {
    lua_State* L = world.state();
    StackGuard guard(L);
    SharedGameCatalog catalog = world.clone_game_catalog();
    for (const auto& [name, text] : catalog->global_strings) {
        lua_pushlstring(L, text.data(), text.size());
        set_raw_global(L, name);
    }
    world.stores().recorded_global_strings.read([&](const TextMap& strings) {
        for (const auto& [name, text] : strings) {
            lua_pushlstring(L, name.data(), name.size());
            lua_rawget(L, LUA_GLOBALSINDEX);
            bool unset = lua_isnil(L, -1);
            lua_pop(L, 1);
            if (!unset) continue;
            lua_pushlstring(L, text.data(), text.size());
            set_raw_global(L, name);
        }
    });
    for (const auto& [name, number] : unit_stat_rows(catalog->global_strings)) {
        lua_pushnumber(L, static_cast<double>(number));
        set_raw_global(L, "LE_UNIT_STAT_" + name);
    }
    for (const auto& [name, number] : expansion_rows(catalog->global_strings)) {
        lua_pushnumber(L, static_cast<double>(number));
        set_raw_global(L, "LE_EXPANSION_" + name);
    }
}

}  // namespace skv::lua
