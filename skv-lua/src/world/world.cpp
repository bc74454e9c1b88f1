#include "skv/lua/world/world.h"

#include <lua5.1/lua.hpp>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <system_error>
#include <thread>

#include "skv/casc/game_catalog.h"
#include "skv/core/fatal.h"
#include "skv/core/unicode_text.h"
#include "skv/core/game_type.h"
#include "skv/core/world_state.h"
#include "skv/lua/callbacks/bit_word_callbacks.h"
#include "skv/lua/callbacks/client_store_callbacks.h"
#include "skv/lua/callbacks/doc_callbacks.h"
#include "skv/lua/callbacks/global_copy_callbacks.h"
#include "skv/lua/callbacks/line_list_callbacks.h"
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
#include "world/visible_sync_memo.h"

namespace skv::lua {

namespace {

std::uint32_t memory_kb(const LuaVm& vm) { return static_cast<std::uint32_t>(vm.memory_bytes() / 1024); }

std::unique_ptr<LuaVm> new_lua_state() {
    auto vm = LuaVm::create();
    if (!vm) fatal("Could not create a Lua state: out of memory.");
    return vm;
}

void join(std::thread& thread) {
    if (thread.joinable()) thread.join();
}

// Registers the host functions in a fresh state and runs the bootstrap in it.
// It may run ahead on a worker, with stores that share every value with the
// World's but the queues: what it reads of them is keyed by
// read_store_versions.
void set_up_bootstrap(LuaVm& vm, const WorldStores& stores, ChunkCache& chunk_cache,
                      std::string_view bootstrap_source, bool blizzard_ui, GameType game,
                      std::chrono::steady_clock::time_point clock_origin) {
    lua_State* L = vm.state();
    lua_pushboolean(L, blizzard_ui ? 1 : 0);
    lua_setglobal(L, bootstrap_global::kBlizzardUi);
    // The bootstrap tells the games apart by the key of the client that runs each.
    const std::string_view flavour = client_target_key(client_target_of(game));
    lua_pushlstring(L, flavour.data(), flavour.size());
    lua_setglobal(L, bootstrap_global::kClientFlavor);

    if (auto encoding = register_encoding_functions(L); !encoding) {
        std::cerr << "C_EncodingUtil's callbacks failed to register: " << encoding.error() << '\n';
    }
    const bool built_bootstrap = bootstrap_source == lua::bootstrap_source();
    register_diagnostic_functions(L, stores.queues, clock_origin, built_bootstrap);
    register_doc_callbacks(L, stores);
    register_recorded_callbacks(L, stores);
    register_on_demand_callbacks(L, stores, chunk_cache);
    register_error_frame_switch(L, stores);
    register_game_data_callbacks(L, stores);
    register_frame_callbacks(L, stores);
    register_client_store_callbacks(L, stores);
    register_line_list_callbacks(L);
    register_bit_word_callbacks(L);
    register_global_copy_callbacks(L);
    // A script stopped inside C_SKV.AdvanceTime (a console line, an agent's
    // chunk, a test) would otherwise leave the clock taken until a reload.
    vm.set_stop_reset([](lua_State* state) {
        lua_pushstring(state, bootstrap_global::kAdvancingTime);
        lua_pushnil(state);
        lua_rawset(state, LUA_GLOBALSINDEX);
    });

    // A stopped script's message handler can't run: the stop itself keeps
    // the stack it met, for the failure it causes.
    vm.set_stop_traceback(stack_traceback_text);

    // The bootstrap removes the global; the host's inspectors keep it here.
    keep_debug_library(L);

    auto compiled = built_bootstrap
                        ? run_named_chunk(L, chunk_cache, std::string(kBootstrapChunkName), bootstrap_source,
                                          bootstrap_source_hash())
                        : run_named_chunk(L, chunk_cache, std::string(kBootstrapChunkName), bootstrap_source);
    if (!compiled) fatal("SKV_Bootstrap.lua failed to execute: " + compiled.error().text());
    ScriptDeadline deadline(vm);
    auto ran = protected_call(L, 0, 0);
    if (!ran) fatal("SKV_Bootstrap.lua failed to execute: " + ran.error().text());
    keep_own_library(L);
    if (built_bootstrap) note_own_bridge_functions(L);
}

// The write counts of the stores a bootstrap run may read, summed: a state
// set up ahead is the one the reload would set up while the sum holds. Left
// out are the queues, the font cache (its writes fill measurement caches),
// and the session CVars, the edit-mode layouts and the on-demand planner,
// which running code or every reload write and no bootstrap run reads.
std::uint64_t read_store_versions(const WorldStores& s) {
    return s.api_docs.version() + s.game_catalog.version() + s.display_metrics.version() + s.imported_cvars.version() +
           s.recorded_cvar_defaults.version() + s.recorded_engine_values.version() +
           s.recorded_engine_constants.version() + s.recorded_enums.version() + s.recorded_constant_tables.version() +
           s.recorded_constant_strings.version() + s.recorded_locales.version() + s.recorded_graphics_apis.version() +
           s.recorded_spell_diminish.version() + s.recorded_class_specs.version() + s.recorded_engine_calls.version() +
           s.recorded_static_constants.version() + s.client_target.version() + s.recorded_global_strings.version() +
           s.modified_clicks.version() + s.custom_binding_types.version() + s.blizzard_binding_bodies.version() +
           s.player_bindings.version() + s.client_version.version() + s.chat_settings.version() +
           s.binding_commands.version() + s.binding_contexts.version();
}

// Puts what the earlier queue holds ahead of what the later one holds, so
// that the pump reads the lines of the replaced state before the set-up
// lines of the next one, as they would have come with a state set up at
// the reload.
template <class T>
void queue_ahead(QueueStore<T>& earlier, QueueStore<T>& later) {
    std::vector<T> set_up = later.take();
    for (T& item : earlier.take()) later.push(std::move(item));
    for (T& item : set_up) later.push(std::move(item));
}

}  // namespace

// The inputs of set_up_bootstrap that the World may change between the
// set-up and the reload.
struct World::NextVmKey {
    bool blizzard_ui = false;
    GameType game = GameType::Mainline;
    std::uint64_t store_versions = 0;

    bool operator==(const NextVmKey&) const = default;
};

// The threads that set up the next state and close replaced ones. Each
// thread owns what it builds or closes; `next` is written by `building`
// and read only once it is joined.
struct World::VmWorker {
    struct NextState {
        std::unique_ptr<LuaVm> vm;
        // The queues its host functions push to.
        DiagnosticQueues queues;
    };

    NextVmKey key;
    std::thread building;
    std::optional<NextState> next;
    std::thread closing;

    ~VmWorker() {
        join(building);
        join(closing);
    }

    // Closing a state takes milliseconds that no caller waits for.
    void close(std::vector<std::unique_ptr<LuaVm>> states) {
        join(closing);
        try {
            closing = std::thread([states = std::move(states)]() mutable { states.clear(); });
        } catch (const std::system_error&) {
            // Without a thread the states close here, as the lambda's
            // captures went with the failed start.
        }
    }
};

WorldStores::WorldStores() : game_catalog(std::make_shared<const Db2GameCatalog>()) {}

World::World(std::string bootstrap_source, std::optional<ChunkCacheFolder> chunk_folder, FirstVm first_vm)
    : World(std::move(bootstrap_source), std::string_view(), std::move(chunk_folder), first_vm) {}

World::World(ProgramBootstrap, std::optional<ChunkCacheFolder> chunk_folder, FirstVm first_vm)
    : World(std::string(), lua::bootstrap_source(), std::move(chunk_folder), first_vm) {}

World::World(std::string owned, std::string_view source, std::optional<ChunkCacheFolder> chunk_folder,
             FirstVm first_vm)
    : own_bootstrap_source_(std::move(owned)),
      bootstrap_source_(source.data() != nullptr ? source : std::string_view(own_bootstrap_source_)),
      vm_(new_lua_state()),
      clock_origin_(std::chrono::steady_clock::now()),
      slash_aliases_{{"/reload", "ReloadUI()"}, {"/rl", "ReloadUI()"}, {"/fstack", "FrameStackTooltip_Toggle()"}},
      chunk_cache_(std::move(chunk_folder)), worker_(std::make_unique<VmWorker>()) {
    if (first_vm == FirstVm::Deferred) {
        bootstrapped_ = false;
        return;
    }
    set_up_bootstrap(*vm_, stores_, chunk_cache_, bootstrap_source_, blizzard_ui_, game_type_, clock_origin_);
    fill_new_vm(EngineWorldState{});
    // Nothing the first state's set-up printed or warned reaches the application.
    stores_.queues.log_records.take();
    stores_.queues.printed_lines.take();
}

World::~World() { worker_.reset(); }

VisibleSyncMemo& World::visible_sync_memo() {
    if (!visible_sync_memo_) visible_sync_memo_ = std::make_unique<VisibleSyncMemo>();
    return *visible_sync_memo_;
}

void World::forget_visible_sync() {
    if (visible_sync_memo_) visible_sync_memo_->valid = false;
}

std::uint32_t World::vm_memory_kb() const { return vm_ ? memory_kb(*vm_) : 0; }

bool World::collect_garbage_while_idle() {
    // A step's work for the kilobytes of allocation it stands for: at the
    // window's 20 ticks a second, a cycle over Blizzard's UI takes about
    // twenty seconds and costs each tick well under a millisecond.
    constexpr int kStepKilobytes = 256;
    constexpr double kLeastSlackKb = 4096;
    if (!vm_) return false;
    if (idle_kept_generation_ != vm_generation_) idle_kept_kb_.reset();
    const double heap_kb = static_cast<double>(vm_->memory_bytes()) / 1024.0;
    if (idle_kept_kb_ && heap_kb < *idle_kept_kb_ + std::max(kLeastSlackKb, *idle_kept_kb_ / 10)) return false;
    if (!vm_->step_collector(kStepKilobytes)) return false;
    idle_kept_kb_ = static_cast<double>(vm_->memory_bytes()) / 1024.0;
    idle_kept_generation_ = vm_generation_;
    return true;
}

World::NextVmKey World::next_vm_key() const {
    return NextVmKey{blizzard_ui_, game_type_, read_store_versions(stores_)};
}

void World::prepare_next_vm() {
    VmWorker& worker = *worker_;
    if ((worker.building.joinable() || worker.next) && worker.key == next_vm_key()) return;
    join(worker.building);
    if (worker.next) {
        std::vector<std::unique_ptr<LuaVm>> stale;
        stale.push_back(std::move(worker.next->vm));
        worker.next.reset();
        worker.close(std::move(stale));
    }
    worker.key = next_vm_key();
    WorldStores stores = stores_;
    stores.queues = DiagnosticQueues{};
    try {
        worker.building = std::thread([&next = worker.next, stores = std::move(stores), &chunk_cache = *chunks_,
                                       source = bootstrap_source_, key = worker.key, origin = clock_origin_] {
            try {
                auto vm = LuaVm::create();
                if (!vm) return;
                set_up_bootstrap(*vm, stores, chunk_cache, source, key.blizzard_ui, key.game, origin);
                next = VmWorker::NextState{std::move(vm), stores.queues};
            } catch (...) {
                // Nothing is set up ahead; the reload sets up its own state.
            }
        });
    } catch (const std::system_error&) {
        // No thread to spare: the reload sets up its own state.
    }
}

void World::fill_new_vm(const EngineWorldState& world_state) {
    apply_documented_stubs();
    fill_enum_tables();
    sync_world_state(*this, world_state);
}

void World::apply_documented_stubs() {
    // A deferred first state has no pass to run; the reload that sets up
    // the first real state runs it.
    if (!bootstrapped_) return;
    using bootstrap_global::kApplyDocumentedStubs;
    if (auto applied = call_global(*vm_, kApplyDocumentedStubs); !applied) {
        report_host_call_error(*this, kApplyDocumentedStubs, applied.error());
    }
}

void World::reset_cpu_usage() {
    if (auto reset = cpu_samples_.reset(*vm_); !reset) report_host_call_error(*this, "ResetCPUUsage", reset.error());
}

void World::fill_enum_tables() {
    if (bootstrapped_) lua::fill_enum_tables(*this);
}

double World::hot_reload_vm(const EngineWorldState& world_state) { return replace_vm(world_state, true); }

double World::set_up_deferred_vm(const EngineWorldState& world_state) {
    return replace_vm(world_state, bootstrapped_);
}

double World::replace_vm(const EngineWorldState& world_state, bool next_generation) {
    auto start = std::chrono::steady_clock::now();
    VmWorker& worker = *worker_;
    join(worker.building);
    std::optional<VmWorker::NextState> next = std::move(worker.next);
    worker.next.reset();
    std::vector<std::unique_ptr<LuaVm>> replaced;
    if (bootstrapped_ && drop_replaced_whole_) {
        vm_->skip_close_on_destroy();
        vm_.reset();
    } else if (bootstrapped_) {
        replaced.push_back(std::move(vm_));
    } else {
        // A deferred first state holds the standard libraries alone and
        // closes at once here: its memory, written already, then goes to the
        // state set up next, which spares the system's clearing of a fresh
        // region (a millisecond on a virtual machine).
        vm_.reset();
    }
    // A state whose bootstrap read other inputs than this reload's is thrown away.
    if (next && !(worker.key == next_vm_key())) {
        replaced.push_back(std::move(next->vm));
        next.reset();
    }
    worker.close(std::move(replaced));

    if (next_generation) ++vm_generation_;
    conflicts_.clear();
    per_state_values_.clear();
    reported_frame_sizes_.clear();
    if (next) {
        vm_ = std::move(next->vm);
        queue_ahead(stores_.queues.log_records, next->queues.log_records);
        queue_ahead(stores_.queues.printed_lines, next->queues.printed_lines);
        queue_ahead(stores_.queues.conflicts, next->queues.conflicts);
        queue_ahead(stores_.queues.addon_messages, next->queues.addon_messages);
        stores_.queues = next->queues;
    } else {
        vm_ = new_lua_state();
        set_up_bootstrap(*vm_, stores_, *chunks_, bootstrap_source_, blizzard_ui_, game_type_, clock_origin_);
    }
    bootstrapped_ = true;
    fill_new_vm(world_state);
    vm_reload_ms_ = elapsed_ms(std::chrono::steady_clock::now() - start);
    record_cpu_sample("VM Hot-Reload", vm_reload_ms_, 0);
    return vm_reload_ms_;
}

World::World(const World& model, AheadTag)
    : own_bootstrap_source_(model.own_bootstrap_source_),
      bootstrap_source_(model.bootstrap_source_.data() == model.own_bootstrap_source_.data()
                            ? std::string_view(own_bootstrap_source_)
                            : model.bootstrap_source_),
      clock_origin_(model.clock_origin_),
      bootstrapped_(false), blizzard_ui_(model.blizzard_ui_), game_type_(model.game_type_),
      slash_aliases_(model.slash_aliases_), chunks_(model.chunks_), ahead_(std::make_unique<AheadRecord>()),
      stores_(model.stores_), worker_(std::make_unique<VmWorker>()) {
    const WorldStores& shared = model.stores_;
    ahead_->read_versions = read_store_versions(shared);
    ahead_->session_cvars = shared.session_cvars.version();
    ahead_->edit_mode = shared.edit_mode.version();
    ahead_->chat_settings = shared.chat_settings.version();
    ahead_->on_demand_planner = shared.on_demand_planner.version();
    ahead_->error_frame_shown = shared.show_blizzard_error_frame.get();
    stores_.queues = DiagnosticQueues{};
    stores_.session_cvars = RwStore<TextMap>(shared.session_cvars.copy());
    stores_.edit_mode = RwStore<EditModeStore>(shared.edit_mode.copy());
    stores_.chat_settings = RwStore<ChatSettingsStore>(shared.chat_settings.copy());
    stores_.on_demand_planner = RwStore<std::shared_ptr<const OnDemandPlanner>>(shared.on_demand_planner.copy());
    stores_.show_blizzard_error_frame = FlagStore();
    stores_.show_blizzard_error_frame.set(ahead_->error_frame_shown);
}

std::unique_ptr<World> World::make_ahead_world() const {
    return std::unique_ptr<World>(new World(*this, AheadTag{}));
}

bool World::ahead_inputs_hold(const World& ahead) const {
    if (!ahead.ahead_) return false;
    const AheadRecord& made = *ahead.ahead_;
    return made.read_versions == read_store_versions(stores_) &&
           made.session_cvars == stores_.session_cvars.version() && made.edit_mode == stores_.edit_mode.version() &&
           made.chat_settings == stores_.chat_settings.version() &&
           made.on_demand_planner == stores_.on_demand_planner.version() &&
           made.error_frame_shown == stores_.show_blizzard_error_frame.get();
}

double World::adopt_ahead_world(World&& ahead) {
    auto start = std::chrono::steady_clock::now();
    VmWorker& worker = *worker_;
    join(worker.building);
    std::vector<std::unique_ptr<LuaVm>> replaced;
    replaced.push_back(std::move(vm_));
    // A state set up ahead to its bootstrap only is of no use any more.
    if (worker.next) replaced.push_back(std::move(worker.next->vm));
    worker.next.reset();
    worker.close(std::move(replaced));

    ++vm_generation_;
    vm_ = std::move(ahead.vm_);
    conflicts_ = std::move(ahead.conflicts_);
    per_state_values_ = std::move(ahead.per_state_values_);
    reported_frame_sizes_ = std::move(ahead.reported_frame_sizes_);
    // A crash caught while its addons loaded is the newest one, unless it
    // is Blizzard's and an addon's is held.
    if (ahead.last_crash_.error_message && !(ahead.last_crash_.blizzard && holds_addon_crash())) {
        last_crash_ = std::move(ahead.last_crash_);
        ++crashes_captured_;
    }
    WorldStores& made = ahead.stores_;
    queue_ahead(stores_.queues.log_records, made.queues.log_records);
    queue_ahead(stores_.queues.printed_lines, made.queues.printed_lines);
    queue_ahead(stores_.queues.conflicts, made.queues.conflicts);
    queue_ahead(stores_.queues.addon_messages, made.queues.addon_messages);
    stores_.queues = made.queues;
    // The adopted state's host functions hold these.
    stores_.session_cvars = made.session_cvars;
    stores_.edit_mode = made.edit_mode;
    stores_.chat_settings = made.chat_settings;
    stores_.on_demand_planner = made.on_demand_planner;
    stores_.show_blizzard_error_frame = made.show_blizzard_error_frame;
    bootstrapped_ = true;
    blizzard_ui_ = ahead.blizzard_ui_;
    game_type_ = ahead.game_type_;
    vm_reload_ms_ = elapsed_ms(std::chrono::steady_clock::now() - start);
    // The samples go in the order a reload that set the state up here
    // takes them: its rebuild first, then what the loads recorded.
    record_cpu_sample("VM Hot-Reload", vm_reload_ms_, 0);
    for (const AheadRecord::Sample& sample : ahead.ahead_->samples) {
        if (sample.name == "VM Hot-Reload") continue;
        record_cpu_sample(sample.name, sample.elapsed_ms, sample.mem_delta_kb);
    }
    return vm_reload_ms_;
}

std::optional<std::string> World::run_debug_chunk(std::string_view source, const std::string& chunk_name) {
    ScriptDeadline deadline(*vm_);
    CapturedCrash crash;
    std::optional<std::string> error = lua::run_debug_chunk(*vm_, crash, source, chunk_name);
    // A chunk that doesn't compile never ran: it leaves the crash before.
    if (crash.error_message) {
        name_bootstrap_places(crash.frames);
        last_crash_ = std::move(crash);
        ++crashes_captured_;
    }
    return error;
}

void World::capture_crash(std::string message, std::vector<CapturedFrame> frames, bool blizzard) {
    if (blizzard && holds_addon_crash()) return;
    last_crash_.error_message = std::move(message);
    last_crash_.blizzard = blizzard;
    if (!frames.empty()) {
        last_crash_.frames = std::move(frames);
        name_bootstrap_places(last_crash_.frames);
    }
    ++crashes_captured_;
}

void World::name_bootstrap_places(std::vector<CapturedFrame>& frames) const {
    if (bootstrap_source_ != lua::bootstrap_source()) return;
    for (CapturedFrame& frame : frames) frame.bootstrap_place = bootstrap_place_label(frame.source, frame.line);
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
    // An unchanged display keeps a state set up ahead.
    if (!(stores_.display_metrics.copy() == display)) stores_.display_metrics.replace(display);
    // A deferred first state has no UIParent: the set-up that makes one reads the store.
    if (!bootstrapped_) return;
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
    mark_global_frame_changed(vm_->state(), "UIParent");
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
    // Asked often; a look that finds nothing to take leaves the store's
    // version alone, so a state set up ahead that read the store still holds.
    if (!stores_.edit_mode.read([](const EditModeStore& store) { return store.dirty; })) return std::nullopt;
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
