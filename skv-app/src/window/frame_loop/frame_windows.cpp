#include "frame_loop/frame_windows.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>

#include "canvas/game_screen_panel.h"
#include "canvas/window_input.h"
#include "dock/dock_rules.h"
#include "frame_loop/frame_loop.h"
#include "panel/panel_registry.h"
#include "panel/window_state.h"
#include "patch_report_window/patch_report_window.h"
#include "skv/app/devlog/crash_state.h"
#include "skv/app/model/app_views.h"
#include "skv/app/model/app.h"
#include "skv/app/report/png_encoder.h"
#include "skv/app/settings/record_files.h"
#include "skv/core/unicode_text.h"
#include "skv/core/utf8_path.h"
#include "skv/lua/world/world.h"
#include "skv/lua/world/world_operations.h"

namespace skv {

namespace {

void show_loot_roll(App& app) {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos({display.x * 0.5f, display.y * 0.5f}, ImGuiCond_Appearing, {0.5f, 0.5f});
    ImGui::Begin(loot_roll_window_title(app.loot_rolls.active_loot_roll->roll_id).c_str(), nullptr,
                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize);
    const std::optional<LootRollChoice> choice = loot_roll_window_body(app);
    ImGui::End();
    if (choice) apply_loot_roll_choice(app, *choice);
}

void show_addon_settings(App& app, WindowState& window) {
    const lua::SettingsCategoryList categories = lua::list_settings_categories(*app.world);
    pump_vm(app);
    bool open = true;
    ImGui::Begin(kAddonSettingsTitle, &open, ImGuiWindowFlags_NoSavedSettings);
    addon_settings_body(app, categories);
    ImGui::End();
    window.addon_settings_open = open;
}

}  // namespace

std::string loot_roll_window_title(std::uint32_t roll_id) {
    return fmt::format("\U0001F3B2 Loot Roll #{} (Blizzard GroupLootFrame stand-in)", roll_id);
}

void apply_loot_roll_choice(App& app, const LootRollChoice& choice) {
    const PendingLootRoll roll = std::move(*app.loot_rolls.active_loot_roll);
    app.loot_rolls.active_loot_roll.reset();
    const std::string call = fmt::format("RollOnLoot({}, {})", roll.roll_id, choice.roll_type);
    if (auto error = app.world->run_debug_chunk(call, "SKV_LootRoll.lua")) {
        push_dev_log(app, DevLogCategory{DevLogCategory::LuaError{}}, *error);
    }
    pump_vm(app);
    const std::string label(unicode::from_first_letter(choice.label));
    app.loot_rolls.loot_roll_log.insert(app.loot_rolls.loot_roll_log.begin(), {"[" + roll.item + "]", "Rolled " + label});
    push_dev_log(app, DevLogCategory{DevLogCategory::Event{}},
                 fmt::format("{} for [{}] ({}).", call, roll.item, label));
}

std::optional<LootRollChoice> loot_roll_window_body(App& app) {
    constexpr ImU32 kItemColour = IM_COL32(0xC0, 0x84, 0xFC, 0xFF);
    constexpr ImU32 kOutcomeColour = IM_COL32(0x34, 0xD3, 0x99, 0xFF);
    const PendingLootRoll& roll = *app.loot_rolls.active_loot_roll;
    ImGui::PushStyleColor(ImGuiCol_Text, kItemColour);
    ImGui::TextUnformatted(("[" + roll.item + "]").c_str());
    ImGui::PopStyleColor();
    ImGui::TextUnformatted(fmt::format("ItemID: {} \u2022 item level {}", roll.item_id, roll.item_level).c_str());
    std::optional<LootRollChoice> choice;
    for (std::size_t i = 0; i < roll.choices.size(); ++i) {
        if (i > 0) ImGui::SameLine();
        if (ImGui::Button(roll.choices[i].label.c_str())) choice = roll.choices[i];
    }
    const std::vector<LootRollLogEntry>& log = app.loot_rolls.loot_roll_log;
    if (log.empty()) return choice;
    ImGui::Dummy(ImVec2(0, 3));
    ImGui::Separator();
    ImGui::Dummy(ImVec2(0, 3));
    for (std::size_t i = 0; i < std::min<std::size_t>(log.size(), 3); ++i) {
        ImGui::PushStyleColor(ImGuiCol_Text, kItemColour);
        ImGui::TextUnformatted(log[i].item.c_str());
        ImGui::PopStyleColor();
        ImGui::SameLine();
        ImGui::PushStyleColor(ImGuiCol_Text, kOutcomeColour);
        ImGui::TextUnformatted(log[i].result.c_str());
        ImGui::PopStyleColor();
    }
    return choice;
}

std::vector<std::string> addon_settings_lines(const lua::SettingsCategoryList& categories) {
    std::vector<std::string> lines{fmt::format("Active Category: {}", categories.active.value_or("None"))};
    for (const lua::SettingsCategory& category : categories.categories) {
        lines.push_back(fmt::format("\u2022 [#{}] {} (Canvas: {})", category.id, category.name,
                                    category.frame_name.value_or("VerticalLayout")));
    }
    return lines;
}

void addon_settings_body(App&, const lua::SettingsCategoryList& categories) {
    const std::vector<std::string> lines = addon_settings_lines(categories);
    ImGui::TextUnformatted(lines.front().c_str());
    ImGui::Dummy(ImVec2(0, 3));
    ImGui::Separator();
    ImGui::Dummy(ImVec2(0, 3));
    for (std::size_t i = 1; i < lines.size(); ++i) ImGui::TextUnformatted(lines[i].c_str());
}

bool crash_dialog_shows(const App& app) {
    return app.found_at_start.last_crash.has_value() && !app.problem_report.open &&
           !app.problem_report.screenshot_requested_at.has_value();
}

void apply_crash_dialog_answer(App& app, WindowState& window, CrashDialogAnswer answer) {
    const std::filesystem::path folder = app.data_dir / "crash";
    if (auto marked = mark_crash_files_handled(folder); !marked) {
        push_dev_log(app, DevLogCategory{DevLogCategory::Engine{}},
                     fmt::format("SKV couldn't mark the crash files in '{}' as handled: {}", utf8_of_path(folder),
                                 marked.error()));
    }
    const std::filesystem::path crash_file = app.found_at_start.last_crash.value_or(std::filesystem::path());
    app.found_at_start.last_crash.reset();
    if (answer == CrashDialogAnswer::Report) {
        // A crash file is no picture of the window: the report opens at once.
        open_problem_report(app.problem_report, report_sources(app),
                            {ReportSource::Kind::CrashPrompt, utf8_of_path(crash_file)}, current_report_opening(false));
    } else if (answer == CrashDialogAnswer::AskAgent) {
        const std::string text = read_text_file(crash_file).value_or(std::string());
        app.prefs.activity = SidePanelTab::Agent;
        app.prefs.side_panel_open = true;
        window.agent_message_box.replace(
            crash_fix_message(redact_report_text(text, collect_redactions(report_sources(app)))));
    }
}

std::optional<CrashDialogAnswer> crash_dialog(App& app, const std::filesystem::path& crash_file) {
    return crash_prompt(crash_file_headline(crash_file), dock::fix_agent_name(app.prefs.coding_agent));
}

void follow_problem_report_screenshot(App& app, const PanelRegistry& panels, WindowShell& shell) {
    if (!app.problem_report.screenshot_requested_at) return;
    const std::shared_ptr<const CapturedImage> picture = take_report_screenshot(*ImGui::GetCurrentContext());
    std::optional<CropRect> canvas;
    if (const GameScreenPanel* screen = panels.find<GameScreenPanel>(); screen && screen->view().visible_rect_valid) {
        const Rect& shown = screen->view().visible_rect;
        const float ppp = ImGui::GetIO().DisplayFramebufferScale.x;
        canvas = CropRect{shown.min.x * ppp, shown.min.y * ppp, shown.max.x * ppp, shown.max.y * ppp};
    }
    // Waiting for the picture draws again at once; so does the frame that
    // opens the dialog, whose window sizes itself in that frame and shows in
    // the next, which must not wait for input.
    follow_report_screenshot(app.problem_report, picture.get(), canvas, std::chrono::steady_clock::now());
    shell.request_repaint();
}

void show_close_write_error(const App& app) {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos({display.x * 0.5f, display.y * 0.5f}, ImGuiCond_Appearing, {0.5f, 0.5f});
    ImGui::SetNextWindowSize({480.0f, 0.0f}, ImGuiCond_Appearing);
    // It stays until the window closes: the second close quits without the
    // SavedVariables only because this said so first.
    ImGui::Begin("SavedVariables not written", nullptr, ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse);
    ImGui::TextWrapped("%s", app.saved_variables.close_write_error->c_str());
    ImGui::End();
}

void show_frame_windows(App& app, const PanelRegistry& panels, PanelIntents& intents, WindowShell& shell) {
    WindowState& window = panels.window();
    follow_problem_report_screenshot(app, panels, shell);
    if (app.loot_rolls.active_loot_roll) show_loot_roll(app);
    if (window.addon_settings_open) show_addon_settings(app, window);
    if (crash_dialog_shows(app)) {
        if (auto answer = crash_dialog(app, *app.found_at_start.last_crash)) {
            apply_crash_dialog_answer(app, window, *answer);
        }
    }
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    for (Panel* panel : panels.in_place(PanelPlace::Floating)) {
        PanelContext context{app, window, app.world.get(), intents, {{0.0f, 0.0f}, {display.x, display.y}}};
        panel->draw(context);
    }
    // The patch report's worker answers between frames: an idle window
    // looks again soon so its result shows without input.
    if (const PatchReportPanel* report = panels.find<PatchReportPanel>();
        report && report->running() && window.patch_report_open) {
        shell.request_repaint_after(0.1);
    }
}

}  // namespace skv
