#pragma once
// What a game client does around loading its addons: SavedVariables into
// the fresh state first, Blizzard's shared utility files from the install,
// once every addon has loaded, the login events in the client's order, and
// the logout events as the interface unloads.

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "skv/core/json_value.h"
#include "skv/core/world_state.h"
#include "skv/lua/load/addon_load.h"

namespace skv::lua {

class World;

// Runs each SavedVariables source (a whole assignment, or the value alone)
// of a `declared` variable under "@SavedVariables/{name}.lua", in name
// order; a file of a variable no addon declares doesn't run. A source counts
// as a whole assignment only when it begins with the name as a whole
// identifier and holds "=": a file that assigns Name2 never sets Name. Each
// runs as data, in an empty environment of its own: it reaches no library
// and no global, and of what it sets only the declared variables become
// globals, also when it fails part way. A failing file goes to the dev log
// and the next one runs. Answers the names whose source failed to compile or
// run, in name order.
std::vector<std::string> apply_saved_variables(World& world, const std::map<std::string, std::string>& saved_variables,
                                               const std::set<std::string>& declared);

// Loads Blizzard's shared utility files as the addon "Blizzard_SharedXML"
// and registers the nine-slice templates built on them; returns the load's
// errors.
std::vector<std::string> load_install_utilities(World& world,
                                                const std::vector<std::pair<std::string, std::string>>& files,
                                                const FrameListReader& read_frames = {});

// Syncs the world state, fires one game event through __SKV_FireEvent with
// `args` (null as nil) and records its CPU sample.
void fire_game_event(World& world, const EngineWorldState& world_state, const std::string& event,
                     const std::vector<JsonValue>& args = {});

// VARIABLES_LOADED, PLAYER_LOGIN, the chat settings events,
// EDIT_MODE_LAYOUTS_UPDATED, PLAYER_ENTERING_WORLD, the group-finder switch,
// SETTINGS_LOADED, DISPLAY_SIZE_CHANGED and UI_SCALE_CHANGED.
void fire_login_events(World& world, const EngineWorldState& world_state);

// What the client fires as its interface unloads, before it writes the
// SavedVariables: PLAYER_LEAVING_WORLD, ADDONS_UNLOADING (whether the client
// is closing) and PLAYER_LOGOUT. A handler's error or overrun is logged and
// the next event still fires.
void fire_logout_events(World& world, const EngineWorldState& world_state, bool closing_client);

void set_player_bindings(World& world, std::vector<std::pair<std::string, std::string>> bindings,
                         std::uint32_t binding_set);

void open_settings_category(World& world, std::string_view category);

}  // namespace skv::lua
