#pragma once
// The Lua world host: one Lua 5.1 state, the data its native functions
// answer from (stores shared with those functions, which outlive every Lua
// state of the World), and the bookkeeping the application shows about the
// state. The World belongs to one thread; its stores are guarded because
// the host functions share them, also with the worker threads that set up
// the next state ahead and close replaced ones (each owns the state it
// touches).

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "skv/casc/api_documentation_records.h"
#include "skv/core/chat_settings.h"
#include "skv/core/display_settings.h"
#include "skv/core/edit_mode.h"
#include "skv/core/recorded_calls.h"
#include "skv/core/recorded_values.h"
#include "skv/core/game_type.h"
#include "skv/frame_engine/font_store.h"
#include "skv/lua/vm/chunk_cache.h"
#include "skv/lua/vm/cpu_samples.h"
#include "skv/lua/vm/debug_chunk.h"
#include "skv/lua/world/diagnostics.h"
#include "skv/lua/vm/lua_vm.h"
#include "skv/lua/world/world_store.h"

namespace skv {
class OnDemandPlanner;
struct Db2GameCatalog;
struct EngineWorldState;
}  // namespace skv

namespace skv::lua {

struct VisibleSyncMemo;

// The API documentation of the mounted client, as the host functions read it.
// A documented function as the mounted install delivers it.
struct DocumentedFunction {
    std::string name;
    std::vector<std::string> default_returns;
    std::optional<std::string> namespace_name;
};

struct ApiDocStore {
    std::vector<DocumentedConstant> constants;
    std::unordered_map<std::string, std::vector<std::string>> signatures;
    std::unordered_map<std::string, std::vector<std::string>> global_functions;
    std::unordered_map<std::string, std::vector<std::string>> widget_methods;
    std::set<std::string> namespaces;
    std::map<std::string, std::map<std::string, std::int64_t>> enums;
    std::set<std::string> events;
    std::set<std::string> undefined_types;
    bool authoritative = false;
};

struct RecordedLocales {
    std::vector<RecordedLocale> locales;
    std::vector<RecordedLocale> all_locales;
};

struct BlizzardBindingBody {
    std::string name;
    std::string text;
    std::int64_t line = 0;
    std::string file;
    bool run_on_up = false;
};

struct PlayerBindings {
    std::vector<std::pair<std::string, std::string>> bindings;  // (key, command)
    std::uint32_t binding_set = 1;                              // 1 account, 2 character
};

struct ChatSettingsStore {
    ChatSettings settings;
    // Whether the settings came from the install.
    bool loaded = false;
    // Raised by every replacement from the host. A Lua state writes only
    // while the store holds the generation it read, so a state started
    // before an import can't put its old windows over the imported ones.
    std::uint64_t generation = 0;
};

struct EditModeStore {
    EditModeState state;
    bool dirty = false;
};

using TextMap = std::map<std::string, std::string>;

using SharedGameCatalog = std::shared_ptr<const Db2GameCatalog>;

struct WorldStores {
    // Starts with an empty game catalog.
    WorldStores();

    RwStore<ApiDocStore> api_docs;
    // Replaced whole when a mounted install is applied; host functions read
    // the catalog that is current at each call and never keep it.
    RwStore<SharedGameCatalog> game_catalog;
    DiagnosticQueues queues;
    RwStore<DisplaySettings> display_metrics;
    RwStore<TextMap> imported_cvars;
    RwStore<TextMap> session_cvars;
    RwStore<TextMap> recorded_cvar_defaults;
    RwStore<std::map<std::string, EngineValue>> recorded_engine_values;
    RwStore<std::map<std::string, double>> recorded_engine_constants;
    RwStore<std::map<std::string, std::map<std::string, double>>> recorded_enums;
    RwStore<std::map<std::string, std::map<std::string, double>>> recorded_constant_tables;
    RwStore<std::map<std::string, TextMap>> recorded_constant_strings;
    RwStore<RecordedLocales> recorded_locales;
    RwStore<std::vector<std::string>> recorded_graphics_apis;
    RwStore<std::optional<RecordedSpellDiminish>> recorded_spell_diminish;
    RwStore<std::unordered_map<std::uint32_t, std::vector<RecordedSpecialization>>> recorded_class_specs;
    RwStore<RecordedCalls> recorded_engine_calls;
    RwStore<std::optional<std::map<std::string, EngineValue>>> recorded_static_constants;
    RwStore<std::optional<std::string>> client_target;
    RwStore<TextMap> recorded_global_strings;
    RwStore<std::vector<std::pair<std::string, std::string>>> modified_clicks;
    RwStore<std::vector<std::pair<std::string, std::string>>> custom_binding_types;
    RwStore<std::vector<BlizzardBindingBody>> blizzard_binding_bodies;
    RwStore<PlayerBindings> player_bindings;
    RwStore<std::optional<std::string>> client_version;
    // The planner of Blizzard's load-on-demand addons; set by every load.
    RwStore<std::shared_ptr<const OnDemandPlanner>> on_demand_planner;
    FlagStore show_blizzard_error_frame;
    RwStore<EditModeStore> edit_mode;
    RwStore<ChatSettingsStore> chat_settings;
    // The install's binding list: (command or "HEADER_" + header, category).
    RwStore<std::vector<std::pair<std::string, std::string>>> binding_commands;
    // (command, binding context name) in the bindings file's order.
    RwStore<std::vector<std::pair<std::string, std::string>>> binding_contexts;
    // The fonts and text measurements of the frame engine, shared with the
    // application's game screen. Measuring fills its caches, so every use
    // takes the write lock: it is a mutex in effect.
    RwStore<FontStore> font_cache;
};

// How the World's first Lua state starts.
enum class FirstVm : std::uint8_t {
    // Set up at once.
    SetUp,
    // A plain state (the standard libraries, no host functions, no
    // bootstrap) until the first hot reload sets up a real one: for a run
    // that reloads before it runs anything in the World, so that it sets up
    // one state rather than two. The steps that fill a set-up state skip it.
    Deferred,
};

class World {
public:
    // A World whose first Lua state is set up with `bootstrap_source` (run as
    // the chunk "SKV_Bootstrap.lua") and a default world state. A bootstrap
    // that does not run is fatal. With a chunk folder, compiled chunks are
    // kept there for the next start.
    explicit World(std::string bootstrap_source, std::optional<ChunkCacheFolder> chunk_folder = std::nullopt,
                   FirstVm first_vm = FirstVm::SetUp);
    // The same with the program's own bootstrap, which the World reads where
    // the program holds it rather than keeping a copy of its megabyte.
    struct ProgramBootstrap {};
    World(ProgramBootstrap, std::optional<ChunkCacheFolder> chunk_folder, FirstVm first_vm);
    // Waits for the state being set up or closed in the background.
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    LuaVm& vm() { return *vm_; }
    lua_State* state() { return vm_->state(); }
    WorldStores& stores() { return stores_; }

    // Whether the state is set up: false only for a deferred first state.
    bool bootstrapped() const { return bootstrapped_; }
    std::uint64_t vm_generation() const { return vm_generation_; }
    // The last reload's time: the state's own rebuild until the load that
    // made it finishes and sets the whole reload's.
    double vm_reload_ms() const { return vm_reload_ms_; }
    void set_vm_reload_ms(double ms) { vm_reload_ms_ = ms; }
    // The Lua state's heap as it is now (collectgarbage("count")).
    std::uint32_t vm_memory_kb() const;
    double simulated_time() const { return simulated_time_; }
    void advance_simulated_time(double seconds) { simulated_time_ += seconds; }
    std::chrono::steady_clock::time_point clock_origin() const { return clock_origin_; }

    bool blizzard_ui() const { return blizzard_ui_; }
    void set_blizzard_ui(bool loaded) { blizzard_ui_ = loaded; }
    GameType game_type() const { return game_type_; }
    void set_game_type(GameType game) { game_type_ = game; }

    CapturedCrash& last_crash() { return last_crash_; }
    // How many crashes this World has captured since it was made; the one
    // `last_crash` holds is the last of them, so a reader that noted the
    // count can tell a crash that came since from one that came before.
    std::uint64_t crashes_captured() const { return crashes_captured_; }
    // Takes a crash caught while the addons' code ran: its message, and
    // its stack when one was read (without one the stack before stays).
    // Blizzard's own crash never takes the place of an addon's: the crash
    // the developer is shown is the addon's latest.
    void capture_crash(std::string message, std::vector<CapturedFrame> frames, bool blizzard = false);
    // Names, beside each frame in the bootstrap's chunk, its file and line,
    // where this world runs the built bootstrap: another has no such map.
    void name_bootstrap_places(std::vector<CapturedFrame>& frames) const;
    bool holds_addon_crash() const { return last_crash_.error_message.has_value() && !last_crash_.blizzard; }
    std::vector<ConflictRecord>& conflicts() { return conflicts_; }
    std::unordered_map<std::string, std::int64_t>& per_state_values() { return per_state_values_; }
    CpuSamples& cpu_samples() { return cpu_samples_; }
    const std::map<std::string, std::string>& slash_aliases() const { return slash_aliases_; }
    ChunkCache& chunk_cache() { return *chunks_; }
    // The size each frame with an OnSizeChanged script had at the last
    // layout pass, as fire_size_changed_scripts compared it; it belongs to
    // the current Lua state.
    std::unordered_map<std::string, std::pair<float, float>>& reported_frame_sizes() { return reported_frame_sizes_; }

    // Replaces the Lua state with a freshly set-up one; returns the
    // milliseconds it took. The state prepare_next_vm set up is taken when
    // the inputs its bootstrap read still hold; the replaced state is closed
    // on a worker thread.
    double hot_reload_vm(const EngineWorldState& world_state);
    // The same for a deferred first state, whose place the new one takes
    // under its generation: the first real state is generation 1 whether it
    // was set up at once or once the install was mounted.
    double set_up_deferred_vm(const EngineWorldState& world_state);
    // For a process that ends after its next reload: the state that reload
    // replaces gives its memory back whole instead of being closed (see
    // LuaVm::skip_close_on_destroy), so the next state's set-up writes into
    // regions already mapped, and nothing frees the old objects one by one.
    void drop_replaced_states_whole() { drop_replaced_whole_ = true; }
    // Starts setting up the next reload's Lua state on a worker thread,
    // unless one for the present inputs is there or on its way. Until the
    // reload takes it, whatever its bootstrap prints or logs waits in queues
    // of its own.
    void prepare_next_vm();

    // A World for a next state set up ahead further than its bootstrap (with
    // addons loaded into it on a worker thread, as a reload would load
    // them), to be adopted by this World's next reload. It starts with no
    // Lua state (its first reload, on the worker, makes one), shares this
    // World's stores, chunk cache and clock, and
    // keeps its own queues and its own copies of the stores that Lua code
    // writes (session CVars, Edit Mode and chat settings, the on-demand
    // planner, the error-frame switch), so that nothing it runs reaches this
    // World before the adoption. Made on this World's thread.
    std::unique_ptr<World> make_ahead_world() const;
    // Whether what the ahead World read of the shared stores, and the stores
    // it copied, still hold here as they did when it was made.
    bool ahead_inputs_hold(const World& ahead) const;
    // Takes the ahead World's Lua state, with what belongs to it (its
    // queued lines, CPU samples, conflicts, written stores), in place of
    // the current one, as a reload that set up that state itself would
    // leave it; returns the milliseconds it took. Checked first with
    // ahead_inputs_hold. The ahead World is left with no state: it is only
    // fit to be destroyed.
    double adopt_ahead_world(World&& ahead);
    // Maps and writes the memory for the state's next `bytes` of small
    // blocks; for an ahead World on its worker, so that the reload that
    // adopts its state runs the developer's addons into memory that takes
    // no page fault.
    void touch_memory_in_advance(std::size_t bytes) { vm_->touch_memory_in_advance(bytes); }
    // A whole cycle of the collector now.
    void collect_garbage() { vm_->collect_garbage(); }
    void set_collector_pause(int percent) { vm_->set_collector_pause(percent); }
    // For the window's frames while no load runs: once the heap has grown
    // a tenth (at least a few MB) past what the last cycle kept, steps the
    // collector, a cycle over some seconds of frames. The collector's own
    // pace waits for the heap to grow by half before a cycle, and the heap
    // keeps what it once held: an idle window with Blizzard's UI settled
    // 80 MB and more above what the world keeps. Answers whether a cycle
    // ended.
    bool collect_garbage_while_idle();
    // Bytes of the regions the state's small blocks have come from (memory
    // touched in advance counts once a block is carved from it).
    std::size_t vm_region_bytes() const { return vm_ ? vm_->region_bytes() : 0; }

    void record_cpu_sample(const std::string& name, double elapsed_ms, double mem_delta_kb) {
        cpu_samples_.record(state(), name, elapsed_ms, mem_delta_kb);
        if (ahead_) ahead_->samples.push_back({name, elapsed_ms, mem_delta_kb});
    }
    // Empties the samples and resets the state's figures; a failure goes to
    // the dev log.
    void reset_cpu_usage();

    // Runs a chunk under the crash inspector; see run_debug_chunk.
    std::optional<std::string> run_debug_chunk(std::string_view source, const std::string& chunk_name);

    // The queues the VM pump drains.
    std::vector<VmLogRecord> take_pending_log_records() { return stores_.queues.log_records.take(); }
    std::vector<std::string> take_printed_lines() { return stores_.queues.printed_lines.take(); }
    std::vector<AddonMessageRecord> take_pending_addon_messages() { return stores_.queues.addon_messages.take(); }
    // Moves the conflict findings queued during an addon load to the list.
    void collect_pending_conflicts();

    // Store accessors and setters.
    // Replaces the catalog, then refreshes the globals that come from it.
    void set_game_catalog(SharedGameCatalog catalog) {
        stores_.game_catalog.replace(std::move(catalog));
        fill_enum_tables();
    }
    SharedGameCatalog clone_game_catalog() const { return stores_.game_catalog.copy(); }
    std::optional<std::string> lookup_cvar(std::string_view name) const;
    DisplaySettings get_display_metrics() const { return stores_.display_metrics.copy(); }
    // Stores the display and brings UIParent's cached size up to date.
    void set_display_metrics(const DisplaySettings& display);
    void set_session_cvar_value(std::string_view name, std::string value);
    void set_imported_cvars(TextMap cvars);
    void set_recorded_cvar_defaults(const TextMap& defaults);
    void set_script_errors_frame_shown(bool shown) { stores_.show_blizzard_error_frame.set(shown); }
    // Counts the visible syncs of this world, so that each checks its own
    // share of the frames nothing marked as changed.
    std::uint64_t take_visible_sync_round() { return visible_sync_round_++; }
    // While set, the visible sync leaves the change marks in place: a read
    // of the frames changed since a point (sync_frames_changed_since) is
    // still to come and needs every mark since, a hidden frame's too.
    void set_change_marks_kept(bool kept) { change_marks_kept_ = kept; }
    // The visible sync's memo of its last walk (see sync_visible_records).
    VisibleSyncMemo& visible_sync_memo();
    // A read that clears change marks outside the visible sync hides from
    // it which frames changed: its next sync walks every visible frame.
    void forget_visible_sync();
    bool change_marks_kept() const { return change_marks_kept_; }
    void set_client_target(std::optional<std::string> target) { stores_.client_target.replace(std::move(target)); }
    void set_client_version(std::optional<std::string> version) { stores_.client_version.replace(std::move(version)); }
    std::optional<std::string> read_client_version() const { return stores_.client_version.copy(); }
    void set_recorded_locales(std::vector<RecordedLocale> locales, std::vector<RecordedLocale> all_locales) {
        stores_.recorded_locales.replace(RecordedLocales{std::move(locales), std::move(all_locales)});
    }
    void set_binding_commands(std::vector<std::pair<std::string, std::string>> commands) {
        stores_.binding_commands.replace(std::move(commands));
    }
    void set_binding_contexts(std::vector<std::pair<std::string, std::string>> contexts) {
        stores_.binding_contexts.replace(std::move(contexts));
    }
    void set_modified_clicks(std::vector<std::pair<std::string, std::string>> clicks) {
        stores_.modified_clicks.replace(std::move(clicks));
    }
    void set_custom_binding_types(std::vector<std::pair<std::string, std::string>> types) {
        stores_.custom_binding_types.replace(std::move(types));
    }
    void set_blizzard_binding_bodies(std::vector<BlizzardBindingBody> bodies) {
        stores_.blizzard_binding_bodies.replace(std::move(bodies));
    }
    // With none, the lists are empty and the settings count as not loaded.
    void set_chat_settings(std::optional<ChatSettings> settings);
    std::uint64_t documented_api_count() const {
        return stores_.api_docs.read([](const ApiDocStore& docs) { return docs.signatures.size(); });
    }
    void set_edit_mode_state(EditModeState state);
    std::optional<EditModeState> take_dirty_edit_mode_state();

    std::size_t set_documented_global_functions(
        const std::vector<std::pair<std::string, std::vector<std::string>>>& functions);
    std::size_t set_documented_enums(const std::map<std::string, std::map<std::string, std::int64_t>>& enums);
    std::size_t set_documented_constants(const std::vector<DocumentedConstant>& constants);
    void set_documented_events(const std::vector<std::string>& events);
    void set_undefined_doc_types(const std::vector<std::string>& types);
    // Empties the documentation store; `authoritative` is false again.
    void reset_api_documentation() { stores_.api_docs.replace({}); }
    // Replaces the store with the documented functions, keyed by full name
    // (namespace, ".", name; the bare name without a namespace), makes it
    // authoritative and reruns the stub pass. Returns how many names it holds.
    std::size_t install_api_documentation(const std::vector<DocumentedFunction>& functions);

    // Reruns the bootstrap's documented-stub pass in the current state; its
    // error goes to the dev log.
    void apply_documented_stubs();

private:
    double replace_vm(const EngineWorldState& world_state, bool next_generation);
    struct NextVmKey;
    struct VmWorker;
    // What an ahead World keeps of its making.
    struct AheadRecord {
        struct Sample {
            std::string name;
            double elapsed_ms = 0;
            double mem_delta_kb = 0;
        };
        // Its CPU samples in order: the adopting World records them again,
        // into its own running totals.
        std::vector<Sample> samples;
        // The model's store versions when it was made: the shared stores it
        // reads, and the stores it copied.
        std::uint64_t read_versions = 0;
        std::uint64_t session_cvars = 0;
        std::uint64_t edit_mode = 0;
        std::uint64_t chat_settings = 0;
        std::uint64_t on_demand_planner = 0;
        bool error_frame_shown = false;
    };

    struct AheadTag {};
    World(const World& model, AheadTag);
    // `source` views the program's own bootstrap, or is empty and the World
    // runs `owned`.
    World(std::string owned, std::string_view source, std::optional<ChunkCacheFolder> chunk_folder,
          FirstVm first_vm);

    NextVmKey next_vm_key() const;
    void fill_new_vm(const EngineWorldState& world_state);
    void fill_enum_tables();

    // A caller's bootstrap; the program's own is only viewed.
    std::string own_bootstrap_source_;
    std::string_view bootstrap_source_;
    // None only in an ahead World before its first reload and after its adoption.
    std::unique_ptr<LuaVm> vm_;
    std::chrono::steady_clock::time_point clock_origin_;
    std::uint64_t vm_generation_ = 1;
    double vm_reload_ms_ = 0;
    // What the last cycle of collect_garbage_while_idle kept, in KB, and
    // the state it was of; none before its first.
    std::optional<double> idle_kept_kb_;
    std::uint64_t idle_kept_generation_ = 0;
    double simulated_time_ = 0;
    std::uint64_t visible_sync_round_ = 0;
    bool change_marks_kept_ = false;
    std::unique_ptr<VisibleSyncMemo> visible_sync_memo_;
    bool bootstrapped_ = true;
    bool drop_replaced_whole_ = false;
    bool blizzard_ui_ = false;
    GameType game_type_ = GameType::Mainline;

    CapturedCrash last_crash_;
    std::uint64_t crashes_captured_ = 0;
    std::vector<ConflictRecord> conflicts_;
    std::unordered_map<std::string, std::int64_t> per_state_values_;
    CpuSamples cpu_samples_;
    std::map<std::string, std::string> slash_aliases_;
    ChunkCache chunk_cache_;
    // The cache chunks are compiled through: an ahead World's is its model's.
    ChunkCache* chunks_ = &chunk_cache_;
    std::unordered_map<std::string, std::pair<float, float>> reported_frame_sizes_;
    // Set in an ahead World only.
    std::unique_ptr<AheadRecord> ahead_;
    WorldStores stores_;
    // Last, so that its threads are joined before anything they use is gone.
    std::unique_ptr<VmWorker> worker_;
};

}  // namespace skv::lua
