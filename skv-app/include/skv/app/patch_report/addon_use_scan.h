#pragma once
// Where an addon uses the names the documentation diff reports. The addon's
// Lua and XML files are read as plain text, never run or parsed: every
// identifier chain (with its dotted prefixes), every method name written
// after ':' and every quoted string is indexed with the line it stands on.
// So a name the addon builds while it runs is not found, and a method is
// matched by its name alone.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "skv/app/patch_report/patch_report.h"
#include "skv/lua/callbacks/api_docs.h"

namespace skv {

// One use as the index keeps it: the file by its position in
// `UseIndex::files`, so that a large addon does not copy its paths into
// every entry.
struct UseSite {
    std::uint32_t file = 0;
    std::uint64_t line = 0;
    bool operator==(const UseSite&) const = default;
};

// Token -> uses in scan order (files in sorted order, lines rising), at most
// one use per line.
using UseMap = std::map<std::string, std::vector<UseSite>, std::less<>>;

struct UseIndex {
    std::vector<std::string> files;  // the `file` text of each scanned file
    UseMap identifiers;              // identifier chains and their dotted prefixes
    UseMap methods;                  // names written right after ':'
    UseMap strings;                  // quoted string contents, escapes as written
};

struct AddonUseScan {
    UseIndex index;
    std::uint64_t files_scanned = 0;
};

// Files larger than this are not addon code anyone wrote by hand; they are
// skipped like unreadable ones instead of being read into memory whole.
inline constexpr std::uintmax_t kMaxScannedFileBytes = std::uintmax_t{64} << 20;

// A chain is recorded with at most this many components (a, a.b, ...);
// documented names have at most three, and recording every prefix of a
// pathological chain would grow with the square of its length.
inline constexpr std::size_t kMaxRecordedChainParts = 8;

// The Lua and XML files below the folder in their scan order. Folders whose
// name begins with "." and "skv_tests" folders (any case) are left out;
// links to folders are followed, each real folder listed once.
std::vector<std::filesystem::path> find_addon_source_files(const std::filesystem::path& folder);

// Reads and tokenizes every file below the folder; unreadable folders and
// files are skipped, and only files read count.
AddonUseScan scan_addon_uses(const std::filesystem::path& folder);

// Adds a use unless the token's last use has the same file and line.
void record_use(UseMap& map, std::string_view token, std::uint32_t file, std::uint64_t line);

// `pos` is at the first '[' of a long bracket of `level` '=' signs; moves it
// past the closing bracket (or to the end) and counts the line feeds passed.
void skip_long_bracket(std::string_view text, std::size_t& pos, std::uint64_t& line, std::size_t level);

// Indexes one file's text under the file number, lines counted from 1.
void tokenize_source_text(std::string_view text, std::uint32_t file, UseIndex& index);

// The uses of a token as report entries; empty when the token is absent.
std::vector<ApiUse> uses_of(const UseIndex& index, const UseMap& map, std::string_view token);

// Fills `uses` of every change, and `through` of structure changes, from the
// index and both documentation sets.
void attach_api_uses(std::vector<ApiChange>& changes, const lua::ApiDocs& from, const lua::ApiDocs& to,
                     const UseIndex& index);

}  // namespace skv
