#include "skv/app/settings/data_folder.h"

#include <optional>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "platform/user_data_folder.h"
#include "skv/core/unicode_text.h"
#include "skv/core/utf8_path.h"

namespace skv {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kExtendedLengthPrefix = "\\\\?\\";

// The caches an older version kept in the data folder itself.
constexpr std::string_view kMovedCacheFolders[] = {"game_cache", "externals"};

// Copies through a temporary sibling so that an interrupted copy never
// leaves a half file where the next start would take it for a whole one.
bool copy_file_whole(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::path temp = to;
    temp += ".migrating";
    if (!fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec)) {
        fs::remove(temp, ec);
        return false;
    }
    fs::rename(temp, to, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        return false;
    }
    return true;
}

}  // namespace

Result<fs::path, std::string> resolve_data_dir() {
    if (std::optional<fs::path> sandbox = platform::folder_from_environment("SKV_SANDBOX_DIR")) return *sandbox;
    if (is_source_checkout()) return fs::path(".skv_sandbox");
    return SKV_TRY(platform::user_data_root()) / "SKV";
}

fs::path resolve_cache_dir(const fs::path& data_folder) {
    const Result<fs::path, std::string> root = platform::user_data_root();
    if (!root || data_folder != *root / "SKV") return data_folder;
    if (std::optional<fs::path> cache = platform::user_cache_root()) return *cache / "SKV";
    return data_folder;
}

std::vector<std::string> move_caches_to_cache_dir(const fs::path& data_folder) {
    const fs::path cache_folder = resolve_cache_dir(data_folder);
    if (cache_folder == data_folder) return {};
    std::vector<std::string> messages;
    for (const std::string_view name : kMovedCacheFolders) {
        const fs::path from = data_folder / name;
        const fs::path to = cache_folder / name;
        std::error_code ec;
        if (fs::symlink_status(from, ec).type() != fs::file_type::directory || ec) continue;
        if (fs::symlink_status(to, ec).type() != fs::file_type::not_found) continue;
        fs::create_directories(cache_folder, ec);
        if (ec) continue;
        // One rename or nothing: a folder on another drive, or one another
        // program holds open, stays, and the cache is made afresh.
        fs::rename(from, to, ec);
        if (ec) continue;
        messages.push_back(fmt::format("Moved the cache {} to {}, which stays on this machine.", display_path(from),
                                       display_path(to)));
    }
    return messages;
}

bool is_source_checkout() {
    std::error_code ec;
    return fs::is_regular_file("CMakeLists.txt", ec) && fs::is_directory(fs::path("skv-app") / "src", ec);
}

std::vector<std::string> migrate_legacy_data(const fs::path& data_folder) {
    const fs::path legacy_root = "target";
    const std::pair<fs::path, fs::path> pairs[] = {
        {legacy_root / "skv_sandbox_wtf", data_folder / "SavedVariables"},
        {legacy_root / "skv_profiles", data_folder / "profiles"},
    };
    std::vector<std::string> messages;
    for (const auto& [legacy, current] : pairs) {
        std::error_code ec;
        fs::directory_iterator it(legacy, ec);
        if (ec) continue;
        std::size_t copied = 0;
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec) break;
            std::error_code entry_ec;
            if (!it->is_regular_file(entry_ec)) continue;
            const fs::path destination = current / it->path().filename();
            if (fs::exists(fs::symlink_status(destination, entry_ec))) continue;
            fs::create_directories(current, entry_ec);
            if (entry_ec) continue;
            if (copy_file_whole(it->path(), destination)) ++copied;
        }
        if (copied > 0) {
            messages.push_back(fmt::format("Migrated {} file(s) from {} to {} (the old copy is left in place).",
                                           copied, display_path(legacy), display_path(current)));
        }
    }
    return messages;
}

std::string display_path(const fs::path& path) {
    std::string text = unicode::utf8_lossy(utf8_of_path(path));
    if (std::string_view(text).substr(0, kExtendedLengthPrefix.size()) == kExtendedLengthPrefix) {
        text.erase(0, kExtendedLengthPrefix.size());
    }
    return text;
}

}  // namespace skv
