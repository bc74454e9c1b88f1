#pragma once
// The application object: the one record that holds the running program's
// state (settings, paths, the addons, the install, the Lua world with its
// frame store, the simulated world, the logs and the background jobs). The
// window or a headless run owns it for its whole life and hands it by
// mutable reference to the operations that run on its thread.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/app/companion/companion_import.h"
#include "skv/app/companion/companion_install.h"
#include "skv/app/devlog/devlog.h"
#include "skv/app/model/app_events.h"
#include "skv/app/game_cache/mount_job.h"
#include "skv/app/model/addon_message_queue.h"
#include "skv/app/report/problem_report.h"
#include "skv/app/report/run_report.h"
#include "skv/app/report/test_run_state.h"
#include "skv/app/settings/user_prefs.h"
#include "skv/app/loading/workspace_watcher.h"
#include "skv/app/update/update_state.h"
#include "skv/app/loading/wtf_import.h"
#include "skv/casc/api_documentation_records.h"
#include "skv/casc/definition_source.h"
#include "skv/casc/game_data_cache.h"
#include "skv/casc/install_mount.h"
#include "skv/core/client_target.h"
#include "skv/core/encounter_timelines.h"
#include "skv/core/character_record.h"
#include "skv/frame_engine/frame_store.h"
#include "skv/lua/world/diagnostics.h"
#include "skv/lua/world/simulation_tick.h"

namespace skv {

struct AddonRegistry;
struct AssetRoots;
struct AgentState;
struct AppLoadState;
class WindowLink;
class CachedInstallFiles;
struct CascStorage;
struct EngineWorldState;
class TextureLibrary;

namespace platform {
class FolderPicker;
}

namespace lua {
struct ApiDocs;
class World;
}  // namespace lua

// A line of the emulated chat frame: its text and colour (R, G, B, A).
struct ChatLine {
    std::string text;
    std::array<std::uint8_t, 4> color{};

    bool operator==(const ChatLine&) const = default;
};

// An addon message that a simulated player received, waiting for the
// developer's answer in the Fake players tab.
struct FakePlayerInboxEntry {
    std::string recipient;
    lua::AddonMessageRecord message;
    std::string reply;
};


// One way to answer a loot roll: the roll type the game numbers it by, and
// the label the window shows for it.
struct LootRollChoice {
    std::int32_t roll_type = 0;
    std::string label;
};

// A loot roll waiting for the developer's answer in the Loot Roll window.
struct PendingLootRoll {
    std::uint32_t roll_id = 0;
    std::string item;
    std::vector<LootRollChoice> choices;
    std::uint32_t item_id = 0;
    std::uint32_t item_level = 0;
};

// A roll made in that window: the item's text and the result's.
struct LootRollLogEntry {
    std::string item;
    std::string result;
    bool operator==(const LootRollLogEntry&) const = default;
};

// The newest of each kept in memory.
inline constexpr std::size_t kFakePlayerInboxCap = 50;
inline constexpr std::size_t kCommsLogCap = 1000;
// The emulated chat frame's lines kept; older ones go first.
inline constexpr std::size_t kChatLinesCap = 1000;

// The emulated chat frame's lines and the addon messages sent and received,
// with the simulated players' side of them.
struct MessageLogs {
    std::vector<ChatLine> chat_lines;
    std::vector<lua::AddonMessageRecord> comms_log;
    std::uint64_t comms_dropped_count = 0;
    std::vector<FakePlayerInboxEntry> fake_player_inbox;
    // Addon messages of the simulated players, held until the simulated
    // clock reaches their due time.
    std::vector<PendingAddonMessage> pending_addon_messages;
};

// The mounted install, what was read from it, and the mount under way.
struct InstallState {
    std::string mount_status = "No install mounted";
    // Why the chosen install mounted nothing (MountedInstall's problem).
    std::optional<std::string> mount_problem;
    std::string mounted_client_key;
    std::filesystem::path mounted_client_folder;
    std::shared_ptr<const CascStorage> storage;
    // The mounted install's API documentation as the api_docs tool reads it:
    // built at its first call, dropped with the storage it came from.
    std::shared_ptr<const lua::ApiDocs> api_docs_index;
    std::shared_ptr<CachedInstallFiles> install_files;
    std::optional<GameCacheTarget> cache_target;
    std::map<std::string, DocumentedEnumMembers> documented_enums;
    std::int32_t preset_layout_count = 2;
    std::optional<MountJob> mount_job;
    // How mounts build the game catalog from the install's tables; none
    // builds an empty catalog.
    CatalogBuilder build_catalog;
    // Downloads of table definitions the data folder lacks; none keeps the
    // mount to the local definitions.
    std::optional<DefinitionFetch> fetch_definition;
};

// The companion addon: its installs in the clients, what it recorded in the
// mounted client, and the recorded key bindings by character.
struct CompanionState {
    CompanionManagerState manager;
    CompanionImportStatus import_status;
    std::vector<CharacterRecord> recorded_characters;
    std::map<std::string, RecordedKeyBindings> recorded_bindings;
    // The game's display and UI scale as the companion last recorded them in
    // the mounted client; offered in the resolution picker.
    std::optional<DisplaySettings> recorded_display;
};

// What the window found at start: the newest crash file nobody has
// answered yet, the OpenGL renderer that problem reports name, and the
// settings file's warning (unreadable or invalid, so the defaults apply;
// headless runs print it, the window logs it).
struct StartFindings {
    std::optional<std::filesystem::path> last_crash;
    std::optional<std::string> graphics_description;
    std::optional<std::string> settings_warning;
    // The dev log's row where a headless start's first load began: the rows
    // before it are the start's own (the mount's among them).
    std::uint64_t first_load_row = 0;
};

// The SavedVariables as the Saved tab shows them: the text of the chosen
// root, and why closing the window could not write them (while set the
// window says so, and closing it again closes it without them).
struct SavedVariablesView {
    std::string saved_variables_text;
    std::string saved_variables_root = "_G";
    std::optional<std::string> close_write_error;
};

// The loot roll the Loot Roll window asks about, and the rolls made there,
// newest first.
struct LootRolls {
    std::optional<PendingLootRoll> active_loot_roll;
    std::vector<LootRollLogEntry> loot_roll_log;
};

// How the App is driven: in the window a rescan mounts on a worker thread
// (`windowed`) and a reload request only starts the load, which the frame
// loop then steps (`loads_stepped_by_caller`).
struct RunMode {
    bool windowed = false;
    bool loads_stepped_by_caller = false;
};

struct App {
    // Out of line, where the Lua world and the load state are complete.
    App();
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // The settings as the panels change them, and the copy last read from or
    // written to disk.
    UserPrefs prefs;
    SavedUserPrefs saved_prefs;

    // Paths: the chosen ones run ahead of the ones the last rescan applied.
    std::filesystem::path data_dir;
    std::string chosen_install_path;
    std::string install_path;
    std::string client_target{client_target_key(ClientTarget::Retail)};
    std::string mounted_target{client_target_key(ClientTarget::Retail)};
    std::string chosen_workspace_path;
    std::string workspace_path;
    // Why the last scan of the addon folders failed, when it did: the addons
    // it could not read are then missing, and this says why.
    std::optional<std::string> addon_scan_error;

    // The Lua world and everything the load pipeline keeps beside it (the
    // addon set, the world state, the SavedVariables store, the load job).
    std::unique_ptr<lua::World> world;
    std::unique_ptr<AppLoadState> load;
    FrameLayoutDag frames;
    std::optional<WorkspaceWatcher> workspace_watcher;
    SavedVariablesView saved_variables;

    // The simulated world.
    std::vector<std::string> scenario_profiles;
    LootRolls loot_rolls;

    // Logs.
    DevLog dev_log;
    MessageLogs messages;

    InstallState install;
    CompanionState companion;

    // The game screen's textures, emptied by every load and every applied
    // install; none until the window gives it a way to upload them.
    std::unique_ptr<TextureLibrary> textures;

    // The system's folder picker; tests put one that answers from a queue.
    std::shared_ptr<platform::FolderPicker> folder_picker;
    // The problem report (the crash file it may answer is `last_crash`,
    // below).
    ProblemReport problem_report;

    // The last test run in the window (none before the first run); never
    // saved.
    std::optional<TestRunState> test_run;

    // The agent panel's state, with its workers and the secret store of
    // the providers' keys.
    std::unique_ptr<AgentState> agent;

    StartFindings found_at_start;
    // The self-updater: its settings, checks, download and hand-over.
    UpdateState update;

    // What happened in this frame that the panels learn at the next.
    AppEvents events;

    lua::ScheduledWork scheduled_work;
    std::optional<double> last_frame_time;
    RunMode run_mode;

    // The Scenarios tab's one copy of the world in memory, as its JSON text.
    std::optional<std::string> world_snapshot;
    // The window showing this App, while one does; none in a headless run.
    WindowLink* window = nullptr;
    // The encounter recorded in the real game that the Combat sub-tab
    // replays, and the index of its next step; never saved.
    RecordingStatus recorded_timeline = empty_recording_status();
    std::size_t replay_cursor = 0;

    EngineWorldState& world_state();
    const AddonRegistry& addons() const;
};

// A time-stamped dev-log line.
void push_dev_log(App& app, DevLogCategory category, std::string text);

// The App's addons, its case-insensitive listings and its mounted storage:
// where the game screen and the world read interface files from.
AssetRoots asset_roots_of(const App& app);

// A system line in the game's chat frame; kept in the App's own chat lines
// when the Lua world can't show it.
void show_chat_notice_string(App& app, std::string text, std::array<std::uint8_t, 4> color);


// Moves what the Lua world queued (diagnostics, printed lines, Edit Mode
// changes, requests raised from Lua, addon messages) and what the load
// pipeline logged into the App. Runs after every call into the world.
void pump_vm(App& app);

// Moves the load pipeline's log lines into the dev log.
void drain_load_log(App& app);

}  // namespace skv
