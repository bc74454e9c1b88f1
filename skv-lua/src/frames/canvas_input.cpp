#include "skv/lua/frames/canvas_input.h"
#include "vm/stack_guard.h"

#include <lua5.1/lua.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "skv/core/name_rules.h"
#include "skv/frame_engine/anchor_layout.h"
#include "skv/frame_engine/frame_store.h"
#include "skv/lua/world/diagnostics.h"
#include "skv/lua/world/world.h"
#include "skv/lua/world/host_contract.h"
#include "vm/lua_stack_values.h"

namespace skv::lua {

namespace {

using Clock = std::chrono::steady_clock;

// Calls the function below `nargs` arguments; the results are left on the
// stack from `base + 1`, or the Lua error's text is answered. A script
// stopped by the watchdog could not report itself: with a name, the stop
// goes to the dev log under it.
std::optional<std::string> call(World& world, int nargs, const char* stop_label = nullptr) {
    ScriptDeadline deadline(world.vm());
    auto ran = protected_call(world.state(), nargs, LUA_MULTRET);
    if (!ran) {
        if (stop_label && ran.error().stopped) report_host_call_error(world, stop_label, ran.error());
        return ran.error().text();
    }
    return std::nullopt;
}

bool first_truth(lua_State* L, int base) { return lua_gettop(L) > base && lua_toboolean(L, base + 1) != 0; }

// Calls a global with the arguments `push` pushes and reads the first
// result by Lua truth; false when it is missing or fails.
template <class Push>
bool call_for_flag(World& world, const char* name, Push&& push, std::optional<std::string>* error = nullptr) {
    lua_State* L = world.state();
    StackGuard guard(L);
    if (!push_global_function(L, name)) return false;
    int base = lua_gettop(L) - 1;
    int nargs = push(L);
    auto failed = call(world, nargs, error ? nullptr : name);
    if (failed) {
        if (error) *error = std::move(failed);
        return false;
    }
    return first_truth(L, base);
}

}  // namespace

const char* widget_input_kind(const WidgetInput& input) {
    static constexpr const char* kKinds[] = {"click", "text", "enter", "escape", "focus", "value", "scroll", "scrollrows"};
    return kKinds[input.index()];
}

bool send_mouse_input(World& world, const std::string& kind, const std::optional<std::string>& frame_id,
                      const std::string& button, float a, float b) {
    auto start = Clock::now();
    bool taken = call_for_flag(world, bootstrap_global::kMouseInput, [&](lua_State* L) {
        push_text(L, kind);
        if (frame_id) push_text(L, *frame_id);
        else lua_pushnil(L);
        push_text(L, button);
        if (kind == "up") lua_pushboolean(L, a != 0);
        else lua_pushnumber(L, a);
        lua_pushnumber(L, b);
        return 5;
    });
    if (taken && kind != "move") {
        world.record_cpu_sample("Mouse: " + frame_id.value_or("world") + ":" + kind, elapsed_ms(Clock::now() - start), 0);
    }
    return taken;
}

bool send_widget_input(World& world, const std::string& frame_id, const WidgetInput& input) {
    auto start = Clock::now();
    const char* kind = widget_input_kind(input);
    std::optional<std::string> error;
    bool taken = call_for_flag(
        world, bootstrap_global::kWidgetInput,
        [&](lua_State* L) {
            push_text(L, frame_id);
            lua_pushstring(L, kind);
            std::visit(
                [&](const auto& value) {
                    using T = std::decay_t<decltype(value)>;
                    if constexpr (std::is_same_v<T, WidgetText>) push_text(L, value.text);
                    else if constexpr (std::is_same_v<T, WidgetValue>) lua_pushnumber(L, value.value);
                    else if constexpr (std::is_same_v<T, WidgetScroll>) lua_pushnumber(L, value.fraction);
                    else if constexpr (std::is_same_v<T, WidgetScrollRows>) lua_pushnumber(L, value.rows);
                    else lua_pushnil(L);
                },
                input);
            return 3;
        },
        &error);
    if (error) {
        world.stores().queues.log_records.push(VmLogRecord{
            format_utc_time_of_day(), "Error in " + frame_id + " " + kind + " handler: " + *error,
            DevLogCategory{DevLogCategory::LuaError{}}});
        return true;
    }
    if (taken) world.record_cpu_sample("Widget: " + frame_id + ":" + kind, elapsed_ms(Clock::now() - start), 0);
    return taken;
}

bool send_hyperlink_input(World& world, const std::string& kind, const std::string& frame_id, const std::string& link,
                          const std::string& text, const std::string& button,
                          const std::optional<HyperlinkRegion>& region) {
    auto start = Clock::now();
    bool taken = call_for_flag(world, bootstrap_global::kHyperlinkInput, [&](lua_State* L) {
        for (const std::string* argument : {&kind, &frame_id, &link, &text, &button}) push_text(L, *argument);
        if (region) push_text(L, region->font_string_id);
        else lua_pushnil(L);
        lua_pushnumber(L, region ? region->left : 0);
        lua_pushnumber(L, region ? region->bottom : 0);
        lua_pushnumber(L, region ? region->width : 0);
        lua_pushnumber(L, region ? region->height : 0);
        return 10;
    });
    if (taken) {
        world.record_cpu_sample("Mouse: " + frame_id + ":hyperlink" + kind, elapsed_ms(Clock::now() - start), 0);
    }
    return taken;
}

std::uint64_t set_modifiers(World& world, const ModifierState& modifiers) {
    lua_State* L = world.state();
    StackGuard guard(L);
    if (!push_global_function(L, bootstrap_global::kSetModifiers)) return 0;
    int base = lua_gettop(L) - 1;
    for (bool down : {modifiers.left_shift, modifiers.right_shift, modifiers.left_control, modifiers.right_control,
                      modifiers.left_alt, modifiers.right_alt}) {
        lua_pushboolean(L, down ? 1 : 0);
    }
    if (call(world, 6) || lua_gettop(L) <= base) return 0;
    return count_at(L, base + 1).value_or(0);
}

std::pair<std::uint64_t, bool> keyboard_focus_state(World& world) {
    lua_State* L = world.state();
    StackGuard guard(L);
    if (!push_global_function(L, bootstrap_global::kKeyboardFocusState)) return {0, false};
    int base = lua_gettop(L) - 1;
    if (call(world, 0) || lua_gettop(L) <= base) return {0, false};
    auto counter = count_at(L, base + 1);
    if (!counter) return {0, false};
    return {*counter, lua_gettop(L) > base + 1 && lua_toboolean(L, base + 2) != 0};
}

bool edit_box_mouse_select(World& world, const std::string& edit_box_id, std::uint64_t anchor, std::uint64_t cursor) {
    return call_for_flag(world, bootstrap_global::kEditBoxMouseSelect, [&](lua_State* L) {
        push_text(L, edit_box_id);
        lua_pushnumber(L, static_cast<double>(anchor));
        lua_pushnumber(L, static_cast<double>(cursor));
        return 3;
    });
}

std::uint64_t fire_size_changed_scripts(World& world, const FrameLayoutDag& frames, const LayoutResult& layout) {
    struct Change {
        const std::string* id;
        float width;
        float height;
    };
    std::vector<Change> changes;
    auto& reported = world.reported_frame_sizes();
    for (const auto& [id, rect] : layout.rects) {
        const FrameRecord* record = frames.find(id);
        if (!record) continue;
        if (std::find(record->scripts.begin(), record->scripts.end(), "OnSizeChanged") == record->scripts.end()) continue;
        float scale = std::max(rect.scale, 0.000001f);
        float width = rect.width / scale;
        float height = rect.height / scale;
        auto [slot, inserted] = reported.try_emplace(id, width, height);
        std::pair<float, float> earlier = slot->second;
        slot->second = {width, height};
        if (inserted || std::fabs(width - earlier.first) > 0.01f || std::fabs(height - earlier.second) > 0.01f) {
            changes.push_back({&id, width, height});
        }
    }
    std::uint64_t fired = 0;
    for (const Change& change : changes) {
        bool taken = call_for_flag(world, bootstrap_global::kFireScript, [&](lua_State* L) {
            push_text(L, *change.id);
            lua_pushliteral(L, "OnSizeChanged");
            lua_pushnumber(L, change.width);
            lua_pushnumber(L, change.height);
            return 4;
        });
        fired += taken ? 1 : 0;
    }
    return fired;
}

}  // namespace skv::lua
