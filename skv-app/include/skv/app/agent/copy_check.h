#pragma once
// Warns when lines an agent added look copied from Blizzard's UI code: an
// index of four-line windows of Blizzard's interface files (hashes only),
// built on a worker thread from the game-data file cache, and the look-up of
// an edit's added lines in it, ignoring white space, cached per file state.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace skv {

class CachedInstallFiles;

struct CopyIndex {
    std::vector<std::string> files;
    std::unordered_map<std::uint64_t, std::uint32_t> windows;
};

// (file display name, added lines attributed to it), largest first.
using CopiedFrom = std::vector<std::pair<std::string, std::uint64_t>>;

// SipHash-1-3 with both keys zero.
std::uint64_t siphash13(std::string_view bytes);
// The line's text without white space, when at least 12 characters remain.
std::vector<std::string> kept_lines(const std::vector<std::string_view>& lines);
std::uint64_t window_hash(const std::string* four_lines);
// Builds the index from the game-data cache's texts (key, text), in order.
CopyIndex index_interface_lines(const std::vector<std::pair<std::string, std::string>>& entries);
// The runs of lines the new text adds to the old one.
std::vector<std::vector<std::string>> added_line_runs(std::string_view old_text, std::string_view new_text);
CopiedFrom find_copied_lines(const CopyIndex& index, const std::vector<std::vector<std::string>>& runs);
// "{total} added lines look copied from Blizzard's UI code ({files}). ...", or empty.
std::string copied_lines_warning(const CopiedFrom& copied);

// The state of a file when a result was computed from it: its last-write
// time and size, or that its metadata could not be read. A stamp that was
// never computed equals nothing, so the first look always computes.
struct FileStamp {
    enum class Kind : std::uint8_t { NotComputed, Unreadable, Readable };
    Kind kind = Kind::NotComputed;
    std::int64_t write_time = 0;  // ticks of the file system's clock
    std::uint64_t size = 0;

    bool operator==(const FileStamp& other) const;
};

FileStamp read_file_stamp(const std::filesystem::path& path);

// What a build thread hands over; polled by the UI thread without waiting.
struct CopyIndexChannel;

// The index of the mounted install's Blizzard files and the build that
// keeps it current. Lives in the agent state, used on the UI thread only.
struct CopyIndexWorker {
    // Entries of the file cache when the latest build started.
    std::uint64_t requested_count = 0;
    // The running build's channel; dropping it discards that build's result.
    std::shared_ptr<CopyIndexChannel> pending;
    // Entries of the file cache the current index was built from.
    std::uint64_t ready_count = 0;
    std::uint64_t generation = 0;
    std::shared_ptr<const CopyIndex> index;
    // The last generation given out; only grows, also across a dropped index.
    std::uint64_t last_generation = 0;
};

struct CurrentCopyIndex {
    std::shared_ptr<const CopyIndex> index;
    std::uint64_t generation = 0;
};

// The index to check edits against, or none while there is none yet. Takes
// a finished build's index, and starts a build when the file cache holds a
// different number of entries than the index was built from. Without a file
// cache the index is dropped. Never waits for a build.
std::optional<CurrentCopyIndex> current_copy_index(CopyIndexWorker& worker,
                                                   const std::shared_ptr<const CachedInstallFiles>& files);

// One edit's cached check: the file's stamp and the index generation it was
// computed with, and its result.
struct CopyCheckCache {
    FileStamp stamp;
    std::uint64_t generation = 0;
    CopiedFrom copied_from;
};

// Agents' files larger than this are not read for the check; they count as
// unreadable (empty).
inline constexpr std::uintmax_t kMaxCheckedFileBytes = std::uintmax_t{64} << 20;

// The lines added to the file since its earlier content (none for a file the
// agent created) that look copied, computed again only when the file's stamp
// or the index generation changed.
const CopiedFrom& find_copied_blizzard_lines(const std::filesystem::path& path,
                                             const std::optional<std::string>& earlier_content, CopyCheckCache& cache,
                                             const CopyIndex& index, std::uint64_t generation);

}  // namespace skv
