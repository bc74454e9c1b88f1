#pragma once
// Build-type blocks (`--@debug@` … `--@end-debug@` and friends) and the
// Windows line endings of the packaged text files.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skv {

enum class PackageFileKind { Lua, Xml, Toc, Text };

enum class TocBlockMode { Comment, Uncomment };

// Rewrites one file's text for one package; every line but those of
// `do-not-package` blocks stays where it was.
std::string apply_build_blocks(std::string_view text, PackageFileKind kind, bool keep_alpha, bool nolib,
                               std::string_view path, std::vector<std::string>& warnings);

std::string remove_marked_blocks(std::string_view text, std::string_view start, std::string_view end,
                                 std::vector<std::string>& warnings, std::string_view path);

std::string replace_unguarded(std::string_view text, std::string_view find, std::string_view replacement,
                              std::optional<std::string_view> guard_before,
                              std::optional<std::string_view> guard_after);

std::string toc_block_lines(std::string_view text, std::string_view name, TocBlockMode mode);

// CR LF after every line, the last included; an empty text stays empty.
std::string to_crlf(std::string_view text);

}  // namespace skv
