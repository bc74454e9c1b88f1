// The Tests side tab: Run tests and Re-run failed, then the last run in the
// window as a summary, notes on where it came from, and one row per test
// with its error and traceback. The run itself is a command on the App
// (test_run.h), asked for through an intent.

#include "side_tabs/tests_tab/tests_tab.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <memory>
#include <string>

#include "dock/dock_rules.h"
#include "dock/dock_views.h"
#include "panel/window_state.h"
#include "skv/app/editor/editor_files.h"
#include "skv/app/editor/source_highlight.h"
#include "skv/core/utf8_path.h"
#include "shell/hosted_pieces.h"
#include "shell/side_panel.h"
#include "skv/app/model/app_views.h"
#include "skv/app/model/app.h"
#include "panel/panel.h"
#include "skv/app/model/test_run_actions.h"
#include "theme/icons.h"
#include "theme/themed_widgets.h"
#include "skv/lua/world/world.h"
#include "theme/button_looks.h"

namespace skv {

namespace {

constexpr FontId kHintFont{FontFamily::Proportional, 12.0f};
constexpr FontId kSummaryFont{FontFamily::Proportional, 12.5f};
constexpr FontId kTimeFont{FontFamily::Proportional, 11.0f};
constexpr FontId kStatusGlyphFont{FontFamily::PhosphorFill, 14.0f};
// A failed test's row: a faint red, premultiplied.
constexpr Rgba kFailedRowFill{14, 5, 5, 15};

constexpr std::string_view kRunHover = "Runs every C_SKV.RegisterTest test the workspace addon registered (skv_tests/*.lua)";
constexpr std::string_view kNoRunHint =
    "Runs the workspace addon's C_SKV.RegisterTest tests from its skv_tests/*.lua files.";

ButtonStyle rerun_button_style() {
    ButtonStyle look = tool_button_style();
    look.label_font = {FontFamily::Proportional, 12.0f};
    look.icon_font = {FontFamily::Proportional, 14.0f};
    look.height = 28;
    look.padding = 8;
    return look;
}

void hint(std::string_view text) { themed_label(kHintFont, palette::kFaintText, text, true); }

std::optional<std::uint64_t> world_generation(const lua::World* world) {
    if (world == nullptr) return std::nullopt;
    return world->vm_generation();
}

void same_line_label(FontId font, Rgba colour, std::string_view text) {
    ImGui::SameLine(0, 8);
    themed_label(font, colour, text);
}

// The addon files and lines a failed test's error and traceback name, each
// once, in their order; the host's own chunks are left out.
std::vector<ErrorLocation> failure_locations(const TestResult& result) {
    std::vector<ErrorLocation> locations;
    for (const std::optional<std::string>* text : {&result.message.value, &result.traceback}) {
        if (!*text) continue;
        for (ErrorLocation& location : find_error_locations(**text)) {
            if (dock::is_host_traceback_line({"", location.path})) continue;
            if (std::find(locations.begin(), locations.end(), location) != locations.end()) continue;
            locations.push_back(std::move(location));
        }
    }
    return locations;
}

// Links under a failed test, one a line, that open the code view at each
// file and line.
std::optional<ErrorLocation> location_links(const TestResult& result) {
    std::optional<ErrorLocation> clicked;
    const std::vector<ErrorLocation> locations = failure_locations(result);
    for (std::size_t i = 0; i < locations.size(); ++i) {
        const ErrorLocation& location = locations[i];
        ImGui::PushID(static_cast<int>(i));
        ButtonStyle look = tool_button_style();
        look.label_font = {FontFamily::Monospace, 11.5f};
        look.text = palette::kAccent;
        look.hover_text = palette::kAccent;
        look.height = 20;
        look.padding = 4;
        const Response link = styled_button("", fmt::format("{}:{}", location.path, location.line), look, 0);
        if (link.hovered) ImGui::SetTooltip("Open it in the code view");
        if (link.clicked) clicked = location;
        ImGui::PopID();
    }
    return clicked;
}

// A result in a frame of its own, filled faint red when it failed; answers
// the file and line the developer clicked under it.
std::optional<ErrorLocation> result_row(const TestResult& result) {
    std::optional<ErrorLocation> clicked;
    ImDrawList* painter = ImGui::GetWindowDrawList();
    painter->ChannelsSplit(2);
    painter->ChannelsSetCurrent(1);
    const ImVec2 top_left = ImGui::GetCursorScreenPos();
    ImGui::BeginGroup();
    ImGui::Dummy(ImVec2(0, 4));
    ImGui::Indent(6);
    themed_label(kStatusGlyphFont, result.passed ? palette::kSuccess : palette::kError,
                 result.passed ? icons::kCheckCircle : icons::kXCircle);
    ImGui::SameLine(0, 8);
    shell::test_result_details(result);
    if (!result.passed) clicked = location_links(result);
    ImGui::Unindent(6);
    ImGui::Dummy(ImVec2(0, 4));
    ImGui::EndGroup();
    const float right = top_left.x + std::max(ImGui::GetContentRegionAvail().x, ImGui::GetItemRectSize().x);
    painter->ChannelsSetCurrent(0);
    if (!result.passed) {
        painter->AddRectFilled(top_left, ImVec2(right, ImGui::GetItemRectMax().y), kFailedRowFill.packed(), 3);
    }
    painter->ChannelsMerge();
    return clicked;
}

class TestsTab final : public Panel {
public:
    TestsTab() : look_(shell::side_tab_look(SidePanelTab::Tests, "Tests", "Tests", icons::kFlask)) {}

    const PanelLook& look() const override { return look_; }

    std::optional<std::string> badge(const App& model) const override {
        if (!model.test_run) return std::nullopt;
        const std::size_t failed = failed_test_count(*model.test_run);
        if (failed == 0) return std::nullopt;
        return std::to_string(failed);
    }

    void draw(PanelContext& context) override {
        const App& model = context.model;
        ImGui::Dummy(ImVec2(0, 6));
        const std::size_t failed = model.test_run ? failed_test_count(*model.test_run) : 0;
        const Response run = styled_button(icons::kPlay, "Run tests", primary_button_style(), 0);
        if (run.hovered) ImGui::SetTooltip("%.*s", static_cast<int>(kRunHover.size()), kRunHover.data());
        ImGui::SameLine(0, 6);
        const Response rerun = shell::enabled_button(failed > 0, icons::kArrowClockwise,
                                                     shell::rerun_failed_label(failed), rerun_button_style(), 0);
        // The world runs the tests; a bare App before its start-up has none.
        if (run.clicked && context.world != nullptr) context.intents.command(run_tests_in_app);
        if (rerun.clicked) context.intents.command(rerun_failed_tests);

        const std::vector<std::string> notes =
            tests_tab_notes(model.test_run, world_generation(context.world), dock::fix_agent_name(model.prefs.coding_agent));
        if (!model.test_run) {
            for (const std::string& note : notes) hint(note);
            return;
        }
        const TestRunState& tests = *model.test_run;
        const TestsSummary summary = tests_summary(tests);
        themed_label(kSummaryFont, palette::kSuccess, summary.passed);
        same_line_label(kSummaryFont, failed > 0 ? palette::kError : palette::kFaintText, summary.failed);
        same_line_label(kTimeFont, palette::kFaintText, summary.at);
        for (const std::string& note : notes) hint(note);
        ImGui::Dummy(ImVec2(0, 4));
        for (const TestResult& result : tests.results) {
            ImGui::PushID(result.name.c_str());
            if (std::optional<ErrorLocation> clicked = result_row(result)) {
                context.intents.window_command([location = std::move(*clicked)](App& app, WindowState& window) {
                    const std::filesystem::path file =
                        dock::workspace_file_of_location(location.path, path_from_utf8(app.workspace_path));
                    show_file_line_in_code_view(code_view_host(app), window.editor, file, location.line);
                });
            }
            ImGui::PopID();
        }
    }

private:
    PanelLook look_;
};

}  // namespace

TestsSummary tests_summary(const TestRunState& run) {
    return {fmt::format("{} passed", passed_test_count(run)), fmt::format("{} failed", failed_test_count(run)),
            "at " + run.finished_at};
}

std::vector<std::string> tests_tab_notes(const std::optional<TestRunState>& run, std::optional<std::uint64_t> generation,
                                         std::string_view agent) {
    if (!run) return {std::string(kNoRunHint)};
    std::vector<std::string> notes;
    if (run->run_by_agent) notes.push_back(fmt::format("Run by {} from the Agent panel.", agent));
    if (run->filter) notes.push_back(fmt::format("Only the tests whose name or file contains \"{}\".", *run->filter));
    if (generation && run->generation != *generation) {
        notes.emplace_back("From an earlier load: run the tests again to check this one.");
    }
    if (run->results.empty()) notes.emplace_back("The workspace addon registered no tests.");
    return notes;
}

std::unique_ptr<Panel> make_tests_tab_panel(App&) { return std::make_unique<TestsTab>(); }

}  // namespace skv
