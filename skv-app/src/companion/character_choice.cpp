#include "skv/app/companion/character_choice.h"

#include <fmt/format.h>

#include <lua5.1/lua.hpp>

#include "skv/app/companion/companion_files.h"
#include "skv/lua/vm/lua_json_values.h"
#include "skv/lua/world/world.h"

namespace skv {

namespace {

void log_engine(DevLog& log, std::string text) {
    push_dev_log(log, DevLogCategory{DevLogCategory::Engine{}}, std::move(text));
}

struct CallsJob {
    const RecordedCalls* calls = nullptr;
};

// Builds { [function] = { [argument key] = { n = count, [i] = value } } }.
// Keys stay strings ("1" is not 1), and a nil return is a hole that the
// count covers, so select('#', ...) of the answer is the recorded count.
// Runs under lua_cpcall: the only C++ objects alive across the raising
// calls are map iterators, which need no destructor.
int push_calls(lua_State* L) {
    const auto* job = static_cast<const CallsJob*>(lua_touserdata(L, 1));
    lua_newtable(L);
    for (const auto& [name, arguments] : job->calls->functions) {
        lua_pushlstring(L, name.data(), name.size());
        lua_newtable(L);
        for (const auto& [key, returns] : arguments) {
            lua_pushlstring(L, key.data(), key.size());
            lua_createtable(L, static_cast<int>(returns.size()), 1);
            lua_pushnumber(L, static_cast<lua_Number>(returns.size()));
            lua_setfield(L, -2, "n");
            for (std::size_t i = 0; i < returns.size(); ++i) {
                if (returns[i].is_null()) continue;
                if (!lua::json_to_lua_value(L, returns[i])) continue;
                lua_rawseti(L, -2, static_cast<int>(i + 1));
            }
            lua_rawset(L, -3);
        }
        lua_rawset(L, -3);
    }
    lua_getfield(L, LUA_GLOBALSINDEX, "__SKV_WORLD_STATE");
    if (!lua_istable(L, -1)) return 0;
    lua_pushvalue(L, -2);
    lua_setfield(L, -2, "characterCalls");
    return 0;
}

int clear_calls(lua_State* L) {
    lua_getfield(L, LUA_GLOBALSINDEX, "__SKV_WORLD_STATE");
    if (!lua_istable(L, -1)) return 0;
    lua_pushnil(L);
    lua_setfield(L, -2, "characterCalls");
    return 0;
}

}  // namespace

void apply_character_choice(EngineWorldState& world_state, const std::optional<std::string>& choice,
                            const std::vector<CharacterRecord>& recorded_characters, DevLog& dev_log) {
    if (!choice) {
        drop_recorded_character(world_state);
        return;
    }
    for (const CharacterRecord& record : recorded_characters) {
        if (format_name_realm(record) != *choice) continue;
        world_state.player.name = record.name;
        world_state.realm_name = record.realm;
        world_state.player.class_name = record.class_file;
        world_state.player_race = record.race_file;
        world_state.player_faction = record.faction;
        world_state.player_sex = record.sex;
        world_state.player.level = record.level;
        world_state.character = record;
        const std::string recorded_on =
            record.client ? fmt::format(", recorded on {}", format_client_version(*record.client)) : std::string();
        log_engine(dev_log,
                   fmt::format("Loaded the recorded character {} ({} {}{}): the stats pane and stat calls answer "
                               "as it.",
                               *choice, record.level, record.class_name.value_or(record.class_file), recorded_on));
        return;
    }
    log_engine(dev_log, fmt::format("The character {} picked in the Scenarios panel isn't recorded by {} here; using "
                                    "SKV's player.",
                                    *choice, kCompanionName));
    drop_recorded_character(world_state);
}

Result<void, std::string> install_character_calls(lua::World& world, const EngineWorldState& world_state) {
    lua_State* L = world.state();
    CallsJob job;
    int status = 0;
    if (world_state.character) {
        job.calls = &world_state.character->calls;
        status = lua_cpcall(L, push_calls, &job);
    } else {
        status = lua_cpcall(L, clear_calls, nullptr);
    }
    if (status != 0) {
        std::string message = lua::error_text_at(L, -1);
        lua_pop(L, 1);
        return unexpected(std::move(message));
    }
    lua_getfield(L, LUA_GLOBALSINDEX, "__SKV_InstallCharacterCalls");
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return {};
    }
    auto called = lua::protected_call(L, 0, 0);
    if (!called) return unexpected(called.error().text());
    return {};
}

}  // namespace skv
