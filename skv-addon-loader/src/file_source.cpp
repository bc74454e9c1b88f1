/*
 * Turns the relative paths an addon writes into real paths and reads the files behind them.
 * CaseInsensitivePaths works on the disk: resolve matches each component against a cached
 * directory listing, so a name in the wrong case still finds its file. InstallAddonFileSource
 * joins paths as text alone and leaves reading to callables it was given. The cached listings and
 * real folder paths share listings_mutex_ and stay as first read until reset_path_cache clears
 * them, so changes on disk go unseen before that.
 */
#include "skv/addon_loader/file_source.h"
#include "skv/core/utf8_path.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <set>

#include "addon_text.h"
#include "skv/core/files.h"
#include "skv/core/long_paths.h"
#include "skv/core/unicode_text.h"

namespace skv {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Names from the disk and names asked for must both pass through here, or a lookup in
// DirListing::folded would miss.
std::string folded_form(std::string_view name) { return unicode::to_lower_full(unicode::utf8_lossy(name)); }

// Calls visit for each non-empty component of a relative path; "/" and "\"
// both separate.
template <class Visit>
void for_each_component(std::string_view relative, Visit&& visit) {
    std::size_t start = 0;
    // The "<=" is harmless at the end: there no separator is found, the component is empty and
    // start moves past the size. "a//b\" visits just "a" and "b".
    while (start <= relative.size()) {
        std::size_t end = relative.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = relative.size();
        if (end > start) visit(relative.substr(start, end - start));
        start = end + 1;
    }
}

DirListing list_directory(const std::filesystem::path& directory) {
    DirListing listing;
    std::error_code error;
    std::filesystem::directory_iterator it(directory.empty() ? std::filesystem::path(".") : directory, error);
    // A directory that is missing or can't be opened gives an empty listing, not an error; a
    // failure partway keeps the names read so far.
    if (error) return listing;
    for (std::filesystem::directory_iterator end; it != end; it.increment(error)) {
        if (error) break;
        std::string name = utf8_of_path(it->path().filename());
        // When two names differ only in case, the first one the directory yields owns the folded
        // entry, while exact holds both. The name is folded before the next line moves it away.
        listing.folded.try_emplace(folded_form(name), name);
        listing.exact.insert(std::move(name));
    }
    return listing;
}

// Gives the descriptions a fixed order that doesn't depend on how the container iterates.
template <class Container>
std::vector<std::string> sorted_copy(const Container& names) {
    std::vector<std::string> sorted(names.begin(), names.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

}  // namespace

std::string describe_dir_listing(const DirListing& listing) {
    std::vector<std::string> exact;
    for (const auto& name : sorted_copy(listing.exact)) exact.push_back(fmt::format("\"{}\"", name));
    std::vector<std::pair<std::string, std::string>> folded(listing.folded.begin(), listing.folded.end());
    std::sort(folded.begin(), folded.end());
    std::vector<std::string> pairs;
    for (const auto& [key, name] : folded) pairs.push_back(fmt::format("\"{}\": \"{}\"", key, name));
    return fmt::format("DirListing {{ exact: {{{}}}, folded: {{{}}} }}", fmt::join(exact, ", "),
                       fmt::join(pairs, ", "));
}

std::string CaseInsensitivePaths::debug_description() const {
    // Shares ownership of the listings under the lock and formats them after releasing it, so slow
    // text work doesn't hold up other threads and a reset can't free a listing in use.
    std::vector<std::pair<std::filesystem::path, std::shared_ptr<const DirListing>>> listed;
    {
        std::lock_guard lock(listings_mutex_);
        for (const auto& [directory, listing] : listings_) listed.emplace_back(directory, listing);
    }
    std::sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> entries;
    for (const auto& [directory, listing] : listed) {
        entries.push_back(fmt::format("\"{}\": {}", utf8_of_path(directory), describe_dir_listing(*listing)));
    }
    return fmt::format("CaseInsensitivePaths {{ listings: {{{}}} }}", fmt::join(entries, ", "));
}

std::shared_ptr<const DirListing> CaseInsensitivePaths::listing_of(const std::filesystem::path& directory) const {
    // Held across the directory read too, so that two threads needing the
    // same unlisted directory list it once.
    std::lock_guard lock(listings_mutex_);
    // The key is the path as written, so two spellings of one directory are listed separately.
    // Empty listings are cached too: a directory created later appears only after a reset.
    auto found = listings_.find(directory.native());
    if (found != listings_.end()) return found->second;
    auto listing = std::make_shared<const DirListing>(list_directory(directory));
    listings_.emplace(directory.native(), listing);
    return listing;
}

std::filesystem::path CaseInsensitivePaths::resolve(const std::filesystem::path& root,
                                                    std::string_view relative) const {
    std::filesystem::path current = root;
    // The number of components below root. With "a/../../b" it goes 1, 0, stays 0 at the second
    // "..", and the result is root/b.
    std::size_t depth = 0;
    for_each_component(relative, [&](std::string_view component) {
        if (component == ".") return;
        if (component == "..") {
            // Climbing above the root would leave the addon's folder.
            if (depth == 0) return;
            current = current.parent_path();
            --depth;
            return;
        }
        std::shared_ptr<const DirListing> listing = listing_of(current);
        std::string name(component);
        // An exact match wins over a folded one, which matters where "Core.lua" and "core.lua"
        // both exist. With no match the name stays as written, so the returned path may not exist.
        if (!listing->exact.contains(name) && !listing->folded.empty()) {
            auto folded = listing->folded.find(folded_form(component));
            if (folded != listing->folded.end()) name = folded->second;
        }
        current /= path_from_utf8(name);
        ++depth;
    });
    return current;
}

// Every failure gives nullopt; unreadable_reason can then be asked about the same path. The
// special file check comes first because opening something like a pipe can block.
std::optional<std::string> CaseInsensitivePaths::read_text(const std::filesystem::path& path) const {
    if (is_special_file(path)) return std::nullopt;
    auto bytes = read_file_at_most(path, kMaxAddonFileBytes);
    if (!bytes) return std::nullopt;
    std::string_view text = *bytes;
    // Counted in bytes and over all leading marks, so two of them remove 6 bytes in one erase.
    std::size_t marks = 0;
    while (text.substr(marks).starts_with(kByteOrderMark)) marks += kByteOrderMark.size();
    if (marks > 0) bytes->erase(0, marks);
    return std::move(*bytes);
}

// An empty string means that neither of the two known reasons applies.
std::string CaseInsensitivePaths::unreadable_reason(const std::filesystem::path& path) const {
    if (is_special_file(path)) return fmt::format("it {}", kNotARegularFile);
    return path_too_long_text(path).value_or(std::string());
}

// A path that can't be checked, for instance for lack of permission, counts as absent.
bool CaseInsensitivePaths::exists(const std::filesystem::path& path) const {
    std::error_code error;
    return std::filesystem::exists(path, error) && !error;
}

bool CaseInsensitivePaths::leads_outside(const std::filesystem::path& folder, const std::filesystem::path& path) const {
    // Only a path written below the folder can lead out of it through a
    // link; one that names another addon's folder is that addon's business.
    auto [folder_end, path_at] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    // A folder written with a trailing separator ends in an empty component that path doesn't
    // have; that one mismatch is excused, and path still counts as below the folder.
    if (folder_end != folder.end() && !(folder_end->empty() && std::next(folder_end) == folder.end())) return false;
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(path, error);
    // False also covers a path that can't be resolved, such as a missing file, so it doesn't prove
    // that the path lies inside.
    if (error) return false;
    // Every file of an addon asks about the same folder: its real path is
    // resolved once (a call per component of the path, each a system call).
    std::filesystem::path real_folder;
    {
        std::lock_guard lock(listings_mutex_);
        auto known = real_folders_.find(folder);
        if (known != real_folders_.end()) real_folder = known->second;
    }
    // Empty means not known yet. The lock isn't held while resolving, so two threads may both do
    // the work; emplace then keeps the first result.
    if (real_folder.empty()) {
        real_folder = std::filesystem::canonical(folder, error);
        if (error) return false;
        std::lock_guard lock(listings_mutex_);
        real_folders_.emplace(folder, real_folder);
    }
    // Compares whole components, not characters: with the real folder /g/Foo, the file /g/Foo2/x
    // is outside although its text starts the same.
    auto [real_end, real_at] = std::mismatch(real_folder.begin(), real_folder.end(), real.begin(), real.end());
    return real_end != real_folder.end();
}

std::filesystem::path resolve_case_insensitive_path(const CaseInsensitivePaths& paths,
                                                    const std::filesystem::path& root, std::string_view relative) {
    return paths.resolve(root, relative);
}

// Clears both maps under one lock, so no thread sees one emptied and the other not. Listings that
// a running resolve still holds stay alive through their shared_ptr.
void reset_path_cache(CaseInsensitivePaths& paths) {
    std::lock_guard lock(paths.listings_mutex_);
    paths.listings_.clear();
    paths.real_folders_.clear();
}

InstallAddonFileSource::InstallAddonFileSource(ReadGameFile read_game_file, GameFileExists game_file_exists,
                                               GameType game, bool beta_or_ptr,
                                               std::optional<std::vector<std::string>> addon_folders)
    : read_game_file_(std::move(read_game_file)),
      game_file_exists_(std::move(game_file_exists)),
      game_(game),
      beta_or_ptr_(beta_or_ptr),
      addon_folders_(std::move(addon_folders)) {}

// Purely textual: no directory is listed, and the case stays as written, so matching names is up
// to the callables.
std::filesystem::path InstallAddonFileSource::resolve(const std::filesystem::path& root,
                                                  std::string_view relative) const {
    return normalising_join(root, relative);
}

// The callables take UTF-8 text, so the path is converted here and in exists in the same way.
std::optional<std::string> InstallAddonFileSource::read_text(const std::filesystem::path& path) const {
    return read_game_file_(utf8_of_path(path));
}

bool InstallAddonFileSource::exists(const std::filesystem::path& path) const { return game_file_exists_(utf8_of_path(path)); }

// Follows the same "." and ".." rules as CaseInsensitivePaths::resolve, and the two should stay
// alike. "a\.\b/../c.lua" gives root/a/c.lua.
std::filesystem::path normalising_join(const std::filesystem::path& root, std::string_view relative) {
    std::filesystem::path current = root;
    std::size_t depth = 0;
    for_each_component(relative, [&](std::string_view component) {
        if (component == ".") return;
        if (component == "..") {
            // The root is the addon's folder; nothing climbs above it.
            if (depth == 0) return;
            current = current.parent_path();
            --depth;
            return;
        }
        current /= path_from_utf8(component);
        ++depth;
    });
    return current;
}

// Takes what is queued until try_receive yields nothing and drops repeats, keeping the order of
// first arrival: A, B, A gives A, B.
std::vector<std::filesystem::path> drain_changed_paths(ChannelReceiver<std::filesystem::path>& changes) {
    std::vector<std::filesystem::path> paths;
    std::set<std::filesystem::path> seen;
    while (auto path = changes.try_receive()) {
        // The set stores its own copy, which leaves the received path free to be moved into the
        // result.
        if (seen.insert(*path).second) paths.push_back(std::move(*path));
    }
    return paths;
}

}  // namespace skv
