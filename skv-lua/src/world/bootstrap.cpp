#include "skv/lua/world/bootstrap.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string>
#include <vector>

#include "skv/lua/vm/chunk_cache.h"

namespace skv::lua {

extern const std::string_view kBootstrapSource;
// One line per joined file, in the join's order: the chunk's line where the
// file starts, a space and the file's path.
extern const std::string_view kBootstrapSourceLines;

namespace {

struct FileStart {
    std::int64_t line = 0;
    std::string_view file;
};

const std::vector<FileStart>& file_starts() {
    static const std::vector<FileStart> starts = [] {
        std::vector<FileStart> read;
        std::string_view rest = kBootstrapSourceLines;
        while (!rest.empty()) {
            const std::size_t end = std::min(rest.find('\n'), rest.size());
            const std::string_view row = rest.substr(0, end);
            rest.remove_prefix(std::min(end + 1, rest.size()));
            const std::size_t space = row.find(' ');
            if (space == std::string_view::npos) continue;
            FileStart start;
            std::from_chars(row.data(), row.data() + space, start.line);
            start.file = row.substr(space + 1);
            read.push_back(start);
        }
        return read;
    }();
    return starts;
}

// The chunk's last line: the one its last line feed ends.
std::int64_t last_joined_line() {
    static const std::int64_t last =
        static_cast<std::int64_t>(std::count(kBootstrapSource.begin(), kBootstrapSource.end(), '\n'));
    return last;
}

}  // namespace

std::string_view bootstrap_source() { return kBootstrapSource; }

std::uint64_t bootstrap_source_hash() {
    static const std::uint64_t hash = content_hash(kBootstrapSource);
    return hash;
}

std::optional<BootstrapPlace> bootstrap_place(std::int64_t joined_line) {
    const std::vector<FileStart>& starts = file_starts();
    if (joined_line < 1 || joined_line > last_joined_line()) return std::nullopt;
    auto after = std::upper_bound(starts.begin(), starts.end(), joined_line,
                                  [](std::int64_t line, const FileStart& start) { return line < start.line; });
    if (after == starts.begin()) return std::nullopt;
    const FileStart& start = *std::prev(after);
    return BootstrapPlace{start.file, joined_line - start.line + 1};
}

std::string bootstrap_place_label(std::string_view chunk, std::int64_t joined_line) {
    constexpr std::string_view kShortPrefix = "[string \"";
    if (chunk.starts_with(kShortPrefix) && chunk.ends_with("\"]")) {
        chunk = chunk.substr(kShortPrefix.size(), chunk.size() - kShortPrefix.size() - 2);
    }
    if (chunk != kBootstrapChunkName) return {};
    const std::optional<BootstrapPlace> place = bootstrap_place(joined_line);
    if (!place) return {};
    return std::string(place->file) + ":" + std::to_string(place->line);
}

}  // namespace skv::lua
