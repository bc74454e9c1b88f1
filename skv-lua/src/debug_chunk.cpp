#include "skv/lua/debug_chunk.h"

#include <lua5.1/lua.hpp>

#include "skv/lua/host_args.h"

namespace skv::lua {

extern const std::string_view kCrashInspectorSource;

namespace {

constexpr const char* kFrameNote = "Captured live from C Lua 5.1 VM via debug.getlocal";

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

}  // namespace

std::optional<std::string> inspect_chunk_call(LuaVm& vm, std::vector<CapturedFrame>& frames) {
    lua_State* L = vm.state();
    int chunk = lua_gettop(L);
    if (!load_text_chunk(L, kCrashInspectorSource, "=SKV_CrashInspector")) {
        lua_settop(L, chunk - 1);
        return std::nullopt;
    }
    lua_getfield(L, LUA_REGISTRYINDEX, kDebugLibraryKey);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_getglobal(L, "debug");
    }
    lua_pushvalue(L, chunk);
    auto called = protected_call(L, 2, 3);
    if (!called) {
        lua_settop(L, chunk - 1);
        return std::nullopt;
    }
    // Stack: chunk, ok, error text, frames.
    bool ok = lua_toboolean(L, chunk + 1) != 0;
    if (ok) {
        lua_settop(L, chunk - 1);
        return std::nullopt;
    }
    std::string error = error_text_at(L, chunk + 2);
    frames.clear();
    if (lua_istable(L, chunk + 3)) {
        // Every entry counts for the index, tables or not.
        for (int i = 1;; ++i) {
            lua_rawgeti(L, chunk + 3, i);
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                break;
            }
            if (lua_istable(L, -1)) {
                int entry = lua_gettop(L);
                CapturedFrame frame;
                frame.index = static_cast<std::uint32_t>(i - 1);
                frame.source = string_field(L, entry, "source").value_or("");
                frame.line = static_cast<std::int64_t>(float_field(L, entry, "line").value_or(0));
                frame.function_name = string_field(L, entry, "name").value_or("");
                frame.note = kFrameNote;
                frame.locals = read_variables(L, entry, "locals", true);
                frame.upvalues = read_variables(L, entry, "upvalues", false);
                for (CapturedVariable& local : frame.locals) {
                    if (local.is_nil && !local.name.empty() && error.find(local.name) != std::string::npos) {
                        local.value = "nil <-- Crash Cause (" + error + ")";
                    }
                }
                frames.push_back(std::move(frame));
            }
            lua_pop(L, 1);
        }
    }
    lua_settop(L, chunk - 1);
    return error;
}

std::optional<std::string> run_debug_chunk(LuaVm& vm, CapturedCrash& crash, std::string_view source,
                                           const std::string& chunk_name) {
    lua_State* L = vm.state();
    auto compiled = load_text_chunk(L, source, "@" + chunk_name);
    if (!compiled) return compiled.error().text();
    std::vector<CapturedFrame> frames;
    auto error = inspect_chunk_call(vm, frames);
    if (!error) return std::nullopt;
    crash.error_message = *error;
    crash.frames = std::move(frames);
    return error;
}

}  // namespace skv::lua
