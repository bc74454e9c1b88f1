#include "skv/app/loading/wtf_import.h"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "skv/addon_loader/client_caches.h"
#include "skv/addon_loader/edit_mode_cache.h"
#include "skv/addon_loader/wtf_folder.h"
#include "skv/app/common/app_version.h"
#include "skv/app/settings/record_files.h"
#include "skv/core/unicode_text.h"
#include "skv/core/utf8_path.h"
#include "skv/lua/load/login_sequence.h"
#include "skv/lua/world/world.h"

namespace skv {

namespace fs = std::filesystem;

namespace {

using BindingList = std::vector<std::pair<std::string, std::string>>;

void import_cvars(lua::World& world, const WtfImportInput& input, std::vector<std::string>& lines) {
    std::map<std::string, std::string> cvars = read_install_cvars(input.client_folder);
    const std::map<std::string, std::string> character =
        read_config_cache(input.client_folder, input.realm_name, input.player_name);
    for (const auto& [name, value] : character) cvars.insert_or_assign(name, value);
    if (!cvars.empty()) {
        lines.push_back(fmt::format("Read {} saved CVars ({} of them the character's) from the install's WTF folder; "
                                    "GetCVar answers with them.",
                                    cvars.size(), character.size()));
    }
    world.set_imported_cvars(std::move(cvars));
}

void import_chat(lua::World& world, const WtfImportInput& input, std::vector<std::string>& lines) {
    std::optional<ChatSettings> settings;
    const std::optional<fs::path> path = chat_cache_path(input.client_folder, input.realm_name, input.player_name);
    if (path) {
        if (std::optional<std::string> text = read_wtf_text(*path)) {
            ChatSettings parsed = parse_chat_cache(*text);
            // A text with neither a window nor a colour is no chat cache.
            if (!parsed.windows.empty() || !parsed.colors.empty()) settings = std::move(parsed);
        }
    }
    if (settings) {
        const std::string character = utf8_of_path(path->parent_path().filename());
        const std::string realm = utf8_of_path(path->parent_path().parent_path().filename());
        const std::string owner =
            character.empty() || realm.empty() ? std::string() : " (" + character + "-" + realm + ")";
        lines.push_back(
            fmt::format("Read {} chat windows and {} chat colors from {}{}; the chat window APIs answer "
                        "with them.",
                        settings->windows.size(), settings->colors.size(), utf8_of_path(*path), owner));
    } else {
        lines.push_back("No chat-cache.txt in the install's WTF folder (log a character in once to create one): chat "
                        "windows start empty, the first one shown.");
    }
    world.set_chat_settings(std::move(settings));
}

std::optional<std::string> read_cache_text(const fs::path& path, std::vector<std::string>& lines) {
    auto text = read_text_file(path);
    if (text) return std::move(text).value();
    const FileError& error = text.error();
    lines.push_back(fmt::format("Edit Mode: {} wasn't read ({}).", utf8_of_path(path),
                                error.reason.empty() ? error.text() : error.reason));
    return std::nullopt;
}

EditModeState import_edit_mode(lua::World& world, const WtfImportInput& input, std::vector<std::string>& lines) {
    EditModeState state;
    state.preset_layouts = input.preset_layouts;
    const EditModeCachePaths paths = find_edit_mode_caches(input.client_folder, input.realm_name, input.player_name);
    if (paths.account) {
        if (auto text = read_cache_text(*paths.account, lines)) {
            if (auto cache = read_edit_mode_account_cache(*text)) {
                state.account_settings = std::move(cache->account_settings);
                state.account_layouts = std::move(cache->layouts);
                state.sources.push_back(utf8_of_path(*paths.account));
            } else {
                lines.push_back(
                    fmt::format("Edit Mode: {} wasn't read ({}).", utf8_of_path(*paths.account), cache.error()));
            }
        }
    }
    if (paths.character) {
        if (auto text = read_cache_text(*paths.character, lines)) {
            if (auto cache = read_edit_mode_character_cache(*text)) {
                // The cache counts layouts from 0, C_EditMode from 1.
                for (std::int32_t number : cache->active_layouts) {
                    state.active_layouts.push_back(number >= 0 ? number + 1 : number);
                }
                state.character_layouts = std::move(cache->layouts);
                state.sources.push_back(utf8_of_path(*paths.character));
            } else {
                lines.push_back(
                    fmt::format("Edit Mode: {} wasn't read ({}).", utf8_of_path(*paths.character), cache.error()));
            }
        }
    }
    if (!state.sources.empty()) {
        std::int32_t active = 1;
        if (state.spec < state.active_layouts.size() && state.active_layouts[state.spec] >= 2) {
            active = state.active_layouts[state.spec];
        }
        std::string sources;
        for (const std::string& source : state.sources) sources += (sources.empty() ? "" : " and ") + source;
        lines.push_back(fmt::format("Read {} account and {} character Edit Mode layout(s) and {} account setting(s) "
                                    "from {}; layout {} is active. C_EditMode answers with them.",
                                    state.account_layouts.size(), state.character_layouts.size(),
                                    state.account_settings.size(), sources, active));
    } else {
        lines.push_back("No Edit Mode caches read from the install's WTF folder: C_EditMode has no saved layouts, so "
                        "Blizzard's preset layouts apply.");
    }
    world.set_edit_mode_state(state);
    return state;
}

// Character keys compare name and realm apart, each without regard to case.
bool same_character(std::string_view a, std::string_view b) {
    const std::size_t a_hyphen = a.find('-');
    const std::size_t b_hyphen = b.find('-');
    if (a_hyphen != std::string_view::npos && b_hyphen != std::string_view::npos) {
        return unicode::to_lower_full(a.substr(0, a_hyphen)) == unicode::to_lower_full(b.substr(0, b_hyphen)) &&
               unicode::to_lower_full(a.substr(a_hyphen + 1)) == unicode::to_lower_full(b.substr(b_hyphen + 1));
    }
    return unicode::to_lower_full(a) == unicode::to_lower_full(b);
}

using Recording = std::pair<const std::string, RecordedKeyBindings>;

// The largest time stamp; the later key of equal stamps.
const Recording* newest(const std::map<std::string, RecordedKeyBindings>& recordings, bool account_set_only) {
    const Recording* best = nullptr;
    for (const Recording& entry : recordings) {
        if (account_set_only && entry.second.binding_set != 1) continue;
        if (best == nullptr || entry.second.recorded.value_or(0) >= best->second.recorded.value_or(0)) best = &entry;
    }
    return best;
}

const Recording* choose_recording(const std::map<std::string, RecordedKeyBindings>& recordings,
                                  const std::string& match, const std::optional<BindingsCache>& cache) {
    for (const Recording& entry : recordings) {
        if (same_character(entry.first, match)) return &entry;
    }
    if (cache && cache->per_character) return newest(recordings, false);
    if (const Recording* account = newest(recordings, true)) return account;
    return newest(recordings, false);
}

void import_bindings(lua::World& world, const WtfImportInput& input, std::vector<std::string>& lines) {
    static const std::map<std::string, RecordedKeyBindings> kNone;
    const auto& recordings = input.recorded_bindings != nullptr ? *input.recorded_bindings : kNone;
    const std::string who = input.player_name + "-" + input.realm_name;
    const std::optional<BindingsCache> cache =
        read_bindings_cache(input.client_folder, input.realm_name, input.player_name);
    const std::string match = cache && cache->character ? *cache->character : who;
    const Recording* recording = choose_recording(recordings, match, cache);

    BindingList list = recording != nullptr ? recording->second.bindings : BindingList{};
    std::set<std::string> context_commands;
    for (const auto& [command, context] : world.stores().binding_contexts.copy()) context_commands.insert(command);
    if (cache) {
        for (const KeyBindingRow& row : cache->bindings) {
            if (row.action &&
                std::find(list.begin(), list.end(), std::pair(row.key, *row.action)) != list.end()) {
                continue;
            }
            // A command with a binding context keeps its key: the same key may
            // run another command outside that context.
            std::erase_if(list, [&](const auto& pair) {
                return pair.first == row.key && !context_commands.contains(pair.second);
            });
            if (row.action) list.emplace_back(row.key, *row.action);
        }
    }
    const std::uint32_t binding_set = cache ? (cache->per_character ? 2u : 1u)
                                      : recording != nullptr ? recording->second.binding_set
                                                             : 1u;
    std::string changes;
    if (cache) {
        changes = fmt::format(" with {} change(s) from {} ({}{})", cache->bindings.size(), utf8_of_path(cache->path),
                              cache->per_character ? "the character's own" : "the account's",
                              cache->skipped == 0
                                  ? std::string()
                                  : fmt::format("; {} line(s) for binding contexts SKV doesn't simulate skipped",
                                                cache->skipped));
    }
    if (recording == nullptr && cache) {
        lines.push_back(fmt::format("Key bindings for {}: only the player's{}, so {} key(s) are bound. The engine's "
                                    "default keys aren't in the install: log in with {} {} (and log out or /reload) "
                                    "to record them.",
                                    match, changes, list.size(), kCompanionName, kSkvVersion));
    } else if (recording != nullptr) {
        const std::string another =
            unicode::to_lower_full(recording->first) != unicode::to_lower_full(match)
                ? fmt::format(" (another character's: {} has none recorded)", match)
                : std::string();
        lines.push_back(fmt::format("Key bindings for {}: {}'s recording of {}{}{}; {} key(s) bound, GetBindingKey "
                                    "answers and key presses run them.",
                                    match, kCompanionName, recording->first, another, changes, list.size()));
    }
    lua::set_player_bindings(world, std::move(list), binding_set);
}

}  // namespace

WtfImportResult apply_wtf_data(lua::World& world, const WtfImportInput& input) {
    WtfImportResult result;
    import_cvars(world, input, result.lines);
    import_chat(world, input, result.lines);
    result.edit_mode = import_edit_mode(world, input, result.lines);
    import_bindings(world, input, result.lines);
    return result;
}

}  // namespace skv
