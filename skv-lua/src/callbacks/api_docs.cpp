#include "skv/lua/callbacks/api_docs.h"

#include <lua5.1/lua.hpp>

#include <cmath>
#include <limits>

#include "vm/encoding_walk.h"
#include "skv/core/unicode_text.h"
#include "skv/lua/vm/host_function.h"

namespace skv::lua {

namespace {

// Libraries the documentation files have no use for. The file and chunk
// loaders go too: the files come from outside, and a loaded binary chunk
// could break the interpreter. So do the ways of catching an error
// (pcall, xpcall, coroutines): a file that caught the time limit's error
// could loop on past it.
constexpr const char* kRemovedGlobals[] = {"string",   "table", "math",       "os",     "io",     "debug",
                                           "package",  "require", "module",   "dofile", "loadfile", "load",
                                           "loadstring", "pcall", "xpcall", "coroutine"};

constexpr const char* kProxyEvents[] = {"__index", "__call", "__add", "__sub", "__mul",
                                        "__div",   "__mod",  "__pow", "__unm", "__concat"};

int index_through_metatable(lua_State* L) {
    lua_gettable(L, 1);
    return 1;
}

// Reads the collected documentation tables. Fields are read by ordinary
// indexing; a table with a metatable is read inside a protected call under
// the time budget, since its metamethods may run the files' code.
class DocReader {
public:
    DocReader(lua_State* L, ApiDocs& docs) : L_(L), docs_(docs) {}

    void read_document(int document);

private:
    // Pushes t[key], or nil when reading it fails.
    void push_field(int table, const char* key);
    std::optional<std::string> text_field(int table, const char* key);
    // Calls `entry` with the stack index of each table among t[key][1], [2], ...
    // The entries are read raw: through the catch-all proxy every index
    // would answer a table and the list would never end.
    template <class Entry>
    void for_each_list_entry(int table, const char* key, Entry&& entry);
    std::vector<ApiParam> param_list(int table, const char* key);
    ApiParam param(int entry);

    lua_State* L_;
    ApiDocs& docs_;
};

void DocReader::push_field(int table, const char* key) {
    if (!lua_getmetatable(L_, table)) {
        lua_getfield(L_, table, key);  // no metatable: the raw value
        return;
    }
    lua_pop(L_, 1);
    lua_pushcfunction(L_, index_through_metatable);
    lua_pushvalue(L_, table);
    lua_pushstring(L_, key);
    if (!protected_call(L_, 2, 1)) lua_pushnil(L_);
}

std::optional<std::string> DocReader::text_field(int table, const char* key) {
    push_field(table, key);
    std::optional<std::string> text;
    if (lua_type(L_, -1) == LUA_TSTRING) {
        std::size_t length = 0;
        const char* bytes = lua_tolstring(L_, -1, &length);
        text = unicode::utf8_lossy(std::string_view(bytes, length));
    }
    lua_pop(L_, 1);
    return text;
}

template <class Entry>
void DocReader::for_each_list_entry(int table, const char* key, Entry&& entry) {
    push_field(table, key);
    int list = lua_gettop(L_);
    if (lua_type(L_, list) == LUA_TTABLE) {
        for (int i = 1;; ++i) {
            lua_rawgeti(L_, list, i);
            if (lua_isnil(L_, -1)) {
                lua_pop(L_, 1);
                break;
            }
            if (lua_type(L_, -1) == LUA_TTABLE) entry(lua_gettop(L_));
            lua_pop(L_, 1);
        }
    }
    lua_pop(L_, 1);
}

ApiParam DocReader::param(int entry) {
    ApiParam result;
    result.name = text_field(entry, "Name").value_or("");
    result.type = text_field(entry, "Type").value_or("");
    push_field(entry, "Nilable");
    result.nilable = lua_type(L_, -1) == LUA_TBOOLEAN && lua_toboolean(L_, -1);
    lua_pop(L_, 1);
    return result;
}

std::vector<ApiParam> DocReader::param_list(int table, const char* key) {
    std::vector<ApiParam> params;
    for_each_list_entry(table, key, [&](int entry) { params.push_back(param(entry)); });
    return params;
}

std::optional<std::int64_t> enum_value(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TNUMBER) return std::nullopt;
    double n = lua_tonumber(L, index);
    if (auto integer = encoding_walk::number_as_integer(n)) return integer;
    if (!std::isfinite(n) || std::trunc(n) != n) return std::nullopt;
    return n > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

void DocReader::read_document(int document) {
    std::optional<std::string> object;
    if (text_field(document, "Type") == "ScriptObject") object = text_field(document, "Name");
    std::optional<std::string> namespace_name = text_field(document, "Namespace");
    if (namespace_name && namespace_name->empty()) namespace_name.reset();

    for_each_list_entry(document, "Functions", [&](int function) {
        std::optional<std::string> name = text_field(function, "Name");
        if (!name) return;
        std::string key;
        if (object) {
            key = *object + ":" + *name;
        } else if (auto own = text_field(function, "Namespace")) {
            key = own->empty() ? *name : *own + "." + *name;
        } else {
            key = namespace_name ? *namespace_name + "." + *name : *name;
        }
        ApiFunctionDoc doc{param_list(function, "Arguments"), param_list(function, "Returns")};
        docs_.functions.insert_or_assign(std::move(key), std::move(doc));
    });

    for_each_list_entry(document, "Events", [&](int event) {
        std::optional<std::string> literal = text_field(event, "LiteralName");
        if (!literal) return;
        docs_.events.insert_or_assign(std::move(*literal), param_list(event, "Payload"));
    });

    for_each_list_entry(document, "Tables", [&](int table) {
        std::optional<std::string> name = text_field(table, "Name");
        std::optional<std::string> type = text_field(table, "Type");
        if (!name || !type) return;
        if (*type == "Structure") {
            docs_.structures.insert_or_assign(*name, param_list(table, "Fields"));
        } else if (*type == "Constants") {
            for_each_list_entry(table, "Values", [&](int value) {
                std::optional<std::string> value_name = text_field(value, "Name");
                if (!value_name) return;
                docs_.constants.insert_or_assign(*name + "." + *value_name, text_field(value, "Type").value_or(""));
            });
        } else if (*type == "Enumeration") {
            // Gathered in list order, so of repeated names the last wins.
            std::map<std::string, std::optional<std::int64_t>> values;
            for_each_list_entry(table, "Fields", [&](int field) {
                std::optional<std::string> value_name = text_field(field, "Name");
                if (!value_name) return;
                push_field(field, "EnumValue");
                values.insert_or_assign(std::move(*value_name), enum_value(L_, -1));
                lua_pop(L_, 1);
            });
            docs_.enums.insert_or_assign(*name, std::move(values));
        }
    });
}

// Builds the pretend documentation add-on; answers the registry reference of
// the collection list.
Result<int, std::string> set_up_state(lua_State* L) {
    if (!lua_checkstack(L, 8)) return unexpected(std::string("the Lua stack is full"));
    for (const char* name : kRemovedGlobals) {
        lua_pushnil(L);
        lua_setglobal(L, name);
    }
    // Without the string library strings have no methods either.
    lua_pushliteral(L, "");
    lua_pushnil(L);
    lua_setmetatable(L, -2);
    lua_pop(L, 1);

    lua_newtable(L);
    int collection = luaL_ref(L, LUA_REGISTRYINDEX);

    lua_newtable(L);
    push_host_function(L, [collection](lua_State* L) -> HostResult {
        if (lua_type(L, 2) != LUA_TTABLE) return 0;
        lua_rawgeti(L, LUA_REGISTRYINDEX, collection);
        int next = static_cast<int>(lua_objlen(L, -1)) + 1;
        lua_pushvalue(L, 2);
        lua_rawseti(L, -2, next);
        lua_pop(L, 1);
        return 0;
    });
    lua_setfield(L, -2, "AddDocumentationTable");
    int api_documentation = luaL_ref(L, LUA_REGISTRYINDEX);

    // The catch-all proxy: any global the files name but that is not
    // defined reads as P, and P swallows indexing, calls and arithmetic.
    lua_newtable(L);
    int proxy = luaL_ref(L, LUA_REGISTRYINDEX);
    push_host_function(L, [proxy](lua_State* L) -> HostResult {
        lua_rawgeti(L, LUA_REGISTRYINDEX, proxy);
        return 1;
    });
    int swallow = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, proxy);
    lua_newtable(L);
    for (const char* event : kProxyEvents) {
        lua_pushvalue(L, swallow);
        lua_setfield(L, -2, event);
    }
    lua_setmetatable(L, -2);
    lua_pop(L, 1);

    lua_newtable(L);
    lua_pushvalue(L, swallow);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, LUA_GLOBALSINDEX);
    lua_pop(L, 1);

    lua_rawgeti(L, LUA_REGISTRYINDEX, api_documentation);
    lua_setglobal(L, "APIDocumentation");
    return collection;
}

}  // namespace

Result<ApiDocs, std::string> collect_api_documentation(const std::vector<ApiDocFile>& files,
                                                       const ApiDocLimits& limits) {
    auto vm = LuaVm::create();
    if (!vm) return unexpected(std::string("not enough memory to create a Lua state"));
    lua_State* L = vm->state();
    int collection = SKV_TRY(set_up_state(L));
    vm->set_memory_limit(limits.memory_bytes);

    ApiDocs docs;
    for (const ApiDocFile& file : files) {
        ScriptDeadline deadline(*vm, limits.script_budget);
        LuaResult<void> ran;
        if (!file.text.empty() && static_cast<unsigned char>(file.text.front()) == 0x1B) {
            ran = unexpected(LuaError{"precompiled binary chunks are not loaded"});
        } else if (luaL_loadbuffer(L, file.text.data(), file.text.size(), file.name.c_str()) != 0) {
            ran = unexpected(LuaError{error_text_at(L, -1)});
            lua_pop(L, 1);
        } else {
            ran = protected_call(L, 0, 0);
        }
        if (!ran) {
            docs.errors.push_back(file.name + ": " + ran.error().text());
            // A file stopped at the memory cap leaves its garbage behind, and
            // Lua 5.1 does not collect before refusing an allocation.
            lua_gc(L, LUA_GCCOLLECT, 0);
        }
    }

    ScriptDeadline deadline(*vm, limits.script_budget);
    DocReader reader(L, docs);
    lua_rawgeti(L, LUA_REGISTRYINDEX, collection);
    int list = lua_gettop(L);
    for (int i = 1;; ++i) {
        lua_rawgeti(L, list, i);
        if (lua_isnil(L, -1)) break;
        if (lua_type(L, -1) == LUA_TTABLE) reader.read_document(lua_gettop(L));
        lua_pop(L, 1);
    }
    return docs;
}

}  // namespace skv::lua
