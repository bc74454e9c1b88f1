/*
 * Changes the simulated world that addon tests run in and fires the events that follow from the
 * change. A change takes one path: snapshot the state, edit or replace it, sync it into the Lua
 * world, compare the two snapshots, then fire the resulting events in order. switch_scenario
 * serves Lua callers during a run and shares TestWorldRun's busy marker, changed flag and starting
 * state between calls. apply_world_change does the same for a state its C++ caller holds, and
 * check_world_change stops after parsing. Failures come back as text.
 */
#include "skv/lua/test_world/test_world.h"
#include "skv/core/utf8_path.h"

#include <lua5.1/lua.hpp>

#include "skv/core/scenario_profiles.h"
#include "skv/lua/vm/lua_snippet.h"
#include "skv/lua/vm/lua_calls.h"
#include "skv/lua/vm/lua_json_values.h"
#include "skv/lua/world/host_contract.h"
#include "skv/lua/world/world.h"
#include "skv/lua/world/world_accessors.h"
#include "skv/lua/world/world_state_mirror.h"

namespace skv::lua {

namespace {

// Enum.PlayerInteractionType and Enum.PlayerInteractionType.MailInfo, read
// as Lua source reads it. Runs inside a protected call.
int push_mail_interaction_type(lua_State* L) {
    lua_getfield(L, LUA_GLOBALSINDEX, "Enum");
    lua_getfield(L, -1, "PlayerInteractionType");
    // A missing PlayerInteractionType is returned as it is, so the argument becomes nil; a missing
    // Enum raises on the line above and ends in the protected call's error.
    if (lua_toboolean(L, -1)) lua_getfield(L, -1, "MailInfo");
    return 1;
}

// The value an event argument stands for, as the world answers it now.
LuaResult<JsonValue> argument_value(World& world, const EventArgument& argument) {
    if (const auto* value = std::get_if<JsonValue>(&argument)) return *value;
    if (const auto* token = std::get_if<PowerTokenOf>(&argument)) {
        // Two results are asked for because the token is the second one; the first is the numeric
        // power type.
        auto answers = SKV_TRY(call_global(world.vm(), "UnitPowerType", {JsonValue(token->unit)}, 2));
        return std::move(answers[1]);
    }
    lua_State* L = world.state();
    lua_pushcfunction(L, push_mail_interaction_type);
    ScriptDeadline deadline(world.vm());
    SKV_TRY(protected_call(L, 0, 1));
    JsonValue value = lua_value_to_json(L, -1);
    lua_pop(L, 1);
    return value;
}

// Holds the busy marker for the life of the guard, on every path out.
class BusyGuard {
public:
    explicit BusyGuard(int& busy) : busy_(&busy) { ++*busy_; }
    ~BusyGuard() { release(); }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;
    // May run twice: the cleared pointer keeps the destructor from lowering the count again after
    // an early release.
    void release() {
        if (busy_) --*busy_;
        busy_ = nullptr;
    }

private:
    int* busy_;
};

std::string reason_of(const ProfileError& error) {
    switch (error.kind) {
    case ProfileErrorKind::NotFound: return "there is no such file";
    default: return error.detail.empty() ? error.text() : error.detail;
    }
}

// Turns the reader's bare reason into the full message, which names the scenario and the file. The
// reader fills in `path` before it tries to load, so the path is known on failure too.
Result<EngineWorldState, std::string> read_profile_for(std::string_view name, const std::filesystem::path& folder) {
    std::filesystem::path path;
    auto profile = read_scenario_profile(folder, name, &path);
    if (!profile) {
        return unexpected(ScenarioSwitchError::unreadable(std::string(name), utf8_of_path(path), profile.error()).text());
    }
    return profile;
}

// What the test world answers an operation it doesn't have, or "set" or
// "load" given a value of the wrong kind: a whole sentence that says what
// it takes.
std::string unknown_operation_text(std::string_view op, const std::string& word) {
    // Only a first letter counts: "integer" gets "an", while "nil" has its vowel at index 1 and
    // gets "a". The letter u is left out, which suits "userdata".
    const char* article = word.find_first_of("aeio") == 0 ? "an " : "a ";
    std::string given = article + word;
    if (op == "set") return "the world operation \"set\" takes a table of changes, not " + given;
    if (op == "load") return "the world operation \"load\" takes a scenario's name, not " + given;
    return "there is no world operation " + quote_lua_string(op) + " (the operations are \"reset\", \"set\" and \"load\")";
}

std::string character_text(const EngineWorldState& state) {
    return state.character ? format_name_realm(*state.character) : "SKV's own player";
}

}  // namespace

Result<EngineWorldState, std::string> read_scenario_profile(const std::filesystem::path& folder,
                                                            std::string_view name,
                                                            std::filesystem::path* looked_at) {
    std::string stem = profile_file_stem(name);
    if (looked_at) *looked_at = folder / path_from_utf8(stem + ".json");
    // The stem is a plain file name, so the reader looks for exactly that file.
    auto profile = load_scenario_profile(folder, stem);
    if (!profile) return unexpected(reason_of(profile.error()));
    return std::move(*profile);
}

Result<EngineWorldState, std::string> load_scenario_into_test_world(const EngineWorldState& profile,
                                                                    const EngineWorldState& live,
                                                                    std::string_view scenario_name) {
    // A profile saved without a character loads into any run. One with a character needs the live
    // character to have the same formatted name and realm.
    if (profile.character) {
        std::string saved = format_name_realm(*profile.character);
        if (!live.character || format_name_realm(*live.character) != saved) {
            return unexpected("the scenario " + quote_lua_string(scenario_name) + " was saved with the character " +
                              saved + ", and this run has " + character_text(live) +
                              ": a test can't switch characters (pick it before the run)");
        }
    }
    // Starts from the whole profile, then takes back what belongs to the run: the paths, the edit
    // mode and the character's identity. Other player fields keep the profile's values. With no
    // live character the profile has none either, since the check above would have refused it.
    EngineWorldState next = profile;
    next.retail_client_path = live.retail_client_path;
    next.active_workspace_path = live.active_workspace_path;
    next.edit_mode = live.edit_mode;
    if (live.character) {
        next.character = live.character;
        next.realm_name = live.realm_name;
        next.player_race = live.player_race;
        next.player_faction = live.player_faction;
        next.player_sex = live.player_sex;
        next.player.name = live.player.name;
        next.player.class_name = live.player.class_name;
        next.player.level = live.player.level;
    }
    return next;
}

Result<void, std::string> fire_event_list(World& world, const std::vector<FiredEvent>& events) {
    for (const FiredEvent& event : events) {
        std::vector<JsonValue> args{JsonValue(event.name)};
        for (const EventArgument& argument : event.args) {
            // Read just before its own event fires, so a value that depends on the world shows
            // what handlers of earlier events have changed. The first failure ends the list;
            // events already fired stay fired.
            auto value = argument_value(world, argument);
            if (!value) return unexpected(value.error().text());
            args.push_back(std::move(*value));
        }
        auto fired = call_global(world.vm(), bootstrap_global::kFireEvent, args);
        if (!fired) return unexpected(fired.error().text());
    }
    return {};
}

Result<void, std::string> switch_scenario(World& world, std::string_view op, lua_State* caller, int arg_index,
                                          TestWorldRun& run) {
    // Refuses a call that arrives while another switch is still between taking the guard and
    // releasing it.
    if (run.busy != 0) return unexpected(std::string("the world is already changing"));
    // The argument is on the stack of the thread that asked, which isn't the
    // world's main one when a coroutine asks; only raw reads touch it there.
    lua_State* L = caller;
    BusyGuard guard(run.busy);
    EngineWorldState& live = *run.live;
    // Must be taken before `live` changes, as the events come from comparing it with the state
    // afterwards.
    TestWorldSnapshot before = snapshot_test_world(live);
    int arg_type = arg_index == 0 ? LUA_TNONE : lua_type(L, arg_index);

    if (op == "reset") {
        // Resetting an unchanged world succeeds with no sync and no events.
        if (!run.changed) return {};
        live = run.start;
        run.changed = false;
    } else if (op == "load" && arg_type == LUA_TSTRING) {
        // lua_type tells numbers from strings, so a number never gets here, although lua_tolstring
        // would have converted it.
        std::size_t length = 0;
        const char* text = lua_tolstring(L, arg_index, &length);
        std::string name(text, length);
        if (!run.profiles_folder) return unexpected(ScenarioSwitchError::no_profiles().text());
        // Reading and merging both finish before `live` is assigned, so a scenario that fails
        // leaves the state and the changed flag as they were.
        const EngineWorldState profile = SKV_TRY(read_profile_for(name, *run.profiles_folder));
        live = SKV_TRY(load_scenario_into_test_world(profile, live, name));
        run.changed = true;
    } else if (op == "set" && arg_type == LUA_TTABLE) {
        SharedGameCatalog catalog = world.clone_game_catalog();
        const WorldChanges changes = SKV_TRY(parse_world_changes(L, arg_index, live, *catalog));
        apply_world_changes(changes, live);
        run.changed = true;
    } else {
        std::string word = arg_type == LUA_TNONE ? "nil" : change_type_word(L, arg_index);
        return unexpected(unknown_operation_text(op, word));
    }

    // The Lua side is synced before any event fires, so handlers that query the world see the new
    // state.
    sync_world_state(world, live);
    std::vector<FiredEvent> events = fire_world_change_events(before, snapshot_test_world(live));
    // Released before the events so that a handler may switch the world itself. Such a nested
    // switch fires its own events before the rest of this list goes on. If an event fails, the new
    // state stays and `changed` is still set, so a later "reset" can undo it.
    guard.release();
    return fire_event_list(world, events);
}

namespace {

// Pushes the changes as a Lua value; the changes must be a table.
Result<void, std::string> push_changes_table(World& world, const JsonValue& changes) {
    // On success the table is left on top of the stack, and the caller has to remove it.
    lua_State* L = world.state();
    auto pushed = json_to_lua_value(L, changes);
    if (!pushed) return unexpected("the changes aren't a table: " + pushed.error().text());
    if (!lua_istable(L, -1)) {
        std::string word = change_type_word(L, -1);
        lua_pop(L, 1);
        return unexpected("the changes aren't a table: the value is a " + word + ", not a table");
    }
    return {};
}

}  // namespace

Result<std::vector<FiredEvent>, std::string> apply_world_change(World& world, EngineWorldState& state,
                                                                 const WorldChangeRequest& request) {
    TestWorldSnapshot before = snapshot_test_world(state);
    if (const auto* values = std::get_if<ChangesValues>(&request)) {
        lua_State* L = world.state();
        int top = lua_gettop(L);
        SKV_TRY(push_changes_table(world, values->changes));
        SharedGameCatalog catalog = world.clone_game_catalog();
        auto changes = parse_world_changes(L, -1, state, *catalog);
        // The stack is restored before the result is looked at, so a failed parse leaves no table
        // behind.
        lua_settop(L, top);
        if (!changes) return unexpected(std::move(changes).error());
        apply_world_changes(*changes, state);
    } else {
        const auto& scenario = std::get<ScenarioRequest>(request);
        const EngineWorldState profile = SKV_TRY(read_profile_for(scenario.name, scenario.profiles_folder));
        state = SKV_TRY(load_scenario_into_test_world(profile, state, scenario.name));
    }
    sync_world_state(world, state);
    std::vector<FiredEvent> events = fire_world_change_events(before, snapshot_test_world(state));
    // An error here hides the event list from the caller, but `state` and the Lua world already
    // hold the change.
    SKV_TRY(fire_event_list(world, events));
    return events;
}

// A dry run of the "values" form: it parses against the state and the catalog as a real change
// does, then drops the result without applying, syncing or firing anything.
Result<void, std::string> check_world_change(World& world, const EngineWorldState& state, const ChangesValues& changes) {
    lua_State* L = world.state();
    const int top = lua_gettop(L);
    SKV_TRY(push_changes_table(world, changes.changes));
    SharedGameCatalog catalog = world.clone_game_catalog();
    auto checked = parse_world_changes(L, -1, state, *catalog);
    lua_settop(L, top);
    if (!checked) return unexpected(std::move(checked).error());
    return {};
}

}  // namespace skv::lua
