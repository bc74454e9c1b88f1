#include "skv/lua/callbacks/binding_callbacks.h"

#include "callbacks/catalog_callback_support.h"

namespace skv::lua {

using namespace catalog_support;

namespace {

using PairList = std::vector<std::pair<std::string, std::string>>;

void push_pair_rows(lua_State* L, const PairList& pairs) {
    lua_createtable(L, static_cast<int>(pairs.size()), 0);
    int index = 0;
    for (const auto& [first, second] : pairs) {
        lua_createtable(L, 2, 0);
        push_text(L, first);
        lua_rawseti(L, -2, 1);
        push_text(L, second);
        lua_rawseti(L, -2, 2);
        append_top(L, ++index);
    }
}

HostBody pair_rows(const RwStore<PairList>& store) {
    return [store](lua_State* L) -> HostResult {
        if (!lua_checkstack(L, kStackRoom)) return unexpected(std::string("stack overflow in a native function"));
        store.read([&](const PairList& pairs) { push_pair_rows(L, pairs); });
        return 1;
    };
}

}  // namespace

void register_binding_callbacks(lua_State* L, const WorldStores& stores) {
    register_host_function(L, "__host_modified_clicks", pair_rows(stores.modified_clicks));
    register_host_function(L, "__host_binding_commands", pair_rows(stores.binding_commands));
    register_host_function(L, "__host_binding_contexts", [store = stores.binding_contexts](lua_State* L) -> HostResult {
        if (!lua_checkstack(L, kStackRoom)) return unexpected(std::string("stack overflow in a native function"));
        store.read([&](const PairList& pairs) {
            lua_newtable(L);
            // Set in file order: a command named twice keeps its later context.
            for (const auto& [command, context] : pairs) {
                push_text(L, command);
                push_text(L, context);
                lua_rawset(L, -3);
            }
        });
        return 1;
    });
    register_host_function(L, "__host_custom_binding_type",
                           [store = stores.custom_binding_types](lua_State* L) -> HostResult {
                               auto command = raw_string_arg(L, 1);
                               if (!command) return unexpected(std::move(command).error());
                               store.read([&](const PairList& pairs) {
                                   for (const auto& [name, type] : pairs) {
                                       if (name != *command) continue;
                                       push_text(L, type);
                                       return;
                                   }
                                   lua_pushnil(L);
                               });
                               return 1;
                           });
    register_host_function(L, "__host_player_bindings", [store = stores.player_bindings](lua_State* L) -> HostResult {
        if (!lua_checkstack(L, kStackRoom)) return unexpected(std::string("stack overflow in a native function"));
        store.read([&](const PlayerBindings& bindings) {
            push_pair_rows(L, bindings.bindings);
            lua_pushnumber(L, bindings.binding_set);
        });
        return 2;
    });
    register_host_function(L, "__host_blizzard_binding_bodies",
                           [store = stores.blizzard_binding_bodies](lua_State* L) -> HostResult {
                               if (!lua_checkstack(L, kStackRoom)) {
                                   return unexpected(std::string("stack overflow in a native function"));
                               }
                               store.read([&](const std::vector<BlizzardBindingBody>& bodies) {
                                   lua_createtable(L, static_cast<int>(bodies.size()), 0);
                                   int index = 0;
                                   for (const BlizzardBindingBody& body : bodies) {
                                       lua_createtable(L, 0, 5);
                                       set_text(L, "name", body.name);
                                       set_text(L, "text", body.text);
                                       set_number(L, "line", static_cast<double>(body.line));
                                       set_text(L, "file", body.file);
                                       set_bool(L, "runOnUp", body.run_on_up);
                                       append_top(L, ++index);
                                   }
                               });
                               return 1;
                           });
}

}  // namespace skv::lua
