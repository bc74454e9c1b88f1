#include "skv/lua/world/world_operations.h"
#include "vm/stack_guard.h"

#include <lua5.1/lua.hpp>

#include <charconv>
#include <cmath>
#include <limits>

#include "skv/frame_engine/frame_store.h"
#include "skv/lua/frames/frame_bridge.h"
#include "skv/lua/vm/lua_json_values.h"
#include "skv/lua/vm/lua_snippet.h"
#include "skv/lua/world/world.h"
#include "skv/lua/world/world_state_mirror.h"
#include "vm/lua_stack_values.h"

namespace skv::lua {

namespace {

constexpr const char* kHostChunk = "=world_operations.cpp:1:1";

bool run_code(World& world, const std::string& code, const std::string& chunk, int nresults) {
    lua_State* L = world.state();
    if (!load_text_chunk(L, code, chunk)) return false;
    ScriptDeadline deadline(world.vm());
    return protected_call(L, 0, nresults).has_value();
}

// Calls the function under `nargs` arguments and reads the first result by
// Lua truth; false when the call fails or answers nothing.
bool call_for_truth(World& world, int nargs) {
    lua_State* L = world.state();
    int base = lua_gettop(L) - nargs - 1;
    ScriptDeadline deadline(world.vm());
    if (!protected_call(L, nargs, LUA_MULTRET)) return false;
    return lua_gettop(L) > base && lua_toboolean(L, base + 1) != 0;
}

// The line a probe label names after its last colon: decimal digits with an
// optional leading "+", at least 1 and at most kMaxProbeLine.
std::optional<std::uint64_t> label_line(std::string_view digits) {
    if (digits.starts_with('+')) digits.remove_prefix(1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    std::uint64_t line = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), line);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    if (line < 1 || line > kMaxProbeLine) return std::nullopt;
    return line;
}

bool take_true_global(World& world, const char* name) {
    lua_State* L = world.state();
    StackGuard guard(L);
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_type(L, -1) != LUA_TBOOLEAN || !lua_toboolean(L, -1)) return false;
    lua_pushstring(L, name);
    lua_pushnil(L);
    lua_rawset(L, LUA_GLOBALSINDEX);
    return true;
}

constexpr const char* kStrataNames[] = {"WORLD", "BACKGROUND", "LOW",        "MEDIUM",           "HIGH",
                                        "DIALOG", "FULLSCREEN", "FULLSCREEN_DIALOG", "TOOLTIP"};

}  // namespace

VmLogRecord probe_api_call(World& world, const EngineWorldState& state, const std::string& api_name,
                           const std::string& arguments, const std::string& source_label, const std::string& time) {
    sync_world_state(world, state);
    std::string chunk = "@" + source_label;
    std::string code;
    if (auto colon = source_label.rfind(':'); colon != std::string::npos) {
        if (auto line = label_line(std::string_view(source_label).substr(colon + 1))) {
            chunk = "@" + source_label.substr(0, colon);
            code.assign(*line - 1, '\n');
        }
    }
    code += "local results = { " + api_name + "(" + arguments + ") } return unpack(results)";
    {
        StackGuard guard(world.state());
        (void)run_code(world, code, chunk, 0);
    }
    std::optional<VmLogRecord> newest = world.stores().queues.log_records.take_last();
    std::string call = source_label + " called auto-stubbed " + api_name + "(" + arguments + ")";
    if (newest) {
        const auto* warning = std::get_if<DevLogCategory::UnimplementedApiWarning>(&newest->category.value);
        newest->time = time;
        newest->message = call + " -> returned " + (warning ? warning->default_return : std::string("nil"));
        return std::move(*newest);
    }
    return VmLogRecord{time, call, DevLogCategory{DevLogCategory::UnimplementedApiWarning{api_name, arguments, "nil"}}};
}

AddonUsage read_addon_cpu_and_memory(World& world, const std::string& addon) {
    std::string name = quote_lua_string(addon);
    std::string code = "UpdateAddOnCPUUsage(); UpdateAddOnMemoryUsage(); return GetAddOnCPUUsage(" + name +
                       "), GetAddOnMemoryUsage(" + name + ")";
    lua_State* L = world.state();
    StackGuard guard(L);
    if (!run_code(world, code, kHostChunk, 2)) return {};
    if (!lua_isnumber(L, -2) || !lua_isnumber(L, -1)) return {};
    return {lua_tonumber(L, -2), lua_tonumber(L, -1)};
}

std::vector<AddonUsage> addon_cpu_memory_usage(World& world, const std::vector<std::string>& addons) {
    std::vector<AddonUsage> zeros(addons.size());
    lua_State* L = world.state();
    StackGuard guard(L);
    constexpr const char* kUsage =
        "local names = ... UpdateAddOnCPUUsage() UpdateAddOnMemoryUsage() local out = {} for i = 1, #names do out[i] = "
        "{ GetAddOnCPUUsage(names[i]), GetAddOnMemoryUsage(names[i]) } end return out";
    if (!load_text_chunk(L, kUsage, "SKV_AddonUsage")) return zeros;
    lua_createtable(L, static_cast<int>(addons.size()), 0);
    for (std::size_t i = 0; i < addons.size(); ++i) {
        lua_pushlstring(L, addons[i].data(), addons[i].size());
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    ScriptDeadline deadline(world.vm());
    if (!protected_call(L, 1, 1) || !lua_istable(L, -1)) return zeros;
    int list = lua_gettop(L);
    std::vector<AddonUsage> usage;
    for (std::size_t i = 0; i < addons.size(); ++i) {
        lua_rawgeti(L, list, static_cast<int>(i + 1));
        if (!lua_istable(L, -1)) return zeros;
        lua_rawgeti(L, -1, 1);
        lua_rawgeti(L, -2, 2);
        if (lua_type(L, -2) != LUA_TNUMBER || lua_type(L, -1) != LUA_TNUMBER) return zeros;
        usage.push_back({lua_tonumber(L, -2), lua_tonumber(L, -1)});
        lua_pop(L, 3);
    }
    return usage;
}

SettingsCategoryList list_settings_categories(World& world) {
    lua_State* L = world.state();
    StackGuard guard(L);
    SettingsCategoryList list;
    lua_pushliteral(L, "__SKV_ACTIVE_SETTINGS_CATEGORY");
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (auto active = text_at(L, -1); active && !active->empty()) list.active = std::move(*active);
    lua_pushliteral(L, "__SKV_SETTINGS_CATEGORIES");
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (!lua_istable(L, -1)) return list;
    int categories = lua_gettop(L);
    for (int i = 1;; ++i) {
        lua_rawgeti(L, categories, i);
        if (lua_isnil(L, -1)) break;
        if (lua_istable(L, -1)) {
            int entry = lua_gettop(L);
            SettingsCategory category;
            lua_pushliteral(L, "ID");
            lua_rawget(L, entry);
            if (lua_type(L, -1) == LUA_TNUMBER) {
                double id = lua_tonumber(L, -1);
                if (id >= 0 && id <= std::numeric_limits<std::uint32_t>::max() && std::floor(id) == id) {
                    category.id = static_cast<std::uint32_t>(id);
                }
            }
            lua_pop(L, 1);
            category.name = raw_text_field(L, entry, "name").value_or("");
            lua_pushliteral(L, "frame");
            lua_rawget(L, entry);
            if (lua_istable(L, -1)) {
                auto frame_name = raw_text_field(L, lua_gettop(L), "_name");
                if (frame_name && !frame_name->empty()) category.frame_name = std::move(*frame_name);
            }
            lua_pop(L, 1);
            list.categories.push_back(std::move(category));
        }
        lua_pop(L, 1);
    }
    return list;
}

std::vector<std::string> list_addon_message_prefixes(World& world) {
    lua_State* L = world.state();
    StackGuard guard(L);
    std::vector<std::string> prefixes;
    if (!run_code(world, "return C_ChatInfo.GetRegisteredAddonMessagePrefixes()", kHostChunk, 1)) return prefixes;
    if (!lua_istable(L, -1)) return prefixes;
    int list = lua_gettop(L);
    for (int i = 1;; ++i) {
        lua_rawgeti(L, list, i);
        auto prefix = text_at(L, -1);
        lua_pop(L, 1);
        if (!prefix) break;
        prefixes.push_back(std::move(*prefix));
    }
    return prefixes;
}

bool take_mailbox_close_request(World& world) { return take_true_global(world, "__SKV_MAILBOX_CLOSE_REQUESTED"); }

bool take_auction_house_close_request(World& world) {
    return take_true_global(world, "__SKV_AUCTION_HOUSE_CLOSE_REQUESTED");
}

std::optional<TargetRequest> take_target_request(World& world) {
    lua_State* L = world.state();
    StackGuard guard(L);
    lua_pushliteral(L, "__SKV_TARGET_REQUEST");
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (!lua_istable(L, -1)) return std::nullopt;
    int request = lua_gettop(L);
    lua_pushliteral(L, "__SKV_TARGET_REQUEST");
    lua_pushnil(L);
    lua_rawset(L, LUA_GLOBALSINDEX);
    auto kind = raw_text_field(L, request, "kind");
    if (kind == "player") return TargetRequest{TargetPlayer{}};
    if (kind == "clear") return TargetRequest{TargetClear{}};
    if (kind == "member") {
        return TargetRequest{TargetMember{raw_text_field(L, request, "name").value_or(""),
                                          raw_text_field(L, request, "realm").value_or("")}};
    }
    return std::nullopt;
}

void set_script_errors_frame_shown(World& world, bool shown) {
    world.set_script_errors_frame_shown(shown);
    if (shown) return;
    StackGuard guard(world.state());
    (void)run_code(world, "local f = rawget(_G, 'ScriptErrorsFrame') if type(f) == 'table' and f.Hide then f:Hide() end",
                   kHostChunk, 0);
}

void apply_inspector_edit(World& world, const std::string& frame_id, float width, float height, float scale,
                          std::uint8_t strata, std::uint32_t level, bool shown, float x, float y,
                          FrameLayoutDag& frames) {
    const char* strata_name = kStrataNames[std::min<std::size_t>(strata, 8)];
    std::string fx = lua_float_literal(x);
    std::string fy = lua_float_literal(y);
    std::string code = "for _, f in ipairs(__SKV_FRAMES) do if f._dagId == " + quote_lua_string(frame_id) +
                       " then f._width = " + lua_float_literal(width) + "; f._height = " + lua_float_literal(height) +
                       "; f._scale = " + lua_float_literal(scale) + "; f._strata = " + quote_lua_string(strata_name) +
                       "; f._level = " + std::to_string(level) + "; f._shown = " + (shown ? "true" : "false") +
                       "; if #f._points == 0 then f:SetPoint(\"CENTER\", f._parent or \"UIParent\", \"CENTER\", " + fx +
                       ", " + fy + ") else f._points[1].x = " + fx + "; f._points[1].y = " + fy + "; end end end";
    {
        StackGuard guard(world.state());
        (void)run_code(world, code, kHostChunk, 0);
    }
    if (FrameRecord* record = frames.find(frame_id)) {
        record->width = width;
        record->height = height;
        record->scale = scale;
        record->strata = static_cast<FrameStrata>(std::min<std::uint8_t>(strata, 8));
        record->level = level;
        record->shown = shown;
        if (!record->anchors.empty()) {
            record->anchors.front().x = x;
            record->anchors.front().y = y;
        }
    }
    sync_frames_from_lua(world, frames);
}

std::vector<std::string> sync_visible_frames(World& world, FrameLayoutDag& frames) {
    lua_State* L = world.state();
    StackGuard guard(L);
    std::vector<std::string> ids;
    if (!push_global_function(L, "__SKV_VisibleSyncSet")) return ids;
    {
        ScriptDeadline deadline(world.vm());
        if (!protected_call(L, 0, 1)) return ids;
    }
    if (!lua_istable(L, -1)) return ids;
    int set = lua_gettop(L);
    BridgeFunctions functions = push_bridge_functions(L);
    for (int i = 1;; ++i) {
        lua_rawgeti(L, set, i);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            break;
        }
        if (lua_istable(L, -1)) {
            int frame = lua_gettop(L);
            lua_pushliteral(L, "_shown");
            lua_rawget(L, frame);
            bool hidden = lua_type(L, -1) == LUA_TBOOLEAN && !lua_toboolean(L, -1);
            lua_pop(L, 1);
            if (!hidden) {
                if (auto id = raw_text_field(L, frame, "_dagId")) ids.push_back(std::move(*id));
            }
            read_frame_table(frames, L, frame, functions, true);
        }
        lua_pop(L, 1);
    }
    return ids;
}

bool send_key_input(World& world, const std::string& kind, const std::string& value) {
    lua_State* L = world.state();
    StackGuard guard(L);
    if (!push_global_function(L, "__SKV_KeyInput")) return false;
    lua_pushlstring(L, kind.data(), kind.size());
    lua_pushlstring(L, value.data(), value.size());
    return call_for_truth(world, 2);
}

bool set_edit_mode_bar_enabled(World& world, std::int64_t bar, bool enabled) {
    lua_State* L = world.state();
    StackGuard guard(L);
    if (!push_global_function(L, "__SKV_SetEditModeBarEnabled")) return false;
    lua_pushnumber(L, static_cast<double>(bar));
    lua_pushboolean(L, enabled ? 1 : 0);
    return call_for_truth(world, 2);
}

bool set_edit_mode_system_setting(World& world, std::int64_t system, std::int64_t index, std::int64_t setting,
                                  std::int64_t value) {
    lua_State* L = world.state();
    StackGuard guard(L);
    if (!push_global_function(L, "__SKV_SetEditModeSystemSetting")) return false;
    for (std::int64_t number : {system, index, setting, value}) lua_pushnumber(L, static_cast<double>(number));
    return call_for_truth(world, 4);
}

std::size_t install_widget_doc_defaults(World& world,
                                        const std::vector<std::pair<std::string, DocumentedApiSignature>>& records) {
    std::unordered_map<std::string, std::vector<std::string>> methods;
    for (const auto& [key, signature] : records) methods.insert_or_assign(key, signature.return_defaults);
    std::size_t count = methods.size();
    world.stores().api_docs.write([&](ApiDocStore& docs) { docs.widget_methods = std::move(methods); });
    StackGuard guard(world.state());
    (void)run_code(world, "__SKV_ResetWidgetStubCache()", kHostChunk, 0);
    return count;
}

std::vector<std::pair<std::string, std::string>> get_binding_contexts(World& world) {
    return world.stores().binding_contexts.copy();
}

Result<CompanionImport, std::string> parse_companion_saved_variables(std::string_view text,
                                                                     std::chrono::milliseconds budget) {
    // A state of its own under the usual memory cap and watchdog; the file
    // holds only assignments, so its globals table starts empty and no
    // library can be reached from it.
    auto vm = LuaVm::create();
    if (!vm) return unexpected(std::string("not enough memory for a Lua state"));
    lua_State* L = vm->state();
    lua_newtable(L);
    lua_replace(L, LUA_GLOBALSINDEX);
    auto loaded = load_text_chunk(L, text, "SKV_Companion.lua");
    if (!loaded) return unexpected(loaded.error().text());
    {
        ScriptDeadline deadline(*vm, budget);
        bool previous = vm->set_limit_enforced(true);
        auto ran = protected_call(L, 0, 0);
        vm->set_limit_enforced(previous);
        if (!ran) return unexpected(ran.error().text());
    }
    std::optional<JsonValue> database = read_global_as_json(L, "SKV_CompanionDB");
    std::optional<JsonValue> timelines = read_global_as_json(L, "SKV_RecordedTimelinesDB");
    return import_companion_envelope(database, timelines);
}

}  // namespace skv::lua
