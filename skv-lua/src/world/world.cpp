#include "skv/lua/world/world.h"

#include <lua5.1/lua.hpp>

#include <algorithm>
#include <cmath>
#include <iostream>

#include "skv/casc/game_catalog.h"
#include "skv/core/fatal.h"
#include "skv/core/unicode_text.h"
#include "skv/core/game_type.h"
#include "skv/core/world_state.h"
#include "skv/lua/callbacks/client_store_callbacks.h"
#include "skv/lua/callbacks/doc_callbacks.h"
#include "skv/lua/vm/encoding.h"
#include "skv/lua/vm/lua_calls.h"
#include "skv/lua/vm/lua_snippet.h"
#include "skv/lua/world/host_contract.h"
#include "skv/lua/callbacks/game_data_callbacks.h"
#include "skv/lua/callbacks/frame_callbacks.h"
#include "skv/lua/callbacks/on_demand_callbacks.h"
#include "skv/lua/callbacks/recorded_callbacks.h"
#include "skv/lua/frames/frame_bridge.h"
#include "skv/lua/world/bootstrap.h"
#include "skv/lua/world/ui_state_readers.h"
#include "skv/lua/world/world_state_mirror.h"

namespace skv::lua {

namespace {

std::uint32_t memory_kb(const LuaVm& vm) { return static_cast<std::uint32_t>(vm.memory_bytes() / 1024); }

std::unique_ptr<LuaVm> new_lua_state() {
    auto vm = LuaVm::create();
    if (!vm) fatal("Could not create a Lua state: out of memory.");
    return vm;
}

}  // namespace

WorldStores::WorldStores() : game_catalog(std::make_shared<const Db2GameCatalog>()) {}

World::World(std::string bootstrap_source, std::optional<ChunkCacheFolder> chunk_folder)
    : bootstrap_source_(std::move(bootstrap_source)), vm_(new_lua_state()),
      clock_origin_(std::chrono::steady_clock::now()),
      slash_aliases_{{"/reload", "ReloadUI()"}, {"/rl", "ReloadUI()"}, {"/fstack", "FrameStackTooltip_Toggle()"}},
      chunk_cache_(std::move(chunk_folder)) {
    setup_world_vm(EngineWorldState{});
    refresh_vm_memory();
    // Nothing the first state's set-up printed or warned reaches the application.
    stores_.queues.log_records.take();
    stores_.queues.printed_lines.take();
}

void World::refresh_vm_memory() { vm_memory_kb_ = memory_kb(*vm_); }

void World::setup_world_vm(const EngineWorldState& world_state) {
    lua_State* L = vm_->state();
    lua_pushboolean(L, blizzard_ui_ ? 1 : 0);
    lua_setglobal(L, bootstrap_global::kBlizzardUi);
    // The bootstrap tells the games apart by the key of the client that runs each.
    const std::string_view flavour = client_target_key(client_target_of(game_type_));
    lua_pushlstring(L, flavour.data(), flavour.size());
    lua_setglobal(L, bootstrap_global::kClientFlavor);

    if (auto encoding = register_encoding_functions(L); !encoding) {
        std::cerr << "C_EncodingUtil's callbacks failed to register: " << encoding.error() << '\n';
    }
    register_diagnostic_functions(L, stores_.queues, clock_origin_);
    register_doc_callbacks(L, stores_);
    register_recorded_callbacks(L, stores_);
    register_on_demand_callbacks(L, stores_);
    register_error_frame_switch(L, stores_);
    register_game_data_callbacks(L, stores_);
    register_frame_callbacks(L, stores_);
    register_client_store_callbacks(L, stores_);

    // The bootstrap removes the global; the host's inspectors keep it here.
    keep_debug_library(L);

    auto compiled = run_named_chunk(L, chunk_cache_, "SKV_Bootstrap.lua", bootstrap_source_);
    if (!compiled) fatal("SKV_Bootstrap.lua failed to execute: " + compiled.error().text());
    {
        ScriptDeadline deadline(*vm_);
        auto ran = protected_call(L, 0, 0);
        if (!ran) fatal("SKV_Bootstrap.lua failed to execute: " + ran.error().text());
    }
    if (bootstrap_source_ == bootstrap_source()) note_own_bridge_functions(L);
    apply_documented_stubs();
    fill_enum_tables();
    sync_world_state(*this, world_state);
}

void World::apply_documented_stubs() {
    using bootstrap_global::kApplyDocumentedStubs;
    if (auto applied = call_global(*vm_, kApplyDocumentedStubs); !applied) {
        report_host_call_error(*this, kApplyDocumentedStubs, applied.error());
    }
}

void World::reset_cpu_usage() {
    if (auto reset = cpu_samples_.reset(*vm_); !reset) report_host_call_error(*this, "ResetCPUUsage", reset.error());
}

void World::fill_enum_tables() { lua::fill_enum_tables(*this); }

double World::hot_reload_vm(const EngineWorldState& world_state) {
    auto start = std::chrono::steady_clock::now();
    vm_ = new_lua_state();
    ++vm_generation_;
    conflicts_.clear();
    per_state_values_.clear();
    reported_frame_sizes_.clear();
    setup_world_vm(world_state);
    refresh_vm_memory();
    vm_reload_ms_ = elapsed_ms(std::chrono::steady_clock::now() - start);
    record_cpu_sample("VM Hot-Reload", vm_reload_ms_, 0);
    return vm_reload_ms_;
}

std::optional<std::string> World::run_debug_chunk(std::string_view source, const std::string& chunk_name) {
    ScriptDeadline deadline(*vm_);
    return lua::run_debug_chunk(*vm_, last_crash_, source, chunk_name);
}

void World::collect_pending_conflicts() {
    auto pending = stores_.queues.conflicts.take();
    conflicts_.insert(conflicts_.end(), std::make_move_iterator(pending.begin()),
                      std::make_move_iterator(pending.end()));
}

std::optional<std::string> World::lookup_cvar(std::string_view name) const {
    std::string key = unicode::to_lower_full(name);
    for (const RwStore<TextMap>* store :
         {&stores_.session_cvars, &stores_.imported_cvars, &stores_.recorded_cvar_defaults}) {
        auto value = store->read([&](const TextMap& map) -> std::optional<std::string> {
            auto it = map.find(key);
            if (it == map.end()) return std::nullopt;
            return it->second;
        });
        if (value) return value;
    }
    return std::nullopt;
}

namespace {

// A size as frame code sees the host's floats. A value that is not finite
// clears the field, so the frame falls back to its default.
JsonValue float_size(float value) {
    if (!std::isfinite(value)) return JsonValue();
    return JsonValue(lua_number_of_float(value));
}

}  // namespace

void World::set_display_metrics(const DisplaySettings& display) {
    stores_.display_metrics.replace(display);
    float scale = std::isnan(display.ui_scale) ? 0.01f : std::max(display.ui_scale, 0.01f);
    float ui_height = 768.0f / scale;
    float width = display.physical_width == 0 ? 1.0f : static_cast<float>(display.physical_width);
    float height = display.physical_height == 0 ? 1.0f : static_cast<float>(display.physical_height);
    float ui_width = (width / height) * ui_height;
    auto sized = set_fields_of_global(*vm_, "UIParent",
                                      {{frame_field::kWidth, float_size(ui_width)},
                                       {frame_field::kHeight, float_size(ui_height)},
                                       {frame_field::kScale, float_size(display.ui_scale)}});
    if (!sized) report_host_call_error(*this, "UIParent's size", sized.error());
}

void World::set_chat_settings(std::optional<ChatSettings> settings) {
    stores_.chat_settings.write([&](ChatSettingsStore& store) {
        store.loaded = settings.has_value();
        store.settings = settings ? std::move(*settings) : ChatSettings{};
        ++store.generation;
    });
}

void World::set_session_cvar_value(std::string_view name, std::string value) {
    std::string key = unicode::to_lower_full(name);
    stores_.session_cvars.write([&](TextMap& map) { map.insert_or_assign(std::move(key), std::move(value)); });
}

void World::set_imported_cvars(TextMap cvars) {
    // Looked up lower-cased; of two names equal once lower-cased, the later
    // in the map's order wins.
    TextMap lowered;
    for (auto& [name, value] : cvars) lowered.insert_or_assign(unicode::to_lower_full(name), std::move(value));
    stores_.imported_cvars.replace(std::move(lowered));
    stores_.session_cvars.replace({});
}

void World::set_recorded_cvar_defaults(const TextMap& defaults) {
    // The given map is in byte order of the names, so of two names that are
    // equal once lower-cased, the small-letter one comes last and wins.
    TextMap lowered;
    for (const auto& [name, value] : defaults) lowered.insert_or_assign(unicode::to_lower_full(name), value);
    stores_.recorded_cvar_defaults.replace(std::move(lowered));
}

void World::set_edit_mode_state(EditModeState state) {
    stores_.edit_mode.write([&](EditModeStore& store) {
        store.state = std::move(state);
        store.dirty = false;
    });
}

std::optional<EditModeState> World::take_dirty_edit_mode_state() {
    return stores_.edit_mode.write([](EditModeStore& store) -> std::optional<EditModeState> {
        if (!store.dirty) return std::nullopt;
        store.dirty = false;
        return store.state;
    });
}

std::size_t World::set_documented_global_functions(
    const std::vector<std::pair<std::string, std::vector<std::string>>>& functions) {
    std::unordered_map<std::string, std::vector<std::string>> map;
    map.reserve(functions.size());
    for (const auto& [name, defaults] : functions) map.insert_or_assign(name, defaults);
    std::size_t count = map.size();
    stores_.api_docs.write([&](ApiDocStore& docs) { docs.global_functions = std::move(map); });
    apply_documented_stubs();
    return count;
}

std::size_t World::set_documented_enums(const std::map<std::string, std::map<std::string, std::int64_t>>& enums) {
    auto copy = enums;
    stores_.api_docs.write([&](ApiDocStore& docs) { docs.enums = std::move(copy); });
    apply_documented_stubs();
    return enums.size();
}

std::size_t World::set_documented_constants(const std::vector<DocumentedConstant>& constants) {
    auto copy = constants;
    stores_.api_docs.write([&](ApiDocStore& docs) { docs.constants = std::move(copy); });
    apply_documented_stubs();
    return constants.size();
}

std::size_t World::install_api_documentation(const std::vector<DocumentedFunction>& functions) {
    ApiDocStore docs;
    docs.authoritative = true;
    docs.signatures.reserve(functions.size());
    for (const DocumentedFunction& function : functions) {
        std::string full_name = function.name;
        if (function.namespace_name) {
            docs.namespaces.insert(*function.namespace_name);
            full_name = *function.namespace_name + "." + function.name;
        }
        docs.signatures.insert_or_assign(std::move(full_name), function.default_returns);
    }
    std::size_t count = docs.signatures.size();
    stores_.api_docs.replace(std::move(docs));
    apply_documented_stubs();
    return count;
}

void World::set_documented_events(const std::vector<std::string>& events) {
    std::set<std::string> set(events.begin(), events.end());
    stores_.api_docs.write([&](ApiDocStore& docs) { docs.events = std::move(set); });
}

void World::set_undefined_doc_types(const std::vector<std::string>& types) {
    std::set<std::string> set(types.begin(), types.end());
    stores_.api_docs.write([&](ApiDocStore& docs) { docs.undefined_types = std::move(set); });
}

}  // namespace skv::lua
