#include "skv/addon_loader/addon_discovery.h"
#include "skv/core/long_paths.h"
#include "skv/core/utf8_path.h"
#include "addon_text.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

#include "skv/addon_loader/toc_reader.h"
#include "skv/core/ascii_text.h"
#include "skv/core/unicode_text.h"

namespace skv {

namespace {

std::optional<std::filesystem::path> find_candidate(const CaseInsensitivePaths& paths,
                                                    const std::filesystem::path& folder, std::string_view base,
                                                    GameType game) {
    auto existing = [&](const std::string& file_name) -> std::optional<std::filesystem::path> {
        std::filesystem::path candidate = paths.resolve(folder, file_name);
        if (paths.exists(candidate)) return candidate;
        return std::nullopt;
    };
    for (std::string_view suffix : flavour_toc_suffixes(game)) {
        std::string file_name(base);
        file_name.append(suffix).append(".toc");
        if (auto found = existing(file_name)) return found;
    }
    return existing(std::string(base) + ".toc");
}

// The last component of a path, trailing separators aside ("Work/" names
// the folder Work), when it is an ordinary name in valid UTF-8.
std::optional<std::string> utf8_file_name(const std::filesystem::path& path) {
    std::string text = utf8_of_path(path);
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    std::string name = utf8_of_path(path_from_utf8(text).filename());
    if (name.empty() || name == "." || name == ".." || !unicode::is_valid_utf8(name)) return std::nullopt;
    return name;
}

// The folder as its parent lists it. Where names ignore case, a path typed
// as "...\\EDGE" opens the folder "Edge", and the game takes an addon's name
// from the folder as it stands on disk, not as it was typed.
std::filesystem::path spelled_as_on_disk(const std::filesystem::path& folder) {
    const std::optional<std::string> typed = utf8_file_name(folder);
    if (!typed) return folder;
    std::filesystem::path parent = path_from_utf8(utf8_of_path(folder)).parent_path();
    while (!parent.empty() && parent.filename().empty() && parent != parent.root_path()) parent = parent.parent_path();
    if (parent.empty()) parent = ".";
    std::error_code error;
    std::filesystem::directory_iterator it(parent, error);
    if (error) return folder;
    const std::string folded = unicode::to_lower_full(*typed);
    std::optional<std::filesystem::path> found;
    for (std::filesystem::directory_iterator end; it != end; it.increment(error)) {
        if (error) break;
        const std::string name = utf8_of_path(it->path().filename());
        if (name == *typed) return folder;
        std::error_code same_error;
        if (!found && unicode::is_valid_utf8(name) && unicode::to_lower_full(name) == folded &&
            std::filesystem::equivalent(it->path(), folder, same_error) && !same_error) {
            found = it->path();
        }
    }
    return found.value_or(folder);
}

bool is_folder(const std::filesystem::directory_entry& entry) {
    std::error_code error;
    return entry.is_directory(error) && !error;
}

// The sub-folders of a folder in enumeration order, or the listing's error.
Result<std::vector<std::filesystem::path>, AddonLoaderError> sub_folders(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    if (error) return unexpected(AddonLoaderError::io(path_error_message(folder, error)));
    std::vector<std::filesystem::path> folders;
    for (std::filesystem::directory_iterator end; it != end; it.increment(error)) {
        if (error) return unexpected(AddonLoaderError::io(error.message()));
        if (is_folder(*it)) folders.push_back(it->path());
    }
    if (error) return unexpected(AddonLoaderError::io(error.message()));
    return folders;
}

bool can_report_on(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::file_status status = std::filesystem::status(path, error);
    return !error && status.type() != std::filesystem::file_type::not_found;
}

// A folder that holds .toc files but none the client reads (another
// flavour's only, or named otherwise) is no addon; the developer hears why.
void note_skipped_folder(AddonRegistry& registry, const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> tocs = toc_files_in(folder);
    if (tocs.empty()) return;
    SkippedAddonFolder skipped;
    skipped.folder = folder.filename().empty() ? folder.parent_path() : folder;
    for (const auto& toc : tocs) skipped.toc_files.push_back(unicode::utf8_lossy(utf8_of_path(toc.filename())));
    std::sort(skipped.toc_files.begin(), skipped.toc_files.end());
    registry.skipped_folders.push_back(std::move(skipped));
}

AddonEntry make_entry(AddonToc toc, AddonOrigin origin, bool enabled) {
    AddonEntry entry;
    static_cast<AddonToc&>(entry) = std::move(toc);
    entry.origin = origin;
    entry.enabled = enabled;
    return entry;
}

}  // namespace

std::optional<std::filesystem::path> find_toc_for_base(const std::filesystem::path& folder, std::string_view base,
                                                       GameType game) {
    CaseInsensitivePaths paths;
    return find_candidate(paths, folder, base, game);
}

std::vector<std::filesystem::path> toc_files_in(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> tocs;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    if (error) return tocs;
    for (std::filesystem::directory_iterator end; it != end; it.increment(error)) {
        if (error) break;
        if (it->path().extension() == ".toc") tocs.push_back(it->path());
    }
    return tocs;
}

std::optional<std::filesystem::path> find_flavour_toc(const std::filesystem::path& folder, GameType game) {
    // The client reads only the .toc named after the folder (with one of its
    // flavour suffixes): another flavour's file, or one named otherwise, is
    // not an addon for it.
    std::optional<std::string> base = utf8_file_name(folder);
    if (!base) return std::nullopt;
    CaseInsensitivePaths paths;
    return find_candidate(paths, folder, *base, game);
}

Result<AddonRegistry, AddonLoaderError> scan_installed_addons(
    const std::optional<std::filesystem::path>& client_addons_folder,
    const std::optional<std::filesystem::path>& workspace_folder, GameType game) {
    AddonRegistry registry;
    registry.game = game;

    if (client_addons_folder && can_report_on(*client_addons_folder)) {
        for (const auto& folder : SKV_TRY(sub_folders(*client_addons_folder))) {
            std::optional<std::filesystem::path> toc_path = find_flavour_toc(folder, game);
            if (!toc_path) {
                note_skipped_folder(registry, folder);
                continue;
            }
            auto toc = read_addon_toc(*toc_path, game);
            if (!toc) continue;
            std::string name = toc->name;
            registry.addons.insert_or_assign(std::move(name),
                                             make_entry(std::move(*toc), AddonOrigin::Installed, false));
        }
    }

    if (!workspace_folder || !can_report_on(*workspace_folder)) return registry;

    const std::filesystem::path workspace = spelled_as_on_disk(*workspace_folder);
    std::optional<std::filesystem::path> root_toc = find_flavour_toc(workspace, game);
    if (!root_toc) note_skipped_folder(registry, workspace);
    if (std::optional<std::filesystem::path> toc_path = root_toc) {
        AddonToc toc = SKV_TRY(read_addon_toc(*toc_path, game));
        std::string name = toc.name;
        if (registry.addons.contains(name)) registry.overridden_installed.push_back(name);
        registry.addons.insert_or_assign(std::move(name), make_entry(std::move(toc), AddonOrigin::Workspace, true));
        return registry;
    }

    for (const auto& folder : SKV_TRY(sub_folders(workspace))) {
        std::optional<std::filesystem::path> toc_path = find_flavour_toc(folder, game);
        if (!toc_path) {
            note_skipped_folder(registry, folder);
            continue;
        }
        std::string folder_name = utf8_file_name(folder).value_or("WorkspaceAddon");
        AddonOrigin origin = AddonOrigin::Workspace;
        if (registry.addons.contains(folder_name)) {
            registry.overridden_installed.push_back(folder_name);
            origin = AddonOrigin::WorkspaceOverride;
        }
        auto toc = read_addon_toc(*toc_path, game);
        if (!toc) continue;
        std::string name = toc->name;
        registry.addons.insert_or_assign(std::move(name), make_entry(std::move(*toc), origin, true));
    }
    return registry;
}

std::optional<AddonEntry> load_blizzard_toc(const AddonFileSource& source, std::string_view name) {
    // Addon code can ask for any name; one that is not a single folder name
    // would reach outside the install's AddOns folder.
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string_view::npos) {
        return std::nullopt;
    }
    GameType game = source.game_type();
    std::filesystem::path folder = std::filesystem::path("Interface") / "AddOns" / path_from_utf8(name);

    std::vector<std::string> candidates;
    for (std::string_view suffix : flavour_toc_suffixes(game)) {
        candidates.push_back(std::string(name).append(suffix).append(".toc"));
    }
    candidates.push_back(std::string(name) + ".toc");

    for (const auto& candidate : candidates) {
        std::filesystem::path toc_path = source.resolve({}, generic_utf8_of_path(folder / path_from_utf8(candidate)));
        std::optional<std::string> text = source.read_text(toc_path);
        if (!text) continue;
        AddonEntry entry =
            make_entry(parse_toc(addon_text_as_utf8(std::move(*text)), std::string(name), toc_path, folder, game),
                       AddonOrigin::Blizzard, false);
        if (entry.only_beta_and_ptr && !source.is_beta_or_ptr()) entry.allow_load = false;
        entry.enabled = entry.allow_load;
        return entry;
    }
    return std::nullopt;
}

namespace {

struct OtherClient {
    std::string_view suffix;
    std::string_view client;
};

// The suffixes by which other clients pick their .toc files, and the
// client each names; the legacy ones are still read by the clients.
constexpr OtherClient kClassicClients[] = {
    {"_Vanilla", "Classic Era"},
    {"_TBC", "Burning Crusade Classic"},
    {"-BCC", "Burning Crusade Classic"},
    {"_BCC", "Burning Crusade Classic"},
    {"_Wrath", "Wrath of the Lich King Classic"},
    {"-WOTLKC", "Wrath of the Lich King Classic"},
    {"_WOTLKC", "Wrath of the Lich King Classic"},
    {"_Cata", "Cataclysm Classic"},
    {"_Mists", "Mists of Pandaria Classic"},
    {"_Classic", "the Classic clients"},
};

// The other client a .toc's name (without .toc) is for, or nothing when
// this client reads it under some folder name.
std::optional<OtherClient> other_client_of(std::string_view stem, GameType game) {
    if (strip_flavour_suffix(stem, game) != stem) return std::nullopt;
    for (const OtherClient& other : kClassicClients) {
        if (stem.size() > other.suffix.size() &&
            ascii::equals_ignoring_case(stem.substr(stem.size() - other.suffix.size()), other.suffix)) {
            return other;
        }
    }
    const GameType other_game = game == GameType::Forever ? GameType::Mainline : GameType::Forever;
    const std::string_view base = strip_flavour_suffix(stem, other_game);
    if (base == stem) return std::nullopt;
    const std::string_view suffix = stem.substr(base.size());
    return OtherClient{suffix, other_game == GameType::Forever ? "the Forever client" : "the retail client"};
}

std::vector<std::string> sorted_toc_names(const std::filesystem::path& folder) {
    std::vector<std::string> tocs;
    for (const auto& toc : toc_files_in(folder)) tocs.push_back(unicode::utf8_lossy(utf8_of_path(toc.filename())));
    std::sort(tocs.begin(), tocs.end());
    return tocs;
}

// Each .toc with the client it is for, when every one is another client's.
std::optional<std::vector<std::string>> only_other_clients_tocs(const std::vector<std::string>& tocs,
                                                                GameType game) {
    if (tocs.empty()) return std::nullopt;
    std::vector<std::string> named;
    for (const std::string& toc : tocs) {
        const std::optional<OtherClient> other = other_client_of(std::string_view(toc).substr(0, toc.size() - 4), game);
        if (!other) return std::nullopt;
        named.push_back(fmt::format("{} ({})", toc, other->client));
    }
    return named;
}

std::string folder_display_name(const std::filesystem::path& folder) {
    const std::filesystem::path named = folder.filename().empty() ? folder.parent_path() : folder;
    return unicode::utf8_lossy(utf8_of_path(named.filename()));
}

}  // namespace

std::optional<std::string> other_clients_toc_notice(const std::filesystem::path& folder, GameType game) {
    if (find_flavour_toc(folder, game)) return std::nullopt;
    const std::string folder_name = folder_display_name(folder);
    const std::vector<std::string> tocs = sorted_toc_names(folder);
    if (!tocs.empty()) {
        const std::optional<std::vector<std::string>> named = only_other_clients_tocs(tocs, game);
        if (!named) return std::nullopt;
        std::vector<std::string> readable;
        for (std::string_view suffix : flavour_toc_suffixes(game)) {
            readable.push_back(folder_name + std::string(suffix) + ".toc");
        }
        return fmt::format("'{}' holds only other clients' .toc files, {}; this client reads {} or {}.toc", folder_name,
                           fmt::join(*named, ", "), fmt::join(readable, ", "), folder_name);
    }
    // A repository of addons for the Classic clients: its folders are
    // addons, each only for other clients.
    std::vector<std::string> folders;
    std::vector<std::string> clients;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    for (std::filesystem::directory_iterator end; !error && it != end; it.increment(error)) {
        std::error_code kind;
        if (!it->is_directory(kind)) continue;
        if (find_flavour_toc(it->path(), game)) return std::nullopt;
        const std::vector<std::string> inner = sorted_toc_names(it->path());
        if (inner.empty()) continue;
        if (!only_other_clients_tocs(inner, game)) return std::nullopt;
        folders.push_back(unicode::utf8_lossy(utf8_of_path(it->path().filename())));
        for (const std::string& toc : inner) {
            const std::optional<OtherClient> other =
                other_client_of(std::string_view(toc).substr(0, toc.size() - 4), game);
            std::string client = fmt::format("{} ({})", other->client, other->suffix);
            if (std::find(clients.begin(), clients.end(), client) == clients.end()) {
                clients.push_back(std::move(client));
            }
        }
    }
    if (folders.empty()) return std::nullopt;
    std::sort(folders.begin(), folders.end());
    std::sort(clients.begin(), clients.end());
    return fmt::format("the .toc files of its folders ({}) are all for other clients: {}", fmt::join(folders, ", "),
                       fmt::join(clients, ", "));
}

std::optional<std::string> misnamed_addon_folder_notice(const std::filesystem::path& folder, GameType game) {
    if (find_flavour_toc(folder, game)) return std::nullopt;
    std::vector<std::string> tocs;
    for (const auto& toc : toc_files_in(folder)) tocs.push_back(unicode::utf8_lossy(utf8_of_path(toc.filename())));
    std::sort(tocs.begin(), tocs.end());
    const std::filesystem::path named = folder.filename().empty() ? folder.parent_path() : folder;
    const std::string folder_name = unicode::utf8_lossy(utf8_of_path(named.filename()));
    for (const std::string& toc : tocs) {
        const std::string_view stem = std::string_view(toc).substr(0, toc.size() - 4);
        const std::string_view name = strip_flavour_suffix(stem, game);
        // Only a file the client would read, once the folder bears its name:
        // another client's file it reads under no name.
        if (other_client_of(stem, game)) continue;
        if (name.empty() || !find_toc_for_base(folder, name, game)) continue;
        return fmt::format("the game loads an addon only when its folder and its .toc share a name, and '{}' holds "
                           "{}: name the folder {}",
                           folder_name, toc, name);
    }
    return std::nullopt;
}

std::string_view toc_addon_base(std::string_view stem) {
    for (GameType game : {GameType::Mainline, GameType::Forever}) {
        if (const std::string_view stripped = strip_flavour_suffix(stem, game); stripped != stem) return stripped;
    }
    for (const OtherClient& other : kClassicClients) {
        if (stem.size() > other.suffix.size() &&
            ascii::equals_ignoring_case(stem.substr(stem.size() - other.suffix.size()), other.suffix)) {
            return stem.substr(0, stem.size() - other.suffix.size());
        }
    }
    return stem;
}

std::optional<std::string> addon_name_from_tocs(const std::filesystem::path& folder) {
    const std::string folder_name = folder_display_name(folder);
    std::optional<std::string> shortest;
    for (const std::string& toc : sorted_toc_names(folder)) {
        const std::string_view base = toc_addon_base(std::string_view(toc).substr(0, toc.size() - 4));
        if (base.empty()) continue;
        // A folder named as one of its .toc files is loaded by its own name.
        if (ascii::equals_ignoring_case(base, folder_name)) return std::nullopt;
        // The names come in byte order, so of two as short the first stays.
        if (!shortest || base.size() < shortest->size()) shortest = std::string(base);
    }
    return shortest;
}

std::string skipped_folder_notice(const SkippedAddonFolder& skipped, GameType game) {
    const std::string base = unicode::utf8_lossy(utf8_of_path(skipped.folder.filename()));
    std::vector<std::string> readable;
    for (std::string_view suffix : flavour_toc_suffixes(game)) readable.push_back(base + std::string(suffix) + ".toc");
    const std::string last = base + ".toc";
    return fmt::format("Skipped the folder '{}': the client reads only {} or {} from it, and it holds {}.",
                       unicode::utf8_lossy(utf8_of_path(skipped.folder)), fmt::join(readable, ", "), last,
                       fmt::join(skipped.toc_files, ", "));
}

std::vector<std::string> addon_copy_notices(const AddonRegistry& registry) {
    std::vector<std::string> notices;
    for (const SkippedAddonFolder& skipped : registry.skipped_folders) {
        for (const std::string& toc : skipped.toc_files) {
            const std::string_view stem = std::string_view(toc).substr(0, toc.size() - 4);
            const std::string_view name = strip_flavour_suffix(stem, registry.game);
            // The client finds folders without regard to letter case.
            const auto loaded = std::find_if(registry.addons.begin(), registry.addons.end(), [&](const auto& item) {
                return item.second.origin < AddonOrigin::Installed && ascii::equals_ignoring_case(item.first, name);
            });
            if (loaded == registry.addons.end()) continue;
            notices.push_back(fmt::format("'{}' holds another copy of {}: SKV loads the one in '{}'.",
                                          unicode::utf8_lossy(utf8_of_path(skipped.folder)), loaded->first,
                                          unicode::utf8_lossy(utf8_of_path(loaded->second.folder))));
            break;
        }
    }
    return notices;
}

std::size_t count_enabled_addons(const AddonRegistry& registry) {
    return static_cast<std::size_t>(std::count_if(registry.addons.begin(), registry.addons.end(), [](const auto& item) {
        return item.second.enabled && item.second.origin != AddonOrigin::Blizzard;
    }));
}

}  // namespace skv
