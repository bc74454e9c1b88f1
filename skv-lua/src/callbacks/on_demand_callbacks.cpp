#include "skv/lua/callbacks/on_demand_callbacks.h"

#include <lua5.1/lua.hpp>

#include "skv/addon_loader/loading_worker.h"
#include "skv/lua/vm/chunk_cache.h"
#include "skv/lua/vm/host_args.h"
#include "skv/lua/vm/host_function.h"
#include "skv/lua/world/world.h"
#include "skv/lua/frames/xml_lua.h"
#include "vm/lua_stack_values.h"

namespace skv::lua {

namespace {

using PlannerStore = RwStore<std::shared_ptr<const OnDemandPlanner>>;

void push_list(lua_State* L, const std::vector<std::string>& texts) {
    lua_createtable(L, static_cast<int>(texts.size()), 0);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        push_text(L, texts[i]);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
}

// The planner is copied out under the read lock and asked without it: it
// reads files, and Lua must never wait on a store.
std::shared_ptr<const OnDemandPlanner> current_planner(const PlannerStore& store) { return store.copy(); }

// Pushes one step's Lua form, or answers the conversion's error with the
// step's table left off the stack.
LuaResult<void> push_step(lua_State* L, const LoadStep& step) {
    int top = lua_gettop(L);
    lua_createtable(L, 0, 3);
    if (step.kind == LoadStep::Kind::Lua) {
        lua_pushliteral(L, "lua");
        lua_setfield(L, -2, "kind");
        push_text(L, step.file);
        lua_setfield(L, -2, "name");
        push_text(L, step.code);
        lua_setfield(L, -2, "code");
        return {};
    }
    lua_pushliteral(L, "xml");
    lua_setfield(L, -2, "kind");
    push_text(L, step.file);
    lua_setfield(L, -2, "file");
    auto elements = xml_elements_to_lua(L, step.elements);
    if (!elements) {
        lua_settop(L, top);
        return elements;
    }
    lua_setfield(L, -2, "elements");
    return {};
}

// Compiles an on-demand addon's file as loadstring does (the function, or
// nil and the message), through the chunk cache: UIParent loads the same
// addons at every login, and their compile was much of what those loads
// cost. A failed compile is done again as loadstring does it, so its
// message is exactly loadstring's.
HostResult load_install_chunk(lua_State* L, ChunkCache& cache) {
    if (lua_type(L, 1) != LUA_TSTRING) return unexpected(std::string("bad argument #1 (string expected)"));
    auto chunk_name = string_arg(L, 2);
    if (!chunk_name) return unexpected(chunk_name.error());
    std::size_t size = 0;
    const char* code = lua_tolstring(L, 1, &size);
    if (size > 0 && static_cast<unsigned char>(code[0]) == 0x1B) {
        lua_pushnil(L);
        lua_pushliteral(L, "binary chunks are not allowed");
        return 2;
    }
    if (run_named_chunk(L, cache, *chunk_name, std::string_view(code, size))) return 1;
    if (luaL_loadbuffer(L, code, size, chunk_name->c_str()) == 0) return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

}  // namespace

void register_on_demand_callbacks(lua_State* L, const WorldStores& stores, ChunkCache& chunk_cache) {
    register_host_function(L, "__host_load_install_chunk",
                           [&chunk_cache](lua_State* L) -> HostResult { return load_install_chunk(L, chunk_cache); });
    register_host_function(L, "__host_on_demand_order", [store = stores.on_demand_planner](lua_State* L) -> HostResult {
        auto name = raw_string_arg(L, 1);
        if (!name) return unexpected(name.error());
        auto planner = current_planner(store);
        std::optional<std::vector<std::string>> order;
        if (planner) order = planner->order(*name);
        if (!order) {
            lua_pushnil(L);
            return 1;
        }
        push_list(L, *order);
        return 1;
    });
    register_host_function(L, "__host_on_demand_steps", [store = stores.on_demand_planner](lua_State* L) -> HostResult {
        auto name = raw_string_arg(L, 1);
        if (!name) return unexpected(name.error());
        bool leave_out_bootstrap = lua_toboolean(L, 2) != 0;
        auto planner = current_planner(store);
        std::shared_ptr<const OnDemandSteps> plan;
        if (planner) plan = planner->steps(*name, leave_out_bootstrap);
        if (!plan) {
            lua_pushnil(L);
            lua_pushnil(L);
            return 2;
        }
        lua_createtable(L, static_cast<int>(plan->steps.size()), 0);
        for (std::size_t i = 0; i < plan->steps.size(); ++i) {
            auto pushed = push_step(L, plan->steps[i]);
            if (!pushed) return unexpected(pushed.error().text());
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
        push_list(L, plan->errors);
        return 2;
    });
}

void set_on_demand_load_data(World& world, std::shared_ptr<const OnDemandPlanner> planner) {
    world.stores().on_demand_planner.replace(std::move(planner));
}

}  // namespace skv::lua
