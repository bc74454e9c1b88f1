#include "skv/lua/callbacks/recorded_callbacks.h"

#include <lua5.1/lua.hpp>


#include "skv/lua/vm/host_args.h"
#include "skv/lua/vm/host_function.h"
#include "skv/lua/vm/lua_json_values.h"
#include "skv/lua/world/world.h"
#include "vm/lua_stack_values.h"

namespace skv::lua {

namespace {

void push_engine_value(lua_State* L, const EngineValue& value) {
    if (value.is_number()) lua_pushnumber(L, value.as_number());
    else push_text(L, value.as_text());
}

template <class Store, class Answer>
HostBody answer_by_name(Store store, Answer answer) {
    return [store, answer](lua_State* L) -> HostResult {
        auto name = raw_string_arg(L, 1);
        if (!name) return unexpected(name.error());
        return store.read([&](const auto& value) { return answer(L, value, *name); });
    };
}

int push_text_or_nil(lua_State* L, const TextMap& map, const std::string& name) {
    auto it = map.find(name);
    if (it == map.end()) lua_pushnil(L);
    else push_text(L, it->second);
    return 1;
}

void push_number_map(lua_State* L, const std::map<std::string, double>& map) {
    lua_createtable(L, 0, static_cast<int>(map.size()));
    for (const auto& [key, number] : map) {
        push_text(L, key);
        lua_pushnumber(L, number);
        lua_rawset(L, -3);
    }
}

void push_category_lists(lua_State* L, const DiminishRulesetMap& map) {
    lua_createtable(L, 0, static_cast<int>(map.size()));
    for (const auto& [name, list] : map) {
        if (!list) continue;
        push_text(L, name);
        lua_createtable(L, static_cast<int>(list->size()), 0);
        for (std::size_t i = 0; i < list->size(); ++i) {
            lua_pushnumber(L, (*list)[i]);
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
        lua_rawset(L, -3);
    }
}

template <class Store>
HostBody answer_optional_text(Store store) {
    return [store](lua_State* L) -> HostResult {
        store.read([&](const std::optional<std::string>& text) {
            if (text) push_text(L, *text);
            else lua_pushnil(L);
        });
        return 1;
    };
}

// Without a key: true when any call of the function was recorded. With one:
// the recorded returns as a list with its length in `n`, or nil.
HostResult push_recorded_returns(lua_State* L, const RecordedCalls& recorded, const std::string& name,
                                 const std::optional<std::string>& key) {
    if (!key) {
        if (recorded.has_function(name)) lua_pushboolean(L, 1);
        else lua_pushnil(L);
        return 1;
    }
    const RecordedReturns* returns = recorded.find(name, *key);
    if (!returns) {
        lua_pushnil(L);
        return 1;
    }
    lua_createtable(L, static_cast<int>(returns->size()), 1);
    lua_pushnumber(L, static_cast<double>(returns->size()));
    lua_setfield(L, -2, "n");
    for (std::size_t i = 0; i < returns->size(); ++i) {
        if ((*returns)[i].is_null()) continue;
        auto pushed = json_to_lua_value(L, (*returns)[i]);
        if (!pushed) {
            lua_pop(L, 1);
            return unexpected(pushed.error().text());
        }
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

HostBody answer_recorded_engine_call(RwStore<RecordedCalls> calls) {
    return [calls](lua_State* L) -> HostResult {
        auto name = raw_string_arg(L, 1);
        if (!name) return unexpected(name.error());
        auto key = optional_raw_string_arg(L, 2);
        if (!key) return unexpected(key.error());
        return calls.read([&](const RecordedCalls& recorded) { return push_recorded_returns(L, recorded, *name, *key); });
    };
}

// Whether any engine call was recorded: the install of the recorded answers
// runs at every sync of the world state and asks each name only then.
HostBody answer_engine_calls_held(RwStore<RecordedCalls> calls) {
    return [calls](lua_State* L) -> HostResult {
        lua_pushboolean(L, calls.read([](const RecordedCalls& recorded) { return !recorded.empty(); }) ? 1 : 0);
        return 1;
    };
}

HostBody set_session_cvar(RwStore<TextMap> cvars) {
    return [cvars](lua_State* L) mutable -> HostResult {
        auto name = raw_string_arg(L, 1);
        if (!name) return unexpected(name.error());
        auto value = raw_string_arg(L, 2);
        if (!value) return unexpected(value.error());
        cvars.write([&](TextMap& map) { map.insert_or_assign(std::move(*name), std::move(*value)); });
        return 0;
    };
}

int push_engine_value_or_nil(lua_State* L, const std::map<std::string, EngineValue>& values, const std::string& name) {
    auto it = values.find(name);
    if (it == values.end()) lua_pushnil(L);
    else push_engine_value(L, it->second);
    return 1;
}

int push_number_or_nil(lua_State* L, const std::map<std::string, double>& constants, const std::string& name) {
    auto it = constants.find(name);
    if (it == constants.end()) lua_pushnil(L);
    else lua_pushnumber(L, it->second);
    return 1;
}

int push_number_map_or_nil(lua_State* L, const std::map<std::string, std::map<std::string, double>>& enums,
                           const std::string& name) {
    auto it = enums.find(name);
    if (it == enums.end()) lua_pushnil(L);
    else push_number_map(L, it->second);
    return 1;
}

void push_static_constants(lua_State* L, const std::optional<std::map<std::string, EngineValue>>& map) {
    if (!map) {
        lua_pushnil(L);
        return;
    }
    lua_createtable(L, 0, static_cast<int>(map->size()));
    for (const auto& [name, value] : *map) {
        push_text(L, name);
        push_engine_value(L, value);
        lua_rawset(L, -3);
    }
}

// An empty list reads as nil: nothing was recorded.
void push_text_list_or_nil(lua_State* L, const std::vector<std::string>& list) {
    if (list.empty()) {
        lua_pushnil(L);
        return;
    }
    lua_createtable(L, static_cast<int>(list.size()), 0);
    for (std::size_t i = 0; i < list.size(); ++i) {
        push_text(L, list[i]);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
}

void push_diminish_categories(lua_State* L, const std::vector<RecordedDiminishCategory>& categories) {
    lua_createtable(L, static_cast<int>(categories.size()), 0);
    for (std::size_t i = 0; i < categories.size(); ++i) {
        const RecordedDiminishCategory& category = categories[i];
        lua_createtable(L, 0, 3);
        lua_pushnumber(L, category.category);
        lua_setfield(L, -2, "category");
        push_text(L, category.name);
        lua_setfield(L, -2, "name");
        if (category.icon) {
            lua_pushnumber(L, *category.icon);
            lua_setfield(L, -2, "icon");
        }
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
}

void push_spell_diminish(lua_State* L, const std::optional<RecordedSpellDiminish>& recorded) {
    if (!recorded) {
        lua_pushnil(L);
        return;
    }
    lua_createtable(L, 0, 5);
    lua_pushboolean(L, recorded->supported ? 1 : 0);
    lua_setfield(L, -2, "supported");
    lua_pushboolean(L, recorded->available ? 1 : 0);
    lua_setfield(L, -2, "available");
    push_diminish_categories(L, recorded->categories);
    lua_setfield(L, -2, "categories");
    push_category_lists(L, recorded->rulesets);
    lua_setfield(L, -2, "rulesets");
    push_category_lists(L, recorded->tracked);
    lua_setfield(L, -2, "tracked");
}

// An empty list reads as nil: nothing was recorded.
void push_locales_or_nil(lua_State* L, const std::vector<RecordedLocale>& list) {
    if (list.empty()) {
        lua_pushnil(L);
        return;
    }
    lua_createtable(L, static_cast<int>(list.size()), 0);
    for (std::size_t i = 0; i < list.size(); ++i) {
        lua_createtable(L, 0, 2);
        lua_pushnumber(L, list[i].locale_id);
        lua_setfield(L, -2, "localeId");
        push_text(L, list[i].locale_name);
        lua_setfield(L, -2, "localeName");
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
}

HostBody answer_recorded_locales(RwStore<RecordedLocales> locales) {
    return [locales](lua_State* L) -> HostResult {
        bool ignore_restrictions = lua_toboolean(L, 1) != 0;
        locales.read([&](const RecordedLocales& recorded) {
            push_locales_or_nil(L, ignore_restrictions ? recorded.all_locales : recorded.locales);
        });
        return 1;
    };
}

// Numbers first, then texts: a member in both ends with its text.
void push_constant_table(lua_State* L, const std::map<std::string, std::map<std::string, double>>& number_tables,
                         const std::map<std::string, TextMap>& text_tables, const std::string& name) {
    auto n = number_tables.find(name);
    auto t = text_tables.find(name);
    if (n == number_tables.end() && t == text_tables.end()) {
        lua_pushnil(L);
        return;
    }
    lua_newtable(L);
    if (n != number_tables.end()) {
        for (const auto& [key, number] : n->second) {
            push_text(L, key);
            lua_pushnumber(L, number);
            lua_rawset(L, -3);
        }
    }
    if (t != text_tables.end()) {
        for (const auto& [key, text] : t->second) {
            push_text(L, key);
            push_text(L, text);
            lua_rawset(L, -3);
        }
    }
}

HostBody answer_recorded_constant_table(RwStore<std::map<std::string, std::map<std::string, double>>> numbers,
                                        RwStore<std::map<std::string, TextMap>> texts) {
    return [numbers, texts](lua_State* L) -> HostResult {
        auto name = raw_string_arg(L, 1);
        if (!name) return unexpected(name.error());
        numbers.read([&](const auto& number_tables) {
            texts.read([&](const auto& text_tables) { push_constant_table(L, number_tables, text_tables, *name); });
        });
        return 1;
    };
}

template <class Store, class Push>
HostBody answer_whole(Store store, Push push) {
    return [store, push](lua_State* L) -> HostResult {
        store.read([&](const auto& value) { push(L, value); });
        return 1;
    };
}

}  // namespace

void register_recorded_callbacks(lua_State* L, const WorldStores& stores) {
    register_host_function(L, "__host_recorded_engine_call", answer_recorded_engine_call(stores.recorded_engine_calls));
    register_host_function(L, "__host_recorded_engine_calls_held", answer_engine_calls_held(stores.recorded_engine_calls));
    register_host_function(L, "__host_imported_cvar", answer_by_name(stores.imported_cvars, push_text_or_nil));
    register_host_function(L, "__host_session_cvar", answer_by_name(stores.session_cvars, push_text_or_nil));
    register_host_function(L, "__host_set_session_cvar", set_session_cvar(stores.session_cvars));
    register_host_function(L, "__host_recorded_cvar_default",
                           answer_by_name(stores.recorded_cvar_defaults, push_text_or_nil));
    register_host_function(L, "__host_recorded_engine_value",
                           answer_by_name(stores.recorded_engine_values, push_engine_value_or_nil));
    register_host_function(L, "__host_recorded_static_constants",
                           answer_whole(stores.recorded_static_constants, push_static_constants));
    register_host_function(L, "__host_client_target", answer_optional_text(stores.client_target));
    register_host_function(L, "__host_recorded_graphics_apis",
                           answer_whole(stores.recorded_graphics_apis, push_text_list_or_nil));
    register_host_function(L, "__host_recorded_spell_diminish",
                           answer_whole(stores.recorded_spell_diminish, push_spell_diminish));
    register_host_function(L, "__host_recorded_locales", answer_recorded_locales(stores.recorded_locales));
    register_host_function(L, "__host_recorded_engine_constant",
                           answer_by_name(stores.recorded_engine_constants, push_number_or_nil));
    register_host_function(L, "__host_recorded_enum", answer_by_name(stores.recorded_enums, push_number_map_or_nil));
    register_host_function(L, "__host_recorded_constant_table",
                           answer_recorded_constant_table(stores.recorded_constant_tables,
                                                          stores.recorded_constant_strings));
    register_host_function(L, "__host_client_version", answer_optional_text(stores.client_version));
}

}  // namespace skv::lua
