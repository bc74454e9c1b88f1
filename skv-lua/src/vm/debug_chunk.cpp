#include "skv/lua/vm/debug_chunk.h"

#include <lua5.1/lua.hpp>

#include "skv/lua/vm/addon_chunk_names.h"
#include "skv/lua/vm/host_args.h"

namespace skv::lua {

extern const std::string_view kCrashInspectorSource;

namespace {

constexpr const char* kDebugChunkNote = "Captured live from C Lua 5.1 VM via debug.getlocal";

std::vector<CapturedVariable> read_variables(lua_State* L, int frame_index, const char* key, bool with_nil) {
    std::vector<CapturedVariable> variables;
    lua_getfield(L, frame_index, key);  // the inspector's own plain table
    if (lua_istable(L, -1)) {
        for_each_table_entry(L, -1, [&](int entry) {
            CapturedVariable variable;
            variable.name = string_field(L, entry, "name").value_or("");
            variable.type = string_field(L, entry, "ltype").value_or("");
            variable.value = string_field(L, entry, "val").value_or("");
            variable.is_nil = with_nil && bool_field(L, entry, "is_nil");
            variables.push_back(std::move(variable));
        });
    }
    lua_pop(L, 1);
    return variables;
}

std::vector<CapturedFrame> read_frames(lua_State* L, int list, const std::string& error, const std::string& context) {
    std::vector<CapturedFrame> frames;
    if (!lua_istable(L, list)) return frames;
    // Every entry counts for the index, tables or not.
    for (int i = 1;; ++i) {
        lua_rawgeti(L, list, i);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            break;
        }
        if (lua_istable(L, -1)) {
            int entry = lua_gettop(L);
            CapturedFrame frame;
            frame.index = static_cast<std::uint64_t>(i - 1);
            frame.source = short_file_labels(string_field(L, entry, "source").value_or(""));
            frame.line = static_cast<std::int64_t>(float_field(L, entry, "line").value_or(0));
            frame.function_name = string_field(L, entry, "name").value_or("");
            frame.context = context;
            frame.locals = read_variables(L, entry, "locals", true);
            frame.upvalues = read_variables(L, entry, "upvalues", false);
            for (CapturedVariable& local : frame.locals) {
                // The local Lua's message names is the cause (an empty name always matches).
                if (local.is_nil && error.find(local.name) != std::string::npos) {
                    local.value = "nil <-- Crash Cause (" + error + ")";
                }
            }
            frames.push_back(std::move(frame));
        }
        lua_pop(L, 1);
    }
    return frames;
}

// Every addon file runs under the inspector: it is compiled once per state
// and kept in the registry, not compiled again for each file.
constexpr const char* kCrashInspectorKey = "skv_crash_inspector";

bool push_crash_inspector(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, kCrashInspectorKey);
    if (lua_isfunction(L, -1)) return true;
    lua_pop(L, 1);
    if (!load_text_chunk(L, kCrashInspectorSource, "=SKV_CrashInspector")) return false;
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, kCrashInspectorKey);
    return true;
}

}  // namespace

void keep_debug_library(lua_State* L) {
    lua_getglobal(L, "debug");
    lua_setfield(L, LUA_REGISTRYINDEX, kDebugLibraryKey);
}

void keep_own_library(lua_State* L) {
    // The bootstrap leaves its environment in a global, which addon code
    // could replace later: it is taken from there once, as the bootstrap
    // ends, and the global goes.
    lua_pushstring(L, kOwnEnvironmentGlobal);
    lua_pushvalue(L, -1);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_istable(L, -1)) {
        lua_setfield(L, LUA_REGISTRYINDEX, kOwnLibraryKey);
    } else {
        lua_pop(L, 1);
    }
    lua_pushnil(L);
    lua_rawset(L, LUA_GLOBALSINDEX);
}

void use_own_library(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, kOwnLibraryKey);
    if (lua_istable(L, -1)) {
        lua_setfenv(L, -2);
    } else {
        lua_pop(L, 1);
    }
}

std::optional<InspectedCall> inspect_chunk_call(LuaVm& vm, int args, const std::string& context, bool keep_result) {
    lua_State* L = vm.state();
    int chunk = lua_gettop(L) - args;
    int base = chunk - 1;
    if (!push_crash_inspector(L)) {
        lua_settop(L, base);
        return std::nullopt;
    }
    // inspector(debug, chunk, args...)
    lua_insert(L, chunk);
    lua_getfield(L, LUA_REGISTRYINDEX, kDebugLibraryKey);
    lua_insert(L, chunk + 1);
    auto called = protected_call(L, args + 2, 4);
    if (!called) {
        lua_settop(L, base);
        // A stop (deadline, memory cap, cancel) also stops the inspector that
        // was reporting it; the chunk did run and failed, and running it
        // again without the inspector would only spend the budget twice.
        if (vm.stop_reason() != ScriptStopReason::None || vm.memory_limit_hit()) {
            InspectedCall stopped;
            // The first stop names the chunk's own line; the error that
            // surfaced may come from the inspector's code.
            const std::optional<std::string>& first = vm.first_overrun();
            stopped.error = short_file_labels(first ? *first : called.error().text());
            return stopped;
        }
        return std::nullopt;
    }
    // Stack: ok, error text, frames, result.
    int ok_at = base + 1;
    InspectedCall call;
    call.ok = lua_toboolean(L, ok_at) != 0;
    if (call.ok) {
        if (keep_result) {
            lua_pushvalue(L, ok_at + 3);
            lua_replace(L, ok_at);
            lua_settop(L, ok_at);
        } else {
            lua_settop(L, base);
        }
        return call;
    }
    call.error = short_file_labels(error_text_at(L, ok_at + 1));
    call.frames = read_frames(L, ok_at + 2, call.error, context);
    lua_settop(L, base);
    return call;
}

std::optional<std::string> run_debug_chunk(LuaVm& vm, CapturedCrash& crash, std::string_view source,
                                           const std::string& chunk_name) {
    lua_State* L = vm.state();
    auto compiled = load_text_chunk(L, source, "@" + chunk_name);
    if (!compiled) return compiled.error().text();
    auto call = inspect_chunk_call(vm, 0, kDebugChunkNote, false);
    if (!call || call->ok) return std::nullopt;
    crash.error_message = call->error;
    crash.frames = std::move(call->frames);
    return call->error;
}

}  // namespace skv::lua
