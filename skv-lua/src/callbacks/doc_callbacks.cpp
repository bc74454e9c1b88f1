#include "skv/lua/callbacks/doc_callbacks.h"

#include <lua5.1/lua.hpp>

#include "skv/lua/vm/host_args.h"
#include "skv/lua/vm/host_function.h"
#include "skv/lua/world/world.h"
#include "vm/lua_stack_values.h"

namespace skv::lua {

namespace {

using DefaultsMap = std::unordered_map<std::string, std::vector<std::string>>;

void push_sequence(lua_State* L, const std::vector<std::string>& texts) {
    lua_createtable(L, static_cast<int>(texts.size()), 0);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        push_text(L, texts[i]);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
}

// A look-up of one name's return defaults: copied under the lock, pushed after.
HostBody defaults_lookup(RwStore<ApiDocStore> docs, DefaultsMap ApiDocStore::*map) {
    return [docs, map](lua_State* L) -> HostResult {
        auto name = raw_string_arg(L, 1);
        if (!name) return unexpected(name.error());
        auto defaults = docs.read([&](const ApiDocStore& store) -> std::optional<std::vector<std::string>> {
            auto it = (store.*map).find(*name);
            if (it == (store.*map).end()) return std::nullopt;
            return it->second;
        });
        if (defaults) push_sequence(L, *defaults);
        else lua_pushnil(L);
        return 1;
    };
}

HostBody set_membership(RwStore<ApiDocStore> docs, std::set<std::string> ApiDocStore::*set) {
    return [docs, set](lua_State* L) -> HostResult {
        auto name = raw_string_arg(L, 1);
        if (!name) return unexpected(name.error());
        bool found = docs.read([&](const ApiDocStore& store) { return (store.*set).contains(*name); });
        lua_pushboolean(L, found ? 1 : 0);
        return 1;
    };
}

}  // namespace

void register_doc_callbacks(lua_State* L, const WorldStores& stores) {
    const RwStore<ApiDocStore>& docs = stores.api_docs;
    register_host_function(L, "__host_doc_defaults", defaults_lookup(docs, &ApiDocStore::signatures));
    register_host_function(L, "__host_doc_namespace", set_membership(docs, &ApiDocStore::namespaces));
    register_host_function(L, "__host_doc_namespaces", [docs](lua_State* L) -> HostResult {
        auto names = docs.read([](const ApiDocStore& store) {
            return std::vector<std::string>(store.namespaces.begin(), store.namespaces.end());
        });
        push_sequence(L, names);
        return 1;
    });
    register_host_function(L, "__host_doc_global_defaults", defaults_lookup(docs, &ApiDocStore::global_functions));
    register_host_function(L, "__host_doc_enums", [docs](lua_State* L) -> HostResult {
        auto enums = docs.read([](const ApiDocStore& store) { return store.enums; });
        lua_createtable(L, 0, static_cast<int>(enums.size()));
        for (const auto& [name, members] : enums) {
            push_text(L, name);
            lua_createtable(L, 0, static_cast<int>(members.size()));
            for (const auto& [member, value] : members) {
                push_text(L, member);
                lua_pushnumber(L, static_cast<double>(value));
                lua_rawset(L, -3);
            }
            lua_rawset(L, -3);
        }
        return 1;
    });
    register_host_function(L, "__host_doc_constants", [docs](lua_State* L) -> HostResult {
        docs.read([&](const ApiDocStore& store) {
            lua_createtable(L, static_cast<int>(store.constants.size()), 0);
            for (std::size_t i = 0; i < store.constants.size(); ++i) {
                const DocumentedConstant& constant = store.constants[i];
                push_sequence(L, {constant.table, constant.name, constant.value_type, constant.value});
                lua_rawseti(L, -2, static_cast<int>(i + 1));
            }
        });
        return 1;
    });
    register_host_function(L, "__host_doc_type_undefined", set_membership(docs, &ApiDocStore::undefined_types));
    register_host_function(L, "__host_event_is_valid", [docs](lua_State* L) -> HostResult {
        auto name = raw_string_arg(L, 1);
        if (!name) return unexpected(name.error());
        // Without documented events every event counts as valid.
        bool valid = docs.read([&](const ApiDocStore& store) {
            return store.events.empty() || store.events.contains(*name);
        });
        lua_pushboolean(L, valid ? 1 : 0);
        return 1;
    });
    register_host_function(L, "__host_widget_doc_defaults", defaults_lookup(docs, &ApiDocStore::widget_methods));
    register_host_function(L, "__host_docs_authoritative", [docs](lua_State* L) -> HostResult {
        lua_pushboolean(L, docs.read([](const ApiDocStore& store) { return store.authoritative; }) ? 1 : 0);
        return 1;
    });
}

void register_error_frame_switch(lua_State* L, const WorldStores& stores) {
    register_host_function(L, "__host_show_blizzard_error_frame", [flag = stores.show_blizzard_error_frame](lua_State* L) -> HostResult {
        lua_pushboolean(L, flag.get() ? 1 : 0);
        return 1;
    });
}

}  // namespace skv::lua
