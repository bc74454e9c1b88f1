#include "skv/casc/game_file_cache.h"

#include <mutex>
#include <system_error>

#include "install_text.h"
#include "skv/core/client_target.h"
#include "skv/core/unicode_text.h"
#include "skv/core/game_type.h"

namespace skv {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::vector<std::string_view> path_pieces(std::string_view path) {
    std::vector<std::string_view> pieces;
    while (true) {
        const std::size_t sep = path.find_first_of("/\\");
        const std::string_view piece = path.substr(0, sep);
        if (!piece.empty() && piece != ".") pieces.push_back(piece);
        if (sep == std::string_view::npos) break;
        path.remove_prefix(sep + 1);
    }
    return pieces;
}

std::string join_pieces(const std::vector<std::string_view>& pieces) {
    std::string path;
    for (std::string_view piece : pieces) {
        if (!path.empty()) path += '\\';
        path += piece;
    }
    return path;
}

// The path rebuilt from its components: no "." pieces, no doubled separators.
std::string rebuild_game_path(std::string_view path) { return join_pieces(path_pieces(path)); }

std::string text_of_file(const std::vector<std::uint8_t>& bytes) {
    std::string text = unicode::utf8_lossy(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    std::size_t marks = 0;
    while (std::string_view(text).substr(marks).starts_with(kByteOrderMark)) marks += kByteOrderMark.size();
    text.erase(0, marks);
    return text;
}

bool is_client_key(std::string_view client_key, std::initializer_list<ClientTarget> targets) {
    const std::optional<ClientTarget> target = client_target_from_key(client_key);
    if (!target) return false;
    for (ClientTarget t : targets) {
        if (t == *target) return true;
    }
    return false;
}

// A name that stays directly inside its folder once joined to it.
bool is_single_folder_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

}  // namespace

CachedInstallFiles::CachedInstallFiles(std::shared_ptr<const GameFileSource> storage, std::string_view client_key,
                                       GameFileMap files)
    : storage_(std::move(storage)),
      files_(std::move(files)),
      game_type_(game_type_of_key(client_key)),
      beta_or_ptr_client_(is_client_key(client_key, {ClientTarget::Ptr, ClientTarget::Xptr, ClientTarget::Beta})) {
    // MinGW's threads library sets a read-write lock up on its first use,
    // and two threads' first uses at once can fail, which stops the program.
    // The first use is made here, before any other thread can see the lock.
    std::unique_lock first_use(files_lock_);
}

std::optional<std::string> CachedInstallFiles::read_game_file(std::string_view path) const {
    std::string key = normalize_game_path(path);
    {
        std::shared_lock lock(files_lock_);
        if (auto it = files_.find(key); it != files_.end()) return it->second;
    }
    if (!storage_) return std::nullopt;
    // The storage read is slow, so it runs without the lock; two threads that
    // miss the same key both read it and store the same value.
    std::optional<std::string> value;
    auto bytes = storage_->read_file_by_path(path);
    if (bytes) {
        value = text_of_file(*bytes);
    } else if (bytes.error() == GameFileReadFailure::Transient) {
        // Remembering a passing failure as a missing file would hide the file
        // for the life of this cache and, through files.bin, in later runs.
        return std::nullopt;
    }
    {
        std::unique_lock lock(files_lock_);
        files_.insert_or_assign(std::move(key), value);
    }
    changed_.store(true);
    return value;
}

bool CachedInstallFiles::game_file_exists(std::string_view path) const {
    const std::string rebuilt = rebuild_game_path(path);
    {
        std::shared_lock lock(files_lock_);
        if (auto it = files_.find(normalize_game_path(rebuilt)); it != files_.end()) return it->second.has_value();
    }
    return storage_ && storage_->has_file_path(rebuilt);
}

std::vector<std::pair<std::string, std::string>> CachedInstallFiles::list_cached_game_files() const {
    std::vector<std::pair<std::string, std::string>> entries;
    std::shared_lock lock(files_lock_);
    for (const auto& [key, text] : files_) {
        if (text) entries.emplace_back(key, *text);
    }
    return entries;
}

std::size_t CachedInstallFiles::cached_entry_count() const {
    std::shared_lock lock(files_lock_);
    return files_.size();
}

std::optional<GameFileMap> CachedInstallFiles::take_file_cache_if_dirty() const {
    // An insert that lands after the swap sets the flag again, so a copy that
    // already holds it is merely copied once more next time.
    if (!changed_.exchange(false)) return std::nullopt;
    std::shared_lock lock(files_lock_);
    return files_;
}

std::string CachedInstallFiles::resolve_path(std::string_view base, std::string_view relative) {
    std::vector<std::string_view> pieces = path_pieces(base);
    for (std::string_view piece : path_pieces(relative)) {
        if (piece == "..") {
            // Game paths have no folder above the storage's top.
            if (!pieces.empty()) pieces.pop_back();
        } else {
            pieces.push_back(piece);
        }
    }
    return join_pieces(pieces);
}

std::optional<std::string> CachedInstallFiles::read_text(std::string_view path) const {
    return read_game_file(rebuild_game_path(path));
}

std::string normalize_game_path(std::string_view path) {
    std::string key(path);
    for (char& c : key) {
        if (c == '/') c = '\\';
        else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

std::uintmax_t cache_folder_size(const fs::path& folder, std::string_view name) {
    if (!is_single_folder_name(name)) return 0;
    std::error_code ec;
    fs::directory_iterator it(folder / install_text::path_from_text(name), ec);
    if (ec) return 0;
    std::uintmax_t total = 0;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        const fs::file_status status = it->symlink_status(ec);
        if (ec || fs::is_directory(status) || fs::is_symlink(status)) continue;
        const std::uintmax_t size = it->file_size(ec);
        if (!ec) total += size;
    }
    return total;
}

}  // namespace skv
