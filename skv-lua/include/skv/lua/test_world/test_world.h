#pragma once
// The test world: the operations behind the Lua global __SKV_TEST_WORLD
// ("reset", "set", "load") with which tests change the application's world
// state while they run, the agents' world changes, and the firing of the
// events that a change implies.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "skv/core/json_value.h"
#include "skv/core/result.h"
#include "skv/core/world_state.h"
#include "skv/lua/world/world_changes.h"

struct lua_State;

namespace skv::lua {

class World;

// The test world of one run. `live` is the application's world state,
// changed in place; `start` the copy taken when the run began, which every
// "reset" copies back.
struct TestWorldRun {
    EngineWorldState* live = nullptr;
    EngineWorldState start;
    bool changed = false;
    // Non-zero while an operation holds the live state; guards against Lua
    // code that the operation runs asking for another one.
    int busy = 0;
    std::optional<std::filesystem::path> profiles_folder;
};

// Reads the profile "{stem}.json" of the name from the folder. The error is
// the reason only (the file system's or the reader's text); callers put the
// name and path around it.
Result<EngineWorldState, std::string> read_scenario_profile(const std::filesystem::path& folder,
                                                            std::string_view name,
                                                            std::filesystem::path* looked_at = nullptr);

// The new live world from a profile: the profile's world, keeping the live
// paths and Edit Mode state, and the live character's identity when the run
// has one. A profile saved with another character is refused.
Result<EngineWorldState, std::string> load_scenario_into_test_world(const EngineWorldState& profile,
                                                                    const EngineWorldState& live,
                                                                    std::string_view scenario_name);

// One operation of __SKV_TEST_WORLD with its argument at `arg_index` of the
// stack of `caller`, the thread that called it (a coroutine's own, when a
// coroutine asks; 0 for none). Releases the busy marker before the events
// fire, so an event handler may change the world again.
Result<void, std::string> switch_scenario(World& world, std::string_view op, lua_State* caller, int arg_index,
                                          TestWorldRun& run);

// Fires each event through __SKV_FireEvent(name, args...), the arguments the
// world answers read just before; stops at the first event that fails and
// answers its error.
Result<void, std::string> fire_event_list(World& world, const std::vector<FiredEvent>& events);

// A change asked for by an agent: the world's keys to change, as values
// (an object whose integer-like keys become number keys, see
// lua_json_values.h), or a saved scenario.
struct ChangesValues {
    JsonValue changes;
};
struct ScenarioRequest {
    std::filesystem::path profiles_folder;
    std::string name;
};
using WorldChangeRequest = std::variant<ChangesValues, ScenarioRequest>;

// Applies the request to the world state, refreshes the mirror and fires
// the implied events; answers them.
Result<std::vector<FiredEvent>, std::string> apply_world_change(World& world, EngineWorldState& state,
                                                                 const WorldChangeRequest& request);

// The failure apply_world_change would give for the changes against the
// world as it is now; nothing changes and no event fires.
Result<void, std::string> check_world_change(World& world, const EngineWorldState& state, const ChangesValues& changes);

}  // namespace skv::lua
