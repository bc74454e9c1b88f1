/*
 * Asks two bootstrap functions of the Lua world about its frames and turns their answers into C++
 * values. Both queries note the stack top, push the function and its arguments, run it protected
 * under a ScriptDeadline and then restore the top. A failed call or an answer of the wrong type
 * therefore comes back as an empty list or zero, not as an error.
 */
#include "skv/lua/frames/frame_queries.h"

#include <lua5.1/lua.hpp>

#include <string>

#include "skv/lua/vm/lua_vm.h"
#include "skv/lua/world/world.h"
#include "vm/lua_stack_values.h"
#include "skv/core/ascii_text.h"
#include "skv/lua/world/host_contract.h"

namespace skv::lua {

std::vector<FrameIdMatch> frame_ids_matching(World& world, std::string_view text) {
    std::vector<FrameIdMatch> matches;
    lua_State* L = world.state();
    if (!lua_checkstack(L, 6)) return matches;
    int top = lua_gettop(L);
    if (!push_global_function(L, bootstrap_global::kFrameIdsMatching)) return matches;
    std::string lowered = ascii::lowered(text);
    lua_pushlstring(L, lowered.data(), lowered.size());
    ScriptDeadline deadline(world.vm());
    if (!protected_call(L, 1, 1) || !lua_istable(L, -1)) {
        lua_settop(L, top);
        return matches;
    }
    int rows = lua_gettop(L);
    // Rows are read up to the first nil; the bootstrap builds a plain list.
    for (int i = 1;; ++i) {
        lua_rawgeti(L, rows, i);
        if (lua_isnil(L, -1)) break;
        // A row that can't be read as a match is skipped, and the walk goes on to the next one.
        if (auto match = read_frame_id_match(L, -1)) matches.push_back(std::move(*match));
        lua_pop(L, 1);
    }
    lua_settop(L, top);
    return matches;
}

std::size_t move_moving_frames(World& world, double dx, double dy) {
    lua_State* L = world.state();
    if (!lua_checkstack(L, 4)) return 0;
    int top = lua_gettop(L);
    if (!push_global_function(L, bootstrap_global::kMoveMovingFrames)) return 0;
    lua_pushnumber(L, dx);
    lua_pushnumber(L, dy);
    ScriptDeadline deadline(world.vm());
    std::size_t moved = 0;
    if (protected_call(L, 2, 1) && lua_isnumber(L, -1)) {
        // A replaced global may answer anything: only a sane count converts.
        double count = lua_tonumber(L, -1);
        // A fraction is cut, so 3.7 gives 3. NaN fails both comparisons and leaves zero.
        if (count > 0 && count < 1e15) moved = static_cast<std::size_t>(count);
    }
    lua_settop(L, top);
    return moved;
}

}  // namespace skv::lua
