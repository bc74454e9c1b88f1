#pragma once
// Which files a package is made of: the walk of an addon's folder, the
// shell-like patterns of `ignore` and `plain-copy`, and a `.toc` file's
// `## Interface` value.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/core/result.h"

namespace skv {

// Appends every regular file below `folder` as a path relative to `root`
// with '/' separators, dot names left out at every depth, each level sorted
// by name bytes. Returns the first error of opening a folder for listing.
// A link that leads outside `root` is not followed: its relative path goes
// to `outside_links`, when given, instead of its files to `out`.
Result<void, std::string> list_addon_files(const std::filesystem::path& root,
                                           const std::filesystem::path& folder,
                                           std::vector<std::string>& out,
                                           const std::optional<std::filesystem::path>& skip = std::nullopt,
                                           std::vector<std::string>* outside_links = nullptr);

// The first pattern (as written) that matches the relative path, if any.
std::optional<std::string> first_matching_pattern(const std::vector<std::string>& patterns,
                                                  std::string_view path);

// Whether a prepared pattern matches the whole path.
bool pattern_matches(std::string_view pattern, std::string_view path);

// The value of the first `## Interface:` line, as written.
std::optional<std::string> toc_interface_value(std::string_view text);

}  // namespace skv
