#include "skv/lua/callbacks/frame_callbacks.h"

#include <lua5.1/lua.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frames/frame_table_values.h"
#include "skv/frame_engine/anchor_layout.h"
#include "skv/lua/frames/frame_bridge.h"
#include "skv/lua/frames/frame_detail_sync.h"
#include "skv/lua/vm/host_function.h"
#include "skv/lua/vm/lua_vm.h"
#include "skv/lua/frames/locked_font_measurer.h"
#include "skv/lua/world/world.h"
#include "skv/lua/world/host_contract.h"

namespace skv::lua {

namespace {

// How deep the visible walk goes below a root, as the tick's OnUpdate walk.
constexpr int kVisibleWalkDepth = 64;

std::string type_name_at(lua_State* L, int index) {
    int type = lua_type(L, index);
    if (type == LUA_TNONE) return "nil";
    if (type == LUA_TLIGHTUSERDATA) return "lightuserdata";
    return lua_typename(L, type);
}

std::string not_a_table(lua_State* L, int index, const std::string& what) {
    return what + ": error converting Lua " + type_name_at(L, index) + " to table (expected table)";
}

// Layout nodes read on demand from the live frame tables of
// `__SKV_FRAMES_BY_ID`. The pass asks once per name and keeps the answer,
// misses included; the geometries stay put while the pass lives.
class LuaFrameNodeSource final : public LayoutNodeSource {
public:
    LuaFrameNodeSource(lua_State* L, int frames_by_id, BridgeFunctions functions)
        : L_(L), frames_by_id_(frames_by_id), functions_(functions) {}

    std::optional<LayoutNode> layout_node(std::string_view name) override {
        auto geometry = read_frame_part_by_key(L_, frames_by_id_, functions_, std::string(name));
        if (!geometry) return std::nullopt;
        geometries_.push_back(std::make_unique<FrameGeometry>(std::move(*geometry)));
        return layout_node_from_geometry(*geometries_.back());
    }

private:
    lua_State* L_;
    int frames_by_id_;
    BridgeFunctions functions_;
    std::vector<std::unique_ptr<FrameGeometry>> geometries_;
};

// Pushes the raw global; answers its index.
int push_raw_global(lua_State* L, const char* name) {
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
    return lua_gettop(L);
}

struct LayoutContext {
    int frames_by_id = 0;
    BridgeFunctions functions;
};

// Pushes `__SKV_FRAMES_BY_ID` and the bridge's functions. Knowing the
// placement function for the bootstrap's own spares the call for most
// frames: Blizzard's login handlers ask where frames lie over and over,
// each time from UIParent down, and the placement calls were a sixth of it.
Result<LayoutContext, std::string> push_layout_context(lua_State* L) {
    LayoutContext context;
    context.frames_by_id = push_raw_global(L, bootstrap_global::kFramesById);
    if (!lua_istable(L, context.frames_by_id)) {
        return unexpected(not_a_table(L, context.frames_by_id, bootstrap_global::kFramesById));
    }
    context.functions = push_bridge_functions(L);
    return context;
}

// Lays out one frame from the live tables, from UIParent down to it.
std::optional<LayoutRect> lay_out_live(lua_State* L, const RwStore<FontStore>& fonts, const LayoutContext& context,
                                       const std::string& id, UiSize ui) {
    LockedFontMeasurer measurer(fonts);
    LayoutPass pass = new_layout_pass(std::make_unique<LuaFrameNodeSource>(L, context.frames_by_id, context.functions),
                                      static_cast<float>(ui.width), static_cast<float>(ui.height));
    pass.measurer = &measurer;
    return resolve_frame_rect(pass, id);
}

HostBody display_body(RwStore<DisplaySettings> metrics) {
    return [metrics](lua_State* L) -> HostResult {
        if (!lua_checkstack(L, 5)) return unexpected(std::string("stack overflow"));
        DisplaySettings display = metrics.copy();
        UiSize ui = ui_size_of(display);
        lua_pushnumber(L, ui.width);
        lua_pushnumber(L, ui.height);
        lua_pushnumber(L, static_cast<double>(display.ui_scale));
        lua_pushnumber(L, static_cast<double>(display.physical_width));
        lua_pushnumber(L, static_cast<double>(display.physical_height));
        return 5;
    };
}

HostBody region_rect_body(RwStore<DisplaySettings> metrics, RwStore<FontStore> fonts) {
    return [metrics, fonts](lua_State* L) mutable -> HostResult {
        if (!lua_istable(L, 1)) return unexpected(not_a_table(L, 1, "bad argument #1"));
        if (!lua_checkstack(L, 16)) return unexpected(std::string("stack overflow"));
        lua_settop(L, 1);
        auto id = table_values::string_field(L, 1, frame_field::kDagId);
        std::optional<LayoutRect> rect;
        UiSize ui;
        if (id) {
            auto context = push_layout_context(L);
            if (!context) return unexpected(std::move(context).error());
            ui = ui_size_of(metrics.copy());
            rect = lay_out_live(L, fonts, *context, *id, ui);
            lua_settop(L, 1);
        }
        if (!rect) {
            for (int i = 0; i < 5; ++i) lua_pushnil(L);
            return 5;
        }
        lua_pushnumber(L, rect->left);
        lua_pushnumber(L, ui.height - rect->top - rect->height);
        lua_pushnumber(L, rect->width);
        lua_pushnumber(L, rect->height);
        lua_pushnumber(L, rect->scale);
        return 5;
    };
}

HostBody text_metrics_body(RwStore<DisplaySettings> metrics, RwStore<FontStore> fonts) {
    return [metrics, fonts](lua_State* L) mutable -> HostResult {
        if (!lua_istable(L, 1)) return unexpected(not_a_table(L, 1, "bad argument #1"));
        if (!lua_checkstack(L, 16)) return unexpected(std::string("stack overflow"));
        bool wrapped = lua_toboolean(L, 2) != 0;
        lua_settop(L, 1);
        auto text = read_font_string_text(L, 1);
        if (!text) {
            for (int i = 0; i < 3; ++i) lua_pushnumber(L, 0);
            return 3;
        }
        std::optional<float> wrap_width;
        if (wrapped) {
            auto context = push_layout_context(L);
            if (!context) return unexpected(std::move(context).error());
            std::optional<LayoutRect> rect;
            if (auto id = table_values::string_field(L, 1, frame_field::kDagId)) {
                rect = lay_out_live(L, fonts, *context, *id, ui_size_of(metrics.copy()));
            }
            if (rect) {
                wrap_width = rect->width / std::max(rect->scale, 0.000001f);
            } else if (auto width = table_values::float_field(L, 1, frame_field::kWidth); width && *width > 0.0f) {
                wrap_width = *width;
            }
            lua_settop(L, 1);
        }
        TextSize size = fonts.write(
            [&](FontStore& store) { return store.measure_text_size(text->text, text->style, wrap_width); });
        lua_pushnumber(L, size.width);
        lua_pushnumber(L, size.height);
        lua_pushnumber(L, size.lines);
        return 3;
    };
}

// The stack slots of the keys the visible walk reads: pushing a kept key
// spares each read hashing the key's text again.
struct VisibleWalkKeys {
    int shown;
    int children;
};

// Puts `object` and, when it is shown, its frame children at `depth` + 1
// after it into `list` from `count` + 1 on: the frames whose records a
// drawn frame may need. A frame deeper than 64 is listed but not walked
// into. Only raw reads and writes run here, no Lua code: nothing can raise
// but a failed allocation, and the walk holds no C++ object.
int list_visible(lua_State* L, const VisibleWalkKeys& keys, int list, int object, int depth, int count) {
    lua_pushvalue(L, object);
    lua_rawseti(L, list, ++count);
    lua_pushvalue(L, keys.shown);
    lua_rawget(L, object);
    const bool shown = lua_type(L, -1) == LUA_TBOOLEAN && lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    if (!shown || depth >= kVisibleWalkDepth) return count;
    lua_pushvalue(L, keys.children);
    lua_rawget(L, object);
    const int children = lua_gettop(L);
    if (lua_istable(L, children)) {
        const int size = static_cast<int>(lua_objlen(L, children));
        for (int i = 1; i <= size; ++i) {
            lua_rawgeti(L, children, i);
            if (lua_istable(L, -1)) count = list_visible(L, keys, list, lua_gettop(L), depth + 1, count);
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    return count;
}

// __host_visible_set(roots, list): refills `list` in place with every root
// up to the first gap and the frames below each that list_visible takes,
// in the order a walk from the roots meets them, and answers their count.
// The host asks for this at every drawn frame: a walk in Lua cost a call
// and several global look-ups for each of thousands of frames.
HostBody visible_set_body() {
    return [](lua_State* L) -> HostResult {
        if (!lua_istable(L, 1)) return unexpected(not_a_table(L, 1, "bad argument #1"));
        if (!lua_istable(L, 2)) return unexpected(not_a_table(L, 2, "bad argument #2"));
        lua_settop(L, 2);
        // Each level of the walk holds a child and its children's table.
        if (!lua_checkstack(L, 2 * kVisibleWalkDepth + 8)) return unexpected(std::string("stack overflow"));
        lua_pushliteral(L, "_shown");
        lua_pushliteral(L, "_children");
        const VisibleWalkKeys keys{3, 4};
        int count = 0;
        for (int i = 1;; ++i) {
            lua_rawgeti(L, 1, i);
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                break;
            }
            if (lua_istable(L, -1)) count = list_visible(L, keys, 2, lua_gettop(L), 1, count);
            lua_pop(L, 1);
        }
        for (int i = static_cast<int>(lua_objlen(L, 2)); i > count; --i) {
            lua_pushnil(L);
            lua_rawseti(L, 2, i);
        }
        lua_pushnumber(L, count);
        return 1;
    };
}

// The tick's walk of the shown frames for their OnUpdate handlers: the
// keys it reads are kept on the stack, so no read hashes a key's text again.
//
// With `toward` (a set of the shown frames that have or had an OnUpdate
// handler and of their ancestors) the walk enters only the children in it:
// a frame with thousands of children costs a look-up in a small table per
// child instead of a read of each child's own, large table. The set was
// made for the frames as they stood when the tick began, as told by the
// `count` of each table in `counters` (the frame tree, the frames given a
// handler, the frames shown or hidden); once a handler moves one of them,
// the rest of the walk enters every shown child, so a handler given, a
// frame moved or shown by an earlier handler is still heard.
struct ShownUpdateWalk {
    lua_State* L;
    int fire;
    int elapsed;
    int scripts_key;
    int on_update_key;
    int children_key;
    int shown_key;
    int toward = 0;
    int counters = 0;
    int count_key = 0;
    std::vector<lua_Number> counts_at_start;
    bool every_child = true;
};

lua_Number count_at(const ShownUpdateWalk& walk, int i) {
    lua_State* L = walk.L;
    lua_rawgeti(L, walk.counters, i);
    lua_Number count = 0;
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, walk.count_key);
        lua_rawget(L, -2);
        count = lua_tonumber(L, -1);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return count;
}

// The `count` of each table in the walk's counters, in their order.
std::vector<lua_Number> counts_of(const ShownUpdateWalk& walk) {
    std::vector<lua_Number> counts;
    const int size = static_cast<int>(lua_objlen(walk.L, walk.counters));
    counts.reserve(static_cast<std::size_t>(size));
    for (int i = 1; i <= size; ++i) counts.push_back(count_at(walk, i));
    return counts;
}

// After each handler: whether it changed what the set was made for.
void note_changes_since_start(ShownUpdateWalk& walk) {
    if (walk.every_child) return;
    const int size = static_cast<int>(lua_objlen(walk.L, walk.counters));
    bool moved = size != static_cast<int>(walk.counts_at_start.size());
    for (int i = 1; !moved && i <= size; ++i) {
        moved = count_at(walk, i) != walk.counts_at_start[static_cast<std::size_t>(i - 1)];
    }
    if (moved) walk.every_child = true;
}

// Whether the walk may leave out the frame at `index`: the set it goes by
// still holds and the frame is not on the way to a handler.
bool off_the_way(const ShownUpdateWalk& walk, int index) {
    if (walk.every_child) return false;
    lua_State* L = walk.L;
    lua_pushvalue(L, index);
    lua_rawget(L, walk.toward);
    const bool toward = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return !toward;
}

// Runs the handler of the frame at `frame`, if it has one, then walks its
// shown children at `depth` + 1; answers how many handlers ran. Each frame
// is read when the walk reaches it, after every handler before it ran: a
// handler that hides, shows or gives a script to a frame later in the walk
// is heard there, as in the game. A child list's length is taken once,
// before its first child, as a numeric for loop in Lua takes it.
HostResult fire_shown_updates(ShownUpdateWalk& walk, int frame, int depth) {
    lua_State* L = walk.L;
    int fired = 0;
    lua_pushvalue(L, walk.scripts_key);
    lua_rawget(L, frame);
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, walk.on_update_key);
        lua_rawget(L, -2);
    } else {
        lua_pushnil(L);
    }
    if (lua_toboolean(L, -1)) {
        const int handler = lua_gettop(L);
        lua_pushvalue(L, walk.fire);
        lua_pushvalue(L, frame);
        lua_pushvalue(L, handler);
        lua_pushvalue(L, walk.elapsed);
        auto ran = protected_call(L, 3, 1);
        if (!ran) return unexpected(std::move(ran.error().message));
        if (lua_toboolean(L, -1)) fired = 1;
        lua_pop(L, 1);
        note_changes_since_start(walk);
    }
    lua_pop(L, 2);
    if (depth >= kVisibleWalkDepth) return fired;
    lua_pushvalue(L, walk.children_key);
    lua_rawget(L, frame);
    const int children = lua_gettop(L);
    if (lua_istable(L, children)) {
        const int size = static_cast<int>(lua_objlen(L, children));
        for (int i = 1; i <= size; ++i) {
            lua_rawgeti(L, children, i);
            const int child = lua_gettop(L);
            bool shown = false;
            if (off_the_way(walk, child)) {
                lua_settop(L, children);
                continue;
            }
            if (lua_istable(L, child)) {
                lua_pushvalue(L, walk.shown_key);
                lua_rawget(L, child);
                shown = lua_toboolean(L, -1) != 0;
                lua_pop(L, 1);
            }
            if (shown) {
                auto below = fire_shown_updates(walk, child, depth + 1);
                if (!below) return below;
                fired += *below;
            }
            lua_settop(L, children);
        }
    }
    lua_settop(L, children - 1);
    return fired;
}

// __host_fire_shown_updates(roots, fire, elapsed[, toward, counters]):
// calls fire(frame, handler, elapsed) for each frame with an OnUpdate
// handler in the trees of the roots that are shown when the tick starts (up
// to the roots' first gap), walking only shown children; answers how many
// calls answered true. `toward` and the list of tables whose `count` it was
// made for narrow the walk (see ShownUpdateWalk).
// The walk ran in Lua at every drawn frame and cost a call and several reads
// for each of hundreds of shown frames, of which a few dozen have a handler.
HostBody fire_shown_updates_body() {
    return [](lua_State* L) -> HostResult {
        if (!lua_istable(L, 1)) return unexpected(not_a_table(L, 1, "bad argument #1"));
        if (!lua_isfunction(L, 2)) return unexpected(std::string("bad argument #2 (function expected)"));
        lua_settop(L, 5);
        // Each level of the walk holds a frame and its children's table.
        if (!lua_checkstack(L, 2 * kVisibleWalkDepth + 16)) return unexpected(std::string("stack overflow"));
        ShownUpdateWalk walk{L, 2, 3, 0, 0, 0, 0};
        if (lua_istable(L, 4) && lua_istable(L, 5)) {
            lua_pushliteral(L, "count");
            walk.count_key = lua_gettop(L);
            walk.toward = 4;
            walk.counters = 5;
            walk.counts_at_start = counts_of(walk);
            walk.every_child = false;
        }
        lua_pushliteral(L, "_scripts");
        walk.scripts_key = lua_gettop(L);
        lua_pushliteral(L, "OnUpdate");
        walk.on_update_key = lua_gettop(L);
        lua_pushliteral(L, "_children");
        walk.children_key = lua_gettop(L);
        lua_pushliteral(L, "_shown");
        walk.shown_key = lua_gettop(L);
        // The roots shown at the start are walked even if a handler hides
        // one of them before the walk reaches it.
        lua_newtable(L);
        const int shown_roots = lua_gettop(L);
        int roots = 0;
        for (int i = 1;; ++i) {
            lua_rawgeti(L, 1, i);
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                break;
            }
            bool shown = false;
            if (lua_istable(L, -1)) {
                lua_pushvalue(L, walk.shown_key);
                lua_rawget(L, -2);
                shown = lua_toboolean(L, -1) != 0;
                lua_pop(L, 1);
            }
            if (shown) {
                lua_rawseti(L, shown_roots, ++roots);
            } else {
                lua_pop(L, 1);
            }
        }
        int fired = 0;
        for (int i = 1; i <= roots; ++i) {
            lua_rawgeti(L, shown_roots, i);
            if (off_the_way(walk, lua_gettop(L))) {
                lua_settop(L, shown_roots);
                continue;
            }
            auto ran = fire_shown_updates(walk, lua_gettop(L), 1);
            if (!ran) return ran;
            fired += *ran;
            lua_settop(L, shown_roots);
        }
        lua_pushnumber(L, fired);
        return 1;
    };
}

}  // namespace

UiSize ui_size_of(const DisplaySettings& display) {
    // fmax, unlike std::max, takes 0.01 over a scale that is not a number.
    double height = 768.0 / std::fmax(static_cast<double>(display.ui_scale), 0.01);
    double aspect = static_cast<double>(std::max<std::uint32_t>(display.physical_width, 1)) /
                    static_cast<double>(std::max<std::uint32_t>(display.physical_height, 1));
    return {aspect * height, height};
}

void register_frame_callbacks(lua_State* L, const WorldStores& stores) {
    register_host_function(L, "__host_display", display_body(stores.display_metrics));
    register_host_function(L, "__host_region_rect", region_rect_body(stores.display_metrics, stores.font_cache));
    register_host_function(L, "__host_text_metrics", text_metrics_body(stores.display_metrics, stores.font_cache));
    register_host_function(L, "__host_visible_set", visible_set_body());
    register_host_function(L, "__host_fire_shown_updates", fire_shown_updates_body());
}

}  // namespace skv::lua
