#pragma once
// What the agent tools need of the application. The tool server parses,
// checks and answers on its own; every step that reads or changes the
// running program (the Lua world, the load, the dev log, the code view)
// goes through this interface, which the application object implements and
// tests replace with a fake. Every call happens on the thread that owns the
// application, one tool call at a time.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "skv/addon_loader/load_stage_label.h"
#include "skv/app/devlog/devlog.h"
#include "skv/app/devlog/profiler_order.h"
#include "skv/app/report/run_report.h"
#include "skv/app/settings/settings_enums.h"
#include "skv/core/dev_log_category.h"
#include "skv/core/json_value.h"
#include "skv/core/result.h"
#include "skv/core/world_state.h"

namespace skv::lua {
class ScriptStop;
}

namespace skv {

// A tool's answer, or the sentence that tells the agent why it has none.
using ToolOutcome = Result<JsonValue, std::string>;

// Told of a stepped load and of a test run as they go; each answers whether
// to go on. The tool server's per-call progress implements it.
class TestRunProgress {
public:
    virtual ~TestRunProgress() = default;
    // Between two load steps. `load` is the running load's position (nothing
    // when no load runs); `mount_status` the install mount's text while one runs.
    virtual bool report_load_step(std::optional<std::string_view> mount_status, const LoadProgress* load) = 0;
    // Before each test: k tests started before this one, of count.
    virtual bool report_test_start(std::uint64_t k, std::uint64_t count, std::string_view name) = 0;
};

struct WorkspaceAddonInfo {
    std::string name;
    std::vector<std::string> saved_variables;
    std::vector<std::string> saved_variables_per_character;
};

// One entry of the application's addon map, as the profiler reads it.
struct AddonEntryView {
    std::string name;
    // One of Blizzard's own addons from the install.
    bool blizzard_kind = false;
    bool enabled = false;
    std::optional<std::string> load_problem;
};

enum class CommsDirection : std::uint8_t { Sent, Received, Dropped };

struct CommsRecord {
    std::string time;
    std::string prefix;
    std::string payload;
    std::string channel;
    std::string sender;
    std::string target;
    std::optional<std::string> reason;
    CommsDirection direction = CommsDirection::Sent;
};

struct UnsavedTabView {
    std::string path;
    std::string text;
    std::string saved_text;
    bool changed_on_disk = false;
};

// A path key into a SavedVariable: a text or a number.
using GlobalPathKey = std::variant<std::string, double>;

// What `read_global_path` found.
struct GlobalValueRead {
    // Nothing when the value is nil.
    struct Present {
        std::string type;
        // The value written as Lua by the world's formatter.
        std::string text;
        std::optional<std::uint64_t> entries;
    };
    std::optional<Present> value;
};

struct FiredEvent {
    std::string name;
    // The event's arguments as Lua source joined with ", "; empty for none.
    std::string arguments;
};

// A world change as the world's keys to change (an object of values), or a
// scenario profile by folder and name.
struct WorldChangeValues {
    JsonValue changes;
};
struct WorldChangeProfile {
    std::filesystem::path folder;
    std::string name;
};
using WorldChangeSource = std::variant<WorldChangeValues, WorldChangeProfile>;

// The frame tree sort of the headless check: the frames sorted, or the
// anchor error's sentence.
using FrameTreeSort = Result<std::uint64_t, std::string>;

class ToolHost {
public:
    virtual ~ToolHost() = default;

    // -- the application's shape
    virtual bool has_window() const = 0;
    virtual std::string workspace_path() const = 0;
    virtual std::filesystem::path data_folder() const = 0;
    virtual std::optional<WorkspaceAddonInfo> first_workspace_addon() const = 0;
    virtual const EngineWorldState& world_state() const = 0;

    // -- the dev log (the tools read and mark it directly)
    virtual void pump_vm() = 0;
    virtual DevLog& dev_log() = 0;

    // -- loads: request_reload runs the whole load unless `over_steps`, in
    // which case it only starts it and step_load advances it.
    virtual void request_reload(std::string_view reason, bool over_steps) = 0;
    // One step of the running load; true once it has finished (also when none runs).
    virtual bool step_load() = 0;
    virtual bool load_running() const = 0;
    virtual void stop_running_load() = 0;
    // The running load's position for progress reports; nothing without a load.
    virtual std::optional<LoadProgress> load_position() const = 0;
    // While the install mounts, its stage text.
    virtual std::optional<std::string> mount_stage_text() const = 0;
    virtual std::vector<std::string> load_error_texts() const = 0;
    virtual std::vector<std::string> loaded_addon_names() const = 0;

    // -- tests: the CI test run with the progress, then the record of it.
    virtual RunReport run_ci_tests(const std::optional<std::string>& filter, TestRunProgress& progress) = 0;
    virtual void record_agent_test_run(const RunReport& report, const std::optional<std::string>& filter) = 0;

    // -- Lua, commands, events, chat
    // The chunk's returned values as the world's formatter writes them, or the error text.
    virtual Result<std::vector<std::string>, std::string> run_chunk_formatted(std::string_view code) = 0;
    // The stop of the Lua state that run_chunk_formatted runs in: the one
    // thing here that another thread (the tool server's reader, when the
    // agent cancels the call) may use while a call runs. Nothing without one.
    virtual std::shared_ptr<lua::ScriptStop> script_stop() = 0;
    virtual void dispatch_slash_command(std::string_view command) = 0;
    // Fires the event with the values and logs it with their text.
    virtual void fire_event_and_log(std::string_view event, const std::vector<JsonValue>& args,
                                    std::string_view argument_text) = 0;
    virtual void fire_chat_event_and_log(std::string_view event, std::string_view text, std::string_view sender,
                                         std::string_view chat_line, std::uint32_t colour_rgba) = 0;
    virtual void set_load_blizzard_ui(bool on) = 0;
    virtual bool blizzard_ui_loaded() const = 0;

    // -- world and scenarios
    virtual Result<std::vector<FiredEvent>, std::string> apply_world_change(const WorldChangeSource& source) = 0;
    // The failure apply_world_change would give for the changes, found
    // without changing anything; a host that can't tell finds none.
    virtual Result<void, std::string> check_world_change(const JsonValue& changes) {
        (void)changes;
        return {};
    }
    // The written path, or the failure sentence (the dev-log lines are the host's).
    virtual Result<std::filesystem::path, std::string> write_scenario_profile_file(std::string_view name) = 0;

    // -- loadouts and client targets
    virtual std::vector<std::string> saved_loadout_names() const = 0;
    // Sets the session CVar checkAddonVersion, without a reload.
    virtual void set_load_out_of_date(bool load) = 0;
    // Clears the editor's staged and applied per-addon changes and picks the loadout for this session.
    virtual void pick_session_loadout(const LoadoutChoice& choice) = 0;
    virtual std::vector<std::pair<std::string, std::string>> not_loading() const = 0;
    virtual std::optional<std::string> loadout_note() const = 0;
    virtual void switch_client_target(std::string_view target) = 0;
    // True while the install mount still runs; applies it once it has answered.
    virtual bool poll_mount() = 0;
    // How long a tool call waits for a mount before it answers without it:
    // the call runs on the window's thread, which can't draw meanwhile.
    virtual std::chrono::milliseconds mount_wait_limit() const { return std::chrono::seconds(10); }
    virtual std::string client_target_name() const = 0;
    virtual std::string mount_status_text() const = 0;

    // -- the frame tree and the last load
    virtual void sync_frames_from_lua() = 0;
    virtual FrameTreeSort layout_all_frames() = 0;
    virtual std::uint64_t count_enabled_addons() const = 0;
    virtual std::optional<JsonValue> last_load_timings() const = 0;
    virtual double last_reload_ms() const = 0;
    virtual std::uint64_t vm_generation() const = 0;

    // -- comms and SavedVariables
    virtual std::vector<CommsRecord> comms_log() const = 0;
    virtual std::uint64_t comms_dropped() const = 0;
    virtual std::vector<std::string> registered_addon_message_prefixes() = 0;
    virtual void inject_addon_message(std::string_view prefix, std::string_view payload, std::string_view channel,
                                      std::string_view sender, std::string_view target) = 0;
    // The value at _G[name] then the keys, or the read's error sentence.
    virtual Result<GlobalValueRead, std::string> read_global_path(std::string_view name,
                                                                  const std::vector<GlobalPathKey>& keys) = 0;

    // -- profiler and conflicts
    virtual std::vector<AddonEntryView> addon_entries() const = 0;
    // (CPU ms, memory KB) per name, in the order of the names.
    virtual std::vector<std::pair<double, double>> addon_cpu_memory_usage(const std::vector<std::string>& names) = 0;
    virtual std::vector<CpuProfileRow> cpu_profile() const = 0;
    virtual std::vector<ConflictRecord> conflict_findings() const = 0;

    // -- documentation and frames: the whole answer for the checked arguments
    virtual ToolOutcome api_docs(std::string_view name, std::uint64_t limit) = 0;
    virtual ToolOutcome frame_info(std::string_view name, std::uint64_t limit) = 0;

    // -- the code view (window only)
    virtual std::vector<UnsavedTabView> editor_tabs() const = 0;
    // Shows the file; answers whether the active tab now shows it, and if so
    // whether it holds unsaved edits.
    virtual std::optional<bool> show_file_line_in_code_view(const std::filesystem::path& file,
                                                            std::optional<std::uint64_t> line) = 0;
};

}  // namespace skv
