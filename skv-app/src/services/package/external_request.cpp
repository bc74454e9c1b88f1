/*
 * Reaches the sources of externals in two ways: WebDAV requests for Subversion and a git child
 * process. svn_propfind sends a PROPFIND through the request function it is handed,
 * parse_dav_multistatus turns the reply's XML into entries, and the HTTP status decides what kind
 * of listing comes back. run_git returns git's output or a GitError, whose text() makes the
 * message for the user. Nothing is kept between calls.
 */
#include <fmt/format.h>

#include "platform/child_process.h"
#include "skv/app/package/externals.h"
#include "skv/core/ascii_text.h"
#include "skv/core/unicode_text.h"
#include "skv/core/utf8_path.h"

namespace skv {

namespace {

// The ampersand entity has to be decoded last. Decoded first, an escaped ampersand followed by lt;
// would become a less-than sign instead of staying as text.
std::string decode_entities(std::string text) {
    text = unicode::replace_all(text, "&lt;", "<");
    text = unicode::replace_all(text, "&gt;", ">");
    text = unicode::replace_all(text, "&quot;", "\"");
    text = unicode::replace_all(text, "&apos;", "'");
    return unicode::replace_all(text, "&amp;", "&");
}

constexpr std::string_view kGitDownloadPage = "https://git-scm.com/downloads";

}  // namespace

Result<HttpReply, std::string> external_request(const std::string& method, const std::string& url,
                                                const std::optional<std::string>& depth) {
    return http_request(method, url, depth, std::chrono::seconds(120));
}

// The search for the ending slash starts three characters after the scheme's end, past its own two
// slashes. An address without a path comes back whole; text without a scheme gives nothing.
std::optional<std::string> url_origin(std::string_view url) {
    std::size_t scheme = url.find("://");
    if (scheme == std::string_view::npos) return std::nullopt;
    std::size_t slash = url.find('/', scheme + 3);
    if (slash == std::string_view::npos) return std::string(url);
    return std::string(url.substr(0, slash));
}

// One forward scan from tag to tag, with stack holding the names of the open elements and depth
// their number. An entry is returned once its response element closes, so a body cut off midway
// yields just the entries finished before the cut.
std::vector<DavEntry> parse_dav_multistatus(std::string_view body_bytes) {
    std::string body = unicode::utf8_lossy(body_bytes, unicode::Utf8Repair::EachBrokenRun);
    std::vector<std::string> stack;
    std::size_t depth = 0;
    std::optional<DavEntry> entry;
    std::size_t entry_depth = 0;
    std::vector<DavEntry> entries;
    std::size_t pos = 0;
    while (true) {
        std::size_t open = body.find('<', pos);
        if (open == std::string::npos) break;
        if (entry && !stack.empty()) {
            // The text before this tag belongs to the innermost open element, so it is stored
            // before the tag changes the stack.
            std::string value =
                decode_entities(std::string(ascii::trim(std::string_view(body).substr(pos, open - pos))));
            const std::string& top = stack.back();
            // With a response opened at depth 1, text in its direct children is read at depth 3,
            // which is entry_depth + 2. That takes the response's own href and leaves out one
            // nested inside a property.
            if (top == "baseline-relative-path") entry->baseline_relative_path = value;
            else if (top == "version-name") entry->version_name = value;
            else if (top == "href" && depth == entry_depth + 2 && entry->href.empty()) entry->href = value;
        }
        std::size_t close = body.find('>', open + 1);
        if (close == std::string::npos) break;
        std::string_view content = std::string_view(body).substr(open + 1, close - open - 1);
        pos = close + 1;
        if (!content.empty() && (content.front() == '!' || content.front() == '?')) continue;
        bool closing = !content.empty() && content.front() == '/';
        bool self_closing = !content.empty() && content.back() == '/';
        std::string_view name = content;
        while (!name.empty() && name.front() == '/') name.remove_prefix(1);
        while (!name.empty() && name.back() == '/') name.remove_suffix(1);
        std::size_t space = 0;
        while (space < name.size() && !ascii::is_space(name[space])) ++space;
        // Attributes can hold colons of their own, so they are cut off before the namespace prefix
        // is.
        name = name.substr(0, space);
        if (std::size_t colon = name.rfind(':'); colon != std::string_view::npos) name.remove_prefix(colon + 1);
        if (closing) {
            if (depth > 0) --depth;
            if (!stack.empty()) stack.pop_back();
            if (name == "response" && entry) {
                entries.push_back(std::move(*entry));
                entry.reset();
            }
            continue;
        }
        if (entry) {
            // Self-closing tags count here too: an empty collection element never reaches the
            // stack, yet it marks the entry.
            if (name == "externals") entry->externals = true;
            if (name == "collection") entry->collection = true;
        }
        if (!self_closing) {
            if (name == "response") {
                entry = DavEntry{};
                entry_depth = depth;
            }
            stack.emplace_back(name);
            ++depth;
        }
    }
    return entries;
}

// A caller can tell an address that isn't a repository (404, 405, 501) from a request that broke
// or got another status: the first is NotThere, the second Failed. Success leaves kind at its
// default.
SvnListing svn_propfind(const ExternalRequest& request, const std::string& url, const std::string& depth) {
    SvnListing listing;
    Result<HttpReply, std::string> reply = request("PROPFIND", url, depth);
    if (!reply) {
        listing.kind = SvnListing::Kind::Failed;
        listing.message = reply.error();
        return listing;
    }
    std::uint16_t status = reply->status;
    if (status == 200 || status == 207) {
        listing.entries = parse_dav_multistatus(reply->body);
    } else if (status == 404) {
        listing.kind = SvnListing::Kind::NotThere;
        listing.message = fmt::format("{} isn't in the repository", url);
    } else if (status == 405 || status == 501) {
        listing.kind = SvnListing::Kind::NotThere;
        listing.message = fmt::format("{} doesn't answer as a Subversion repository over HTTPS", url);
    } else {
        listing.kind = SvnListing::Kind::Failed;
        listing.message = fmt::format("{} answered HTTP {}", url, status);
    }
    return listing;
}

std::string GitError::text() const {
    switch (kind) {
        case Kind::NotInstalled:
            return fmt::format("it's a git repository, and git isn't installed. Install git ({}) and package again.",
                               kGitDownloadPage);
        case Kind::NotStarted: return fmt::format("SKV couldn't run git: {}", detail);
        // Leaves the switch for the general sentence below, the one case that uses command.
        case Kind::Failed: break;
    }
    return fmt::format("git {}: {}", command, detail);
}

// Success gives the output without trailing whitespace, so a printed hash comes back without its
// newline. A nonzero exit gives the first line of the error output that isn't blank.
Result<std::string, GitError> run_git(const std::optional<std::filesystem::path>& folder,
                                      const std::vector<std::string>& arguments) {
    std::optional<std::string> working;
    if (folder) working = utf8_of_path(*folder);
    // No credential prompts, and only the usual transports: `ext::` and
    // other helpers would let an address run commands. Submodules named by
    // a fetched repository may not reach into local folders of this machine.
    bool submodules = !arguments.empty() && arguments.front() == "submodule";
    platform::ChildOutcome outcome = platform::run_child(
        "git", arguments, working,
        {{"GIT_TERMINAL_PROMPT", "0"},
         {"GIT_ALLOW_PROTOCOL", submodules ? "git:http:https:ssh" : "file:git:http:https:ssh"}});
    if (outcome.start == platform::ChildOutcome::Start::NotFound)
        return unexpected(GitError{GitError::Kind::NotInstalled, {}, {}});
    if (outcome.start != platform::ChildOutcome::Start::Started)
        return unexpected(GitError{GitError::Kind::NotStarted, outcome.start_error, {}});
    constexpr auto kRepair = unicode::Utf8Repair::EachBrokenRun;
    if (outcome.exit_code == 0) return std::string(ascii::trim_end(unicode::utf8_lossy(outcome.out, kRepair)));
    // Stays as the reason when git fails without writing an error.
    std::string line = "git failed";
    const std::string err = unicode::utf8_lossy(outcome.err, kRepair);
    for (std::string_view candidate : unicode::split_lines(err)) {
        std::string_view trimmed = ascii::trim(candidate);
        if (!trimmed.empty()) {
            line = std::string(trimmed);
            break;
        }
    }
    return unexpected(
        GitError{GitError::Kind::Failed, std::move(line), arguments.empty() ? "" : arguments.front()});
}

}  // namespace skv
