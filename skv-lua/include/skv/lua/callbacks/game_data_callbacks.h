#pragma once
// The native functions that answer the bootstrap's game-data questions from
// the World's game catalog (items, spells, currencies, customisation, battle
// pets, atlases, classes, slots, colours, model scenes, housing decor,
// widget sets, maps, the Encounter Journal and achievements), from the
// recorded class specialisations and from the binding stores. Each reads
// the store that is current at the call and keeps nothing.

struct lua_State;

namespace skv::lua {

struct WorldStores;

void register_game_data_callbacks(lua_State* L, const WorldStores& stores);

}  // namespace skv::lua
