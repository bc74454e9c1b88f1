#pragma once
// A stand-in for the application behind the tool server: plain fields the
// tests set, and a record of what the tools asked it to do.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "skv/app/agent_tools/mcp_protocol.h"
#include "skv/app/agent_tools/tool_host.h"

namespace skv::testing {

class FakeToolHost : public ToolHost {
public:
    bool window = false;
    std::string workspace;
    std::filesystem::path data;
    std::optional<WorkspaceAddonInfo> addon;
    EngineWorldState world;
    DevLog log;
    int pumps = 0;
    std::vector<std::string> calls;

    // Loads: each request takes `load_steps` steps.
    int load_steps = 3;
    int steps_left = 0;
    bool stopped = false;
    std::vector<std::string> addon_order = {"Alpha", "Beta", "Gamma"};
    std::vector<std::string> load_errors;
    std::vector<std::string> loaded;

    // Tests: names of the registered tests.
    std::vector<std::string> tests;
    int tests_run = 0;
    std::function<void()> during_test;
    std::optional<std::string> recorded_filter;
    bool recorded = false;

    std::function<Result<std::vector<std::string>, std::string>(std::string_view)> lua;
    // What a cancelled run_lua raises; nothing unless a test gives it.
    std::shared_ptr<lua::ScriptStop> stop;
    std::function<Result<std::vector<FiredEvent>, std::string>(const WorldChangeSource&)> world_change;
    std::vector<std::string> loadouts;
    std::optional<LoadoutChoice> picked;
    std::optional<bool> out_of_date;
    bool blizzard_setting = false;
    bool install_mounted = false;
    std::string target = "retail";
    int mount_polls = 0;
    // How many polls a switched target's mount takes to finish.
    int polls_per_mount = 2;
    std::chrono::milliseconds mount_wait = std::chrono::seconds(10);
    std::vector<CommsRecord> comms;
    // What the addon sends back at once to a delivered message, if anything.
    std::optional<std::string> reply;
    std::uint64_t dropped_comms = 0;
    std::vector<std::string> prefixes;
    std::map<std::string, GlobalValueRead> globals;
    std::vector<AddonEntryView> entries;
    std::map<std::string, std::pair<double, double>> usage;
    std::vector<CpuProfileRow> profile;
    std::vector<ConflictRecord> conflicts;
    std::vector<UnsavedTabView> tabs;
    std::optional<bool> show_answer = false;
    std::optional<std::filesystem::path> shown;
    FrameTreeSort sort_result = std::uint64_t{12};

    bool has_window() const override { return window; }
    std::string workspace_path() const override { return workspace; }
    std::filesystem::path data_folder() const override { return data; }
    std::optional<WorkspaceAddonInfo> first_workspace_addon() const override { return addon; }
    const EngineWorldState& world_state() const override { return world; }
    void pump_vm() override { ++pumps; }
    DevLog& dev_log() override { return log; }

    void request_reload(std::string_view reason, bool over_steps) override {
        calls.push_back("reload:" + std::string(reason));
        steps_left = load_steps;
        stopped = false;
        if (!over_steps) steps_left = 0;
    }
    bool step_load() override {
        if (steps_left > 0) --steps_left;
        if (stopped) steps_left = 0;
        return steps_left == 0;
    }
    bool load_running() const override { return steps_left > 0; }
    void stop_running_load() override { stopped = true; }
    std::optional<LoadProgress> load_position() const override {
        if (steps_left == 0) return std::nullopt;
        LoadProgress progress;
        progress.stage = LoadStage::Addons;
        progress.addon_order = addon_order;
        progress.next = static_cast<std::size_t>(load_steps - steps_left);
        return progress;
    }
    std::optional<std::string> mount_stage_text() const override { return std::nullopt; }
    std::vector<std::string> load_error_texts() const override { return load_errors; }
    std::vector<std::string> loaded_addon_names() const override { return loaded; }

    RunReport run_ci_tests(const std::optional<std::string>& filter, TestRunProgress& progress) override {
        calls.push_back("run_ci_tests");
        request_reload("CI test run", true);
        while (!step_load()) {
            LoadProgress position = *load_position();
            if (!progress.report_load_step(std::nullopt, &position)) stop_running_load();
        }
        RunReport report;
        report.filter = filter;
        for (std::size_t k = 0; k < tests.size(); ++k) {
            if (!progress.report_test_start(k, tests.size(), tests[k])) break;
            if (during_test) during_test();
            ++tests_run;
            TestResult result;
            result.name = tests[k];
            result.passed = true;
            report.tests.push_back(result);
        }
        return report;
    }
    void record_agent_test_run(const RunReport&, const std::optional<std::string>& filter) override {
        recorded = true;
        recorded_filter = filter;
    }

    std::shared_ptr<lua::ScriptStop> script_stop() override { return stop; }
    Result<std::vector<std::string>, std::string> run_chunk_formatted(std::string_view code) override {
        calls.push_back("lua:" + std::string(code));
        if (lua) return lua(code);
        return std::vector<std::string>{};
    }
    void dispatch_slash_command(std::string_view command) override { calls.push_back("slash:" + std::string(command)); }
    void fire_event_and_log(std::string_view event, const std::vector<JsonValue>&, std::string_view args) override {
        calls.push_back("event:" + std::string(event) + "|" + std::string(args));
        push_dev_log(log, DevLogCategory{DevLogCategory::Event{}}, "Fired " + std::string(event) + ".");
    }
    void fire_chat_event_and_log(std::string_view event, std::string_view text, std::string_view sender,
                                 std::string_view line, std::uint32_t) override {
        calls.push_back("chat:" + std::string(event) + "|" + std::string(text) + "|" + std::string(sender) + "|" +
                        std::string(line));
    }
    void set_load_blizzard_ui(bool on) override { blizzard_setting = on; }
    bool blizzard_ui_loaded() const override { return blizzard_setting && install_mounted; }

    Result<std::vector<FiredEvent>, std::string> apply_world_change(const WorldChangeSource& source) override {
        if (world_change) return world_change(source);
        return std::vector<FiredEvent>{};
    }
    Result<std::filesystem::path, std::string> write_scenario_profile_file(std::string_view name) override {
        return data / "profiles" / (std::string(name) + ".json");
    }

    std::vector<std::string> saved_loadout_names() const override { return loadouts; }
    void set_load_out_of_date(bool load) override { out_of_date = load; }
    void pick_session_loadout(const LoadoutChoice& choice) override { picked = choice; }
    std::vector<std::pair<std::string, std::string>> not_loading() const override {
        return {{"OldAddon", "INTERFACE_VERSION"}};
    }
    std::optional<std::string> loadout_note() const override { return std::nullopt; }
    void switch_client_target(std::string_view word) override {
        if (word == target) return;
        target = std::string(word);
        mount_polls = polls_per_mount;
    }
    bool poll_mount() override {
        if (mount_polls == 0) return false;
        if (--mount_polls == 0) request_reload("Install mounted", false);
        return mount_polls > 0;
    }
    std::chrono::milliseconds mount_wait_limit() const override { return mount_wait; }
    std::string client_target_name() const override { return target; }
    std::string mount_status_text() const override { return "No install mounted"; }

    void sync_frames_from_lua() override { calls.push_back("sync"); }
    FrameTreeSort layout_all_frames() override { return sort_result; }
    std::uint64_t count_enabled_addons() const override { return 2; }
    std::optional<JsonValue> last_load_timings() const override { return std::nullopt; }
    double last_reload_ms() const override { return 12.345; }
    std::uint64_t vm_generation() const override { return 4; }

    std::vector<CommsRecord> comms_log() const override { return comms; }
    std::uint64_t comms_dropped() const override { return dropped_comms; }
    std::vector<std::string> registered_addon_message_prefixes() override { return prefixes; }
    void inject_addon_message(std::string_view prefix, std::string_view payload, std::string_view channel,
                              std::string_view sender, std::string_view target_name) override {
        const bool registered = std::find(prefixes.begin(), prefixes.end(), prefix) != prefixes.end();
        comms.push_back(CommsRecord{"00:00:00.000Z", std::string(prefix), std::string(payload), std::string(channel),
                                    std::string(sender), std::string(target_name), std::nullopt,
                                    registered ? CommsDirection::Received : CommsDirection::Dropped});
        if (registered && reply) {
            comms.push_back(CommsRecord{"00:00:00.000Z", std::string(prefix), *reply, std::string(channel), "Me",
                                        std::string(sender), std::nullopt, CommsDirection::Sent});
        }
    }
    Result<GlobalValueRead, std::string> read_global_path(std::string_view name,
                                                          const std::vector<GlobalPathKey>& keys) override {
        calls.push_back("read:" + std::string(name) + ":" + std::to_string(keys.size()));
        auto found = globals.find(std::string(name));
        if (found == globals.end()) return GlobalValueRead{};
        return found->second;
    }

    std::vector<AddonEntryView> addon_entries() const override { return entries; }
    std::vector<std::pair<double, double>> addon_cpu_memory_usage(const std::vector<std::string>& names) override {
        std::vector<std::pair<double, double>> result;
        for (const std::string& name : names) result.push_back(usage.count(name) ? usage.at(name) : std::pair{0.0, 0.0});
        return result;
    }
    std::vector<CpuProfileRow> cpu_profile() const override { return profile; }
    std::vector<ConflictRecord> conflict_findings() const override { return conflicts; }

    ToolOutcome api_docs(std::string_view name, std::uint64_t limit) override {
        calls.push_back("api_docs:" + std::string(name) + ":" + std::to_string(limit));
        return JsonValue(JsonObject{});
    }
    ToolOutcome frame_info(std::string_view name, std::uint64_t limit) override {
        calls.push_back("frame_info:" + std::string(name) + ":" + std::to_string(limit));
        return JsonValue(JsonObject{});
    }
    std::vector<UnsavedTabView> editor_tabs() const override { return tabs; }
    std::optional<bool> show_file_line_in_code_view(const std::filesystem::path& file,
                                                    std::optional<std::uint64_t>) override {
        shown = file;
        return show_answer;
    }
};

// Two skills and the guide.
class FakeAgentGuide : public AgentGuide {
public:
    std::vector<AgentSkill> skills() const override {
        return {{"ci", "Run the tests like CI."}, {"explain_stub", "Explain a stub."}};
    }
    std::string rules_text() const override { return "## The rules\n\n1. Test first."; }
    std::string skill_prompt_text(const AgentSkill& skill, const std::optional<std::string>& request) const override {
        std::string text = "Recipe " + skill.name;
        if (request) text += "\n\nThe user's request:\n\n" + *request;
        return text;
    }
    std::vector<DocResource> doc_resources() const override {
        return {{"skv://docs/agent/README.md", "Skarvel: a guide for agents", "Read it first."}};
    }
    std::optional<std::string> resource_text(std::string_view uri) const override {
        if (uri == "skv://docs/agent/README.md") return std::string("# Guide");
        return std::nullopt;
    }
};

}  // namespace skv::testing
