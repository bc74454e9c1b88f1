/*
 * Copies frame data from Lua 5.1 values into C++ structures. Two entry points update a
 * FrameLayoutDag: one calls a Lua global for the details of a single frame, the other looks up
 * many ids in a global table, and both pass the tables they find to read_frame_table. The
 * remaining readers each turn one stack value into a struct and return nothing when a required
 * part is absent. Edit mode readers use normal indexing, which may run metamethods, so they work
 * under a script deadline.
 */
#include "skv/lua/frames/frame_detail_sync.h"

#include <lua5.1/lua.hpp>

#include <limits>

#include "frames/frame_table_values.h"
#include "skv/lua/frames/frame_bridge.h"
#include "skv/lua/vm/lua_vm.h"
#include "skv/lua/world/world.h"
#include "skv/lua/world/host_contract.h"

namespace skv::lua {

namespace {

using namespace table_values;

// Full 64-bit bounds for signed_at, so indexed_integer adds no narrower range of its own.
constexpr std::int64_t kMinInteger = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMaxInteger = std::numeric_limits<std::int64_t>::max();

// Turns a relative index into one that stays valid after further pushes: with five values on the
// stack, -1 becomes 5. Pseudo-indices, at or below LUA_REGISTRYINDEX, are not stack positions and
// pass through unchanged.
int absolute(lua_State* L, int index) {
    return (index > 0 || index <= LUA_REGISTRYINDEX) ? index : lua_gettop(L) + index + 1;
}

// t[key] with normal indexing, converted by `read`; nothing when the read
// raised or the value does not convert.
template <class Read>
auto indexed(lua_State* L, int table, const char* key, Read&& read) -> decltype(read(0)) {
    // The failure path pops nothing, so it relies on push_field_protected leaving the stack as it
    // was.
    if (!push_field_protected(L, table, key)) return std::nullopt;
    auto value = read(lua_gettop(L));
    lua_pop(L, 1);
    return value;
}

std::optional<std::int64_t> indexed_integer(lua_State* L, int table, const char* key) {
    return indexed(L, table, key, [&](int i) { return signed_at(L, i, kMinInteger, kMaxInteger); });
}
std::optional<std::string> indexed_string(lua_State* L, int table, const char* key) {
    return indexed(L, table, key, [&](int i) { return string_at(L, i); });
}
std::optional<bool> indexed_boolean(lua_State* L, int table, const char* key) {
    return indexed(L, table, key, [&](int i) { return boolean_at(L, i); });
}

// Pushes exactly one value, nil for an absent global, and bypasses any metatable on the globals
// table. The result is always true, so callers test the type of the pushed value instead.
bool push_raw_global(lua_State* L, const char* name) {
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
    return true;
}

// Walks list[1], list[2], ... (raw) up to the first nil.
template <class Entry>
void for_each_list_value(lua_State* L, int list, Entry&& entry) {
    for (int i = 1;; ++i) {
        lua_rawgeti(L, list, i);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            return;
        }
        // The callback must leave the stack height as it found it, because the pop that follows
        // removes whatever is on top. For a list holding a, nil, b only a is visited.
        entry(lua_gettop(L));
        lua_pop(L, 1);
    }
}

// Scripts that an __index metamethod runs are held to the usual deadline.
void arm_deadline(lua_State* L, std::optional<ScriptDeadline>& deadline) {
    // The deadline is built in the caller's optional so that it outlives this call and covers the
    // caller's later reads. It stays empty when from_state finds no LuaVm.
    if (LuaVm* vm = LuaVm::from_state(L)) deadline.emplace(*vm);
}

// Needs both an integer "setting" and a table "options"; without either the result is empty. A
// missing label becomes an empty string, a missing value stays unset, and options that do not
// parse are skipped. The entry index must be absolute, since values are pushed while it is in use.
std::optional<EditModeVisibilitySetting> read_visibility(lua_State* L, int entry) {
    if (!push_field_protected(L, entry, "visibility")) return std::nullopt;
    int visibility = lua_gettop(L);
    std::optional<EditModeVisibilitySetting> result;
    if (lua_istable(L, visibility)) {
        auto setting = indexed_integer(L, visibility, "setting");
        if (setting && push_field_protected(L, visibility, "options")) {
            int options = lua_gettop(L);
            if (lua_istable(L, options)) {
                EditModeVisibilitySetting read;
                read.setting = *setting;
                read.label = indexed_string(L, visibility, "label").value_or("");
                read.value = indexed_integer(L, visibility, "value");
                for_each_list_value(L, options, [&](int option) {
                    if (auto parsed = read_edit_mode_option(L, option)) read.options.push_back(std::move(*parsed));
                });
                result = std::move(read);
            }
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    return result;
}

}  // namespace

std::optional<std::vector<FrameChildEntry>> sync_frame_detail(World& world, FrameLayoutDag& store,
                                                              const std::string& id) {
    lua_State* L = world.state();
    if (!lua_checkstack(L, 8)) return std::nullopt;
    int top = lua_gettop(L);
    push_raw_global(L, bootstrap_global::kFrameDetailSyncSet);
    if (!lua_isfunction(L, -1)) {
        lua_settop(L, top);
        return std::nullopt;
    }
    lua_pushlstring(L, id.data(), id.size());
    ScriptDeadline deadline(world.vm());
    // The call replaces function and argument with exactly two results, padded with nil. With top
    // at 3, the function sits at 4 and the id at 5, and afterwards the frame list is at 4 and the
    // children at 5. A nil first result counts as failure, just like a failed call.
    if (!protected_call(L, 1, 2) || lua_isnil(L, top + 1)) {
        lua_settop(L, top);
        return std::nullopt;
    }
    const int list = top + 1;
    const int children = top + 2;
    // Pushed after the two results, so the positions of list and children stay fixed.
    BridgeFunctions functions = push_bridge_functions(L);
    table_values::InternedKeys keys(L);
    if (lua_istable(L, list)) {
        for_each_list_value(L, list, [&](int value) {
            if (lua_istable(L, value)) read_frame_table(store, L, value, functions, false);
        });
    }
    // A second result that is not a table gives an empty vector, which callers can tell apart from
    // the nullopt of a failed sync.
    std::vector<FrameChildEntry> entries;
    if (lua_istable(L, children)) {
        for_each_list_value(L, children, [&](int value) {
            if (auto entry = read_frame_child_entry(L, value)) entries.push_back(std::move(*entry));
        });
    }
    lua_settop(L, top);
    return entries;
}

void sync_frames_by_id(World& world, FrameLayoutDag& store, const std::vector<std::string>& ids) {
    lua_State* L = world.state();
    if (!lua_checkstack(L, 8)) return;
    int top = lua_gettop(L);
    push_raw_global(L, bootstrap_global::kFramesById);
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return;
    }
    int frames = lua_gettop(L);
    BridgeFunctions functions = push_bridge_functions(L);
    table_values::InternedKeys keys(L);
    ScriptDeadline deadline(world.vm());
    // An id without a table in the global is skipped and causes no read into the store. Popping
    // after each id keeps the stack from growing with the length of the list.
    for (const std::string& id : ids) {
        lua_pushlstring(L, id.data(), id.size());
        lua_rawget(L, frames);
        if (lua_istable(L, -1)) read_frame_table(store, L, lua_gettop(L), functions, false);
        lua_pop(L, 1);
    }
    lua_settop(L, top);
}

// Reads an array of id, type and shown. Only the id is required: without a type string the entry
// becomes FrameType::Frame, and without a boolean it counts as not shown.
std::optional<FrameChildEntry> read_frame_child_entry(lua_State* L, int index) {
    if (!lua_istable(L, index)) return std::nullopt;
    index = absolute(L, index);
    auto id = string_entry(L, index, 1);
    if (!id) return std::nullopt;
    auto type = string_entry(L, index, 2);
    lua_rawgeti(L, index, 3);
    bool shown = boolean_at(L, -1).value_or(false);
    lua_pop(L, 1);
    return FrameChildEntry{std::move(*id), type ? parse_frame_type(*type) : FrameType::Frame, shown};
}

std::optional<FrameIdMatch> read_frame_id_match(lua_State* L, int index) {
    if (!lua_istable(L, index)) return std::nullopt;
    // Made absolute before the pushes below, as -1 would otherwise come to mean the value just
    // pushed.
    index = absolute(L, index);
    auto id = string_entry(L, index, 1);
    if (!id) return std::nullopt;
    lua_rawgeti(L, index, 2);
    std::optional<std::string> addon;
    // The strict type test keeps a number from being taken as a string; the match is then still
    // returned, with no addon.
    if (lua_type(L, -1) == LUA_TSTRING) addon = string_at(L, -1);
    lua_pop(L, 1);
    return FrameIdMatch{std::move(*id), std::move(addon)};
}

std::optional<std::string> read_mask_id(lua_State* L, int index) {
    if (!lua_istable(L, index)) return std::nullopt;
    index = absolute(L, index);
    push_raw_field(L, index, frame_field::kDagId);
    std::optional<std::string> id;
    if (lua_type(L, -1) == LUA_TSTRING) id = string_at(L, -1);
    lua_pop(L, 1);
    return id;
}

std::optional<EditModeSettingOption> read_edit_mode_option(lua_State* L, int index) {
    if (!lua_istable(L, index) || !lua_checkstack(L, 6)) return std::nullopt;
    index = absolute(L, index);
    std::optional<ScriptDeadline> deadline;
    arm_deadline(L, deadline);
    // "value" is required, while a missing "text" only gives an empty label.
    auto value = indexed_integer(L, index, "value");
    if (!value) return std::nullopt;
    return EditModeSettingOption{*value, indexed_string(L, index, "text").value_or("")};
}

std::optional<EditModeSystemFrame> read_edit_mode_system_frames(lua_State* L, int index) {
    if (!lua_istable(L, index) || !lua_checkstack(L, 8)) return std::nullopt;
    index = absolute(L, index);
    std::optional<ScriptDeadline> deadline;
    arm_deadline(L, deadline);
    auto system = indexed_integer(L, index, "system");
    if (!system) return std::nullopt;
    EditModeSystemFrame frame;
    frame.system = *system;
    frame.index = indexed_integer(L, index, "index").value_or(0);
    frame.name = indexed_string(L, index, "name").value_or("");
    frame.frame = indexed_string(L, index, "frame");
    frame.shown = indexed_boolean(L, index, "shown").value_or(false);
    // Kept optional, unlike shown, so that an absent "barEnabled" remains distinct from false.
    frame.bar_enabled = indexed_boolean(L, index, "barEnabled");
    frame.visibility = read_visibility(L, index);
    return frame;
}

std::optional<FrameGeometry> read_frame_part_by_key(lua_State* L, int table, BridgeFunctions functions,
                                                    const std::string& key) {
    if (!lua_checkstack(L, 2)) return std::nullopt;
    table = absolute(L, table);
    // Zero means there is no placement function and must stay zero. Other indices are fixed before
    // the key is pushed; functions is a by-value copy, so the caller's indices do not change.
    if (functions.placement != 0) functions.placement = absolute(L, functions.placement);
    lua_pushlstring(L, key.data(), key.size());
    lua_rawget(L, table);
    std::optional<FrameGeometry> geometry;
    if (lua_istable(L, -1)) geometry = read_frame_geometry(L, lua_gettop(L), functions);
    lua_pop(L, 1);
    return geometry;
}

}  // namespace skv::lua
