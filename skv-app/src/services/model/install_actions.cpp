/*
 * Turns the chosen install, client and workspace into what the app loads from. rescan_directories
 * compares the chosen values with the current ones, mounts if needed, scans the addon folders and
 * asks for a reload. A mount runs at once or as a background job that poll_mount collects; both
 * end in apply_mounted_install, which clears the earlier mount and then fills the world, the load
 * state and the companion data in a fixed order. The remaining functions delete a client's game
 * cache and read saved variables from the client's WTF folder.
 */
#include "skv/app/model/install_actions.h"

#include <algorithm>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "skv/addon_loader/loading_worker.h"
#include "skv/addon_loader/wtf_folder.h"
#include "skv/app/paint/asset_roots.h"
#include "skv/app/paint/texture_library.h"
#include "skv/app/game_cache/binding_definitions.h"
#include "skv/app/companion/character_choice.h"
#include "skv/app/loading/loading.h"
#include "skv/app/settings/data_folder.h"
#include "skv/app/model/app_commands.h"
#include "skv/app/model/reload_actions.h"
#include "skv/app/model/simulation_actions.h"
#include "skv/app/model/workspace_actions.h"
#include "skv/app/model/live_addons.h"
#include "skv/app/model/loadouts.h"
#include "skv/app/model/window_link.h"
#include "skv/app/editor/editor_state.h"
#include "skv/casc/casc_file_source.h"
#include "skv/casc/client_install.h"
#include "skv/casc/casc_storage.h"
#include "skv/casc/definition_source.h"
#include "skv/casc/install_mount.h"
#include "skv/casc/interface_manifest.h"
#include "skv/core/utf8_path.h"
#include "skv/core/client_target.h"
#include "skv/casc/install_discovery.h"
#include "skv/core/scenario_profiles.h"
#include "skv/core/unicode_text.h"
#include "skv/lua/load/login_sequence.h"
#include "skv/lua/world/console_queries.h"
#include "skv/lua/frames/frame_bridge.h"
#include "skv/lua/world/simulation_tick.h"
#include "skv/lua/world/world.h"
#include "skv/lua/world/world_operations.h"
#include "skv/lua/world/world_state_mirror.h"
#include "skv/core/ascii_text.h"
#include "skv/core/game_type.h"

namespace skv {

namespace fs = std::filesystem;

namespace {

// The mount of the chosen install and client, with the application's data
// folders and catalog hooks.
MountRequest mount_request_of(const App& app) {
    // Built from the chosen path, not from app.install_path, because rescan_directories starts the
    // mount before it takes the chosen values over as the current ones.
    MountRequest request;
    request.install_path = app.chosen_install_path;
    request.definitions_folder = app.data_dir / "dbd";
    // rebuild_game_cache deletes below this same folder, and mounted_addon_folders keeps its
    // failure record there, so the three paths have to change together.
    request.game_cache_folder = resolve_cache_dir(app.data_dir) / "game_cache";
    request.client_key = app.client_target;
    request.build_catalog = app.install.build_catalog;
    request.fetch_definition = app.install.fetch_definition;
    return request;
}

bool metadata_readable(const std::string& path) {
    std::error_code ec;
    // The order matters: an empty path never reaches the file system, and ec is read only after
    // status has set it. A path that exists but can't be queried also counts as unreadable. Files
    // pass as well as folders.
    return !path.empty() && fs::status(path_from_utf8(path), ec).type() != fs::file_type::not_found && !ec;
}

// Every road to a workspace passes here, so this one check keeps the
// client's live AddOns folder from becoming the workspace.
void refuse_live_addons_workspace(App& app) {
    const std::optional<fs::path> client_addons = existing_client_addons_dir(app.chosen_install_path, app.client_target);
    if (!names_live_addons_folder(app.chosen_workspace_path, client_addons)) return;
    push_dev_log(app, DevLogCategory{DevLogCategory::Workspace{}},
                 live_addons_refusal(unicode::trim(app.chosen_workspace_path)));
    // Falls back to the workspace in use before. If that one is the live folder too, the choice
    // becomes empty, since going back to it would undo the refusal.
    app.chosen_workspace_path = names_live_addons_folder(app.workspace_path, client_addons) ? "" : app.workspace_path;
}

// Keeps the display the companion recorded in the real game; with the
// setting on, the game screen also takes it.
void follow_recorded_display(App& app, const std::optional<ImportedDisplay>& display) {
    // Cleared first, so that a mount without a recorded display doesn't keep the one from the
    // earlier client.
    app.companion.recorded_display.reset();
    if (display) app.companion.recorded_display = DisplaySettings{display->width, display->height, display->ui_scale};
    if (!display || !app.prefs.display_follows_game) return;
    DisplaySettings& current = app.prefs.display;
    // All three values have to match exactly. An unchanged display then causes no event and no log
    // line when the same install mounts again.
    const bool same = display->width == current.physical_width && display->height == current.physical_height &&
                      display->ui_scale == current.ui_scale;
    if (same) return;
    current.physical_width = display->width;
    current.physical_height = display->height;
    current.ui_scale = display->ui_scale;
    // The preferences were changed through the reference above; the world has to be told
    // separately.
    app.world->set_display_metrics(current);
    app.events.record(DisplayFollowed{});
    push_dev_log(app, kEngineLine,
                 fmt::format("The game screen follows the game's display: {}\u00d7{} at UI scale {:.2f}. Picking a "
                             "resolution or UI scale by hand stops that.",
                             display->width, display->height, display->ui_scale));
}

// Drops everything the earlier mount gave the app and the world.
void forget_mounted_install(App& app) {
    lua::World& world = *app.world;
    AppLoadState& load = *app.load;
    // The files object is shared between app.install and load.install, so both must let go of it
    // here, or loading could go on reading the earlier install.
    app.install.storage.reset();
    app.install.api_docs_index.reset();
    app.install.install_files.reset();
    app.install.cache_target.reset();
    load.install.reset();
    // An empty catalog stands in until apply_mounted_install sets a new one, which it does only if
    // the mount brought one.
    world.set_game_catalog(std::make_shared<const Db2GameCatalog>());
    // Both caches belong to the load state and are emptied in place, since what they hold came
    // from the earlier mount.
    clear_plan_cache(*load.plan_cache);
    reset_path_cache(*load.path_cache);
    world.reset_api_documentation();
    app.install.documented_enums.clear();
}

// Converts the parsed documentation into the shapes the world takes and hands it over group by
// group. The counts in the log line come from the world and the widget installer, except the
// number of files read. Nothing is cleared first, because forget_mounted_install has already done
// so.
void apply_api_documentation(App& app, const ApiDocumentationLoad& docs) {
    lua::World& world = *app.world;
    std::vector<lua::DocumentedFunction> functions;
    functions.reserve(docs.signatures.size());
    for (const DocumentedApiSignature& signature : docs.signatures) {
        functions.push_back({signature.function_name, signature.return_defaults, signature.namespace_name});
    }
    const std::size_t signatures = world.install_api_documentation(functions);
    const std::size_t widget_methods = lua::install_widget_doc_defaults(world, docs.widget_methods);
    std::vector<std::pair<std::string, std::vector<std::string>>> global_functions;
    global_functions.reserve(docs.global_functions.size());
    for (const DocumentedApiSignature& signature : docs.global_functions) {
        global_functions.emplace_back(signature.function_name, signature.return_defaults);
    }
    const std::size_t globals = world.set_documented_global_functions(global_functions);
    // The world gets the enums as nested maps, while app.install keeps them as they were loaded,
    // for the companion import that follows.
    std::map<std::string, std::map<std::string, std::int64_t>> enums;
    for (const auto& [name, members] : docs.enums) {
        auto& table = enums[name];
        for (const auto& [member, value] : members) table[member] = value;
    }
    const std::size_t enum_count = world.set_documented_enums(enums);
    app.install.documented_enums = docs.enums;
    auto presets = docs.enums.find("EditModePresetLayouts");
    // The layout count is the number of members in this enum, so three members give 3; without the
    // enum it is 2. apply_wtf_data passes the count on when it reads the client's settings.
    app.install.preset_layout_count = presets == docs.enums.end() ? 2 : static_cast<std::int32_t>(presets->second.size());
    const std::size_t constants = world.set_documented_constants(docs.constants);
    world.set_documented_events(docs.events);
    world.set_undefined_doc_types(docs.undefined_types);
    push_dev_log(app, kEngineLine,
                 fmt::format("Loaded {} C_* API signatures, {} global functions, {} widget methods, {} Enum "
                             "tables, and {} Constants values from {} Blizzard_APIDocumentationGenerated files; "
                             "undocumented names now resolve to nil like the client.",
                             signatures, globals, widget_methods, enum_count, constants, docs.files_read));
    if (!docs.failures.empty()) {
        std::string examples;
        // At most three failures are quoted, joined by semicolons. With five failures the line
        // says 5 and shows the first three.
        for (std::size_t i = 0; i < docs.failures.size() && i < 3; ++i) {
            if (i > 0) examples += "; ";
            examples += docs.failures[i].first + ": " + docs.failures[i].second;
        }
        push_dev_log(app, kLuaErrorLine,
                     fmt::format("{} API documentation file(s) could not be read, e.g. {}", docs.failures.size(),
                                 examples));
    }
}

// The install's own list of its addon folders. Only a storage that names
// the list's table is asked: looking an unnamed table up would fetch the
// definitions' table manifest at every mount of an install without one.
std::optional<std::vector<std::string>> mounted_addon_folders(App& app, const CascStorage& storage) {
    if (!has_file_path(storage, fmt::format("DBFilesClient\\{}.db2", kInterfaceTocTableName))) return std::nullopt;
    DefinitionSource definitions(app.data_dir / "dbd", app.install.fetch_definition);
    definitions.failure_record =
        resolve_cache_dir(app.data_dir) / "game_cache" / path_from_utf8(kDefinitionFailureRecordFile);
    auto folders = read_interface_toc_folders(storage, definitions);
    if (!folders) {
        // An unreadable list and an absent one both return nothing, but only the unreadable one is
        // logged. The mount goes on in either case.
        push_dev_log(app, kEngineLine,
                     fmt::format("Could not read the install's list of its addons ({}): {}; Blizzard's UI loads the "
                                 "fixed set of addons.",
                                 kInterfaceTocTableName, folders.error().text()));
        return std::nullopt;
    }
    return std::move(*folders);
}

// The mounted storage becomes where loading reads the install's files.
void use_mounted_storage(App& app, MountedInstall& mounted) {
    // The storage and, further down, the cached files are moved out of mounted. Its version and
    // client folder must stay intact, because apply_mounted_install reads them after this call.
    app.install.storage = std::move(mounted.storage);
    app.install.cache_target = mounted.cache_target;
    // Without a storage load.install stays empty, as forget_mounted_install left it, and callers
    // have to test it before use.
    if (!app.install.storage) return;
    app.install.install_files = std::make_shared<CachedInstallFiles>(
        std::make_shared<CascGameFileSource>(app.install.storage), app.client_target, std::move(mounted.cached_files));
    LoadInstall install;
    install.files = app.install.install_files;
    // Needs both install_files and app.install.storage to be set already: the first supplies the
    // files, the second the list of addon folders.
    install.addon_source =
        install_addon_source(app.install.install_files, mounted_addon_folders(app, *app.install.storage));
    install.client_folder = mounted.client_folder;
    if (app.install.cache_target) {
        // The target is copied into the callback, which can therefore still run after
        // rebuild_game_cache has reset app.install.cache_target.
        install.write_files_cache = [target = *app.install.cache_target](const GameFileMap& files) {
            return write_files_cache(target, "files.bin", files);
        };
    }
    app.load->install = std::move(install);
}

// The companion's recordings of the mounted client; none without a client.
ImportedRecordings import_mounted_recordings(App& app, const MountedInstall& mounted) {
    // No version means that no client was resolved. The stored results are emptied, so characters
    // and bindings of the earlier client don't stay on offer.
    if (mounted.version.empty()) {
        app.companion.import_status = CompanionImportStatus{};
        app.companion.recorded_characters.clear();
        app.companion.recorded_bindings.clear();
        return empty_recordings();
    }
    CompanionImportInput input;
    input.client_folder = mounted.client_folder;
    input.mounted_version = mounted.version;
    // Relies on apply_mounted_install having set the client key before this call; the documented
    // enums below likewise rely on the documentation having been applied.
    input.mounted_target = app.install.mounted_client_key;
    // The permission must be present and also allow management; an absent answer counts as no.
    input.permission_granted = app.prefs.companion_permission && app.prefs.companion_permission->allows_management();
    input.documented_enums = app.install.documented_enums;
    CompanionImportResult imported = import_companion_recordings(input, app.dev_log);
    app.companion.import_status = std::move(imported.status);
    app.companion.recorded_characters = std::move(imported.recorded_characters);
    app.companion.recorded_bindings = wtf_recorded_key_bindings(imported.recorded_key_bindings);
    return std::move(imported.recordings);
}

}  // namespace

fs::path resolve_client_addons_dir(const std::string& install_path, const std::string& client_key) {
    // Only builds the path, without checking that it exists; addon_scan_folders does that check.
    return client_dir(install_root_of(path_from_utf8(install_path)), client_key) / "Interface" / "AddOns";
}

AddonScanFolders addon_scan_folders(const std::string& install_path, const std::string& client_key,
                                    const std::string& workspace_path) {
    // A folder that can't be read is left unset rather than treated as an error, so the scan can
    // work with one folder or with none.
    AddonScanFolders folders;
    const fs::path addons_dir = resolve_client_addons_dir(install_path, client_key);
    if (metadata_readable(utf8_of_path(addons_dir))) folders.client_addons = addons_dir;
    if (metadata_readable(workspace_path)) folders.workspace = path_from_utf8(workspace_path);
    return folders;
}

namespace {

// One dev-log line for each folder of the last scan that holds .toc files
// but none the client reads.
void log_skipped_addon_folders(App& app) {
    const AddonRegistry& registry = app.load->registry;
    for (const SkippedAddonFolder& skipped : registry.skipped_folders) {
        push_dev_log(app, kWorkspaceLine, skipped_folder_notice(skipped, registry.game));
    }
    for (std::string& notice : addon_copy_notices(registry)) push_dev_log(app, kWorkspaceLine, std::move(notice));
}

}  // namespace

std::optional<fs::path> scan_addon_folders(App& app, const std::string& install_path,
                                           const std::string& workspace_path) {
    const AddonScanFolders folders = addon_scan_folders(install_path, app.client_target, workspace_path);
    // The registry is replaced only by a successful scan, which also clears the last error. After
    // a failed one the earlier registry stays and the error text is kept for the caller.
    if (auto scanned =
            scan_installed_addons(folders.client_addons, folders.workspace, game_type_of_key(app.client_target))) {
        app.load->registry = std::move(scanned).value();
        app.addon_scan_error.reset();
        log_skipped_addon_folders(app);
    } else {
        app.addon_scan_error = scanned.error().text();
    }
    // Returned even if the scan failed, so that rescan_directories can still watch the workspace.
    return folders.workspace;
}

void rescan_directories(App& app) {
    if (!app.chosen_install_path.empty()) {
        // Brought to the install root before the comparison below and before the mount request
        // takes it. Two spellings that lead to the same root then don't cause a new mount.
        app.chosen_install_path = display_path(install_root_of(path_from_utf8(app.chosen_install_path)));
    }
    // Has to run before the scan and before the choice is stored, as it may replace the chosen
    // workspace.
    refuse_live_addons_workspace(app);
    // A mount whose cache was deleted mounts again, which makes the cache
    // again.
    const bool remount = !app.install.storage || !app.install.cache_target ||
                         app.chosen_install_path != app.install_path || app.client_target != app.mounted_target;
    bool background_mount = false;
    if (remount) {
        // With a window the mount runs in the background, and poll_mount finishes it later.
        // Without one the call returns only when the mount has been applied.
        if (app.run_mode.windowed) {
            start_background_mount(app);
            background_mount = true;
        } else {
            mount_install_now(app);
        }
    }
    const std::optional<fs::path> workspace_folder =
        scan_addon_folders(app, app.chosen_install_path, app.chosen_workspace_path);
    if (app.addon_scan_error) {
        // The previous addon set stays; the developer hears why it wasn't replaced.
        push_dev_log(app, DevLogCategory{DevLogCategory::Workspace{}},
                     "The addon folders couldn't be scanned again: " + *app.addon_scan_error);
    }
    update_asset_roots(asset_roots_of(app), app.textures.get(), app.world.get());
    // The old watcher goes first. With no readable workspace, or if the new watcher fails to
    // start, none is left, so changes in the former folder are no longer followed.
    app.workspace_watcher.reset();
    if (workspace_folder) {
        if (auto watcher = start_workspace_watcher(*workspace_folder)) app.workspace_watcher = std::move(watcher).value();
    }
    // From here the chosen values count as the current ones, even while a background mount is
    // still running. This can't move up: the remount test and the workspace refusal compare
    // against the old values.
    app.install_path = app.chosen_install_path;
    app.mounted_target = app.client_target;
    app.workspace_path = app.chosen_workspace_path;
    if (!unicode::trim(app.workspace_path).empty()) {
        auto& recent = app.prefs.recent_workspaces;
        const std::string key = ascii::lowered(app.workspace_path);
        // Case is ignored, so opening "D:/Mods" removes an entry "d:/mods" and then puts the new
        // spelling in front. The list stays free of doubles, with the newest first, and the resize
        // drops the oldest.
        std::erase_if(recent, [&](const std::string& entry) { return ascii::lowered(entry) == key; });
        recent.insert(recent.begin(), app.workspace_path);
        if (recent.size() > kMaxRecentWorkspaces) recent.resize(kMaxRecentWorkspaces);
    }
    select_saved_variables_text(app);
    // A background mount asks for its own reload when its result arrives in poll_mount; a request
    // here would load before the new install is in place.
    if (!background_mount) request_reload(app, "Mounted & Rescanned Workspace / client Directories");
}

void switch_client_target(App& app, const std::string& key) {
    if (key == app.client_target) return;
    app.client_target = key;
    // The load state has its own copy of the key, so the two must change together. mounted_target
    // still holds the old key at this point, which is what makes the rescan mount again.
    app.load->client_target = key;
    push_dev_log(app, kEngineLine, fmt::format("Workspace client target: {}; mounting it.", client_display_name(key)));
    rescan_directories(app);
}

bool chosen_install_found(const App& app) {
    return resolve_client_install(path_from_utf8(app.chosen_install_path), app.client_target).has_value();
}

std::string mounted_reload_reason(const MountedInstall& mounted) {
    // Only a resolved install has a version; without one the mount's status
    // ("No install mounted", "PTR isn't installed") says what was found.
    return mounted.version.empty() ? mounted.status : std::string("Install mounted");
}

void start_background_mount(App& app) {
    app.install.mount_job = start_mount(mount_request_of(app));
    app.install.mount_status = "Mounting install: opening CASC storage\u2026";
}

void mount_install_now(App& app) {
    MountRequest request = mount_request_of(app);
    // Doesn't request a reload itself; rescan_directories does so after its scan.
    apply_mounted_install(app, mount_install(request));
}

// Returns true only while the job is still running. Without a job, and after each kind of ending,
// the result is false.
bool poll_mount(App& app) {
    if (!app.install.mount_job) return false;
    MountPoll poll = poll_mount_job(*app.install.mount_job);
    switch (poll.state) {
    case MountPoll::State::Running: app.install.mount_status = std::move(poll.status_line); return true;
    case MountPoll::State::Failed:
        // The job is dropped at each ending, so one result is handled once. MountDone is recorded
        // for failed, stale and applied mounts alike, so that whoever waits for it isn't left
        // waiting.
        app.install.mount_job.reset();
        app.install.mount_status = std::move(poll.status_line);
        push_dev_log(app, kLuaErrorLine, "Mounting the install stopped without a result.");
        app.events.record(MountDone{app.install.mount_status});
        return false;
    case MountPoll::State::Arrived: break;
    }
    app.install.mount_job.reset();
    // A result for a folder that is no longer the chosen one is stale.
    if (poll.result->install_path != app.chosen_install_path) {
        app.events.record(MountDone{app.install.mount_status});
        return false;
    }
    // Read before the next line moves the result away.
    std::string reason = mounted_reload_reason(*poll.result);
    apply_mounted_install(app, std::move(*poll.result));
    app.events.record(MountDone{app.install.mount_status});
    request_reload(app, reason);
    return false;
}

// The order of steps carries dependencies: the earlier mount is cleared first, then documentation,
// catalog and storage are set, then the client version, and at the end the companion and WTF data,
// which build on all of these. It requests no reload; that is left to the callers.
void apply_mounted_install(App& app, MountedInstall mounted) {
    lua::World& world = *app.world;
    AppLoadState& load = *app.load;
    // Set before anything else, since the loadouts folder, the world's client target and the
    // companion import all take the key from here.
    app.install.mounted_client_key = mounted.client_key;
    forget_mounted_install(app);
    app.install.mount_status = mounted.status;
    // A problem reported by the mount goes first; otherwise the install path itself is checked.
    app.install.mount_problem = mounted.problem ? mounted.problem : missing_install_folder(mounted.install_path);
    for (MountLogLine& line : mounted.log) push_dev_log(app, std::move(line.category), std::move(line.text));
    if (mounted.api_docs) apply_api_documentation(app, *mounted.api_docs);
    for (MountLogLine& line : mounted.catalog_log) push_dev_log(app, std::move(line.category), std::move(line.text));
    if (mounted.catalog) world.set_game_catalog(std::move(mounted.catalog));
    use_mounted_storage(app, mounted);
    // A new install may hold other files under the same names.
    if (app.textures) app.textures->clear();
    update_asset_roots(asset_roots_of(app), app.textures.get(), app.world.get());

    // Null if the mount brought no storage; the binding definitions are then applied without a
    // source.
    const AddonFileSource* source = load.install ? load.install->addon_source.get() : nullptr;
    for (std::string& line : apply_binding_definitions(world, source, app.client_target)) {
        push_dev_log(app, kEngineLine, std::move(line));
    }
    // Both values are set or both cleared. Without a version the world must not keep the client of
    // the earlier mount.
    if (!mounted.version.empty()) {
        world.set_client_version(mounted.version);
        world.set_client_target(app.install.mounted_client_key);
    } else {
        world.set_client_version(std::nullopt);
        world.set_client_target(std::nullopt);
    }
    // Loadouts are kept apart by client key, so switching the client also switches the set that is
    // loaded.
    load.loadouts_folder = app.data_dir / "loadouts" / app.install.mounted_client_key;
    app.install.mounted_client_folder = mounted.client_folder;

    CompanionManagerContext companion{app.prefs.companion_permission, app.data_dir,
                                      path_from_utf8(app.chosen_install_path), app.dev_log};
    manage_companion_installs(app.companion.manager, companion);
    // Also fills recorded_characters and recorded_bindings in app.companion, which the character
    // choice and the WTF import below read.
    const ImportedRecordings recordings = import_mounted_recordings(app, mounted);
    apply_imported_recordings(world, recordings);
    follow_recorded_display(app, recordings.display);
    apply_character_choice(app.world_state(), app.prefs.character, app.companion.recorded_characters, app.dev_log);
    // Comes last because it looks up data by player and realm name, which the character choice may
    // just have changed, and takes the recorded bindings from the import.
    apply_wtf_data(app);
}

void apply_wtf_data(App& app) {
    const EngineWorldState& state = app.world_state();
    // This calls the overload that takes a world, not this function again. The bindings are passed
    // by address and stay owned by app.companion.
    WtfImportResult result = apply_wtf_data(
        *app.world, {app.install.mounted_client_folder, state.player.name, state.realm_name, app.install.preset_layout_count,
                     &app.companion.recorded_bindings});
    for (std::string& line : result.lines) push_dev_log(app, kEngineLine, std::move(line));
    app.world_state().edit_mode = std::move(result.edit_mode);
}

void rebuild_game_cache(App& app, const std::string& key) {
    const std::string client = client_display_name(key);
    // Only a client key names a cache folder: nothing else may reach the
    // file system through this deletion.
    if (!client_target_from_key(key)) {
        push_dev_log(app, kLuaErrorLine,
                     fmt::format("Could not delete the {} game data cache: '{}' is not a client key", client, key));
        return;
    }
    std::error_code ec;
    // With an error code the call doesn't throw. A folder that doesn't exist is no error, so
    // deleting an absent cache is logged as deleted.
    fs::remove_all(resolve_cache_dir(app.data_dir) / "game_cache" / key, ec);
    // An empty cache target makes the next rescan_directories mount again even if path and client
    // are unchanged. The cache of another client leaves the current mount alone.
    if (app.install.cache_target && app.install.cache_target->key.target == key) app.install.cache_target.reset();
    if (ec) {
        push_dev_log(app, kLuaErrorLine, fmt::format("Could not delete the {} game data cache: {}", client, ec.message()));
    } else {
        push_dev_log(app, kEngineLine, fmt::format("Deleted the {} game data cache.", client));
    }
}

void import_wtf_saved_variables(App& app) {
    const std::string addon = workspace_addon_name(app);
    const fs::path client_folder =
        client_dir(install_root_of(path_from_utf8(app.chosen_install_path)), app.client_target);
    const std::optional<fs::path> file = find_saved_variables_file(client_folder, addon);
    if (file) {
        // A copy from before the read, because the file is read into the same map and the changes
        // couldn't be told afterwards.
        const auto before = app.load->saved_variables;
        auto count = read_saved_variables_file(*file, app.load->saved_variables);
        if (count) {
            // What the file gave is what the next reload loads, not the
            // running addon's values.
            for (const auto& [name, value] : app.load->saved_variables) {
                const auto old = before.find(name);
                // Only new or changed names are marked. If A=1 and B=2 were there and the map then
                // holds A=1, B=3 and C=4, B and C are added and A is not.
                if (old == before.end() || old->second != value) app.load->saved_variables_replaced.insert(name);
            }
            // The text shown is selected again from the updated map.
            select_saved_variables_text(app);
            push_dev_log(app, DevLogCategory{DevLogCategory::Workspace{}},
                         fmt::format("Imported {} SavedVariables table(s) from {} into Sandbox.", *count,
                                     display_path(*file)));
            return;
        }
    }
    push_dev_log(app, DevLogCategory{DevLogCategory::Workspace{}},
                 fmt::format("No {}.lua found under {}/WTF/Account/*/SavedVariables.", addon,
                             display_path(client_folder)));
}

}  // namespace skv
