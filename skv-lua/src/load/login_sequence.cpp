#include "skv/lua/load/login_sequence.h"
#include "load/saved_variables_reader.h"

#include <lua5.1/lua.hpp>

#include "skv/core/name_rules.h"
#include "skv/core/unicode_text.h"
#include "skv/lua/vm/addon_chunk_names.h"
#include "skv/lua/vm/lua_calls.h"
#include "skv/lua/world/diagnostics.h"
#include "skv/lua/world/host_contract.h"
#include "skv/lua/world/world.h"
#include "skv/lua/world/world_state_mirror.h"
#include "vm/stack_guard.h"

namespace skv::lua {

using namespace bootstrap_global;

namespace {

LuaResult<void> as_void(LuaResult<void> result) { return result; }
LuaResult<void> as_void(LuaResult<std::vector<JsonValue>> result) {
    if (!result) return unexpected(std::move(result).error());
    return {};
}

// A SavedVariables text is data that came from outside: the client wrote
// it, but so may a copied WTF folder, a cache or a shared problem report.
// It runs as the game reads it, with a table of its own as its environment
// and nothing in it: no library, no global, so none of the state's globals
// is in its reach (a state the bootstrap hasn't sandboxed yet still holds
// os and io). Only the declared variables it sets leave that table.
struct SavedVariableChunk {
    std::string_view code;
    const char* chunk_name;
};

// Compiles inside the protected call, so that the memory cap holds for the
// compiler too; leaves the chunk and its empty environment.
int compile_saved_variable(lua_State* L) {
    const auto* chunk = static_cast<const SavedVariableChunk*>(lua_touserdata(L, 1));
    if (luaL_loadbuffer(L, chunk->code.data(), chunk->code.size(), chunk->chunk_name) != 0) lua_error(L);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setfenv(L, -3);
    return 2;
}

// Stores the names listed (the light userdata at 2) from the environment at
// 1 as globals, through _G's metatable as an assignment would.
int store_saved_variables(lua_State* L) {
    const auto* names = static_cast<const std::vector<std::string>*>(lua_touserdata(L, 2));
    for (const std::string& name : *names) {
        lua_pushlstring(L, name.data(), name.size());
        lua_pushvalue(L, -1);
        lua_rawget(L, 1);
        lua_settable(L, LUA_GLOBALSINDEX);
    }
    return 0;
}

// The declared variables that the environment at `env` holds.
std::vector<std::string> declared_names_held(lua_State* L, int env, const std::set<std::string>& declared) {
    std::vector<std::string> names;
    lua_pushnil(L);
    while (lua_next(L, env) != 0) {
        lua_pop(L, 1);
        if (lua_type(L, -1) != LUA_TSTRING) continue;
        std::size_t length = 0;
        const char* key = lua_tolstring(L, -1, &length);
        std::string name(key, length);
        if (declared.contains(name)) names.push_back(std::move(name));
    }
    return names;
}

// Runs one SavedVariables text in its own environment and takes the declared
// variables it set, also when it failed part way; the error's text when it
// didn't compile or run.
std::optional<std::string> run_saved_variable_text(World& world, std::string_view code, const std::string& chunk_name,
                                                   const std::set<std::string>& declared) {
    if (!code.empty() && static_cast<unsigned char>(code.front()) == 0x1B) {
        return "syntax error: " + chunk_name +
               ": precompiled binary chunks are not loaded; only Lua source text is accepted.";
    }
    lua_State* L = world.state();
    StackGuard guard(L);
    if (!lua_checkstack(L, 6)) return "the Lua stack has no room for " + chunk_name;
    SavedVariableChunk chunk{code, chunk_name.c_str()};
    lua_pushcfunction(L, compile_saved_variable);
    lua_pushlightuserdata(L, &chunk);
    if (auto compiled = protected_call(L, 1, 2); !compiled) return "syntax error: " + compiled.error().text();
    const int env = lua_gettop(L);
    lua_pushvalue(L, env - 1);
    std::optional<std::string> error;
    {
        ScriptDeadline deadline(world.vm());
        if (auto ran = protected_call(L, 0, 0); !ran) error = ran.error().text();
    }
    const std::vector<std::string> names = declared_names_held(L, env, declared);
    if (names.empty()) return error;
    lua_pushcfunction(L, store_saved_variables);
    lua_pushvalue(L, env);
    lua_pushlightuserdata(L, const_cast<std::vector<std::string>*>(&names));
    ScriptDeadline deadline(world.vm());
    if (auto stored = protected_call(L, 2, 0); !stored && !error) error = stored.error().text();
    return error;
}

// Calls a global function with no arguments, rendering an error as the
// binding does ("runtime error: " with a traceback). Nothing when it is
// missing or succeeded.
std::optional<std::string> call_with_traceback(World& world, const char* name) {
    lua_State* L = world.state();
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return std::nullopt;
    }
    // debug.traceback as the message handler, below the function.
    lua_getfield(L, LUA_REGISTRYINDEX, "skv_debug_lib");
    if (lua_istable(L, -1)) lua_getfield(L, -1, "traceback");
    else lua_pushnil(L);
    lua_remove(L, -2);
    lua_insert(L, -2);
    int handler = lua_isfunction(L, -2) ? lua_gettop(L) - 1 : 0;
    ScriptDeadline deadline(world.vm());
    auto ran = protected_call(L, 0, 0, handler);
    std::optional<std::string> error;
    if (!ran) error = "runtime error: " + ran.error().message;
    lua_pop(L, 1);  // the handler slot
    return error;
}

// EDIT_MODE_LAYOUTS_UPDATED with the layouts as C_EditMode.GetLayouts()
// answers them (the very table, which no plain value could stand for) and
// false. Runs inside a protected call; holds no C++ object.
int fire_edit_mode_layouts_updated(lua_State* L) {
    lua_getfield(L, LUA_GLOBALSINDEX, kFireEvent);
    lua_pushliteral(L, "EDIT_MODE_LAYOUTS_UPDATED");
    lua_getfield(L, LUA_GLOBALSINDEX, "C_EditMode");
    lua_getfield(L, -1, "GetLayouts");
    lua_remove(L, -2);
    lua_call(L, 0, 1);
    lua_pushboolean(L, 0);
    lua_call(L, 3, 0);
    return 0;
}

// Syncs the world state, fires one event through `fire` and records its CPU
// sample and heap change; a failing call goes to the dev log.
template <class Fire>
void fire_event_timed(World& world, const EngineWorldState& world_state, const std::string& event, Fire fire,
                      SourcePlace where = SourcePlace::current()) {
    auto start = std::chrono::steady_clock::now();
    std::size_t heap_before = world.vm().memory_bytes();
    sync_world_state(world, world_state);
    if (LuaResult<void> fired = as_void(fire()); !fired) report_host_call_error(world, event, fired.error(), where);
    double heap_change = (static_cast<double>(world.vm().memory_bytes()) - static_cast<double>(heap_before)) / 1024.0;
    world.record_cpu_sample("Event: " + event, elapsed_ms(std::chrono::steady_clock::now() - start), heap_change);
}

void log_lua_error(World& world, std::string_view message) {
    world.stores().queues.log_records.push(
        VmLogRecord{format_utc_time_of_day(), short_file_labels(message), DevLogCategory{DevLogCategory::LuaError{}}});
}

}  // namespace

std::vector<std::string> apply_saved_variables(World& world, const std::map<std::string, std::string>& saved_variables,
                                               const std::set<std::string>& declared) {
    std::vector<std::string> failed;
    for (const auto& [name, source] : saved_variables) {
        if (!declared.contains(name)) continue;
        std::string_view trimmed = unicode::trim(source);
        bool whole_assignment = trimmed.starts_with(name) &&
                                (trimmed.size() == name.size() || !is_lua_name_char(trimmed[name.size()])) &&
                                trimmed.find('=') != std::string_view::npos;
        std::string code = whole_assignment ? std::string(trimmed) : name + " = " + std::string(trimmed);
        {
            ScriptDeadline deadline(world.vm());
            if (assign_plain_saved_variable(world.state(), name, code) == PlainAssignment::Assigned) continue;
        }
        if (auto error = run_saved_variable_text(world, code, "@SavedVariables/" + name + ".lua", declared)) {
            report_host_call_error(world, "SavedVariables/" + name + ".lua", LuaError{*error});
            failed.push_back(name);
        }
    }
    return failed;
}

std::vector<std::string> load_install_utilities(World& world,
                                                const std::vector<std::pair<std::string, std::string>>& files,
                                                const FrameListReader& read_frames) {
    std::vector<std::string> errors;
    auto context = begin_addon_load(world, "Blizzard_SharedXML");
    if (!context) {
        errors = std::move(context).error();
    } else {
        for (const auto& [path, source] : files) run_addon_lua_file(world, *context, path, source);
        errors = finish_addon_load(world, std::move(*context), read_frames);
    }
    if (auto registered = call_global(world.vm(), kRegisterNineSliceTemplates); !registered) {
        report_host_call_error(world, kRegisterNineSliceTemplates, registered.error());
    }
    return errors;
}

void fire_game_event(World& world, const EngineWorldState& world_state, const std::string& event,
                     const std::vector<JsonValue>& args) {
    std::vector<JsonValue> call_args{JsonValue(event)};
    call_args.insert(call_args.end(), args.begin(), args.end());
    fire_event_timed(world, world_state, event, [&] { return call_global(world.vm(), kFireEvent, call_args); });
}

void fire_login_events(World& world, const EngineWorldState& world_state) {
    fire_game_event(world, world_state, "VARIABLES_LOADED");
    fire_game_event(world, world_state, "PLAYER_LOGIN");

    auto start = std::chrono::steady_clock::now();
    if (auto error = call_with_traceback(world, kFireChatSettingsEvents)) {
        log_lua_error(world, "Chat settings events: " + *error);
    }
    world.record_cpu_sample("Event: UPDATE_CHAT_WINDOWS", elapsed_ms(std::chrono::steady_clock::now() - start), 0);

    fire_event_timed(world, world_state, "EDIT_MODE_LAYOUTS_UPDATED", [&] {
        lua_State* L = world.state();
        lua_pushcfunction(L, fire_edit_mode_layouts_updated);
        ScriptDeadline deadline(world.vm());
        return protected_call(L, 0, 0);
    });
    fire_game_event(world, world_state, "PLAYER_ENTERING_WORLD", {JsonValue(true), JsonValue(false)});
    if (auto error = call_with_traceback(world, kSetLookingForGroupUIAvailable)) {
        log_lua_error(world, "SetLookingForGroupUIAvailable: " + *error);
    }
    for (const char* event : {"SETTINGS_LOADED", "DISPLAY_SIZE_CHANGED", "UI_SCALE_CHANGED"}) {
        fire_game_event(world, world_state, event);
    }
}

void fire_logout_events(World& world, const EngineWorldState& world_state, bool closing_client) {
    fire_game_event(world, world_state, "PLAYER_LEAVING_WORLD");
    fire_game_event(world, world_state, "ADDONS_UNLOADING", {JsonValue(closing_client)});
    fire_game_event(world, world_state, "PLAYER_LOGOUT");
}

void set_player_bindings(World& world, std::vector<std::pair<std::string, std::string>> bindings,
                         std::uint32_t binding_set) {
    world.stores().player_bindings.replace(PlayerBindings{std::move(bindings), binding_set});
}

void open_settings_category(World& world, std::string_view category) {
    if (auto opened = call_global(world.vm(), "Settings.OpenToCategory", {JsonValue(category)}); !opened) {
        report_host_call_error(world, "Settings.OpenToCategory", opened.error());
    }
}

}  // namespace skv::lua
