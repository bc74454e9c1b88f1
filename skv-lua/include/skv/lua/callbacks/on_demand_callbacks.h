#pragma once
// The two native functions through which the bootstrap's LoadAddOn asks the
// addon loader about a Blizzard addon that loads on demand: which addons to
// load (dependencies first) and the steps of one of them. Both read the
// planner that the load pipeline gives the World at every load.

#include <memory>

struct lua_State;

namespace skv {
class OnDemandPlanner;
}

namespace skv::lua {

class ChunkCache;
class World;
struct WorldStores;

// Registers __host_on_demand_order and __host_on_demand_steps over the
// World's planner store, and __host_load_install_chunk, which compiles an
// on-demand addon's file through the World's chunk cache.
void register_on_demand_callbacks(lua_State* L, const WorldStores& stores, ChunkCache& chunk_cache);

// Replaces the World's planner; none means Blizzard's load-on-demand addons
// can't be loaded.
void set_on_demand_load_data(World& world, std::shared_ptr<const OnDemandPlanner> planner);

}  // namespace skv::lua
