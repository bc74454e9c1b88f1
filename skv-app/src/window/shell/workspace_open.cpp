/*
 * Does the work behind the workspace dialog: fills in its defaults, runs its folder pickers and
 * creates a new addon. A Browse starts a picker job; if no answer is ready, the job is stored in
 * the window state, where deliver_folder_answer polls it until it can run the callback. Immediate
 * and late answers both pass through take_folder_pick, which keeps the error text and the other
 * panels in step. A creation either ends in requests to open the folder and its Core.lua, or
 * leaves an error in the dialog together with the fields that caused it.
 */
#include <fmt/format.h>

#include <algorithm>

#include "panel/window_state.h"
#include "shell/new_addon_files.h"
#include "shell/workspace_check.h"
#include "shell/workspace_dialog.h"
#include "shell/workspace_dialog_parts.h"
#include "skv/app/editor/editor_files.h"
#include "skv/app/loading/loading.h"
#include "skv/app/model/app_views.h"
#include "skv/app/model/app.h"
#include "skv/app/model/reload_actions.h"
#include "skv/app/model/workspace_actions.h"
#include "skv/app/settings/data_folder.h"
#include "skv/casc/client_install.h"
#include "skv/core/unicode_text.h"
#include "skv/core/utf8_path.h"

namespace skv {

namespace fs = std::filesystem;

namespace {

// Stands in for a name that is blank after trimming. The target text and the creation both use it,
// so the folder shown is the folder written.
constexpr std::string_view kDefaultAddonName = "MyNewAddon";

// The fallback for when no client yields a number; empty when the workspace has no addon.
std::string first_workspace_interface(const App& app) {
    const AddonEntry* addon = first_workspace_addon(app);
    return addon != nullptr ? addon->interface : std::string{};
}

}  // namespace

std::string client_interface_number(const App& app) {
    // The settings take a chosen install only when they are saved, so the
    // first-run wizard's pick is found in the App's paths, not in them.
    const std::pair<const std::string&, const std::string&> clients[] = {{app.install_path, app.mounted_target},
                                                                         {app.chosen_install_path, app.client_target}};
    // The mounted client comes first, so the chosen one counts only if the mounted one gives no
    // number. A blank folder, an install that does not resolve and a version that does not parse
    // each move on to the next pair.
    for (const auto& [folder, key] : clients) {
        if (unicode::trim(folder).empty()) continue;
        auto install = resolve_client_install(path_from_utf8(folder), key);
        if (!install) continue;
        if (std::optional<std::string> number = parse_dotted_version(install->version)) return *number;
    }
    return {};
}

std::optional<fs::path> picker_start_folder(const std::string& chosen) {
    if (chosen.empty()) return std::nullopt;
    const fs::path folder = path_from_utf8(chosen);
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return folder;
    // Covers a folder that does not exist yet: for "D:/work/NewAddon" with only "D:/work" on disk,
    // the picker opens in "D:/work".
    if (fs::is_directory(folder.parent_path(), ec)) return folder.parent_path();
    return std::nullopt;
}

std::optional<fs::path> take_folder_pick(std::optional<std::string>& error, PanelIntents& intents,
                                         platform::FolderPick pick) {
    if (!pick) {
        // Logged before the next line moves the text out of the pick.
        intents.log(DevLogCategory{DevLogCategory::Workspace{}}, pick.error());
        error = std::move(pick.error());
        intents.tell_panels(FolderPickAnswered{error});
        return std::nullopt;
    }
    // The news goes out only if an error was showing, so an ordinary pick stays quiet. The test
    // has to come before the reset, which would hide that there was one.
    if (error) intents.tell_panels(FolderPickAnswered{});
    error.reset();
    return std::move(*pick);
}

void ask_for_folder(const App& app, PanelIntents& intents, std::optional<std::string>& error, std::string_view title,
                    const std::optional<fs::path>& start, FolderChosen chosen) {
    if (!app.folder_picker) return;
    std::shared_ptr<platform::FolderPickJob> job = app.folder_picker->start_pick(title, start);
    if (!job) return;
    // An answer that is already there is handled in this call, while the caller's own error field
    // can still be written.
    if (std::optional<platform::FolderPick> pick = job->take()) {
        if (const auto folder = take_folder_pick(error, intents, std::move(*pick))) chosen(*folder, app, intents);
        return;
    }
    // The caller's error may not outlive this frame; the answer works on
    // a copy and tells the panels what became of it.
    FolderAsk ask{std::move(job), [error, chosen = std::move(chosen)](platform::FolderPick pick, const App& model,
                                                                      PanelIntents& later) mutable {
                      // The captured error is the one showing when Browse was pressed. A later
                      // success therefore still finds it set and tells the panels to drop it.
                      if (const auto folder = take_folder_pick(error, later, std::move(pick))) {
                          chosen(*folder, model, later);
                      }
                  }};
    // The command copies the ask into the window. Its job is a shared pointer, so the copy still
    // refers to the same open dialog.
    intents.window_command([ask = std::move(ask)](App&, WindowState& window) { window.folder_ask = ask; });
}

void deliver_folder_answer(const App& app, WindowState& window, PanelIntents& intents) {
    if (!window.folder_ask) return;
    std::optional<platform::FolderPick> pick = window.folder_ask->job->take();
    // No answer yet: the ask stays in place and is polled again in the next frame.
    if (!pick) return;
    // The ask is moved out and the slot emptied before the callback runs, so the callback outlives
    // the slot and a new ask stored meanwhile is not wiped.
    const FolderAsk ask = std::move(*window.folder_ask);
    window.folder_ask.reset();
    ask.answered(std::move(*pick), app, intents);
}

void open_workspace_dialog(WorkspaceDialog& dialog, const App& app, WorkspaceDialogMode mode) {
    dialog.mode = mode;
    dialog.creation_error.clear();
    // Only empty fields are filled, so what the user typed earlier survives a reopening. With the
    // workspace "D:/work/Foo" the location becomes "D:/work".
    if (dialog.new_addon_location.empty()) {
        // The chosen workspace, typed in the setup wizard before any rescan
        // applied it, is the folder a first addon goes beside.
        const std::string& workspace =
            app.chosen_workspace_path.empty() ? app.workspace_path : app.chosen_workspace_path;
        dialog.new_addon_location = utf8_of_path(path_from_utf8(workspace).parent_path());
    }
    if (!dialog.new_addon_interface.empty()) return;
    dialog.new_addon_interface = client_interface_number(app);
    if (dialog.new_addon_interface.empty()) dialog.new_addon_interface = first_workspace_interface(app);
}

WorkspaceDialog::NewAddonFields new_addon_fields(const WorkspaceDialog& dialog) {
    // The values are matched by position, so they must follow the order in which NewAddonFields
    // declares its members. Two swapped strings or two swapped flags would still compile.
    return {dialog.new_addon_name,     dialog.new_addon_location,      dialog.new_addon_interface,
            dialog.new_addon_template, dialog.new_addon_include_tests, dialog.new_addon_add_pkgmeta};
}

void forget_outdated_creation_error(WorkspaceDialog& dialog) {
    // The comparison uses the raw text, so even an added space drops the error. Typing the old
    // value back does not restore it.
    if (!dialog.creation_error.empty() && new_addon_fields(dialog) != dialog.creation_error_fields) {
        dialog.creation_error.clear();
    }
}

void remove_recent_workspace(std::vector<std::string>& recent, std::string_view path) {
    std::erase_if(recent, [&](const std::string& entry) { return entry == path; });
}

std::string new_addon_target_text(const WorkspaceDialog& dialog) {
    const std::string_view name = unicode::trim(dialog.new_addon_name);
    // Must build the path just as create_new_addon does, or the dialog would announce a different
    // folder. " Foo " in "D:/work" gives "D:/work/Foo".
    const fs::path folder = path_from_utf8(unicode::trim(dialog.new_addon_location)) /
                            path_from_utf8(name.empty() ? kDefaultAddonName : name);
    return display_path(folder);
}

bool create_new_addon(WorkspaceDialog& dialog, const App& app, PanelIntents& intents) {
    const std::string name(unicode::trim(dialog.new_addon_name));
    const fs::path folder = path_from_utf8(unicode::trim(dialog.new_addon_location)) /
                            path_from_utf8(name.empty() ? std::string(kDefaultAddonName) : name);
    const std::string folder_text = display_path(folder);
    std::string error;
    // Checked before any file is built or written, so a refusal leaves the disk untouched.
    if (names_live_addons_folder(folder_text, existing_client_addons_dir(app.chosen_install_path, app.client_target))) {
        error = fmt::format("{} lies in the client's live AddOns folder, which SKV only ever reads", folder_text);
    } else {
        const std::vector<NewAddonFile> files =
            build_new_addon_files(name, dialog.new_addon_template, unicode::trim(dialog.new_addon_interface),
                                  dialog.new_addon_include_tests, dialog.new_addon_add_pkgmeta);
        if (auto written = write_new_addon_files(folder, files); !written) {
            error = written.error();
        } else {
            dialog.creation_error.clear();
            intents.log(DevLogCategory{DevLogCategory::Workspace{}},
                        fmt::format("Scaffolded {} ({}) \xC2\xB7 {} files in {}.", name,
                                    new_addon_template_label(dialog.new_addon_template), files.size(), folder_text));
            dialog.mode = WorkspaceDialogMode::Closed;
            // Only the name is cleared; the location, interface and options stay for the next
            // addon.
            dialog.new_addon_name.clear();
            intents.open_workspace(folder_text, true, false);
            // After the workspace opens, so the tab's title is relative to it.
            intents.window_command([core = folder / "Core.lua"](App& model, WindowState& window) {
                // The command holds its own copy of the path, so it does not depend on this
                // function's locals.
                open_file_in_editor(code_view_host(model), window.editor, core);
            });
            return true;
        }
    }
    // Both kinds of failure end here, with the dialog still open and its input kept.
    dialog.creation_error = fmt::format("Could not create {}: {}", name, error);
    // Stored together with the message: against older fields, forget_outdated_creation_error would
    // see a difference and drop the new error at once.
    dialog.creation_error_fields = new_addon_fields(dialog);
    intents.log(DevLogCategory{DevLogCategory::LuaError{}}, dialog.creation_error);
    return false;
}

}  // namespace skv
