#pragma once
// The load pipeline: turns a request to (re)load the UI into a finished,
// logged-in Lua world. One call of load_addons does one unit of work (the
// whole new-runtime stage, one addon file, one addon's opening or closing,
// the login events, the frame sync), so that the window can spend a frame's
// budget on a load and stay responsive. Load plans are built on the loading
// worker while this thread runs the files of the plans it already has.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "skv/addon_loader/addon_discovery.h"
#include "skv/addon_loader/load_stage_label.h"
#include "skv/addon_loader/loading_worker.h"
#include "skv/app/settings/app_records.h"
#include "skv/app/settings/settings_enums.h"
#include "skv/casc/game_file_cache.h"
#include "skv/core/client_target.h"
#include "skv/core/dev_log_category.h"
#include "skv/core/result.h"
#include "skv/core/world_state.h"
#include "skv/lua/load/addon_load.h"

namespace skv {

namespace lua {
class World;
struct FrameReadPoint;
}
class FrameLayoutDag;
struct BlizzardAhead;

enum class LoadKind : std::uint8_t { HotReload = 0, FullReload = 1, FirstLoad = 2 };

// The answer of one load_addons call.
enum class LoadPoll : std::uint8_t {
    More = 0,
    // The next addon's plan isn't ready: yield the frame.
    Wait = 1,
    // No job, or the job just finished.
    Done = 2,
};

// The addon whose files are being run.
struct AddonLoadCursor {
    lua::AddonLoadContext handle;
    std::shared_ptr<const AddonLoadPlan> plan;
    std::size_t next_step = 0;
    std::chrono::nanoseconds spent{0};
};

struct LoadJob {
    LoadKind kind = LoadKind::HotReload;
    // FullReload: the SavedVariables files it wrote as it took the old
    // state's values, or nothing when writing them failed.
    std::optional<std::uint64_t> saved_variables_files;
    std::optional<AddonLoadCursor> cursor;
    std::optional<ChannelReceiver<PlanMessage>> plans;
    std::string reason;
    std::vector<std::string> addon_order;
    std::vector<std::string> skipped;
    // The compiler's message for each file of a workspace addon that didn't
    // compile: a hot reload with one is no success.
    std::vector<std::string> compile_errors;
    // Whether a hot reload with such a file tells the dev log and the chat
    // it failed: the window's and an agent's do, the headless check's is
    // not a hot reload the developer made.
    bool tells_of_failed_files = true;
    std::optional<SlowestAddonTime> slowest;
    std::chrono::steady_clock::time_point started;
    LoadDurations durations;
    std::size_t next = 0;
    // The Lua state's region bytes when it took a state set up ahead.
    std::optional<std::size_t> adopted_region_bytes;
    // Where the read of every frame that the state set up ahead made left
    // the adopted frame store, when it took one.
    std::shared_ptr<const lua::FrameReadPoint> frames_read_ahead;
    // How many addons load before the collector runs a whole cycle: those
    // of Blizzard's, in a load that loads them itself.
    std::optional<std::size_t> collect_after;
    bool cancel = false;
    // FirstLoad: whether the first Lua state takes Blizzard's UI and the
    // client's flavour from the install.
    bool first_load_with_blizzard_ui = false;
    LoadStage stage = LoadStage::NewRuntime;
};

LoadJob make_hot_reload_job(std::string reason);
// /reload: writes the SavedVariables it takes from the old state (through
// the write_saved_variables hook) before the new state reads them.
LoadJob make_full_reload_job();
// The headless first load. Without Blizzard's UI it runs as the retail
// client without the Blizzard UI set, whatever the install and the settings
// say; with it, the install's set loads when the setting asks for it.
LoadJob make_first_load_job(bool with_blizzard_ui = false);

// What the stage label reads of a running job.
LoadProgress load_progress(const LoadJob& job);

// One dev-log line of the load: a notice of the engine, a loadout notice of
// the workspace, the Lua state rebuilt, an error, or a warning about a UI
// definition that carries its source location.
struct LoadLogLine {
    std::string time;
    DevLogCategory category;
    std::string text;

    bool operator==(const LoadLogLine&) const = default;
};

// The mounted client install as the load reads it.
struct LoadInstall {
    std::shared_ptr<CachedInstallFiles> files;
    // The addon loader's view of the same files.
    std::shared_ptr<AddonFileSource> addon_source;
    // The client folder (install root joined with the client's folder), for
    // the WTF files.
    std::filesystem::path client_folder;
    // Writes the file cache as files.bin of the game-data cache; answers the
    // bytes written. Absent when the install has no game-data cache key.
    std::function<Result<std::uint64_t, std::string>(const GameFileMap&)> write_files_cache;
};

// The install's files as an addon file source; addon_folders is the
// install's own list of its addon folders, when it has one.
std::shared_ptr<AddonFileSource> install_addon_source(
    std::shared_ptr<CachedInstallFiles> files, std::optional<std::vector<std::string>> addon_folders = std::nullopt);

// The reason given for a load-on-demand workspace addon when no workspace
// addon loads at start, so that nothing of the workspace runs.
inline constexpr std::string_view kLoadOnDemandReason = "load on demand";

// What the loadout panel shows of the last load.
struct LoadoutOutcome {
    std::string label;
    std::vector<std::string> addons;
    // (name, load-state reason) of enabled addons that don't load, and of
    // the load-on-demand workspace addons when no workspace addon loads.
    std::vector<std::pair<std::string, std::string>> not_loading;
    std::optional<std::filesystem::path> addons_txt;
    std::optional<std::string> note;
    bool out_of_date_addons_load = true;

    bool operator==(const LoadoutOutcome&) const = default;
};

// The pieces the pipeline drives that belong to other parts of the program.
// Every hook may stay empty: it is then skipped.
struct LoadHooks {
    // Replaces the frame store: only UIParent when Blizzard's UI loads, else
    // the stand-in Blizzard frames.
    std::function<void(bool blizzard_ui)> replace_frame_store;
    // Swaps the frame store with the one a state set up ahead made: the
    // replaced store is left in the argument, to be let go of off this
    // thread (freeing tens of thousands of records takes a while).
    std::function<void(FrameLayoutDag&)> adopt_frame_store;
    // Empties the texture caches and renews the game screen's view record.
    std::function<void()> reset_screen_state;
    // Reads the frames an addon's load made into the frame store.
    lua::FrameListReader read_frames;
    // Mirrors the Lua frames into the frame store.
    std::function<void(lua::World&)> sync_frames;
    // Mirrors only the Lua frames changed since a read of every frame left
    // the store at the point (see lua::sync_frames_changed_since); answers
    // false, having read nothing, when sync_frames must read them all.
    std::function<bool(lua::World&, const lua::FrameReadPoint&)> sync_changed_frames;
    std::function<void()> pump_vm;
    // A system line in the emulated chat frame (colour #4DD3FC).
    std::function<void(const std::string&)> chat_notice;
    std::function<void()> run_tests;
    // Called after every rebuilt Lua state, before anything loads into it.
    std::function<void(lua::World&)> after_vm_rebuild;
    // A /reload's write of the SavedVariables just taken from the replaced
    // state: the number of files written, or nothing when the write failed.
    std::function<std::optional<std::uint64_t>()> write_saved_variables;
};

// The part of the application object that the pipeline reads and writes.
struct AppLoadState {
    explicit AppLoadState(lua::World& world) : world(world) {}

    lua::World& world;
    EngineWorldState world_state;
    std::optional<LoadJob> job;

    AddonRegistry registry;
    // Enable changes that addon code made this run, kept until exit.
    std::map<std::string, bool> run_enable_changes;
    bool load_blizzard_ui = true;
    // The client target's key ("retail", "forever", ...).
    std::string client_target{client_target_key(ClientTarget::Retail)};
    std::optional<LoadInstall> install;

    std::vector<std::string> load_errors;
    std::size_t workspace_error_count = 0;
    std::vector<std::string> blizzard_ui_errors;
    std::string last_summary;
    std::optional<LoadTimings> last_timings;
    // Variable name to Lua source, run into every new Lua state.
    std::map<std::string, std::string> saved_variables;
    std::filesystem::path saved_variables_folder;
    // Variables whose file in the folder didn't load (unreadable, or failing
    // to compile or run): kept aside before the folder is next written.
    std::set<std::string> saved_variables_to_keep;
    // Variables the developer gave a value (or none) outside the running
    // addons: the next new Lua state loads them from the store, as the game
    // loads them from disk at login, rather than carrying over what the old
    // state still holds.
    std::set<std::string> saved_variables_replaced;
    // The Lua state (by generation) whose interface has unloaded: its
    // addons heard the logout events, which the client fires once.
    std::optional<std::uint64_t> unloaded_vm;
    std::shared_ptr<PlanCache> plan_cache = std::make_shared<PlanCache>();
    std::shared_ptr<CaseInsensitivePaths> path_cache = std::make_shared<CaseInsensitivePaths>();

    // Loadouts: the folder of saved loadouts (none: no saved loadouts), the
    // choice in effect, its two context texts and what the previous load used.
    std::optional<std::filesystem::path> loadouts_folder;
    std::vector<SavedLoadout> saved_loadouts;
    // With no choice stored or given for the session, only the workspace addon loads.
    LoadoutChoice loadout_choice = LoadoutChoice::workspace();
    // A choice for this session only (the command line's, an agent's): it
    // goes before the stored one until a choice is stored.
    std::optional<LoadoutChoice> session_loadout;
    std::pair<std::string, std::string> loadout_context;
    std::optional<std::string> loadout_key;
    std::map<std::string, bool> loadout_editor_choices;
    std::map<std::string, bool> loadout_editor_extra;
    LoadoutOutcome loadout_outcome;

    bool run_tests_after_load = false;
    // Whether every finished load starts setting up the next reload's Lua
    // state on a worker, for a session whose reloads must answer fast. The
    // set-up state costs the memory of a second state while it waits.
    bool next_vm_ahead = false;
    // With Blizzard's UI, the next state is set up ahead with Blizzard's
    // addons loaded; a reload takes it while what it was made from holds.
    std::shared_ptr<BlizzardAhead> blizzard_ahead;
    // The last one taken, with the frame store it replaced: the next one's
    // worker lets go of them.
    std::shared_ptr<BlizzardAhead> taken_ahead;
    // The Lua memory regions the last reload that took a state set up ahead
    // carved after taking it (the developer's addons, the login events):
    // the next state set up ahead touches as much in advance on its worker.
    std::size_t reload_region_bytes = 0;
    // A files.bin write that failed, kept to be written at the next load.
    std::optional<GameFileMap> unsaved_files_cache;

    std::vector<LoadLogLine> dev_log;
    LoadHooks hooks;
};

// Advances the job by one unit of work. With run_to_completion the next
// plan is awaited; without, a plan not yet built answers Wait.
LoadPoll load_addons(AppLoadState& app, bool run_to_completion);

// What one window frame may spend on a load.
inline constexpr std::chrono::nanoseconds kLoadFrameBudget{16'000'000};

// The window's driver: steps the job until it is done, waits for a plan or
// the budget has passed (checked after each unit). Answers the last poll.
LoadPoll step_load_within(AppLoadState& app, std::chrono::nanoseconds budget);

// Starts setting up the next reload's state ahead from what the world holds
// now: with Blizzard's UI up to where Blizzard's addons have loaded (unless
// a load is under way, whose end does it), else up to the bootstrap.
void prepare_next_reload(AppLoadState& app);

// Stops setting up reloads' states ahead, for a session that is ending: the
// worker leaves Blizzard's addons it hasn't loaded yet, and none starts again.
void stop_reloads_ahead(AppLoadState& app);

// Headless: runs the job to the end.
void run_load_to_completion(AppLoadState& app);

// The SavedVariables that the registry's addons declare, per account and
// per character, whether they load or not: a file of any other name is
// kept in the store but never runs.
std::set<std::string> declared_saved_variable_names(const AddonRegistry& registry);

// Takes the values the addons hold now into the SavedVariables store, as
// writing them to disk reads them, without writing anything: every name in
// the store and every name an enabled addon declares that the world holds,
// except the replaced ones, whose stored value stands.
void capture_saved_variables(AppLoadState& app);

// Before the SavedVariables are written, the addons hear what the client
// fires as its interface unloads (lua::fire_logout_events), once per Lua
// state, so that they finish their saved data; `closing_client` tells a
// close from a /reload.
void unload_interface(AppLoadState& app, bool closing_client);

// The workspace addon: the first workspace addon in name order that the load
// loads (enabled, not load-on-demand and not refused), else the first
// workspace addon, else none.
const AddonEntry* workspace_addon(const AddonRegistry& registry);

// The registry name of workspace_addon, else "workspace".
std::string workspace_addon_name(const AddonRegistry& registry);

// The interface number of a version text "major.minor.patch[.more]", each
// part an unsigned 32-bit number with an optional leading "+".
std::optional<std::string> parse_dotted_version(std::string_view version);

}  // namespace skv
