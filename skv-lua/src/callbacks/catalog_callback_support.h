#pragma once
// Shared pieces of the native functions that answer from the game catalog:
// how they read the catalog store, how they read an ID argument and how
// they fill the new tables they answer with. Private to skv-lua.

#include <lua5.1/lua.hpp>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "skv/casc/game_catalog.h"
#include "skv/lua/vm/host_args.h"
#include "skv/lua/vm/host_function.h"
#include "skv/lua/world/world.h"
#include "vm/lua_stack_values.h"

namespace skv::lua::catalog_support {

using CatalogStore = RwStore<SharedGameCatalog>;

// Room on the Lua stack for the deepest result table any callback builds,
// checked before a lock is taken so that building never overflows the stack.
constexpr int kStackRoom = 16;

// Runs `answer` with the current catalog under the store's read lock.
template <class Answer>
HostResult read_catalog(const CatalogStore& store, lua_State* L, Answer&& answer) {
    if (!lua_checkstack(L, kStackRoom)) return unexpected(std::string("stack overflow in a native function"));
    return store.read([&](const SharedGameCatalog& catalog) -> HostResult {
        static const Db2GameCatalog kEmpty;
        return answer(catalog ? *catalog : kEmpty);
    });
}

// An ID read as a signed 64-bit integer: IDs outside the unsigned 32-bit
// range are valid arguments that simply match no record.
inline std::optional<std::uint32_t> as_catalog_id(std::int64_t id) {
    if (id < 0 || id > static_cast<std::int64_t>(std::numeric_limits<std::uint32_t>::max())) return std::nullopt;
    return static_cast<std::uint32_t>(id);
}

inline std::optional<std::int32_t> as_i32(std::optional<std::int64_t> value) {
    if (!value || *value < std::numeric_limits<std::int32_t>::min() || *value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(*value);
}

using skv::lua::push_text;

// Field setters for the table on top of the stack (raw sets: the tables are
// new and have no metatable).
inline void set_number(lua_State* L, const char* key, double value) {
    lua_pushstring(L, key);
    lua_pushnumber(L, value);
    lua_rawset(L, -3);
}
inline void set_bool(lua_State* L, const char* key, bool value) {
    lua_pushstring(L, key);
    lua_pushboolean(L, value ? 1 : 0);
    lua_rawset(L, -3);
}
inline void set_text(lua_State* L, const char* key, std::string_view value) {
    lua_pushstring(L, key);
    push_text(L, value);
    lua_rawset(L, -3);
}
inline void set_optional_text(lua_State* L, const char* key, const std::optional<std::string>& value) {
    if (value) set_text(L, key, *value);
}
// Sets t[key] to the value on top of the stack and pops it.
inline void set_top(lua_State* L, const char* key) {
    lua_pushstring(L, key);
    lua_insert(L, -2);
    lua_rawset(L, -3);
}
// Appends the value on top of the stack as t[index] of the table below it.
inline void append_top(lua_State* L, int index) { lua_rawseti(L, -2, index); }

template <class Number>
void push_number_list(lua_State* L, const std::vector<Number>& numbers) {
    lua_createtable(L, static_cast<int>(numbers.size()), 0);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        lua_pushnumber(L, static_cast<double>(numbers[i]));
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
}
template <class Number>
void set_number_list(lua_State* L, const char* key, const std::vector<Number>& numbers) {
    push_number_list(L, numbers);
    set_top(L, key);
}

// Colour channel byte as Lua reads it: 0 to 1, computed in double precision.
inline double channel(std::uint32_t byte) { return static_cast<double>(byte & 0xFF) / 255.0; }

// How a callback reads its ID argument.
enum class IdKind {
    Int64,          // required; an ID outside the unsigned 32-bit range matches nothing
    OptionalInt64,  // as Int64, and nil or a missing argument matches nothing
    OptionalU32,    // nil matches nothing; outside the unsigned 32-bit range is an argument error
    U32,            // required; outside the unsigned 32-bit range is an argument error
};

// The ID to look up, nothing when the argument matches no record, or the
// argument error.
inline Result<std::optional<std::uint32_t>, std::string> id_arg(lua_State* L, int index, IdKind kind) {
    using Id = std::optional<std::uint32_t>;
    switch (kind) {
        case IdKind::Int64:
        case IdKind::OptionalInt64: {
            if (kind == IdKind::OptionalInt64 && is_nil_or_none(L, index)) return Id();
            auto id = integer_arg<std::int64_t>(L, index);
            if (!id) return unexpected(std::move(id).error());
            return as_catalog_id(*id);
        }
        case IdKind::OptionalU32: {
            auto id = optional_integer_arg<std::uint32_t>(L, index);
            if (!id) return unexpected(std::move(id).error());
            return *id;
        }
        case IdKind::U32: break;
    }
    auto id = integer_arg<std::uint32_t>(L, index);
    if (!id) return unexpected(std::move(id).error());
    return Id(*id);
}

// What an ID look-up answers besides a record: `not_found` nils for a
// missing record; with `not_loaded` above 0, false followed by
// not_loaded - 1 nils when the map it reads is empty.
struct IdAnswers {
    int not_found = 1;
    int not_loaded = 0;
};

inline int push_nils(lua_State* L, int count) {
    for (int i = 0; i < count; ++i) lua_pushnil(L);
    return count;
}

// The common frame of a look-up by ID in one catalog map: convert the
// argument, lock, answer not loaded / not found, or build the answer from
// the entry with `build(L, id, entry, catalog)`, which returns the number of
// values it pushed.
template <class Map, class Build>
HostBody id_lookup(const CatalogStore& store, Map Db2GameCatalog::*member, IdKind kind, IdAnswers answers,
                   Build build) {
    return [store, member, kind, answers, build](lua_State* L) -> HostResult {
        auto id = id_arg(L, 1, kind);
        if (!id) return unexpected(std::move(id).error());
        return read_catalog(store, L, [&](const Db2GameCatalog& catalog) -> HostResult {
            const Map& map = catalog.*member;
            if (answers.not_loaded > 0 && map.empty()) {
                lua_pushboolean(L, 0);
                return 1 + push_nils(L, answers.not_loaded - 1);
            }
            if (*id) {
                auto found = map.find(**id);
                if (found != map.end()) return build(L, **id, found->second, catalog);
            }
            return push_nils(L, answers.not_found);
        });
    };
}

}  // namespace skv::lua::catalog_support

namespace skv::lua {

// The families of catalog callbacks, each registering its globals.
void register_item_spell_callbacks(lua_State* L, const WorldStores& stores);
void register_character_data_callbacks(lua_State* L, const WorldStores& stores);
void register_class_callbacks(lua_State* L, const WorldStores& stores);
void register_scene_decor_callbacks(lua_State* L, const WorldStores& stores);
void register_map_callbacks(lua_State* L, const WorldStores& stores);
void register_journal_callbacks(lua_State* L, const WorldStores& stores);
void register_achievement_callbacks(lua_State* L, const WorldStores& stores);

}  // namespace skv::lua
