#include "skv/app/companion/companion_saved_variables.h"

#include <lua5.1/lua.hpp>
#include <optional>

#include "skv/lua/vm/lua_json_values.h"
#include "skv/lua/vm/lua_vm.h"

namespace skv {

namespace {

constexpr const char* kChunkName = "SKV_Companion.lua";

// A SavedVariables file is nothing but assignments of constants; it needs
// no library, so the state it runs in offers none: an empty global table,
// and strings without the string library as their metatable.
void strip_libraries(lua_State* L) {
    lua_newtable(L);
    lua_replace(L, LUA_GLOBALSINDEX);
    lua_pushliteral(L, "");
    lua_pushnil(L);
    lua_setmetatable(L, -2);
    lua_pop(L, 1);
}

struct CompileJob {
    std::string_view text;
};

// Compiles inside a protected call so that the memory cap holds for the
// compiler too: a file of any size becomes an error, not a host out of
// memory. Only trivially destructible values live across lua_error here.
int compile_text(lua_State* L) {
    const auto* job = static_cast<const CompileJob*>(lua_touserdata(L, 1));
    if (luaL_loadbuffer(L, job->text.data(), job->text.size(), kChunkName) != 0) lua_error(L);
    return 1;
}

}  // namespace

Result<CompanionImport, std::string> parse_companion_saved_variables(std::string_view text,
                                                                     std::chrono::milliseconds budget,
                                                                     std::size_t memory_limit) {
    auto vm = lua::LuaVm::create();
    if (!vm) return unexpected(std::string("a Lua state for the SavedVariables couldn't be created"));
    vm->set_memory_limit(memory_limit);
    lua_State* L = vm->state();
    strip_libraries(L);
    {
        lua::ScriptDeadline deadline(*vm, budget);
        if (!text.empty() && static_cast<unsigned char>(text.front()) == 0x1B) {
            return unexpected(std::string("syntax error: ") + kChunkName +
                              ": precompiled binary chunks are not loaded; only Lua source text is accepted.");
        }
        CompileJob job{text};
        lua_pushcfunction(L, compile_text);
        lua_pushlightuserdata(L, &job);
        auto loaded = lua::protected_call(L, 1, 1);
        if (!loaded) return unexpected("syntax error: " + loaded.error().text());
        auto ran = lua::protected_call(L, 0, 0);
        if (!ran) return unexpected(ran.error().text());
    }
    const std::optional<JsonValue> database = lua::read_global_as_json(L, "SKV_CompanionDB");
    const std::optional<JsonValue> timelines = lua::read_global_as_json(L, "SKV_RecordedTimelinesDB");
    return import_companion_envelope(database, timelines);
}

}  // namespace skv
