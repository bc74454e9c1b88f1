#pragma once
// The world-state mirror: the Lua table __SKV_WORLD_STATE from which the
// emulated game API answers every question about the simulated world. The
// host writes it in full from an EngineWorldState and never reads it back.

#include <string>
#include <string_view>
#include <vector>

#include "skv/core/world_state.h"

struct lua_State;

namespace skv::lua {

class World;

// Rewrites the 42 keys of __SKV_WORLD_STATE from the state, building every
// nested table anew, then lets the bootstrap re-install the recorded
// character's API answers (__SKV_InstallCharacterCalls). Keys that Lua code
// added are left alone. Never fails: a missing mirror writes nothing, and a
// key that cannot be built is skipped.
void sync_world_state(World& world, const EngineWorldState& state);

// Pushes the aura list of one unit (entries with auraInstanceID 1, 2, ...).
// Returns false, with nothing pushed, when the table cannot be made.
bool build_aura_list(lua_State* L, const std::vector<AuraEntry>& auras);

// A realm as the mirror and the roster compare it: without Unicode white
// space and without hyphen-minus; letter case kept.
std::string normalise_realm(std::string_view realm);

// "Player-0000-" and the fake player's number (its 1-based position + 1) as
// eight upper-case hexadecimal digits; the player itself is number 1.
std::string fake_player_guid(std::size_t position);

}  // namespace skv::lua
