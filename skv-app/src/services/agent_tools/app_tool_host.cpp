/*
 * Lets the agent's tools work on the running app through two interfaces: one adapter forwards tool
 * calls to the App's functions and state, the other serves the guide's skills, rules and
 * documents. Many calls turn the app's own types into the plain views, rows and results that the
 * tools take. Several calls that run Lua or change the world also pump the VM before they return.
 * The adapter holds only a reference to the App, so the App must outlive it, and a number of calls
 * need a world to be present in it.
 */
#include "skv/app/agent_tools/app_tool_host.h"

#include <fmt/format.h>

#include "skv/addon_loader/load_stage_label_json.h"
#include "skv/app/agent/agent_guide.h"
#include "skv/app/agent_tools/api_docs_tool.h"
#include "skv/app/editor/editor_files.h"
#include "skv/app/model/app_views.h"
#include "skv/app/model/window_link.h"
#include "skv/app/loading/loading.h"
#include "skv/app/model/app.h"
#include "skv/app/model/install_actions.h"
#include "skv/app/model/reload_actions.h"
#include "skv/app/model/simulation_actions.h"
#include "skv/app/settings/app_records.h"
#include "skv/app/agent_tools/frame_info_tool.h"
#include "skv/app/model/test_run_actions.h"
#include "skv/app/settings/app_records_json.h"
#include "skv/casc/install_discovery.h"
#include "skv/core/json_record.h"
#include "skv/frame_engine/anchor_layout.h"
#include "skv/lua/callbacks/api_docs.h"
#include "skv/lua/world/console_queries.h"
#include "skv/lua/frames/frame_bridge.h"
#include "skv/lua/load/login_sequence.h"
#include "skv/lua/vm/lua_snippet.h"
#include "skv/lua/world/simulation_tick.h"
#include "skv/lua/test_world/test_world.h"
#include "skv/lua/world/world.h"
#include "skv/lua/world/world_operations.h"

namespace skv {

namespace {


// There is no default case, so the compiler can warn when a direction is added; Dropped leaves the
// switch and shares the return below, which also serves as the fallback for other values.
CommsDirection comms_direction(lua::AddonMessageDirection direction) {
    switch (direction) {
    case lua::AddonMessageDirection::Sent: return CommsDirection::Sent;
    case lua::AddonMessageDirection::Received: return CommsDirection::Received;
    case lua::AddonMessageDirection::Dropped: break;
    }
    return CommsDirection::Dropped;
}

// The tool server's progress, asked between load steps and before tests.
class ProgressBridge {
public:
    explicit ProgressBridge(TestRunProgress& progress) : progress_(progress) {}

    // The callbacks capture this bridge, so it has to live as long as the returned TestProgress is
    // in use; run_ci_tests keeps it on its stack for the whole run.
    TestProgress progress(App& app) {
        TestProgress watched;
        watched.on_load_step = [this](App& running) {
            // The position is optional because a step can be reported when no job is present; the
            // pointer handed on is then null. Otherwise it points to this local, so it's valid
            // only during the call.
            std::optional<LoadProgress> position;
            if (running.load->job) position = load_progress(*running.load->job);
            return progress_.report_load_step(std::nullopt, position ? &*position : nullptr);
        };
        watched.on_test = [this](std::uint64_t index, std::uint64_t total, const std::string& name) {
            return progress_.report_test_start(index, total, name);
        };
        return watched;
    }

private:
    TestRunProgress& progress_;
};

// The skv:: prefix in its methods matters: several share a name with the free function they call,
// and without it the name would resolve to the method itself.
class AppToolHost final : public ToolHost {
public:
    explicit AppToolHost(App& app) : app_(app) {}

    bool has_window() const override { return app_.run_mode.windowed; }
    std::string workspace_path() const override { return app_.workspace_path; }
    std::filesystem::path data_folder() const override { return app_.data_dir; }
    std::optional<WorkspaceAddonInfo> first_workspace_addon() const override {
        const AddonEntry* entry = skv::first_workspace_addon(app_);
        if (entry == nullptr) return std::nullopt;
        return WorkspaceAddonInfo{entry->name, entry->saved_variables, entry->saved_variables_per_character};
    }
    const EngineWorldState& world_state() const override { return app_.load->world_state; }

    void pump_vm() override { skv::pump_vm(app_); }
    DevLog& dev_log() override { return app_.dev_log; }

    void request_reload(std::string_view reason, bool over_steps) override {
        const bool stepped = app_.run_mode.loads_stepped_by_caller;
        // The flag holds over_steps only while the request is made and then gets its earlier value
        // back, so one tool's way of loading doesn't carry over to later reloads.
        app_.run_mode.loads_stepped_by_caller = over_steps;
        skv::request_reload(app_, std::string(reason));
        app_.run_mode.loads_stepped_by_caller = stepped;
    }
    bool step_load() override {
        // No job means nothing is left to load, so a loop that calls this until it returns true
        // ends at once.
        if (!app_.load->job) return true;
        return skv::step_load(app_, true) == LoadPoll::Done;
    }
    bool load_running() const override { return app_.load->job.has_value(); }
    void stop_running_load() override {
        // Only asks for the stop: the job stays in place, so load_running() is still true right
        // after this.
        if (app_.load->job) app_.load->job->cancel = true;
    }
    std::optional<LoadProgress> load_position() const override {
        if (!app_.load->job) return std::nullopt;
        return load_progress(*app_.load->job);
    }
    std::optional<std::string> mount_stage_text() const override {
        if (!app_.install.mount_job) return std::nullopt;
        return app_.install.mount_status;
    }
    std::vector<std::string> load_error_texts() const override { return app_.load->load_errors; }
    std::vector<std::string> loaded_addon_names() const override { return app_.load->loadout_outcome.addons; }

    RunReport run_ci_tests(const std::optional<std::string>& filter, TestRunProgress& progress) override {
        ProgressBridge bridge(progress);
        return skv::run_ci_tests(app_, filter, bridge.progress(app_));
    }
    void record_agent_test_run(const RunReport& report, const std::optional<std::string>& filter) override {
        skv::record_agent_test_run(app_, report, filter);
    }

    std::shared_ptr<lua::ScriptStop> script_stop() override {
        // Null when there is no world, so the caller has to test it before use.
        if (!app_.world) return nullptr;
        return app_.world->vm().stop_signal();
    }
    Result<std::vector<std::string>, std::string> run_chunk_formatted(std::string_view code) override {
        auto result = lua::run_chunk_formatted(*app_.world, std::string(code), app_.load->world_state);
        // Pumped before the result goes back, whether the chunk succeeded or failed, since a chunk
        // that failed may have done part of its work.
        skv::pump_vm(app_);
        return result;
    }
    void dispatch_slash_command(std::string_view command) override {
        skv::dispatch_slash_command(app_, std::string(command));
    }
    void fire_event_and_log(std::string_view event, const std::vector<JsonValue>& args,
                            std::string_view argument_text) override {
        lua::fire_game_event(*app_.world, app_.load->world_state, std::string(event), args);
        skv::pump_vm(app_);
        // The line is added after the pump, so anything the pump logs comes before it. With no
        // arguments the text is "Fired X." and argument_text is ignored.
        push_dev_log(app_, kEventLine,
                     args.empty() ? fmt::format("Fired {}.", event)
                                  : fmt::format("Fired {} ({}).", event, argument_text));
    }
    void fire_chat_event_and_log(std::string_view event, std::string_view text, std::string_view sender,
                                 std::string_view chat_line, std::uint32_t colour_rgba) override {
        lua::fire_chat_event(*app_.world, app_.load->world_state, std::string(event), std::string(text),
                             std::string(sender));
        skv::pump_vm(app_);
        push_dev_log(app_, kEventLine,
                     fmt::format("Fired {} ({}, {}).", event, lua::quote_lua_string(text),
                                 lua::quote_lua_string(sender)));
        // The chat line is added here only when the world runs without the Blizzard UI. The colour
        // is split from the high byte down: 0x11223344 gives 0x11, 0x22, 0x33 and 0x44, in that
        // order.
        if (!app_.world->blizzard_ui()) {
            app_.messages.chat_lines.push_back(
                {std::string(chat_line),
                 {static_cast<std::uint8_t>(colour_rgba >> 24), static_cast<std::uint8_t>(colour_rgba >> 16),
                  static_cast<std::uint8_t>(colour_rgba >> 8), static_cast<std::uint8_t>(colour_rgba)}});
        }
    }
    void set_load_blizzard_ui(bool on) override { app_.prefs.load_blizzard_ui = on; }
    bool blizzard_ui_loaded() const override { return app_.world->blizzard_ui(); }

    Result<std::vector<FiredEvent>, std::string> apply_world_change(const WorldChangeSource& source) override {
        lua::WorldChangeRequest request;
        // The source holds either explicit values or a scenario profile, given by folder and name;
        // std::get below throws if a third kind is ever added without a branch here.
        if (const auto* values = std::get_if<WorldChangeValues>(&source)) {
            request = lua::ChangesValues{values->changes};
        } else {
            const auto& profile = std::get<WorldChangeProfile>(source);
            request = lua::ScenarioRequest{profile.folder, profile.name};
        }
        auto fired = lua::apply_world_change(*app_.world, app_.load->world_state, request);
        // Pumped before the error check, so a change that failed gets its pump too.
        skv::pump_vm(app_);
        if (!fired) return unexpected(fired.error());
        std::vector<FiredEvent> events;
        for (auto& event : *fired) events.push_back({event.name, lua::event_arguments_text(event)});
        return events;
    }
    Result<void, std::string> check_world_change(const JsonValue& changes) override {
        // A load in progress may hold a Lua state that isn't the world's
        // yet; the tool's own run checks again once it has finished.
        if (app_.load->job) return {};
        return lua::check_world_change(*app_.world, app_.load->world_state, lua::ChangesValues{changes});
    }
    Result<std::filesystem::path, std::string> write_scenario_profile_file(std::string_view name) override {
        return skv::write_scenario_profile_file(app_, std::string(name));
    }

    std::vector<std::string> saved_loadout_names() const override {
        std::vector<std::string> names;
        if (app_.load->loadouts_folder) {
            for (const SavedLoadout& loadout : list_saved_loadouts(*app_.load->loadouts_folder)) {
                names.push_back(loadout.name);
            }
        }
        return names;
    }
    void set_load_out_of_date(bool load) override {
        // The CVar has the opposite sense of the argument: to load out-of-date addons the version
        // check is turned off, so true gives "0".
        app_.world->set_session_cvar_value("checkAddonVersion", load ? "0" : "1");
    }
    // Clears the editor's choices before setting both the session loadout and the current choice,
    // so edits made for the previous loadout don't mix with the new one. Nothing is reloaded here;
    // the choice is only stored.
    void pick_session_loadout(const LoadoutChoice& choice) override {
        app_.load->loadout_editor_choices.clear();
        app_.load->loadout_editor_extra.clear();
        app_.load->session_loadout = choice;
        app_.load->loadout_choice = choice;
    }
    std::vector<std::pair<std::string, std::string>> not_loading() const override {
        return app_.load->loadout_outcome.not_loading;
    }
    std::optional<std::string> loadout_note() const override { return app_.load->loadout_outcome.note; }
    void switch_client_target(std::string_view target) override {
        skv::switch_client_target(app_, std::string(target));
    }
    bool poll_mount() override { return skv::poll_mount(app_); }
    std::string client_target_name() const override { return app_.client_target; }
    std::string mount_status_text() const override { return app_.install.mount_status; }

    void sync_frames_from_lua() override { lua::sync_frames_from_lua(*app_.world, app_.frames); }
    // Works on app_.frames as it stands, so call sync_frames_from_lua() first if Lua may have
    // changed frames. The result is the number of laid out entries, or the layout error as text.
    FrameTreeSort layout_all_frames() override {
        auto laid_out = skv::layout_all_frames(app_.frames);
        if (!laid_out) return unexpected(laid_out.error().text());
        return static_cast<std::uint64_t>(laid_out->size());
    }
    std::uint64_t count_enabled_addons() const override { return skv::count_enabled_addons(app_.load->registry); }
    std::optional<JsonValue> last_load_timings() const override {
        if (!app_.load->last_timings) return std::nullopt;
        // Written to JSON text and read back to get a generic JsonValue from the typed record;
        // text that can't be read back gives the same empty result as no timings at all.
        auto value = read_json_text<JsonValue>(write_json_pretty(*app_.load->last_timings));
        if (!value) return std::nullopt;
        return std::move(value).value();
    }
    double last_reload_ms() const override { return app_.world->vm_reload_ms(); }
    std::uint64_t vm_generation() const override { return app_.world->vm_generation(); }

    std::vector<CommsRecord> comms_log() const override {
        std::vector<CommsRecord> records;
        records.reserve(app_.messages.comms_log.size());
        for (const lua::AddonMessageRecord& message : app_.messages.comms_log) {
            records.push_back({message.time, message.prefix, message.text, message.chat_type, message.sender,
                               message.target, message.reason, comms_direction(message.direction)});
        }
        return records;
    }
    std::uint64_t comms_dropped() const override { return app_.messages.comms_dropped_count; }
    std::vector<std::string> registered_addon_message_prefixes() override {
        return lua::list_addon_message_prefixes(*app_.world);
    }
    void inject_addon_message(std::string_view prefix, std::string_view payload, std::string_view channel,
                              std::string_view sender, std::string_view target) override {
        skv::inject_addon_message(app_, std::string(prefix), std::string(payload), std::string(channel),
                                  std::string(sender), std::string(target));
    }
    Result<GlobalValueRead, std::string> read_global_path(std::string_view name,
                                                          const std::vector<GlobalPathKey>& keys) override {
        // Keys keep their type: a string becomes a string segment and a number a numeric one, as
        // Lua tables treat t["1"] and t[1] as different keys.
        std::vector<lua::PathSegment> path;
        for (const GlobalPathKey& key : keys) {
            if (const auto* text = std::get_if<std::string>(&key)) {
                path.emplace_back(*text);
            } else {
                path.emplace_back(std::get<double>(key));
            }
        }
        // A failed read returns its error from here through SKV_TRY; a value that isn't found is
        // no error and leaves read.value as it was constructed.
        auto found = SKV_TRY(lua::read_global_path(*app_.world, std::string(name), path));
        GlobalValueRead read;
        if (const auto* value = std::get_if<lua::GlobalValueFound>(&found)) {
            GlobalValueRead::Present present{value->vtype, value->preview, std::nullopt};
            // A negative count would wrap to a huge number when cast to unsigned (-1 becomes
            // 18446744073709551615), so it's treated as no count.
            if (value->entries && *value->entries >= 0) present.entries = static_cast<std::uint64_t>(*value->entries);
            read.value = std::move(present);
        }
        return read;
    }

    std::vector<AddonEntryView> addon_entries() const override {
        std::vector<AddonEntryView> entries;
        for (const auto& [name, entry] : app_.load->registry.addons) {
            entries.push_back({name, entry.origin == AddonOrigin::Blizzard, entry.enabled, entry.load_state});
        }
        return entries;
    }
    std::vector<std::pair<double, double>> addon_cpu_memory_usage(const std::vector<std::string>& names) override {
        std::vector<std::pair<double, double>> usage;
        for (const lua::AddonUsage& row : lua::addon_cpu_memory_usage(*app_.world, names)) {
            usage.emplace_back(row.cpu_ms, row.memory_kb);
        }
        return usage;
    }
    std::vector<CpuProfileRow> cpu_profile() const override {
        std::vector<CpuProfileRow> rows;
        for (const auto& [name, sample] : app_.world->cpu_samples().samples()) {
            rows.push_back({name, sample.calls, sample.total_ms, sample.peak_ms, sample.mem_delta_kb});
        }
        return rows;
    }
    std::vector<ConflictRecord> conflict_findings() const override { return app_.world->conflicts(); }

    ToolOutcome api_docs(std::string_view name, std::uint64_t limit) override {
        skv::pump_vm(app_);
        // The call keeps its own reference, whatever a later mount does to the App's.
        const std::shared_ptr<const lua::ApiDocs> index = SKV_TRY(api_docs_index(app_.install.api_docs_index, app_.install.storage));
        lua::World& world = *app_.world;
        // The probe captures the world by reference, which is enough because the answer is
        // complete JSON when this returns.
        return api_docs_answer(*index, name, limit,
                               [&world](std::string_view key) { return lua::sandbox_defines_function(world, key); });
    }
    ToolOutcome frame_info(std::string_view name, std::uint64_t limit) override {
        skv::pump_vm(app_);
        // The answer is held in a local so that the VM can be pumped again, after the lookup that
        // was given the world and before the result is returned.
        ToolOutcome answer = frame_info_answer(*app_.world, app_.frames, name, limit);
        skv::pump_vm(app_);
        return answer;
    }

    // The code view belongs to the window; a headless server has none.
    std::vector<UnsavedTabView> editor_tabs() const override {
        std::vector<UnsavedTabView> tabs;
        if (!app_.run_mode.windowed || app_.window == nullptr) return tabs;
        // Text and saved text are both passed on, so the tool can compare them itself; tabs
        // without changes are included too.
        for (const EditorTab& tab : app_.window->documents().tabs) {
            tabs.push_back({tab.title, tab.text, tab.saved_text, tab.changed_on_disk});
        }
        return tabs;
    }
    std::optional<bool> show_file_line_in_code_view(const std::filesystem::path& file,
                                                    std::optional<std::uint64_t> line) override {
        // No value means there is no code view to show the file in, which differs from the true or
        // false that the view itself gives.
        if (!app_.run_mode.windowed || app_.window == nullptr) return std::nullopt;
        return skv::show_file_line_in_code_view(code_view_host(app_), app_.window->documents(), file, line);
    }

private:
    App& app_;
};

// Skills and documents are fetched from the guide functions on each call, so there is no copy here
// to keep up to date.
class EmbeddedAgentGuide final : public AgentGuide {
public:
    std::vector<AgentSkill> skills() const override {
        std::vector<AgentSkill> skills;
        for (const GuideSkill& skill : list_agent_skills()) skills.push_back({skill.name, skill.description});
        return skills;
    }
    std::string rules_text() const override { return agent_rules_text(); }
    std::string skill_prompt_text(const AgentSkill& skill, const std::optional<std::string>& request) const override {
        for (const GuideSkill& guide_skill : list_agent_skills()) {
            // AgentSkill is filled with just a name and description, so the guide's own entry is
            // found again by name; an unknown name ends in an empty string.
            if (guide_skill.name != skill.name) continue;
            return skv::skill_prompt_text(guide_skill,
                                          request ? std::optional<std::string_view>(*request) : std::nullopt);
        }
        return std::string();
    }
    std::vector<DocResource> doc_resources() const override {
        std::vector<DocResource> resources;
        for (const GuideResource& resource : list_doc_resources()) {
            resources.push_back({resource.uri, resource.title, resource.description});
        }
        return resources;
    }
    std::optional<std::string> resource_text(std::string_view uri) const override {
        const std::optional<std::string> path = find_agent_doc(uri);
        // A URI that the guide doesn't know gives no value, rather than an empty text.
        if (!path) return std::nullopt;
        return agent_doc_text(*path, false);
    }
};

}  // namespace

std::unique_ptr<ToolHost> make_app_tool_host(App& app) { return std::make_unique<AppToolHost>(app); }

std::unique_ptr<AgentGuide> make_embedded_agent_guide() { return std::make_unique<EmbeddedAgentGuide>(); }

}  // namespace skv
