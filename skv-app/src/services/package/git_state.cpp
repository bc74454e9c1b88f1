/*
 * Runs git as a child process and turns its output into the commit, tags, untracked paths and
 * changelog that packaging needs. The git calls go through git_output, which folds a failed start
 * and a nonzero exit into nullopt, so callers choose their own fallback.
 */
#include "skv/app/package/git_state.h"

#include "platform/child_process.h"
#include "skv/core/ascii_text.h"
#include "skv/core/unicode_text.h"
#include "skv/core/utf8_path.h"

namespace skv {

std::string_view release_type_name(ReleaseType type) {
    switch (type) {
        case ReleaseType::Alpha: return "alpha";
        case ReleaseType::Beta: return "beta";
        case ReleaseType::Release: return "release";
    }
    return "alpha";
}

std::optional<std::string> git_output(const std::filesystem::path& folder, const std::vector<std::string>& arguments) {
    platform::ChildOutcome outcome = platform::run_child("git", arguments, utf8_of_path(folder));
    if (outcome.start != platform::ChildOutcome::Start::Started || outcome.exit_code != 0) return std::nullopt;
    // Trimming drops the newline that ends git's output; without it, comparisons such as the one
    // with "true" would fail.
    return std::string(ascii::trim_end(unicode::utf8_lossy(outcome.out, unicode::Utf8Repair::EachBrokenRun)));
}

std::optional<GitState> read_git_state(const std::filesystem::path& folder) {
    std::optional<std::string> inside = git_output(folder, {"rev-parse", "--is-inside-work-tree"});
    // An empty optional also differs from "true", so a failed git call and a folder outside a work
    // tree both end here.
    if (inside != "true") return std::nullopt;
    auto show = [&](std::string_view format) {
        return git_output(folder, {"show", "--no-patch", "--abbrev=7", "--format=" + std::string(format)})
            .value_or("");
    };
    GitState state;
    state.hash = show("%H");
    // Newest first, so the first line is the latest tag when several point at HEAD.
    if (std::optional<std::string> tags = git_output(folder, {"tag", "--points-at", "HEAD", "--sort=-creatordate"})) {
        std::string first = tags->substr(0, tags->find('\n'));
        if (!first.empty() && first.back() == '\r') first.pop_back();
        if (!first.empty()) state.tag = first;
    }
    if (std::optional<std::string> describe = git_output(folder, {"describe", "--tags", "--abbrev=7"});
        describe && !describe->empty())
        state.describe = *describe;
    state.abbreviated_hash = show("%h");
    state.author = show("%an");
    // The author date in seconds since 1970, or 0 when the output doesn't parse.
    state.commit_time = ascii::parse_u64(show("%at")).value_or(0);
    state.revision = git_output(folder, {"rev-list", "--count", "HEAD"}).value_or("");
    // With -z the names arrive unquoted and separated by NUL. --directory folds a wholly untracked
    // folder into one entry ending in `/`, which the packager matches as a prefix.
    if (std::optional<std::string> others = git_output(folder, {"ls-files", "--others", "--directory", "-z"})) {
        for (std::string& piece : unicode::split(*others, '\0'))
            if (!piece.empty()) state.untracked.push_back(std::move(piece));
    }
    return state;
}

std::optional<ReleaseType> parse_release_type(std::string_view value) {
    std::string lowered = ascii::lowered(value);
    if (lowered == "alpha") return ReleaseType::Alpha;
    if (lowered == "beta") return ReleaseType::Beta;
    if (lowered == "release") return ReleaseType::Release;
    return std::nullopt;
}

ReleaseType release_type_from_tag(const GitState& state) {
    if (!state.tag) return ReleaseType::Alpha;
    std::string lowered = ascii::lowered(*state.tag);
    // Alpha is tested first, so `v2-alpha-beta` is an alpha; a tag with neither word is a release.
    if (unicode::contains(lowered, "alpha")) return ReleaseType::Alpha;
    if (unicode::contains(lowered, "beta")) return ReleaseType::Beta;
    return ReleaseType::Release;
}

std::optional<std::string> changelog_from_git(const std::filesystem::path& folder, bool head_has_tag) {
    std::vector<std::string> describe{"describe", "--tags", "--abbrev=0"};
    // With a tag on HEAD, describe would return that tag and leave `v2..HEAD` empty. Starting at
    // the parent finds `v1` instead.
    if (head_has_tag) describe.push_back("HEAD^");
    std::optional<std::string> last_tag = git_output(folder, describe);
    // Without an earlier tag the log covers the whole history of HEAD.
    std::string range = last_tag ? *last_tag + "..HEAD" : "HEAD";
    std::optional<std::string> log = git_output(folder, {"log", range, "--pretty=format:%s"});
    if (!log) return std::nullopt;
    std::string out;
    for (std::string_view line : unicode::split_lines(*log)) {
        if (ascii::trim(line).empty()) continue;
        if (!out.empty()) out.push_back('\n');
        out.append("- ").append(line);
    }
    if (out.empty()) return std::nullopt;
    return out;
}

}  // namespace skv
