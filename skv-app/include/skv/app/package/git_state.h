#pragma once
// What packaging asks of the addon's git repository: the state of HEAD, the
// release type its tag implies, and the changelog since the last tag. Git
// is the user's own `git` program, run as a child process.

#include "skv/app/settings/settings_enums.h"
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skv {

struct GitState {
    std::string hash;
    std::string abbreviated_hash;
    std::string author;
    std::string revision;
    std::vector<std::string> untracked;
    std::optional<std::string> tag;
    std::optional<std::string> describe;
    std::uint64_t commit_time = 0;
};

std::string_view release_type_name(ReleaseType type);

// Git's standard output, trimmed at its end; nothing when git could not
// start or exited with an error.
std::optional<std::string> git_output(const std::filesystem::path& folder, const std::vector<std::string>& arguments);

// Nothing when the folder is not inside a work tree or git is missing.
std::optional<GitState> read_git_state(const std::filesystem::path& folder);

std::optional<ReleaseType> parse_release_type(std::string_view text);
ReleaseType release_type_from_tag(const GitState& state);

// "- <subject>" lines of the commits since the last tag, newest first.
std::optional<std::string> changelog_from_git(const std::filesystem::path& folder, bool head_has_tag);

}  // namespace skv
