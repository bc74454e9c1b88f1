#include "skv/app/companion_saved_variables.h"

#include <lua5.1/lua.hpp>

#include <optional>

#include "skv/lua/lua_json_values.h"
#include "skv/lua/lua_vm.h"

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

}  // namespace

Result<CompanionImport, std::string> parse_companion_saved_variables(std::string_view text, std::chrono::milliseconds budget) {
    auto vm = lua::LuaVm::create();
    if (!vm) return unexpected(std::string("a Lua state for the SavedVariables couldn't be created"));
    lua_State* L = vm->state();
    strip_libraries(L);
    {
        lua::ScriptDeadline deadline(*vm, budget);
        auto loaded = lua::load_text_chunk(L, text, kChunkName);
        if (!loaded) return unexpected(loaded.error().text());
        auto ran = lua::protected_call(L, 0, 0);
        if (!ran) return unexpected(ran.error().text());
    }
    const std::optional<JsonValue> database = lua::read_global_as_json(L, "SKV_CompanionDB");
    const std::optional<JsonValue> timelines = lua::read_global_as_json(L, "SKV_RecordedTimelinesDB");
    return import_companion_envelope(database, timelines);
}

}  // namespace skv
