#pragma once
// The developer's settings that survive between runs: `UserPrefs`, kept as
// one JSON object of 47 keys in `user_prefs.json` in the data folder. The
// file is all or nothing: a file that isn't valid JSON of the right shape is
// ignored whole, with a warning, and the defaults apply.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "skv/app/settings/agent_prefs.h"
#include "skv/app/settings/app_records.h"
#include "skv/app/settings/settings_enums.h"
#include "skv/core/client_target.h"
#include "skv/core/display_settings.h"
#include "skv/core/json_fwd.h"

namespace skv {

struct ProfilerSort {
    ProfilerColumn column = ProfilerColumn::Total;
    bool descending = true;

    bool operator==(const ProfilerSort&) const = default;
};

inline constexpr std::string_view kUserPrefsFileName = "user_prefs.json";

// Where the game's launcher installs the game on this system: the first
// run's install folder when none is found.
std::string default_retail_install_path();

// Why the install folder the settings name gives no install when it isn't
// there: "the folder set in SKV (<path>) doesn't exist". A path the user set
// (a typo in a CI job's settings) is named; none for the default, which
// names the launcher's folder until an install is picked, nor for a folder
// that is there or an empty path.
std::optional<std::string> missing_install_folder(std::string_view install_path);

// Member initialisers are the defaults (`default_user_prefs`), except that a
// file lacking `setup_complete` reads it as true.
struct UserPrefs {
    float ui_zoom_factor = 1.2f;
    std::string retail_install_path = default_retail_install_path();
    std::string active_workspace_path;
    bool auto_watch_workspace = true;
    bool show_setpoint_anchors = false;
    bool show_stand_ins = true;
    bool load_blizzard_ui = true;
    bool show_blizzard_error_frame = false;
    std::string client_target{client_target_key(ClientTarget::Retail)};
    DisplaySettings display;
    bool display_follows_game = true;
    ScenarioTab active_scenario_tab = ScenarioTab::CombatLoot;
    BottomTab active_bottom_tab = BottomTab::DevLogConsole;
    DevLogFilterMode dev_log_filter_mode = DevLogFilterMode::All;
    bool show_blizzard_log = false;
    ProfilerSort profiler_sort;
    // Workspace folder -> the Explorer entries expanded in it.
    std::map<std::string, std::set<std::string>> explorer_expanded;
    float bottom_dock_height = 268.0f;
    SidePanelTab activity = SidePanelTab::Workspace;
    bool side_panel_open = true;
    bool inspector_open = true;
    bool bottom_dock_open = true;
    CenterView center_view = CenterView::GameUi;
    std::optional<CanvasView> canvas_view;
    bool code_first = false;
    bool split_stacked = false;
    bool setup_complete = false;
    // Most recent first; the application keeps at most kMaxRecentWorkspaces.
    std::vector<std::string> recent_workspaces;
    std::optional<std::string> character;
    bool check_for_updates = true;
    UpdateChannel update_channel = UpdateChannel::Stable;
    std::optional<std::string> skipped_update;
    std::optional<std::uint64_t> last_update_check;
    std::optional<Permission> companion_permission;
    // "{client target}|{workspace path}" -> the loadout chosen there.
    std::map<std::string, LoadoutChoice> loadouts;
    std::string coding_agent;
    std::string own_agent;
    std::string agent_mode;
    // Addon -> the folder its packages are written to.
    std::map<std::string, std::string> package_out_dirs;
    // Workspace display path -> the requests allowed there.
    std::map<std::string, std::set<std::string>> agent_approvals;
    // Coding agent id -> the model and effort picked for it.
    std::map<std::string, ModelPick> agent_models;
    bool agent_activity_open = false;
    std::string claude_connection;
    std::string claude_key_provider;
    std::string bedrock_region;
    std::string vertex_region;
    std::string vertex_project;

    // Key by key; 32-bit floats numerically, so a NaN never equals anything.
    bool operator==(const UserPrefs&) const = default;
};

inline constexpr std::size_t kMaxRecentWorkspaces = 8;

UserPrefs default_user_prefs();

// The whole text of the settings file, in object or array form, with only
// white space after it; no corrections applied.
JsonResult<UserPrefs> parse_user_prefs_text(std::string_view text);

// The interface zoom's range, the same for the zoom keys and for a read
// file, so that a zoom the keys set survives a restart.
inline constexpr float kMinUiZoom = 0.9f;
inline constexpr float kMaxUiZoom = 1.75f;

// Brings values of a read file back into range: zoom 0.9 .. 1.75, dock height
// 120 .. 800, a plausible display, a canvas view with zoom 0.05 .. 3.0.
void correct_user_prefs(UserPrefs& prefs);

// Beside the settings file: where a file that was refused as invalid is kept
// before the first save replaces it.
inline constexpr std::string_view kInvalidUserPrefsSuffix = ".invalid";
std::filesystem::path invalid_user_prefs_path(const std::filesystem::path& file);

struct LoadedUserPrefs {
    UserPrefs prefs;
    // For the dev log; none when the file was read or is simply absent.
    std::optional<std::string> warning;
    // Something stands at the path that couldn't be used as settings (bad
    // JSON, bad UTF-8, unreadable): it is moved aside before the first save.
    bool keep_invalid_file = false;
};

// Never fails: any problem gives the defaults, and every problem but an
// absent file a warning.
LoadedUserPrefs load_user_prefs(const std::filesystem::path& file);

// The settings as the file holds them: pretty-printed, keys in field order,
// no line feed after the closing brace. Fails when a text isn't valid UTF-8.
Result<std::string, std::string> serialize_user_prefs(const UserPrefs& prefs);

// Whether two records hold the same settings; unlike ==, a NaN matches a
// NaN, so a non-finite live value doesn't cause a write on every frame.
bool same_user_prefs(const UserPrefs& a, const UserPrefs& b);

// What the frame loop's save keeps from one frame to the next.
struct SavedUserPrefs {
    // The settings as last written, or as read at start.
    UserPrefs prefs;
    // Set from LoadedUserPrefs: the refused file still waits to be moved aside.
    bool keep_invalid_file = false;
    // The last failure's dev-log line while saving keeps failing.
    std::optional<std::string> failure;
};

SavedUserPrefs saved_user_prefs_from(const LoadedUserPrefs& loaded);

struct UserPrefsSave {
    bool written = false;
    // The dev-log error line when the save failed, given once per distinct failure.
    std::optional<std::string> error_line;
};

// The frame loop's save: writes `snapshot` to `user_prefs.json` in the data
// folder when it differs from the saved copy, and only on success makes it
// the saved copy, so that a failed save is tried again on the next call. A
// failure that repeats is reported once.
UserPrefsSave save_user_prefs(const std::filesystem::path& data_folder, const UserPrefs& snapshot,
                              SavedUserPrefs& saved);

// ---- the agent panel's choices, kept as texts -------------------------------

enum class ClaudeConnection { SignIn, ApiKey };
enum class ClaudeKeyProvider { Anthropic, Bedrock, Vertex };

AgentMode agent_mode_from_text(std::string_view text);
std::string_view agent_mode_text(AgentMode mode);
ClaudeConnection claude_connection_from_text(std::string_view text);
std::string_view claude_connection_text(ClaudeConnection connection);
ClaudeKeyProvider claude_key_provider_from_text(std::string_view text);
std::string_view claude_key_provider_text(ClaudeKeyProvider provider);

inline constexpr std::string_view kClaudeAgentId = "claude";
// The Agent Client Protocol agents the runtime knows, by id.
inline constexpr std::string_view kAcpAgentIds[] = {"antigravity", "gemini", "copilot", "codex", "opencode",
                                                    "cursor",      "goose",  "qwen",    "cline"};
// The id of the coding agent the text selects: a known agent's id, else "claude".
std::string_view coding_agent_from_text(std::string_view text);

struct OwnAgentEntry {
    std::string_view id;
    std::string_view title;
};
inline constexpr OwnAgentEntry kOwnAgents[] = {
    {"claude", "Claude Code"}, {"codex", "Codex"},   {"antigravity", "Antigravity CLI"}, {"gemini", "Gemini CLI"},
    {"copilot", "GitHub Copilot CLI"}, {"vscode", "VS Code"}, {"cursor", "Cursor"},        {"other", "Another agent"},
};
// The position in kOwnAgents the text selects; an unknown text selects the first.
std::size_t own_agent_from_text(std::string_view text);

}  // namespace skv
