#include "skv/app/loading/loading.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <limits>
#include <set>
#include <system_error>
#include <thread>

#include "skv/addon_loader/addon_enable.h"
#include "skv/addon_loader/blizzard_ui_set.h"
#include "skv/addon_loader/client_caches.h"
#include "skv/addon_loader/load_order.h"
#include "skv/app/loading/lookup_callbacks.h"
#include "skv/app/loading/sandbox_saved_variables.h"
#include "skv/core/ascii_text.h"
#include "skv/core/game_type.h"
#include "skv/core/name_rules.h"
#include "skv/core/unicode_text.h"
#include "skv/core/utf8_path.h"
#include "skv/frame_engine/frame_store.h"
#include "skv/frame_engine/standard_ui.h"
#include "skv/lua/callbacks/on_demand_callbacks.h"
#include "skv/lua/frames/frame_bridge.h"
#include "skv/lua/load/login_sequence.h"
#include "skv/lua/vm/lua_calls.h"
#include "skv/lua/vm/lua_vm.h"
#include "skv/lua/world/console_queries.h"
#include "skv/lua/world/diagnostics.h"
#include "skv/lua/world/host_contract.h"
#include "skv/lua/world/world.h"

namespace skv {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::nanoseconds;

// The bounds of the Lua memory a state set up ahead touches for the reload
// that takes it (see BlizzardAhead::touch_bytes): the first reload has no
// figure yet, and a developer's addon that allocated a great deal once
// shouldn't keep that much resident for ever.
constexpr std::size_t kLeastTouchedAhead = std::size_t{32} << 20;
constexpr std::size_t kMostTouchedAhead = std::size_t{256} << 20;
// The collector's pause, in percent, in a state that stays (see finish_job).
constexpr int kStayingStatePause = 150;

constexpr const char* kNoCharacterNote =
    "No character is picked (Scenarios \u2192 Units & Group), so only the workspace addon loads.";

nanoseconds since(Clock::time_point start) { return std::chrono::duration_cast<nanoseconds>(Clock::now() - start); }

void log_line(AppLoadState& app, DevLogCategory category, std::string text) {
    app.dev_log.push_back({format_utc_time_of_day(), std::move(category), std::move(text)});
}

// Calls a bootstrap function whose answer the pipeline doesn't need; a
// failure goes to the dev log.
void call_bootstrap(lua::World& world, const char* name, const std::vector<JsonValue>& args,
                    SourcePlace where = SourcePlace::current()) {
    if (auto called = lua::call_global(world.vm(), name, args); !called) {
        lua::report_host_call_error(world, name, called.error(), where);
    }
}

JsonValue optional_text(const std::optional<std::string>& text) { return text ? JsonValue(*text) : JsonValue(); }

// The arguments register_addon_meta hands the bootstrap for one entry.
std::pair<std::vector<JsonValue>, JsonValue> addon_meta_args(const AddonEntry& entry) {
    const bool loads = entry.enabled && !entry.load_on_demand && !entry.load_state;
    JsonArray versions;
    for (std::uint32_t version : interface_versions(entry)) versions.emplace_back(version);
    // Keyed in lower case: the client finds a field whatever case the
    // .toc or the caller wrote it in, and the later line of a key wins.
    JsonObject fields;
    for (const auto& [key, value] : entry.metadata) fields.set(ascii::lowered(key), JsonValue(value));
    return {{JsonValue(entry.name), JsonValue(entry.title), JsonValue(entry.version), JsonValue(entry.notes),
             JsonValue(entry.load_on_demand), JsonValue(entry.enabled), JsonValue(loads),
             optional_text(entry.load_state), JsonValue(std::move(fields))},
            JsonValue(std::move(versions))};
}

void register_addon_meta(lua::World& world, const AddonEntry& entry) {
    auto [meta, versions] = addon_meta_args(entry);
    call_bootstrap(world, lua::bootstrap_global::kRegisterAddOnMeta, meta);
    call_bootstrap(world, lua::bootstrap_global::kSetAddOnInterface, {JsonValue(entry.name), std::move(versions)});
}

bool is_workspace_origin(AddonOrigin origin) {
    return origin == AddonOrigin::Workspace || origin == AddonOrigin::WorkspaceOverride;
}

AddonOrigin origin_of(const AppLoadState& app, const std::string& name) {
    auto found = app.registry.addons.find(name);
    return found == app.registry.addons.end() ? AddonOrigin::Installed : found->second.origin;
}

void report_plan_problems(AppLoadState& app, const AddonLoadPlan& plan) {
    for (const auto& [location, text] : plan.missing) {
        log_line(app, {DevLogCategory::UiDefinitionWarning{location}}, fmt::format("{}: {}", location, text));
    }
    bool counted = is_workspace_origin(origin_of(app, plan.addon));
    for (const std::string& error : plan.errors) {
        app.load_errors.push_back(error);
        if (counted) ++app.workspace_error_count;
        log_line(app, {DevLogCategory::LuaError{}}, error);
    }
}

void report_load_errors(AppLoadState& app, const std::string& addon, const std::vector<std::string>& errors) {
    AddonOrigin origin = origin_of(app, addon);
    for (const std::string& error : errors) {
        if (origin == AddonOrigin::Blizzard) {
            app.blizzard_ui_errors.push_back(blizzard_ui_error(error));
            log_line(app, {DevLogCategory::LuaError{}}, app.blizzard_ui_errors.back());
            continue;
        }
        app.load_errors.push_back(error);
        if (is_workspace_origin(origin)) ++app.workspace_error_count;
        log_line(app, {DevLogCategory::LuaError{}}, error);
    }
}

void run_load_step(AppLoadState& app, lua::AddonLoadContext& context, const LoadStep& step) {
    if (step.kind == LoadStep::Kind::Lua) {
        lua::run_addon_lua_file(app.world, context, step.file, step.code);
        return;
    }
    lua::run_addon_xml_file(app.world, context, step.file, step.elements);
}

void add_blizzard_ui_errors(AppLoadState& app, const std::vector<std::string>& errors) {
    for (const std::string& error : errors) {
        app.blizzard_ui_errors.push_back(blizzard_ui_error(error));
        log_line(app, {DevLogCategory::LuaError{}}, app.blizzard_ui_errors.back());
    }
}

// Opens the addon, runs every step and finishes it at once.
std::vector<std::string> load_addon_now(AppLoadState& app, const AddonLoadPlan& plan) {
    auto opened = lua::begin_addon_load(app.world, plan.addon);
    if (!opened) return std::move(opened).error();
    lua::AddonLoadContext context = std::move(*opened);
    for (const LoadStep& step : plan.steps) run_load_step(app, context, step);
    return lua::finish_addon_load(app.world, std::move(context), app.hooks.read_frames);
}

// The pieces of Blizzard's code the stand-in environment takes from the
// install when Blizzard's UI doesn't load.
void load_install_pieces(AppLoadState& app, const AddonFileSource& install) {
    InstallPiecePlans constants = plan_project_constants(install);
    if (constants.notice) log_line(app, {DevLogCategory::Engine{}}, *constants.notice);
    for (const AddonLoadPlan& plan : constants.plans) {
        add_blizzard_ui_errors(app, plan.errors);
        add_blizzard_ui_errors(app, load_addon_now(app, plan));
    }
    SharedUtilities shared = read_shared_utilities(install);
    if (shared.notice) log_line(app, {DevLogCategory::Engine{}}, *shared.notice);
    if (!shared.files.empty()) {
        std::vector<std::pair<std::string, std::string>> files;
        for (BlizzardUiFile& file : shared.files) files.emplace_back(std::move(file.path), std::move(file.text));
        add_blizzard_ui_errors(app, lua::load_install_utilities(app.world, files, app.hooks.read_frames));
    }
    InstallPiecePlans secure = plan_secure_environment(install);
    if (secure.notice) log_line(app, {DevLogCategory::Engine{}}, *secure.notice);
    for (const AddonLoadPlan& plan : secure.plans) add_blizzard_ui_errors(app, load_addon_now(app, plan));
}

std::optional<std::uint32_t> read_u32(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

void refresh_saved_loadouts(AppLoadState& app) {
    app.saved_loadouts.clear();
    if (!app.loadouts_folder) return;
    std::error_code error;
    std::vector<std::filesystem::path> files;
    for (std::filesystem::directory_iterator it(*app.loadouts_folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string extension = ascii::lowered(utf8_of_path(it->path().extension()));
        if (extension == ".json") files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        if (auto loadout = read_saved_loadout_file(file)) app.saved_loadouts.push_back(std::move(*loadout));
    }
    std::stable_sort(app.saved_loadouts.begin(), app.saved_loadouts.end(),
                     [](const SavedLoadout& a, const SavedLoadout& b) {
                         return unicode::to_lower_full(a.name) < unicode::to_lower_full(b.name);
                     });
}

// Decides every entry's enabled flag from the loadout in effect; answers the
// AddOns.txt read and the loadout note.
std::pair<std::optional<std::filesystem::path>, std::optional<std::string>> decide_loadout(AppLoadState& app) {
    refresh_saved_loadouts(app);
    std::string key = fmt::format("{}|{}", app.loadout_context.first, app.loadout_context.second);
    if (app.loadout_key != key) {
        app.loadout_editor_choices.clear();
        app.loadout_editor_extra.clear();
        app.loadout_key = key;
    }
    LoadoutInEffect loadout;
    std::optional<std::filesystem::path> addons_txt_path;
    std::optional<std::string> note;
    switch (app.loadout_choice.kind) {
    case LoadoutChoice::Kind::Character: {
        loadout.kind = LoadoutInEffect::Kind::Character;
        const auto& character = app.world_state.character;
        if (!character) {
            note = kNoCharacterNote;
            break;
        }
        std::optional<AddonsTxt> addons_txt;
        if (app.install) addons_txt = read_addons_txt(app.install->client_folder, character->realm, character->name);
        if (addons_txt) {
            addons_txt_path = addons_txt->path;
            loadout.addons_txt = std::move(addons_txt->enabled);
        } else {
            note = fmt::format("{} has no AddOns.txt in the client's WTF folder: log it in once to write one.",
                               character->name + "-" + character->realm);
        }
        break;
    }
    case LoadoutChoice::Kind::All: loadout.kind = LoadoutInEffect::Kind::All; break;
    case LoadoutChoice::Kind::Workspace: loadout.kind = LoadoutInEffect::Kind::Workspace; break;
    case LoadoutChoice::Kind::Saved: {
        loadout.kind = LoadoutInEffect::Kind::Saved;
        auto found = std::find_if(app.saved_loadouts.begin(), app.saved_loadouts.end(),
                                  [&](const SavedLoadout& saved) { return saved.name == app.loadout_choice.saved_name; });
        if (found == app.saved_loadouts.end()) {
            note = fmt::format("The saved loadout '{}' doesn't exist for this client: only the workspace addon loads.",
                               app.loadout_choice.saved_name);
        } else {
            loadout.saved_addons = std::vector<std::string>(found->addons.begin(), found->addons.end());
        }
        break;
    }
    }
    decide_enabled_addons(app.registry, loadout, app.run_enable_changes, app.loadout_editor_choices);
    return {addons_txt_path, note};
}

void warn_about_interface_fields(AppLoadState& app) {
    std::vector<std::tuple<std::string, std::string, std::vector<std::string>>> bad;
    for (const auto& [name, entry] : app.registry.addons) {
        if (!entry.enabled || is_blizzard_addon(name)) continue;
        auto parts = invalid_interface_entries(entry);
        if (!parts.empty()) bad.emplace_back(name, entry.interface, std::move(parts));
    }
    std::sort(bad.begin(), bad.end());
    for (const auto& [name, raw, parts] : bad) {
        std::vector<std::string> quoted;
        for (const auto& part : parts) quoted.push_back(fmt::format("'{}'", part));
        log_line(app, {DevLogCategory::Workspace{}},
                 fmt::format("{}'s ## Interface ({}) has a part that isn't a number: {}. The client documents a "
                             "comma-separated list (## Interface: 120105, 16001), so SKV reads no number from it, and "
                             "what the game makes of it isn't known. Separate the numbers with commas.",
                             name, raw, fmt::join(quoted, ", ")));
    }
}

// The reload's bookkeeping of the state it replaces, before anything of it changes.
void take_from_old_state(AppLoadState& app) {
    // The new state starts from what the addons hold now, not from what
    // was last written to disk: the game keeps them in memory across a
    // reload until it writes them. What the developer replaced is loaded
    // from the store by this state and carries over as usual after it.
    capture_saved_variables(app);
    app.saved_variables_replaced.clear();
    for (const auto& [name, enabled] : lua::take_addon_enable_changes(app.world)) {
        log_line(app, {DevLogCategory::Workspace{}},
                 fmt::format("An addon {} {} this session: from this reload on until SKV restarts, never saved "
                             "into the loadout.",
                             enabled ? "enabled" : "disabled", name));
        app.run_enable_changes[name] = enabled;
    }
}

// Reads the workspace addons' .toc files again, as a fresh start would: a
// save may have listed another file or declared other SavedVariables, and
// the few .toc files of a workspace cost little next to the load. Their
// folders aren't scanned again; an addon added or removed waits for a
// rescan.
void reread_workspace_tocs(AppLoadState& app) {
    const GameType game = app.registry.game;
    for (auto& [name, entry] : app.registry.addons) {
        if (!is_workspace_origin(entry.origin)) continue;
        const std::string folder = unicode::utf8_lossy(utf8_of_path(entry.folder));
        Result<AddonToc, AddonLoaderError> toc = unexpected(AddonLoaderError::no_toc(folder));
        if (std::optional<std::filesystem::path> toc_path = find_flavour_toc(entry.folder, game)) {
            toc = read_addon_toc(*toc_path, game);
        }
        if (toc && toc->name != name) toc = unexpected(AddonLoaderError::no_toc(folder));
        if (!toc) {
            log_line(app, {DevLogCategory::Workspace{}},
                     fmt::format("{}'s .toc couldn't be read again ({}); this load keeps what it read before. Rescan "
                                 "to pick up a moved or renamed addon.",
                                 name, toc.error().text()));
            continue;
        }
        static_cast<AddonToc&>(entry) = std::move(*toc);
    }
}

// Registers the install's Blizzard UI set afresh; answers whether Blizzard's UI loads.
bool register_blizzard_set(AppLoadState& app, GameType game) {
    std::erase_if(app.registry.addons, [](const auto& item) { return item.second.origin == AddonOrigin::Blizzard; });
    app.registry.install_source.reset();
    if (app.install && app.load_blizzard_ui) {
        auto registration = register_blizzard_ui_set(app.registry, app.install->addon_source, game, &app.plan_cache->tocs);
        if (registration.notice) log_line(app, {DevLogCategory::Engine{}}, *registration.notice);
    }
    return std::any_of(app.registry.addons.begin(), app.registry.addons.end(),
                       [](const auto& item) { return item.second.origin == AddonOrigin::Blizzard; });
}

// A variable whose text failed to load in this state, when that text is
// the old state's value rather than what its file holds, loads from the
// file instead, which stays as it is: the file is moved aside only when it
// is the file that didn't load. Otherwise the variable would start empty
// and the next write would put that over a file that loads. True when the
// file's text loaded.
bool load_file_in_place_of(AppLoadState& app, const std::string& name) {
    const auto stored = app.saved_variables.find(name);
    if (stored == app.saved_variables.end()) return false;
    auto file = read_saved_variable_file(app.saved_variables_folder / (name + ".lua"));
    if (!file || *file == stored->second) return false;
    if (!lua::apply_saved_variables(app.world, {{name, *file}}, {name}).empty()) return false;
    log_line(app, {DevLogCategory::LuaError{}},
             fmt::format("SKV couldn't load the SavedVariables '{}' that the last Lua state held (its error is "
                         "logged as SavedVariables/{}.lua), so this state loaded what '{}.lua' holds instead, and the "
                         "file is kept as it was.",
                         name, name, name));
    stored->second = std::move(*file);
    return true;
}

// Puts the SavedVariables into the fresh state; what didn't load is noted.
void apply_stored_saved_variables(AppLoadState& app, const std::map<std::string, std::string>& saved_variables) {
    const std::set<std::string> declared = declared_saved_variable_names(app.registry);
    for (std::string& name : lua::apply_saved_variables(app.world, saved_variables, declared)) {
        if (!load_file_in_place_of(app, name)) app.saved_variables_to_keep.insert(std::move(name));
    }
}

// A new Lua state with the SavedVariables given, and a frame store to match.
void rebuild_state(AppLoadState& app, LoadJob& job, bool blizzard_ui, GameType game,
                   const std::map<std::string, std::string>& saved_variables) {
    lua::World& world = app.world;
    world.set_blizzard_ui(blizzard_ui);
    world.set_game_type(game);
    lua::set_on_demand_load_data(world, make_on_demand_planner(app.registry, app.plan_cache));
    if (job.kind == LoadKind::FirstLoad) {
        world.set_up_deferred_vm(app.world_state);
    } else {
        world.hot_reload_vm(app.world_state);
    }
    if (app.hooks.after_vm_rebuild) app.hooks.after_vm_rebuild(world);
    if (app.hooks.replace_frame_store) app.hooks.replace_frame_store(blizzard_ui);
    if (app.hooks.reset_screen_state) app.hooks.reset_screen_state();
    reset_path_cache(*app.path_cache);
    apply_stored_saved_variables(app, saved_variables);
}

// Decides which addons load and logs the loadout; the stand-in environment
// takes its pieces of Blizzard's code first when Blizzard's UI doesn't load.
void decide_loadout_and_log(AppLoadState& app) {
    lua::World& world = app.world;
    app.load_errors.clear();
    app.workspace_error_count = 0;
    app.blizzard_ui_errors.clear();
    if (!world.blizzard_ui() && app.install) load_install_pieces(app, *app.install->addon_source);

    auto [addons_txt, note] = decide_loadout(app);

    std::optional<std::uint32_t> client_interface;
    if (auto version = world.stores().client_version.copy()) {
        if (auto number = parse_dotted_version(*version)) client_interface = read_u32(*number);
    }
    std::optional<std::string> check_version = world.lookup_cvar("checkAddonVersion");
    bool out_of_date_load = !(check_version && ascii::trim(*check_version) == "1");
    compute_load_states(app.registry, client_interface, out_of_date_load);
    std::vector<std::string> order = load_order(app.registry);

    LoadoutOutcome outcome;
    outcome.label = loadout_label(app.loadout_choice);
    for (const auto& name : order) {
        if (!is_blizzard_addon(name)) outcome.addons.push_back(name);
    }
    for (const auto& [name, entry] : app.registry.addons) {
        if (entry.enabled && entry.load_state) outcome.not_loading.emplace_back(name, *entry.load_state);
    }
    // A load-on-demand addon waits for another to load it. Beside a
    // workspace addon that loads, that is the workspace's own design; with
    // none loading, nothing of the workspace runs, and a check or a test run
    // that kept quiet about it would answer for code it never ran.
    const bool workspace_loads = std::any_of(order.begin(), order.end(), [&](const std::string& name) {
        const auto found = app.registry.addons.find(name);
        return found != app.registry.addons.end() && is_workspace_origin(found->second.origin);
    });
    if (!workspace_loads) {
        for (const auto& [name, entry] : app.registry.addons) {
            if (is_workspace_origin(entry.origin) && entry.enabled && !entry.load_state && entry.load_on_demand) {
                outcome.not_loading.emplace_back(name, std::string(kLoadOnDemandReason));
            }
        }
    }
    outcome.addons_txt = addons_txt;
    outcome.note = note;
    outcome.out_of_date_addons_load = out_of_date_load;
    std::string line = fmt::format("Loadout '{}': {} addon(s) load", outcome.label, outcome.addons.size());
    if (addons_txt) line += fmt::format(" (from {})", utf8_of_path(*addons_txt));
    if (!outcome.not_loading.empty()) {
        std::vector<std::string> items;
        for (const auto& [name, reason] : outcome.not_loading) items.push_back(fmt::format("{} ({})", name, reason));
        line += fmt::format("; enabled but not loading: {}", fmt::join(items, ", "));
    }
    if (client_interface) {
        line += out_of_date_load ? "; out of date addons load" : "; out of date addons don't load";
        if (!check_version) {
            line += " (the checkAddonVersion CVar has no value: record the CVar defaults with the companion addon)";
        }
    }
    line += ".";
    log_line(app, {DevLogCategory::Workspace{}}, std::move(line));
    if (note) log_line(app, {DevLogCategory::Workspace{}}, *note);
    app.loadout_outcome = std::move(outcome);

    warn_about_interface_fields(app);
}

// How many addons at the start of the load order are Blizzard's: they load
// before any of the developer's.
std::size_t blizzard_prefix(const AddonRegistry& registry, const std::vector<std::string>& order) {
    std::size_t count = 0;
    while (count < order.size() && is_blizzard_addon(order[count]) &&
           registry.addons.at(order[count]).origin == AddonOrigin::Blizzard) {
        ++count;
    }
    return count;
}

std::set<std::string> blizzard_saved_variable_names(const AddonRegistry& registry) {
    std::set<std::string> names;
    for (const auto& [name, entry] : registry.addons) {
        if (entry.origin != AddonOrigin::Blizzard) continue;
        names.insert(entry.saved_variables.begin(), entry.saved_variables.end());
        names.insert(entry.saved_variables_per_character.begin(), entry.saved_variables_per_character.end());
    }
    return names;
}

std::vector<std::pair<std::vector<JsonValue>, JsonValue>> registered_metas(const AddonRegistry& registry) {
    std::vector<std::pair<std::vector<JsonValue>, JsonValue>> metas;
    for (const auto& [name, entry] : registry.addons) metas.push_back(addon_meta_args(entry));
    return metas;
}

std::vector<std::string> texts_from(const std::vector<LoadLogLine>& lines, std::size_t first, std::size_t last) {
    std::vector<std::string> texts;
    for (std::size_t i = first; i < last && i < lines.size(); ++i) texts.push_back(lines[i].text);
    return texts;
}

}  // namespace

// The next reload's Lua state, set up on a worker thread up to the point
// where Blizzard's own addons have loaded: they load before the
// developer's, from files that a save in the workspace doesn't change.
struct BlizzardAhead {
    std::unique_ptr<lua::World> world;
    std::unique_ptr<AppLoadState> load;
    FrameLayoutDag frames;
    LoadJob job;
    GameType game = GameType::Mainline;
    std::shared_ptr<AddonFileSource> install_source;
    // The values of Blizzard's SavedVariables it loaded with (absent ones
    // left out).
    std::map<std::string, std::string> blizzard_saved_variables;
    std::set<std::string> blizzard_saved_variable_names;
    // Its dev log: the loadout lines from decided_from, Blizzard's loads from loads_from.
    std::size_t decided_from = 0;
    std::size_t loads_from = 0;
    std::size_t loaded = 0;
    // The Lua memory it maps and writes for the reload once Blizzard's
    // addons have loaded: a fresh page's first write faults (on a virtual
    // machine, at many times the cost of the write), and the reload would
    // pay that on the main thread for every page the developer's addons
    // and the login events fill.
    std::size_t touch_bytes = 0;
    // Where the read of every frame at the end of the set-up left `frames`:
    // the reload that takes them reads only what changed after.
    std::shared_ptr<const lua::FrameReadPoint> frames_read;
    // The state set up ahead that the last reload took, let go of here.
    std::shared_ptr<BlizzardAhead> taken;
    bool ready = false;
    // Asked by the main thread when the session ends: the set-up stops at
    // the next addon file, since nothing will take the state.
    std::atomic<bool> stopped{false};
    std::thread thread;

    ~BlizzardAhead() {
        if (thread.joinable()) thread.join();
    }

    void set_up() {
        taken.reset();
        AppLoadState& ahead = *load;
        if (stopped || !register_blizzard_set(ahead, game)) return;
        rebuild_state(ahead, job, true, game, blizzard_saved_variables);
        decided_from = ahead.dev_log.size();
        decide_loadout_and_log(ahead);
        loads_from = ahead.dev_log.size();
        for (const auto& [name, entry] : ahead.registry.addons) register_addon_meta(*world, entry);
        job.addon_order = load_order(ahead.registry);
        loaded = blizzard_prefix(ahead.registry, job.addon_order);
        std::vector<std::string> blizzard(job.addon_order.begin(),
                                          job.addon_order.begin() + static_cast<std::ptrdiff_t>(loaded));
        job.plans.emplace(start_loading_worker(std::move(blizzard), ahead.registry, ahead.plan_cache));
        job.stage = LoadStage::Addons;
        ahead.job = std::move(job);
        while (!stopped && (ahead.job->cursor || ahead.job->next < loaded)) load_addons(ahead, true);
        if (stopped) return;
        job = std::move(*ahead.job);
        ahead.job.reset();
        job.plans.reset();
        // Blizzard's addons load with the collector stopped, and it starts
        // a cycle over their whole heap once they are done: run here, on
        // the worker, the cycle is not marking a quarter of a gigabyte
        // through the reload's login events, and the reload's allocations
        // reuse what Blizzard's load left as garbage.
        world->collect_garbage();
        // The frames are read here rather than on the reload's thread, where
        // a read of all of them cost about as much as the login events.
        if (auto point = lua::sync_frames_and_clear_marks(*world, frames)) {
            frames_read = std::make_shared<const lua::FrameReadPoint>(std::move(*point));
        }
        world->touch_memory_in_advance(touch_bytes);
        // What the closed states left and this one didn't take stays with
        // the system until the next reload's states grow.
        lua::LuaVm::release_spare_memory();
        ready = true;
    }
};

void prepare_next_reload(AppLoadState& app);

namespace {

// Starts setting up the next reload's state with Blizzard's addons loaded,
// from what this load left.
void start_blizzard_ahead(AppLoadState& app) {
    auto ahead = std::make_shared<BlizzardAhead>();
    ahead->world = app.world.make_ahead_world();
    ahead->load = std::make_unique<AppLoadState>(*ahead->world);
    AppLoadState& load = *ahead->load;
    load.world_state = app.world_state;
    load.registry = app.registry;
    load.run_enable_changes = app.run_enable_changes;
    load.load_blizzard_ui = app.load_blizzard_ui;
    load.client_target = app.client_target;
    load.install = app.install;
    load.saved_variables_folder = app.saved_variables_folder;
    load.plan_cache = app.plan_cache;
    load.loadouts_folder = app.loadouts_folder;
    load.loadout_choice = app.loadout_choice;
    load.loadout_context = app.loadout_context;
    load.loadout_key = app.loadout_key;
    load.loadout_editor_choices = app.loadout_editor_choices;
    load.loadout_editor_extra = app.loadout_editor_extra;
    BlizzardAhead* self = ahead.get();
    load.hooks.replace_frame_store = [self](bool) { self->frames = reset_standard_ui_frames(); };
    load.hooks.read_frames = lua::frame_list_reader([self]() -> FrameLayoutDag& { return self->frames; });
    ahead->taken = std::move(app.taken_ahead);
    ahead->game = game_type_of_key(app.client_target);
    ahead->touch_bytes =
        std::clamp(app.reload_region_bytes + app.reload_region_bytes / 4, kLeastTouchedAhead, kMostTouchedAhead);
    if (app.install) ahead->install_source = app.install->addon_source;
    ahead->blizzard_saved_variable_names = blizzard_saved_variable_names(app.registry);
    // As the reload will capture them, unless the state changes them first.
    for (const std::string& name : ahead->blizzard_saved_variable_names) {
        if (std::optional<std::string> text = lua::saved_variable_source(app.world, name)) {
            ahead->blizzard_saved_variables.emplace(name, std::move(*text));
        } else if (auto found = app.saved_variables.find(name); found != app.saved_variables.end()) {
            ahead->blizzard_saved_variables.insert(*found);
        }
    }
    try {
        ahead->thread = std::thread([self] {
            try {
                self->set_up();
            } catch (...) {
                // Nothing is set up ahead; the reload loads Blizzard's addons itself.
                self->ready = false;
            }
        });
    } catch (const std::system_error&) {
        return;
    }
    app.blizzard_ahead = std::move(ahead);
}

// Whether the state set up ahead loaded Blizzard's addons from what this
// reload would load them from: the install, the game, Blizzard's
// SavedVariables, the world state, the stores its code read (CVars among
// them) and the switches.
bool ahead_inputs_hold(const AppLoadState& app, const BlizzardAhead& ahead, bool blizzard_ui, GameType game) {
    if (!ahead.ready || !blizzard_ui || ahead.game != game || !app.install ||
        ahead.install_source != app.install->addon_source || !(ahead.load->world_state == app.world_state)) {
        return false;
    }
    if (ahead.blizzard_saved_variable_names != blizzard_saved_variable_names(app.registry)) return false;
    for (const std::string& name : ahead.blizzard_saved_variable_names) {
        auto now = app.saved_variables.find(name);
        auto then = ahead.blizzard_saved_variables.find(name);
        const bool now_held = now != app.saved_variables.end();
        const bool then_held = then != ahead.blizzard_saved_variables.end();
        if (now_held != then_held || (now_held && now->second != then->second)) return false;
    }
    return app.world.ahead_inputs_hold(*ahead.world);
}

// Whether this reload decided its loadout as the state set up ahead did:
// the same lines, the same addon records and the same load order.
bool decided_alike(const AppLoadState& app, const BlizzardAhead& ahead, std::size_t decided_from) {
    return texts_from(app.dev_log, decided_from, app.dev_log.size()) ==
               texts_from(ahead.load->dev_log, ahead.decided_from, ahead.loads_from) &&
           registered_metas(app.registry) == registered_metas(ahead.load->registry) &&
           load_order(app.registry) == ahead.job.addon_order;
}

// Takes the state set up ahead: the Lua state, its frames, the lines and
// errors of Blizzard's loads, and the job where it stopped.
void adopt_blizzard_ahead(AppLoadState& app, LoadJob& job, BlizzardAhead& ahead) {
    lua::World& world = app.world;
    world.adopt_ahead_world(std::move(*ahead.world));
    job.adopted_region_bytes = world.vm_region_bytes();
    if (app.hooks.after_vm_rebuild) app.hooks.after_vm_rebuild(world);
    if (app.hooks.adopt_frame_store) {
        app.hooks.adopt_frame_store(ahead.frames);
        job.frames_read_ahead = ahead.frames_read;
        world.set_change_marks_kept(job.frames_read_ahead != nullptr);
    }
    if (app.hooks.reset_screen_state) app.hooks.reset_screen_state();
    reset_path_cache(*app.path_cache);
    app.saved_variables_to_keep.insert(ahead.load->saved_variables_to_keep.begin(),
                                       ahead.load->saved_variables_to_keep.end());
    std::map<std::string, std::string> rest;
    for (const auto& item : app.saved_variables) {
        if (!ahead.blizzard_saved_variable_names.contains(item.first)) rest.insert(item);
    }
    apply_stored_saved_variables(app, rest);

    AppLoadState& made = *ahead.load;
    for (std::size_t i = ahead.loads_from; i < made.dev_log.size(); ++i) app.dev_log.push_back(made.dev_log[i]);
    app.load_errors.insert(app.load_errors.end(), made.load_errors.begin(), made.load_errors.end());
    app.workspace_error_count += made.workspace_error_count;
    app.blizzard_ui_errors.insert(app.blizzard_ui_errors.end(), made.blizzard_ui_errors.begin(),
                                  made.blizzard_ui_errors.end());
    job.addon_order = std::move(ahead.job.addon_order);
    job.next = ahead.loaded;
    job.slowest = ahead.job.slowest;
    job.durations.load_plans += ahead.job.durations.load_plans;
    job.durations.addon_files_ahead += ahead.job.durations.addon_files;
    std::vector<std::string> rest_order(job.addon_order.begin() + static_cast<std::ptrdiff_t>(job.next),
                                        job.addon_order.end());
    job.plans.emplace(start_loading_worker(std::move(rest_order), app.registry, app.plan_cache));
}

void run_new_runtime(AppLoadState& app, LoadJob& job, Clock::time_point call_start) {
    lua::World& world = app.world;
    const GameType game = game_type_of_key(app.client_target);
    std::shared_ptr<BlizzardAhead> ahead = std::move(app.blizzard_ahead);
    app.blizzard_ahead.reset();
    const bool replaces_blizzard_ui = job.kind != LoadKind::FirstLoad && world.blizzard_ui();
    bool adopted = false;
    world.set_change_marks_kept(false);
    if (job.kind != LoadKind::FirstLoad) {
        // A /reload unloads the interface before it takes what it writes; a
        // hot reload writes nothing and the old state just ends.
        if (job.kind == LoadKind::FullReload) unload_interface(app, false);
        take_from_old_state(app);
        // The game writes what it takes at a /reload: the values are the
        // ones just taken, whatever ran since the reload was asked for.
        if (job.kind == LoadKind::FullReload && app.hooks.write_saved_variables) {
            job.saved_variables_files = app.hooks.write_saved_variables();
        }
        // After the old state's SavedVariables are taken: what carries over
        // from it follows the declarations it ran with.
        reread_workspace_tocs(app);
        const bool blizzard_ui = register_blizzard_set(app, game);
        if (ahead && ahead->thread.joinable()) ahead->thread.join();
        if (ahead && ahead_inputs_hold(app, *ahead, blizzard_ui, game)) {
            // The loadout is decided first: it reads no Lua state, and a
            // different decision leaves the state set up ahead unused.
            world.set_blizzard_ui(true);
            const std::size_t decided_from = app.dev_log.size();
            decide_loadout_and_log(app);
            adopted = decided_alike(app, *ahead, decided_from);
            if (adopted) {
                adopt_blizzard_ahead(app, job, *ahead);
                app.taken_ahead = std::move(ahead);
            } else {
                app.dev_log.resize(decided_from);
            }
        }
        if (!adopted) rebuild_state(app, job, blizzard_ui, game, app.saved_variables);
    } else if (!world.bootstrapped()) {
        // The headless first load sets up the first real state, with the
        // install mounted just before it. Unless it is to answer with
        // Blizzard's UI (a tool server's), that state has neither the UI nor
        // the client's flavour: a check reloads into them at once, and a
        // first state that loaded Blizzard's UI too would load it twice.
        if (job.first_load_with_blizzard_ui) {
            rebuild_state(app, job, register_blizzard_set(app, game), game, app.saved_variables);
        } else {
            rebuild_state(app, job, false, GameType::Mainline, app.saved_variables);
        }
    }
    if (!adopted) {
        decide_loadout_and_log(app);
        for (const auto& [name, entry] : app.registry.addons) register_addon_meta(world, entry);
        job.addon_order = load_order(app.registry);
        job.plans.emplace(start_loading_worker(job.addon_order, app.registry, app.plan_cache));
        // Blizzard's addons load with the collector stopped and leave a
        // great deal of garbage: in the first state with them of a session
        // that stays (the window's, the agent server's) a cycle run at once
        // frees it before the login events allocate, where the cycle the
        // collector starts by itself runs beside them while they take fresh
        // memory. A test run ends before that cycle would, and a reload of
        // a state that had them keeps its quarter of a second: the closed
        // state's memory is there to take.
        if (app.next_vm_ahead && !replaces_blizzard_ui) {
            if (const std::size_t blizzard = blizzard_prefix(app.registry, job.addon_order)) {
                job.collect_after = blizzard;
            }
        }
    }
    job.durations.new_runtime = since(call_start);
    job.stage = LoadStage::Addons;
}

// One unit of the Addons stage; answers Wait when the next plan isn't ready.
LoadPoll run_addons_unit(AppLoadState& app, LoadJob& job, Clock::time_point call_start, bool run_to_completion) {
    if (job.cursor) {
        AddonLoadCursor& cursor = *job.cursor;
        if (cursor.next_step < cursor.plan->steps.size()) {
            run_load_step(app, cursor.handle, cursor.plan->steps[cursor.next_step]);
            ++cursor.next_step;
            nanoseconds spent = since(call_start);
            cursor.spent += spent;
            job.durations.addon_files += spent;
            return LoadPoll::More;
        }
        std::string name = cursor.plan->addon;
        if (is_workspace_origin(origin_of(app, name))) {
            std::vector<std::string>& compile_errors = cursor.handle.compile_errors;
            job.compile_errors.insert(job.compile_errors.end(), std::make_move_iterator(compile_errors.begin()),
                                      std::make_move_iterator(compile_errors.end()));
        }
        auto errors = lua::finish_addon_load(app.world, std::move(cursor.handle), app.hooks.read_frames);
        nanoseconds spent = since(call_start);
        nanoseconds total = cursor.spent + spent;
        job.durations.addon_files += spent;
        if (!job.slowest || total > job.slowest->second) job.slowest = SlowestAddonTime{name, total};
        report_load_errors(app, name, errors);
        job.cursor.reset();
        ++job.next;
        if (job.collect_after == job.next) app.world.collect_garbage();
        return LoadPoll::More;
    }
    if (job.cancel && job.next < job.addon_order.size()) {
        job.skipped.assign(job.addon_order.begin() + static_cast<std::ptrdiff_t>(job.next), job.addon_order.end());
        job.next = job.addon_order.size();
        job.plans.reset();
    }
    if (job.next >= job.addon_order.size()) {
        job.stage = LoadStage::LoginEvents;
        return LoadPoll::More;
    }
    std::optional<PlanMessage> message;
    bool disconnected = !job.plans;
    if (job.plans) {
        message = run_to_completion ? job.plans->receive() : job.plans->try_receive();
        if (!message && (run_to_completion || job.plans->disconnected())) disconnected = true;
    }
    job.durations.plan_wait += since(call_start);
    if (!message && !disconnected) return LoadPoll::Wait;
    std::shared_ptr<const AddonLoadPlan> plan;
    if (message) {
        job.durations.load_plans += message->spent;
        plan = std::move(message->plan);
    } else {
        // The worker is gone: the rest is planned here, one addon per call.
        job.plans.reset();
        plan = plan_for_addon(app.registry, *app.plan_cache, job.addon_order[job.next]);
    }
    if (!plan) {
        ++job.next;
        return LoadPoll::More;
    }
    report_plan_problems(app, *plan);
    if (plan->steps.empty()) {
        ++job.next;
        return LoadPoll::More;
    }
    Clock::time_point open_start = Clock::now();
    auto opened = lua::begin_addon_load(app.world, plan->addon);
    nanoseconds opening = since(open_start);
    if (!opened) {
        report_load_errors(app, plan->addon, opened.error());
        ++job.next;
        return LoadPoll::More;
    }
    job.cursor = AddonLoadCursor{std::move(*opened), std::move(plan), 0, opening};
    job.durations.addon_files += opening;
    return LoadPoll::More;
}

void save_files_cache(AppLoadState& app) {
    if (!app.install || !app.install->write_files_cache || !app.install->files) return;
    std::optional<GameFileMap> entries = app.install->files->take_file_cache_if_dirty();
    // A write that failed before is retried: the cache's changed flag was
    // cleared when its entries were taken, so they are kept here instead.
    if (!entries) entries = std::move(app.unsaved_files_cache);
    app.unsaved_files_cache.reset();
    if (!entries) return;
    Clock::time_point start = Clock::now();
    auto written = app.install->write_files_cache(*entries);
    double seconds = std::chrono::duration<double>(since(start)).count();
    if (!written) {
        log_line(app, {DevLogCategory::LuaError{}},
                 fmt::format("Could not save the install files to the game data cache: {}", written.error()));
        app.unsaved_files_cache = std::move(entries);
        return;
    }
    log_line(app, {DevLogCategory::Engine{}},
             fmt::format("Saved {} install files to the game data cache ({:.1f} MB) in {:.2f}s.", entries->size(),
                         static_cast<double>(*written) / 1048576.0, seconds));
}

// The files that didn't compile never ran, so whatever they make is missing
// from the rebuilt state: the developer hears that the reload failed, with
// the compiler's file and line, where a good one hears it went well. It is
// the reload's notice, not an error of its own: the syntax error is already
// an error row, and a second one (whose time differs at every reload) would
// count the one fault twice and add a row at each reload.
void report_failed_hot_reload(AppLoadState& app, const LoadJob& job) {
    log_line(app, {DevLogCategory::HotReload{}},
             fmt::format("{} -> Hot reload failed: {}. The other files ran in a rebuilt Lua 5.1 VM & Frame DAG "
                         "({:.2f}ms); Engine World State preserved.",
                         job.reason, fmt::join(job.compile_errors, "; "), app.world.vm_reload_ms()));
    if (!app.hooks.chat_notice) return;
    std::string notice = "[SKV]: Hot reload failed: " + job.compile_errors.front();
    if (job.compile_errors.size() > 1) {
        notice += fmt::format(" (and {} more file(s); see the dev log)", job.compile_errors.size() - 1);
    }
    app.hooks.chat_notice(notice + ".");
}

void finish_job(AppLoadState& app, LoadJob& job, Clock::time_point call_start) {
    const bool read_changes = job.frames_read_ahead && app.hooks.sync_changed_frames &&
                              app.hooks.sync_changed_frames(app.world, *job.frames_read_ahead);
    app.world.set_change_marks_kept(false);
    if (!read_changes && app.hooks.sync_frames) app.hooks.sync_frames(app.world);
    if (app.hooks.pump_vm) app.hooks.pump_vm();
    job.durations.frame_sync = since(call_start);
    if (job.adopted_region_bytes) {
        const std::size_t now = app.world.vm_region_bytes();
        app.reload_region_bytes = now > *job.adopted_region_bytes ? now - *job.adopted_region_bytes : 0;
    }
    if (app.next_vm_ahead) {
        // The state stays and runs for as long as the window is open, and
        // its heap never gives memory back: at Lua's own pause it grows to
        // twice what Blizzard's UI holds before the collector starts a
        // cycle (the window idle with it settled 150 MB above its figure
        // after 30 s). Half that again settles 50 MB lower, for a cycle
        // twice as often, which the idle game's CPU doesn't show; a lower
        // pause cost the idle main thread a fifth more.
        app.world.set_collector_pause(kStayingStatePause);
        prepare_next_reload(app);
    }
    // The reload's time is the whole of it, from the request to the frames
    // synced: what the developer waits for. Rebuilding the state alone can
    // take a fraction of a millisecond when a state set up ahead is taken.
    const nanoseconds total = since(job.started);
    const double reload_ms = std::chrono::duration<double, std::milli>(total).count();
    app.world.set_vm_reload_ms(reload_ms);
    switch (job.kind) {
    case LoadKind::HotReload:
        if (!job.compile_errors.empty()) {
            if (job.tells_of_failed_files) report_failed_hot_reload(app, job);
            break;
        }
        log_line(app, {DevLogCategory::HotReload{}},
                 fmt::format("{} -> Rebuilt Lua 5.1 VM & Frame DAG in {:.2f}ms. Engine World State preserved!",
                             job.reason, reload_ms));
        if (app.hooks.chat_notice) {
            app.hooks.chat_notice(fmt::format("[SKV]: Hot-reloaded {} in {:.2f}ms (World State preserved).",
                                              workspace_addon_name(app.registry), reload_ms));
        }
        break;
    case LoadKind::FullReload: {
        std::string folder = utf8_of_path(app.saved_variables_folder);
        if (job.saved_variables_files) {
            log_line(app, {DevLogCategory::Engine{}},
                     fmt::format("Flushed {} SavedVariables file(s) to {} and executed full WoW /reload ({:.1f}ms).",
                                 *job.saved_variables_files, folder, reload_ms));
            if (app.hooks.chat_notice) app.hooks.chat_notice("[System]: UI Reloaded (/reload). SavedVariables written to disk.");
        } else {
            // The write failed: saying the values reached disk would lose
            // them silently at the next start. A variable that can't be
            // written costs only its own file, so the others may be there.
            log_line(app, {DevLogCategory::LuaError{}},
                     fmt::format("Could not write the SavedVariables files to {} (all of them, or those the line "
                                 "before names); executed full WoW /reload ({:.1f}ms) without them on disk.",
                                 folder, reload_ms));
            if (app.hooks.chat_notice) {
                app.hooks.chat_notice(
                    "[System]: UI Reloaded (/reload). The SavedVariables could not all be saved to disk.");
            }
        }
        break;
    }
    case LoadKind::FirstLoad: break;
    }
    std::uint64_t addons = job.addon_order.size() - job.skipped.size();
    app.last_summary = format_load_summary(addons, total, job.durations, job.slowest);
    app.last_timings = make_load_timings(addons, total, job.durations, job.slowest);
    log_line(app, {DevLogCategory::Engine{}}, app.last_summary);
    if (!job.skipped.empty()) log_line(app, {DevLogCategory::Engine{}}, format_cancelled_load_notice(job.skipped));
    save_files_cache(app);
    if (app.run_tests_after_load) {
        app.run_tests_after_load = false;
        if (app.hooks.run_tests) app.hooks.run_tests();
    }
}

}  // namespace

void prepare_next_reload(AppLoadState& app) {
    if (!app.world.blizzard_ui()) {
        // No large state is set up ahead to take what the closed ones left.
        lua::LuaVm::release_spare_memory();
        app.world.prepare_next_vm();
        return;
    }
    // A load under way sets it up when it finishes, from what it leaves.
    if (!app.job) start_blizzard_ahead(app);
}

void stop_reloads_ahead(AppLoadState& app) {
    app.next_vm_ahead = false;
    if (app.blizzard_ahead) app.blizzard_ahead->stopped = true;
}

LoadJob make_hot_reload_job(std::string reason) {
    LoadJob job;
    job.kind = LoadKind::HotReload;
    job.reason = std::move(reason);
    job.started = Clock::now();
    return job;
}

LoadJob make_full_reload_job() {
    LoadJob job;
    job.kind = LoadKind::FullReload;
    job.reason = "/reload";
    job.started = Clock::now();
    return job;
}

LoadJob make_first_load_job(bool with_blizzard_ui) {
    LoadJob job;
    job.kind = LoadKind::FirstLoad;
    job.first_load_with_blizzard_ui = with_blizzard_ui;
    job.started = Clock::now();
    return job;
}

LoadProgress load_progress(const LoadJob& job) {
    LoadProgress progress;
    progress.stage = job.stage;
    progress.addon_order = job.addon_order;
    progress.next = job.next;
    if (job.cursor) progress.cursor_steps = std::pair{job.cursor->next_step, job.cursor->plan->steps.size()};
    return progress;
}

std::shared_ptr<AddonFileSource> install_addon_source(std::shared_ptr<CachedInstallFiles> files,
                                                      std::optional<std::vector<std::string>> addon_folders) {
    const GameType game = files->game_type();
    const bool beta_or_ptr = files->beta_or_ptr_client();
    return std::make_shared<InstallAddonFileSource>(
        [files](std::string_view path) { return files->read_text(path); },
        [files](std::string_view path) { return files->exists(path); }, game, beta_or_ptr, std::move(addon_folders));
}

LoadPoll load_addons(AppLoadState& app, bool run_to_completion) {
    if (!app.job) return LoadPoll::Done;
    LoadJob job = std::move(*app.job);
    app.job.reset();
    Clock::time_point call_start = Clock::now();
    LoadPoll poll = LoadPoll::More;
    switch (job.stage) {
    case LoadStage::NewRuntime: run_new_runtime(app, job, call_start); break;
    case LoadStage::Addons: poll = run_addons_unit(app, job, call_start, run_to_completion); break;
    case LoadStage::LoginEvents:
        lua::fire_login_events(app.world, app.world_state);
        job.durations.login_events = since(call_start);
        job.stage = LoadStage::FrameSync;
        break;
    case LoadStage::FrameSync:
        finish_job(app, job, call_start);
        return LoadPoll::Done;
    }
    app.job = std::move(job);
    return poll;
}

LoadPoll step_load_within(AppLoadState& app, std::chrono::nanoseconds budget) {
    Clock::time_point start = Clock::now();
    LoadPoll poll = LoadPoll::Done;
    do {
        poll = load_addons(app, false);
    } while (poll == LoadPoll::More && since(start) < budget);
    return poll;
}

void run_load_to_completion(AppLoadState& app) {
    while (load_addons(app, true) != LoadPoll::Done) {
    }
}

void unload_interface(AppLoadState& app, bool closing_client) {
    if (app.unloaded_vm == app.world.vm_generation()) return;
    app.unloaded_vm = app.world.vm_generation();
    lua::fire_logout_events(app.world, app.world_state, closing_client);
}

std::set<std::string> declared_saved_variable_names(const AddonRegistry& registry) {
    std::set<std::string> names;
    for (const auto& [name, entry] : registry.addons) {
        names.insert(entry.saved_variables.begin(), entry.saved_variables.end());
        names.insert(entry.saved_variables_per_character.begin(), entry.saved_variables_per_character.end());
    }
    return names;
}

void capture_saved_variables(AppLoadState& app) {
    std::set<std::string> names;
    for (const auto& [name, text] : app.saved_variables) names.insert(name);
    for (const auto& [name, entry] : app.registry.addons) {
        if (!entry.enabled) continue;
        names.insert(entry.saved_variables.begin(), entry.saved_variables.end());
        names.insert(entry.saved_variables_per_character.begin(), entry.saved_variables_per_character.end());
    }
    for (const std::string& name : names) {
        if (app.saved_variables_replaced.contains(name)) continue;
        auto text = lua::saved_variable_text(app.world, name);
        if (!text) {
            // Part of the value would be lost in the file: the one saved
            // before is kept whole instead.
            log_line(app, {DevLogCategory::LuaError{}},
                     fmt::format("SKV didn't save the SavedVariables '{}': {}, which SKV can't read back, so it keeps "
                                 "what was saved before.",
                                 name, text.error()));
        } else if (*text) {
            app.saved_variables[name] = std::move(**text);
        }
    }
}

const AddonEntry* workspace_addon(const AddonRegistry& registry) {
    const AddonEntry* first = nullptr;
    for (const auto& [name, entry] : registry.addons) {
        if (!is_workspace_origin(entry.origin)) continue;
        if (entry.enabled && !entry.load_on_demand && !entry.load_state) return &entry;
        if (first == nullptr) first = &entry;
    }
    return first;
}

std::string workspace_addon_name(const AddonRegistry& registry) {
    const AddonEntry* addon = workspace_addon(registry);
    for (const auto& [name, entry] : registry.addons) {
        if (&entry == addon) return name;
    }
    return "workspace";
}

std::optional<std::string> parse_dotted_version(std::string_view version) {
    std::uint64_t parts[3] = {};
    for (std::size_t i = 0; i < 3; ++i) {
        std::size_t dot = version.find('.');
        if (i < 2 && dot == std::string_view::npos) return std::nullopt;
        auto number = read_u32(version.substr(0, dot));
        if (!number) return std::nullopt;
        parts[i] = *number;
        version = dot == std::string_view::npos ? std::string_view{} : version.substr(dot + 1);
    }
    // The pieces are read as 32-bit numbers but combined in 64 bits, so no
    // version wraps round to a small, wrong interface number; a result
    // that no 32-bit interface field could hold is none.
    const std::uint64_t number = parts[0] * 10000 + parts[1] * 100 + parts[2];
    if (number > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return std::to_string(number);
}

}  // namespace skv
