// The four steps of the setup wizard and its finish.

#include <fmt/format.h>
#include <imgui.h>

#include <cmath>
#include <filesystem>
#include <mutex>

#include "setup/install_pick.h"
#include "setup/setup_parts.h"
#include "shell/workspace_check.h"
#include "shell/workspace_dialog.h"
#include "side_tabs/workspace_tab/workspace_tab.h"
#include "skv/addon_loader/addon_discovery.h"
#include "skv/addon_loader/wtf_folder.h"
#include "skv/app/companion/companion_consent.h"
#include "skv/app/loading/loading.h"
#include "skv/app/model/app.h"
#include "skv/app/model/install_actions.h"
#include "skv/app/model/reload_actions.h"
#include "skv/app/model/companion_actions.h"
#include "skv/app/model/live_addons.h"
#include "skv/app/model/settings_actions.h"
#include "skv/app/settings/data_folder.h"
#include "skv/casc/client_install.h"
#include "skv/casc/game_catalog.h"
#include "skv/casc/install_discovery.h"
#include "skv/core/utf8_path.h"
#include "skv/lua/world/world.h"
#include "theme/icons.h"

namespace skv::setup {

namespace fs = std::filesystem;

namespace {

fs::path chosen_install_root(const App& app) { return install_root_of(path_from_utf8(app.chosen_install_path)); }

// The chosen install is the one the last rescan mounted, and that mount
// is done.
bool install_mounted(const App& app) {
    return !app.install.mount_job && app.install.storage &&
           display_path(chosen_install_root(app)) == app.install_path;
}

// The running mount's stage, read under its lock.
std::optional<std::string> mount_stage(const App& app) {
    if (!app.install.mount_job || !app.install.mount_job->stage) return std::nullopt;
    MountStage& stage = *app.install.mount_job->stage;
    const std::lock_guard<std::mutex> hold(stage.mutex);
    return stage.text;
}

void mount_stat_row(WizardUi& ui) {
    std::uint64_t signatures = 0, atlases = 0, items = 0, encounters = 0;
    if (ui.context.world != nullptr) {
        signatures = ui.context.world->documented_api_count();
        if (const auto catalog = ui.context.world->clone_game_catalog()) {
            atlases = catalog->atlases.size();
            items = catalog->items.size();
            encounters = catalog->encounters.size();
        }
    }
    const std::pair<std::uint64_t, std::string_view> stats[] = {
        {signatures, "API signatures"}, {atlases, "atlases"}, {items, "items"}, {encounters, "encounters"}};
    bool first = true;
    for (const auto& [count, label] : stats) {
        if (!first) ImGui::SameLine(0, 16);
        first = false;
        ImGui::BeginGroup();
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 2));
        const std::string number = std::to_string(count);
        shown_label(ui, {FontFamily::Monospace, 15}, palette::kText, number, false);
        shown_label(ui, kBodySmall, palette::kMutedText, label, false);
        ImGui::PopStyleVar();
        ImGui::EndGroup();
    }
}

void show_mount_summary(WizardUi& ui, const std::optional<std::string>& stage, bool mounted) {
    framed_block(ui, 10, 5, [&] {
        const std::string status = stage ? "Mounting client storage\u2026 " + *stage
                                   : mounted ? std::string("Storage mounted \u00b7 API documentation indexed")
                                             : std::string("Ready to mount");
        shown_label(ui, kBody12, palette::kMutedText, status);
        const ImVec2 min = ImGui::GetCursorScreenPos();
        const float right = ui.wrap_right ? *ui.wrap_right : min.x + ImGui::GetContentRegionAvail().x;
        const float width = std::max(right - min.x, 1.0f);
        ImDrawList* painter = ImGui::GetWindowDrawList();
        painter->AddRectFilled(min, ImVec2(min.x + width, min.y + 6), palette::kDeepest.packed(), 3);
        float fraction = 0;
        if (mounted) {
            fraction = 1;
        } else if (stage) {
            const double t = ImGui::GetTime() * 0.6;
            fraction = static_cast<float>(t - std::floor(t));
        }
        if (fraction > 0) {
            painter->AddRectFilled(min, ImVec2(min.x + width * fraction, min.y + 6), palette::kAccent.packed(), 3);
        }
        ImGui::Dummy(ImVec2(width, 6));
        if (mounted) mount_stat_row(ui);
    });
}

}  // namespace

void show_client_step(WizardUi& ui) {
    const App& app = ui.context.model;
    PanelIntents& intents = ui.context.intents;
    setup_step_header(ui, 0, "Point to your game client",
                      "SKV reads the client's local storage to resolve textures and index the generated API "
                      "documentation that powers auto-stubs.");
    // The field edits the chosen install, which only a rescan applies.
    std::string typed = app.chosen_install_path;
    const bool browse = setup_path_field(ui, "Client install folder", typed, "World of Warcraft folder");
    if (browse) {
        std::optional<std::string> picker_error;
        browse_for_install(app, picker_error, intents);
    } else if (typed != app.chosen_install_path) {
        intents.command([typed](App& model) { choose_install_path(model, typed); });
    }

    // Always the retail client, whatever the workspace's client target.
    const auto detected = resolve_client_install(chosen_install_root(app), "retail");
    if (detected) {
        shown_label(ui, kBody12, palette::kSuccess,
                    fmt::format("{}  Detected build {} via .build.info", icons::kCheckCircle, detected->version));
    } else {
        shown_label(ui, kBody12, palette::kWarning,
                    fmt::format("{}  Not a World of Warcraft install: {}", icons::kWarning, detected.error().text()));
    }

    const std::optional<std::string> stage = mount_stage(app);
    const bool mounted = install_mounted(app);
    show_mount_summary(ui, stage, mounted);

    std::string_view right = "Mount & index";
    bool right_enabled = detected.has_value();
    if (mounted) {
        right = "Continue";
        right_enabled = true;
    } else if (app.install.mount_job) {
        right = "Indexing\u2026";
        right_enabled = false;
    }
    const auto [left_clicked, right_clicked] = setup_nav_bar(ui, "Run without a client", right, right_enabled);
    if (left_clicked || (right_clicked && mounted)) {
        ui.state.step = 1;
    } else if (right_clicked) {
        intents.command(rescan_directories);
    }
}

void show_companion_step(WizardUi& ui) {
    const App& app = ui.context.model;
    setup_step_header(ui, 1, "Let SKV manage its companion addon",
                      "The companion is a small in-game addon that records what SKV can't read from your install. SKV "
                      "writes to your game folder only with your permission.");
    std::vector<std::string> keys;
    for (const auto& [key, folder] : find_installed_clients(chosen_install_root(app))) keys.push_back(key);
    framed_block(ui, 10, 5, [&] {
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 6));
        for (const std::string& line : companion_consent_text(keys)) {
            shown_label(ui, kBody12, palette::kMutedText, "\u2022  " + line);
        }
        ImGui::PopStyleVar();
    });
    const std::optional<Permission>& permission = app.prefs.companion_permission;
    if (permission && permission->version != 0) {
        shown_label(ui, kBody12, palette::kFaintText,
                    permission->granted ? "You allowed this."
                                        : "You chose Not now: SKV still reads what the companion recorded, and "
                                          "Settings shows how to install it by hand.");
    }
    const auto [not_now, allow] = setup_nav_bar(ui, "Not now", "Allow", true);
    if (!not_now && !allow) return;
    // "Not now" records a refusal; it is not a skip.
    ui.context.intents.command([granted = allow](App& model) { answer_companion_consent(model, granted); });
    ui.state.step = 2;
}

void show_workspace_step(WizardUi& ui) {
    const App& app = ui.context.model;
    PanelIntents& intents = ui.context.intents;
    setup_step_header(ui, 2, "Choose the addon you're building",
                      "Your workspace is watched for saves and hot-reloaded. If the same addon is installed in the "
                      "client, the workspace copy wins.");
    // The field edits the chosen workspace, as the Workspace tab's does, so
    // a rescan never takes back what was typed.
    std::string typed = app.chosen_workspace_path;
    if (setup_path_field(ui, "Workspace folder", typed, "Addon folder")) {
        std::optional<std::string> picker_error;
        shell::browse_for_workspace(app, picker_error, intents);
    } else if (typed != app.chosen_workspace_path) {
        intents.command([typed](App& model) { choose_workspace_path(model, typed); });
    }

    const WorkspaceCheck check =
        classify_workspace_folder(app.chosen_workspace_path,
                                  existing_client_addons_dir(app.chosen_install_path, app.client_target),
                                  app.client_target == "forever");
    ui.shown.text(workspace_check_title(check));
    ui.shown.text(workspace_check_detail(check));
    show_workspace_check(check);
    // An author without an addon yet makes one here: the dialog's new addon
    // becomes the workspace, and the check above then finds it.
    ButtonStyle make;
    make.label_font = kBody12;
    make.icon_font = {FontFamily::Proportional, 14.0f};
    make.fill = make.hover_fill = palette::kHovered;
    make.border = palette::kStrongBorder;
    make.hover_border = palette::kStrongBorder;
    make.text = palette::kMutedText;
    make.hover_text = palette::kText;
    make.height = 30;
    make.padding = 12;
    make.corner_radius = 3;
    const Response from_template = styled_button(icons::kFilePlus, "New from template", make, 0);
    ui.shown.control("New from template", from_template.rect, true);
    if (from_template.clicked) intents.open_workspace_dialog(WorkspaceDialogMode::NewFromTemplate);

    bool watch = app.prefs.auto_watch_workspace;
    const Response box = styled_checkbox(watch, "Hot-reload on save");
    ui.shown.control("Hot-reload on save", box.rect, true);
    if (box.changed) intents.edit_prefs([watch](UserPrefs& prefs) { prefs.auto_watch_workspace = watch; });

    const auto [back, next] = setup_nav_bar(ui, "Back", "Continue", is_usable(check));
    if (back) {
        ui.state.step = 1;
    } else if (next) {
        intents.command(rescan_for_chosen_workspace);
        ui.state.step = 3;
    }
}

void show_seed_step(WizardUi& ui) {
    const App& app = ui.context.model;
    setup_step_header(ui, 3, "Seed your SavedVariables",
                      "SKV keeps its own sandbox copy. Your SavedVariables in the client are only ever read, never "
                      "written.");
    const AddonEntry* addon = app.load ? first_workspace_addon(app) : nullptr;
    const std::string variable =
        addon != nullptr && !addon->saved_variables.empty() ? addon->saved_variables.front() : "its SavedVariables";
    const std::string addon_name = app.load ? workspace_addon_name(app) : "workspace";
    const std::optional<fs::path> file =
        find_saved_variables_file(client_dir(chosen_install_root(app), app.client_target), addon_name);
    if (!file) ui.state.seed_from_wtf = false;

    const std::string import_text =
        file ? fmt::format("Copy {} from {} into the sandbox (read-only).", variable, display_path(*file))
             : fmt::format("No {}.lua in the client's WTF/Account/*/SavedVariables folders.", addon_name);
    if (setup_option_card(ui, file && ui.state.seed_from_wtf, file.has_value(), "Import from client WTF",
                          import_text)) {
        ui.state.seed_from_wtf = true;
    }
    if (setup_option_card(ui, !ui.state.seed_from_wtf, true, "Start clean",
                          fmt::format("First-login behavior: {} is nil at ADDON_LOADED.", variable))) {
        ui.state.seed_from_wtf = false;
    }
    const auto [back, enter] = setup_nav_bar(ui, "Back", "Enter the arena  \u2192", true);
    if (back) {
        ui.state.step = 2;
    } else if (enter) {
        ui.context.intents.command([seed = ui.state.seed_from_wtf](App& model) { finish_setup(model, seed); });
        ui.state.step = 0;
    }
}

}  // namespace skv::setup
