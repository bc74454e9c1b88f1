/*
 * Turns a reference to an outside library into a pinned revision, then downloads that revision
 * into a temporary folder. resolve_external runs first and takes the git, Subversion or zip route;
 * its ResolvedExternal carries the revision and locator, and for a zip also the downloaded bytes,
 * into fetch_external_files, which needs the same reference again. The files land in `files` under
 * the temporary folder, and the returned CacheEntry tells which subfolder and version they are.
 * Git work goes through run_git, while Subversion and zip traffic goes through the ExternalRequest
 * the caller passes in. The functions keep no state between calls.
 */
#include <fmt/format.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "skv/app/settings/app_records.h"
#include "skv/app/package/externals.h"
#include "skv/app/package/package.h"
#include "skv/core/unicode_text.h"
#include "skv/core/ascii_text.h"
#include "skv/core/utf8_path.h"
#include "skv/app/settings/record_files.h"

namespace skv {

namespace fs = std::filesystem;

namespace {

// Counts files over the whole tree of one fetch_svn call, not per folder. Exactly 10000 files are
// accepted; the 10001st ends the fetch with an error.
constexpr std::size_t kSvnFileLimit = 10000;
// Folders hold no bytes, so the file and byte limits alone would let a
// server answer with an endless tree of empty folders.
constexpr std::size_t kSvnFolderLimit = 10000;

using unicode::starts_with;
using unicode::ends_with;

// Server hrefs may or may not end in '/', so both sides of a path comparison go through here
// first: "/a/b/" and "/a/b" become equal. A text of slashes alone becomes empty.
std::string strip_trailing_slashes(std::string_view text) {
    while (!text.empty() && text.back() == '/') text.remove_suffix(1);
    return std::string(text);
}

// Callers set `out_of_reach` when a request failed or gave no usable answer, such as a network
// error or HTTP 500. It stays false when the reference itself is ruled out, such as a missing tag
// or HTTP 404.
Unexpected<ResolveFailure> refuse(std::string reason, bool out_of_reach = false) {
    return unexpected(ResolveFailure{std::move(reason), out_of_reach});
}

// Drops the reason for a failed read, so a missing `.pkgmeta` and one that can't be read look the
// same to the fetchers: both mean no rules from that file.
std::optional<std::string> read_utf8_file(const fs::path& path) {
    auto text = read_text_file(path);
    if (!text) return std::nullopt;
    return std::move(*text);
}

// Replaces a file that already exists. The parent folder must exist, because opening the stream
// doesn't create it.
Result<void, std::string> write_bytes(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return unexpected(std::string(std::strerror(errno)));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing comes before the last test because buffered bytes may reach the disk only now; a
    // full disk would otherwise go unnoticed until the destructor, which reports nothing.
    out.close();
    if (!out) return unexpected(std::string(std::strerror(errno)));
    return {};
}

// Uses symlink_status, which doesn't follow links, so a link that points to a folder gives false.
// A missing path gives false too, which lets the fetchers use this one test for a `path` that
// isn't there.
bool is_plain_directory(const fs::path& path) {
    std::error_code ec;
    fs::file_status status = fs::symlink_status(path, ec);
    return !ec && fs::is_directory(status);
}

// ---- resolution ----------------------------------------------------------------

Result<ResolvedExternal, ResolveFailure> resolve_git(const ExternalRef& external) {
    // Values from the `.pkgmeta` go to git as arguments: one that begins with
    // '-' would be read as an option, so it is refused here.
    if (starts_with(external.url, "-"))
        return refuse(fmt::format("its url '{}' begins with '-', which git would read as an option", external.url));
    if (!external.version.text.empty() && starts_with(external.version.text, "-"))
        return refuse(fmt::format("its reference '{}' begins with '-', which git would read as an option",
                                  external.version.text));
    // Shared by the branches below and by the `from_head` lambda, which fills it by reference.
    // `tag` stays unset unless a tag was the match, and fetch_git names the version from it when
    // it's set.
    ResolvedExternal resolved;
    // A commit needs no lookup, so this returns without contacting the repository. The revision is
    // the text as written, perhaps abbreviated; fetch_git later records the full hash from the
    // checkout. A commit that doesn't exist therefore shows up only at the fetch.
    if (external.version.kind == VersionRef::Kind::Commit) {
        resolved.revision = external.version.text;
        resolved.locator = external.version.text;
        return resolved;
    }
    Result<std::string, GitError> output = run_git(std::nullopt, {"ls-remote", "--", external.url});
    // A git that isn't installed says nothing about the repository, so that one error kind isn't
    // marked as out of reach.
    if (!output) return refuse(output.error().text(), output.error().kind != GitError::Kind::NotInstalled);
    std::vector<LsRemoteRef> refs = parse_ls_remote(*output);
    auto named = [&](std::string_view name) -> const LsRemoteRef* {
        for (const LsRemoteRef& ref : refs)
            if (ref.name == name) return &ref;
        return nullptr;
    };
    // Follows the repository's default branch through the HEAD line of ls-remote. `missing` is the
    // refusal text, since the two callers reach this for different reasons.
    auto from_head = [&](std::string_view missing) -> Result<ResolvedExternal, ResolveFailure> {
        const LsRemoteRef* head = named("HEAD");
        if (!head) return refuse(std::string(missing));
        resolved.revision = head->hash;
        resolved.locator = "HEAD";
        return resolved;
    };
    const std::string& t = external.version.text;
    switch (external.version.kind) {
        case VersionRef::Kind::Default:
            return from_head("the repository has no HEAD");
        case VersionRef::Kind::Latest: {
            std::vector<std::string> tags = collect_git_tag_names(refs);
            // Sorts from highest to lowest, so the newest tag by name is at the front: v1.10 comes
            // before v1.9. Dates play no part. The stable sort keeps the listing order for names
            // that compare equal though they differ, such as 1.02 and 1.2.
            std::stable_sort(tags.begin(), tags.end(),
                             [](const std::string& a, const std::string& b) { return compare_natural(a, b) > 0; });
            // An annotated tag is listed twice, plain and peeled, so its name occurs twice in
            // `tags`. Only the front is read after this.
            tags.erase(std::unique(tags.begin(), tags.end()), tags.end());
            if (tags.empty()) return from_head("the repository has no tags and no HEAD");
            std::optional<std::string> commit = find_tag_commit(refs, tags.front());
            if (!commit) return refuse(fmt::format("SKV couldn't read the tag {}", tags.front()));
            resolved.revision = *commit;
            resolved.locator = "refs/tags/" + tags.front();
            resolved.tag = tags.front();
            return resolved;
        }
        case VersionRef::Kind::Tag:
            // A tag wins when a branch has the same name, and the branch is the fallback. The
            // Branch case below tries the same two in the opposite order. The locator holds the
            // full ref name, so the later fetch can't pick the other one.
            if (std::optional<std::string> commit = find_tag_commit(refs, t)) {
                resolved.revision = *commit;
                resolved.locator = "refs/tags/" + t;
                resolved.tag = t;
                return resolved;
            }
            if (const LsRemoteRef* branch = named("refs/heads/" + t)) {
                resolved.revision = branch->hash;
                resolved.locator = "refs/heads/" + t;
                return resolved;
            }
            return refuse(fmt::format("the repository has no tag or branch {}", t));
        case VersionRef::Kind::Branch:
            if (const LsRemoteRef* branch = named("refs/heads/" + t)) {
                resolved.revision = branch->hash;
                resolved.locator = "refs/heads/" + t;
                return resolved;
            }
            if (std::optional<std::string> commit = find_tag_commit(refs, t)) {
                resolved.revision = *commit;
                resolved.locator = "refs/tags/" + t;
                resolved.tag = t;
                return resolved;
            }
            return refuse(fmt::format("the repository has no branch or tag {}", t));
        case VersionRef::Kind::Commit:
            break;
    }
    return refuse("the repository has no HEAD");
}

Result<ResolvedExternal, ResolveFailure> resolve_svn(const ExternalRef& external, const ExternalRequest& request) {
    const std::string& url = external.url;
    if (!starts_with(url, "https://") && !starts_with(url, "http://"))
        return refuse(
            "SKV fetches Subversion over https only, and this URL isn't one. Put a copy of the library in the "
            "addon's folder.");
    // Splits a URL that points below trunk. For ".../lib/trunk/Core", `trunk_url` becomes
    // ".../lib/trunk" and `inner` becomes "Core": the slice at + 6 keeps "/trunk" and at + 7 steps
    // over the slash after it. A URL without trunk keeps its whole text and an empty `inner`.
    std::string trunk_url = url;
    std::string inner;
    if (!ends_with(url, "/trunk")) {
        if (std::size_t at = url.find("/trunk/"); at != std::string::npos) {
            trunk_url = url.substr(0, at + 6);
            inner = url.substr(at + 7);
        }
    }
    // Tags sit beside trunk, so the six characters of "/trunk" come off first: ".../lib/trunk"
    // gives ".../lib/tags". A URL that has no trunk is taken as the project folder itself.
    std::string project_url = ends_with(trunk_url, "/trunk") ? trunk_url.substr(0, trunk_url.size() - 6) : trunk_url;
    std::string tags_url = project_url + "/tags";

    ResolvedExternal resolved;
    std::string folder;
    switch (external.version.kind) {
        case VersionRef::Kind::Default:
            folder = trunk_url;
            break;
        // Tag, branch and commit references are all looked up as a folder name under tags; there
        // is no separate branches lookup here.
        case VersionRef::Kind::Tag:
        case VersionRef::Kind::Branch:
        case VersionRef::Kind::Commit:
            folder = tags_url + "/" + external.version.text;
            resolved.tag = external.version.text;
            break;
        case VersionRef::Kind::Latest: {
            SvnListing listing = svn_propfind(request, tags_url + "/", "1");
            // Only a failed listing stops here. A tags folder that isn't there, or is empty,
            // leaves `newest` null and falls back to trunk below.
            if (listing.kind == SvnListing::Kind::Failed) return refuse(listing.message, true);
            const DavEntry* newest = nullptr;
            std::uint64_t newest_version = 0;
            if (listing.kind == SvnListing::Kind::Entries && !listing.entries.empty()) {
                // The first entry of the listing is taken as the tags folder itself, and its href
                // is used to leave it out of the candidates.
                const std::string& own = listing.entries.front().href;
                for (std::size_t i = 0; i < listing.entries.size(); ++i) {
                    const DavEntry& entry = listing.entries[i];
                    if (!entry.collection || entry.href == own) continue;
                    // The newest tag is the folder changed in the highest revision, whatever its
                    // name: with 1.9 at revision 40 and 1.10 at revision 35, 1.9 is chosen. A
                    // version that isn't a number counts as 0, as does one with a leading '+'.
                    std::uint64_t version = ascii::parse_u64(entry.version_name).value_or(0);
                    if (!entry.version_name.empty() && entry.version_name.front() == '+') version = 0;
                    // With `>=`, the later entry wins a tie, so when no version can be read the
                    // last folder listed is chosen.
                    if (!newest || version >= newest_version) {
                        newest = &entry;
                        newest_version = version;
                    }
                }
            }
            if (newest) {
                std::string href = strip_trailing_slashes(newest->href);
                // The href is percent-encoded, so the name is decoded before it becomes the tag
                // shown to the user and part of the next URL.
                std::string name = percent_decode_lossy(href.substr(href.rfind('/') + 1));
                folder = tags_url + "/" + name;
                resolved.tag = name;
            } else {
                folder = trunk_url;
            }
            break;
        }
    }
    // Puts the part below trunk back under the chosen folder: tag 1.2 with `inner` "Core" gives
    // ".../tags/1.2/Core". The depth 0 request then asks about that folder alone, without its
    // children.
    std::string target = inner.empty() ? folder : folder + "/" + inner;
    SvnListing listing = svn_propfind(request, target + "/", "0");
    if (listing.kind == SvnListing::Kind::Failed) return refuse(listing.message, true);
    if (listing.kind == SvnListing::Kind::NotThere) return refuse(listing.message);
    if (listing.entries.empty()) return refuse(fmt::format("{} gave no answer SKV could read", target), true);
    const DavEntry& first = listing.entries.front();
    // Both properties are needed to build the locator, and an ordinary web server that answers the
    // request won't supply them.
    if (first.version_name.empty() || first.baseline_relative_path.empty())
        return refuse(fmt::format("{} doesn't answer as a Subversion repository over HTTPS", target));
    resolved.revision = first.version_name;
    std::string href = strip_trailing_slashes(first.href);
    // Finds the repository's own root on the server by cutting the path inside the repository off
    // the href. With href "/svn/lib/trunk" and relative path "lib/trunk", the root is "/svn"; the
    // extra 1 is the slash between them.
    std::string root = href;
    if (ends_with(href, "/" + first.baseline_relative_path))
        root = href.substr(0, href.size() - first.baseline_relative_path.size() - 1);
    std::string origin = url_origin(target).value_or("");
    // Addresses the folder as it stood at this revision, so commits made between resolving and
    // fetching can't mix two states of the tree. Continuing the example, revision 123 gives the
    // path "/svn/!svn/bc/123/lib/trunk" after the origin.
    resolved.locator = fmt::format("{}{}/!svn/bc/{}/{}", origin, root, resolved.revision, first.baseline_relative_path);
    // When only a part of the project is fetched, its `.pkgmeta` may sit higher up. This keeps the
    // pinned address of that upper folder: "lib/trunk/Core" with `inner` "Core" shortens to
    // "lib/trunk". An empty string tells fetch_svn that there is no second place to look.
    if (!inner.empty()) {
        std::string base = first.baseline_relative_path;
        if (ends_with(base, "/" + inner)) base.resize(base.size() - inner.size() - 1);
        resolved.pkgmeta_base = fmt::format("{}{}/!svn/bc/{}/{}", origin, root, resolved.revision, base);
    } else {
        resolved.pkgmeta_base = std::string();
    }
    resolved.folder_prefix = inner;
    return resolved;
}

Result<ResolvedExternal, ResolveFailure> resolve_zip(const ExternalRef& external, const ExternalRequest& request) {
    // The archive has no revision to ask for, so it's downloaded whole at this stage and its
    // SHA-256 serves as the revision. fetch_zip then unpacks these same bytes and makes no request
    // of its own, which keeps the hash and the files in step.
    Result<HttpReply, std::string> reply = request("GET", external.url, std::nullopt);
    if (!reply) return refuse(reply.error(), true);
    if (reply->status == 200) {
        ResolvedExternal resolved;
        resolved.revision = sha256_hex(reply->body);
        resolved.locator = external.url;
        resolved.archive = std::move(reply->body);
        return resolved;
    }
    if (reply->status == 404 || reply->status == 410)
        return refuse(fmt::format("{} isn't there (HTTP {})", external.url, reply->status));
    return refuse(fmt::format("{} answered HTTP {}", external.url, reply->status), true);
}

// ---- transports ------------------------------------------------------------------

Result<void, std::string> copy_tree_except_git(const fs::path& source, const fs::path& destination) {
    // Copies one level and calls itself for each subfolder. An existing destination is fine, and
    // files already there are overwritten.
    std::error_code ec;
    fs::create_directories(destination, ec);
    if (ec) return unexpected(fmt::format("SKV couldn't make {}: {}", utf8_of_path(destination), ec.message()));
    fs::directory_iterator it(source, ec);
    if (ec) return unexpected(ec.message());
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const fs::directory_entry& entry = *it;
        std::string name = unicode::utf8_lossy(utf8_of_path(entry.path().filename()), unicode::Utf8Repair::EachBrokenRun);
        // Tested before the entry's type, at every depth, so it drops the main `.git` folder and
        // also the `.git` file that git puts in a submodule's folder.
        if (name == ".git") continue;
        std::error_code type_ec;
        fs::file_status status = entry.symlink_status(type_ec);
        // Links are left out, not followed, so the copy can't pull in files from outside the
        // checkout or loop through a link to a parent folder.
        if (type_ec || fs::is_symlink(status)) continue;
        if (fs::is_directory(status)) {
            SKV_TRY(copy_tree_except_git(entry.path(), destination / entry.path().filename()));
            continue;
        }
        fs::copy_file(entry.path(), destination / entry.path().filename(), fs::copy_options::overwrite_existing,
                      type_ec);
        if (type_ec) return unexpected(fmt::format("SKV couldn't copy {}: {}", name, type_ec.message()));
    }
    return {};
}

// A fetch reports a failed git step by its text.
Result<std::string, std::string> run_git_step(const fs::path& folder, const std::vector<std::string>& arguments) {
    auto output = run_git(folder, arguments);
    if (!output) return unexpected(output.error().text());
    return std::move(output).value();
}

// A failed command gives an empty string, so a missing author or date leaves a blank field and
// doesn't fail the fetch.
std::string git_show_field(const fs::path& folder, std::string_view format) {
    auto output = run_git(folder, {"show", "--no-patch", "--abbrev=7", "--format=" + std::string(format)});
    return output ? *output : std::string();
}

Result<CacheEntry, std::string> fetch_git(const ExternalRef& external, const ResolvedExternal& resolved,
                                          const fs::path& temporary, const fs::path& files, std::uint64_t fetched_at) {
    fs::path checkout = temporary / "checkout";
    std::error_code ec;
    fs::create_directories(checkout, ec);
    if (ec) return unexpected(ec.message());
    // Repeats the test from resolve_git at the point of use, because this function builds its own
    // git commands from the same values.
    if (starts_with(external.url, "-") || starts_with(external.version.text, "-"))
        return unexpected(std::string("a value that begins with '-' would reach git as an option"));
    SKV_TRY(run_git_step(checkout, {"init", "-q"}));
    SKV_TRY(run_git_step(checkout, {"remote", "add", "--", "origin", external.url}));
    // A commit may lie anywhere in the history and may be written as a short hash, so branches and
    // tags are fetched in full and git finds it locally. The other kinds have a ref name in
    // `locator`, for which one commit of depth is enough.
    if (external.version.kind == VersionRef::Kind::Commit) {
        SKV_TRY(run_git_step(checkout, {"fetch", "-q", "--tags", "origin", "+refs/heads/*:refs/remotes/origin/*"}));
        SKV_TRY(run_git_step(checkout,
                             {"-c", "advice.detachedHead=false", "checkout", "-q", external.version.text, "--"}));
    } else {
        SKV_TRY(run_git_step(checkout, {"fetch", "-q", "--depth", "1", "origin", "--", resolved.locator}));
        // The trailing "--" makes git read the argument as a revision, never as a file of the same
        // name. FETCH_HEAD is what the fetch just before brought in.
        SKV_TRY(run_git_step(checkout, {"-c", "advice.detachedHead=false", "checkout", "-q", "FETCH_HEAD", "--"}));
    }
    // Submodules come after the checkout, since only then does the `.gitmodules` of the chosen
    // revision exist. A link by that name doesn't count as a regular file here.
    if (fs::is_regular_file(fs::symlink_status(checkout / ".gitmodules", ec)))
        SKV_TRY(run_git_step(checkout, {"submodule", "-q", "update", "--init", "--recursive"}));
    // These values need the repository's data, so they're read before the copy leaves out `.git`
    // and the checkout is removed.
    std::string hash = git_show_field(checkout, "%H");
    std::string author = git_show_field(checkout, "%an");
    std::uint64_t timestamp = ascii::parse_u64(git_show_field(checkout, "%at")).value_or(0);
    std::optional<std::string> describe;
    // With --always, git answers with a short hash when no tag can be reached, so `describe` may
    // hold either form.
    if (auto described = run_git(checkout, {"describe", "--tags", "--always", "--abbrev=7"});
        described && !described->empty())
        describe = *described;

    CacheEntry entry;
    entry.url = external.url;
    // Picks the most telling name first: the resolved tag, then git's description, then the first
    // seven characters of the hash.
    if (resolved.tag) entry.version = *resolved.tag;
    else if (describe) entry.version = *describe;
    else entry.version = hash.substr(0, std::min<std::size_t>(7, hash.size()));
    entry.revision = hash;
    SKV_TRY(copy_tree_except_git(checkout, files));
    remove_tree(checkout);
    entry.subdir = external.sub_path.value_or("");
    // Checked in the copy, not in the checkout, because the copy is what the cache keeps; a `path`
    // that is a link in the repository was left out and is refused here.
    if (!entry.subdir.empty() && !is_plain_directory(files / path_from_utf8(entry.subdir)))
        return unexpected(fmt::format("the repository has no folder {} (its `path`)", entry.subdir));
    ExternalRules rules = external_pkgmeta_rules(read_utf8_file(files / ".pkgmeta"), entry.subdir);
    entry.ignore = std::move(rules.ignore);
    entry.plain_copy = std::move(rules.plain_copy);
    entry.plain = false;
    entry.tag = resolved.tag;
    entry.describe = describe;
    entry.hash = hash;
    entry.author = author;
    entry.timestamp = timestamp;
    entry.fetched_at = fetched_at;
    return entry;
}

Result<CacheEntry, std::string> fetch_svn(const ExternalRef& external, const ResolvedExternal& resolved,
                                          const fs::path& files, const ExternalRequest& request,
                                          std::uint64_t fetched_at) {
    std::string origin = url_origin(resolved.locator).value_or("");
    std::string base_path = strip_trailing_slashes(std::string_view(resolved.locator).substr(origin.size()));
    // Folders still to be listed, each as a URL with its local folder. It works as a stack, so the
    // tree is walked without recursion and a deep tree can't exhaust the call stack.
    std::vector<std::pair<std::string, fs::path>> work{{resolved.locator + "/", files}};
    std::size_t file_count = 0;
    std::size_t folder_count = 0;
    std::uint64_t total = 0;
    bool externals_flag = false;
    while (!work.empty()) {
        // Moves the pair out before pop_back destroys it. The loop below adds to `work`, which may
        // move its storage, so references into the vector wouldn't last.
        auto [collection, local] = std::move(work.back());
        work.pop_back();
        std::error_code ec;
        fs::create_directories(local, ec);
        if (ec) return unexpected(fmt::format("SKV couldn't make {}: {}", utf8_of_path(local), ec.message()));
        SvnListing listing = svn_propfind(request, collection, "1");
        if (listing.kind != SvnListing::Kind::Entries) return unexpected(listing.message);
        std::string current = strip_trailing_slashes(std::string_view(collection).substr(
            std::min(origin.size(), collection.size())));
        for (const DavEntry& entry : listing.entries) {
            std::string p = strip_trailing_slashes(entry.href);
            // A listing also holds the folder itself, which would be walked forever if it were
            // queued again. Entries outside the resolved path are passed over too, so the walk
            // stays within the library.
            if (p == current || !starts_with(p, base_path)) {
                if (entry.externals) externals_flag = true;
                continue;
            }
            // Names are checked after decoding, since "..%2Fx" looks harmless as one path segment
            // but decodes to "../x". Separators, colons, "." and ".." are skipped, so each name
            // adds exactly one level below `local`.
            std::string name = percent_decode_lossy(p.substr(p.rfind('/') + 1));
            if (name.empty() || name == "." || name == ".." || unicode::contains(name, "/") ||
                unicode::contains(name, "\\") || unicode::contains(name, ":"))
                continue;
            if (entry.externals) externals_flag = true;
            if (entry.collection) {
                if (++folder_count > kSvnFolderLimit)
                    return unexpected(fmt::format("it holds more than {} folders", kSvnFolderLimit));
                // The URL keeps the encoded path, while the local folder gets the decoded name:
                // "My%20Lib" is requested as it stands and stored as "My Lib".
                work.emplace_back(origin + p + "/", local / path_from_utf8(name));
                continue;
            }
            if (++file_count > kSvnFileLimit)
                return unexpected(fmt::format("it holds more than {} files", kSvnFileLimit));
            std::string file_url = origin + p;
            Result<HttpReply, std::string> reply = request("GET", file_url, std::nullopt);
            if (!reply) return unexpected(reply.error());
            if (reply->status != 200) return unexpected(fmt::format("{} answered HTTP {}", file_url, reply->status));
            // The total runs over all files of the library, and it's tested before the write, so
            // the file that crosses the limit isn't stored.
            total += reply->body.size();
            if (total > kExternalSizeCap) return unexpected(std::string("it's larger than 256 MB"));
            if (auto written = write_bytes(local / path_from_utf8(name), reply->body); !written)
                return unexpected(fmt::format("SKV couldn't write {}: {}", name, written.error()));
        }
    }
    std::string prefix = external.sub_path.value_or("");
    std::optional<std::string> pkgmeta = read_utf8_file(files / ".pkgmeta");
    // Looks for the rules one level up only when the fetched folder has none of its own. Paths in
    // that upper file start from the project folder, so the prefix must too: `folder_prefix`
    // "Core" and `path` "Lib" give "Core/Lib". A failed request isn't an error; the library then
    // simply has no rules.
    if (!pkgmeta && resolved.pkgmeta_base && !resolved.pkgmeta_base->empty()) {
        prefix = prefix.empty() ? resolved.folder_prefix : resolved.folder_prefix + "/" + prefix;
        Result<HttpReply, std::string> reply = request("GET", *resolved.pkgmeta_base + "/.pkgmeta", std::nullopt);
        if (reply && reply->status == 200) {
            pkgmeta = unicode::utf8_lossy(reply->body, unicode::Utf8Repair::EachBrokenRun);
        }
    }
    // Unlike `prefix`, this stays relative to the fetched files, which already begin at the inner
    // folder.
    std::string subdir = external.sub_path.value_or("");
    if (!subdir.empty() && !is_plain_directory(files / path_from_utf8(subdir)))
        return unexpected(fmt::format("the repository has no folder {} (its `path`)", subdir));
    ExternalRules rules = external_pkgmeta_rules(pkgmeta, prefix);
    CacheEntry entry;
    entry.url = external.url;
    entry.version = resolved.tag ? *resolved.tag : "r" + resolved.revision;
    entry.revision = resolved.revision;
    entry.subdir = subdir;
    entry.ignore = std::move(rules.ignore);
    entry.plain_copy = std::move(rules.plain_copy);
    entry.fetched_at = fetched_at;
    if (externals_flag)
        entry.warning = fmt::format(
            "{} sets svn:externals, which SKV doesn't follow: what they name isn't in the package", external.path);
    return entry;
}

// Joins two bytes, low byte first: 0x34 then 0x12 gives 0x1234. The casts to unsigned char stop
// bytes above 0x7F from being sign-extended. The caller must know that at + 1 lies inside `data`;
// nothing is tested here.
std::uint32_t read16(std::string_view data, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(data[at])) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(data[at + 1])) << 8);
}

std::uint32_t read32(std::string_view data, std::size_t at) { return read16(data, at) | (read16(data, at + 2) << 16); }

// Inflates a raw deflate stream; stops with an error past `cap` bytes.
Result<std::string, std::string> inflate_raw(std::string_view input, std::uint64_t declared, std::uint64_t cap,
                                             bool& over_cap) {
    z_stream stream{};
    // Negative window bits tell zlib to expect bare deflate data without its own header and
    // checksum, which is how a zip stores its members.
    if (inflateInit2(&stream, -15) != Z_OK) return unexpected(std::string("inflate couldn't start"));
    std::string out;
    // Deflate cannot expand more than about 1032 to 1, so the declared size
    // is only trusted that far when reserving.
    out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>({declared, cap, input.size() * 1032ull + 64})));
    // zlib's input pointer isn't const unless configured so, hence the const_cast; inflate only
    // reads from it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = static_cast<uInt>(input.size());
    char buffer[65536];
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        // Without progress inflate returns Z_BUF_ERROR, often with no message of its own, which
        // here means that the data ended too early. Each way out of the loop calls inflateEnd,
        // because zlib's state isn't freed by a destructor.
        if (status != Z_OK && status != Z_STREAM_END) {
            std::string message = stream.msg ? stream.msg : (status == Z_BUF_ERROR ? "unexpected end of stream" : "inflate failed");
            inflateEnd(&stream);
            return unexpected(message);
        }
        std::size_t produced = sizeof buffer - stream.avail_out;
        // Tested before the append, so `out` never grows past `cap`; reaching it exactly is
        // allowed. The result returned here is a success with partial data, so callers must look
        // at `over_cap` before they use it.
        if (out.size() + produced > cap) {
            over_cap = true;
            inflateEnd(&stream);
            return out;
        }
        out.append(buffer, produced);
        if (status == Z_OK && produced == 0 && stream.avail_in == 0) {
            inflateEnd(&stream);
            return unexpected(std::string("unexpected end of stream"));
        }
    }
    inflateEnd(&stream);
    return out;
}

Result<CacheEntry, std::string> fetch_zip(const ExternalRef& external, const ResolvedExternal& resolved,
                                          const fs::path& files, std::uint64_t fetched_at) {
    // The whole archive is read and checked before the first file is written, so one bad member
    // means that nothing is unpacked.
    std::vector<ZipMember> members = SKV_TRY(read_zip_members(resolved.archive));
    for (const ZipMember& member : members) {
        fs::path target = files / path_from_utf8(member.name);
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        if (ec) return unexpected(ec.message());
        if (auto written = write_bytes(target, member.data); !written)
            return unexpected(fmt::format("SKV couldn't write {}: {}", member.name, written.error()));
    }
    std::vector<std::string> names;
    names.reserve(members.size());
    for (const ZipMember& member : members) names.push_back(member.name);
    std::string sub_path = external.sub_path.value_or("");
    std::string subdir;
    // Archives often wrap everything in one folder, and `path` is meant from inside it. With
    // "Lib-1.0/core.lua" as the only member and `path` "src", the subfolder becomes "Lib-1.0/src";
    // without a common folder `path` is used as it is.
    if (std::optional<std::string> top = archive_top_folder(names))
        subdir = sub_path.empty() ? *top : *top + "/" + sub_path;
    else subdir = sub_path;
    if (!subdir.empty() && !is_plain_directory(files / path_from_utf8(subdir)))
        return unexpected(fmt::format("the archive has no folder {}", subdir));
    CacheEntry entry;
    entry.url = external.url;
    entry.version = "zip";
    entry.revision = resolved.revision;
    entry.subdir = subdir;
    entry.plain = true;
    entry.fetched_at = fetched_at;
    return entry;
}

}  // namespace

// Gives the folder that holds every name, if there is one. "Lib/a.lua" and "Lib/b/c.lua" give
// "Lib"; adding "readme.txt" gives nothing, as does an empty list.
std::optional<std::string> archive_top_folder(const std::vector<std::string>& names) {
    std::set<std::string> firsts;
    bool all_nested = true;
    for (const std::string& name : names) {
        const std::size_t slash = name.find('/');
        // A lone file at the top, such as "core.lua", also leaves one item in `firsts`. This flag
        // keeps it from being taken for a folder.
        if (slash == std::string::npos) all_nested = false;
        firsts.insert(name.substr(0, slash));
    }
    if (firsts.size() != 1 || !all_nested) return std::nullopt;
    return *firsts.begin();
}

// Each line of `git ls-remote` is a hash, a tab and a ref name. Lines without a tab, such as the
// empty one after the last newline, are skipped.
std::vector<LsRemoteRef> parse_ls_remote(std::string_view output) {
    std::vector<LsRemoteRef> refs;
    for (const std::string& line : unicode::split(output, '\n')) {
        std::size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        refs.push_back(LsRemoteRef{std::string(ascii::trim(std::string_view(line).substr(0, tab))),
                                   std::string(ascii::trim(std::string_view(line).substr(tab + 1)))});
    }
    return refs;
}

std::vector<std::string> collect_git_tag_names(const std::vector<LsRemoteRef>& refs) {
    std::vector<std::string> names;
    for (const LsRemoteRef& ref : refs) {
        if (!starts_with(ref.name, "refs/tags/")) continue;
        // Ten is the length of "refs/tags/". A peeled line "refs/tags/v1^{}" gives "v1" like its
        // plain line, so the list can hold repeats, which resolve_git has to allow for.
        std::string name = ref.name.substr(10);
        if (std::size_t peeled = name.find("^{}"); peeled != std::string::npos) name.resize(peeled);
        names.push_back(name);
    }
    return names;
}

// For an annotated tag the plain line carries the hash of the tag object, and the line ending in
// "^{}" carries the commit. The peeled name is therefore searched through the whole list before
// the plain one, whatever their order. A lightweight tag has only the plain line.
std::optional<std::string> find_tag_commit(const std::vector<LsRemoteRef>& refs, std::string_view tag) {
    std::string peeled = "refs/tags/" + std::string(tag) + "^{}";
    std::string plain = "refs/tags/" + std::string(tag);
    for (const LsRemoteRef& ref : refs)
        if (ref.name == peeled) return ref.hash;
    for (const LsRemoteRef& ref : refs)
        if (ref.name == plain) return ref.hash;
    return std::nullopt;
}

// Compares names so that numbers inside them count by value; the result is -1, 0 or 1. "v1.10"
// splits into "v", "1", ".", "10", and its last run beats the "9" of "v1.9".
int compare_natural(std::string_view a, std::string_view b) {
    auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    // Cuts a text into runs that are all digits or all non-digits. Each run has at least one
    // character, so the calls to front() below are valid. The views point into the argument and
    // create no copies.
    auto runs = [&](std::string_view s) {
        std::vector<std::string_view> out;
        std::size_t i = 0;
        while (i < s.size()) {
            std::size_t j = i + 1;
            while (j < s.size() && is_digit(s[j]) == is_digit(s[i])) ++j;
            out.push_back(s.substr(i, j - i));
            i = j;
        }
        return out;
    };
    std::vector<std::string_view> ra = runs(a), rb = runs(b);
    for (std::size_t i = 0; i < ra.size() && i < rb.size(); ++i) {
        std::string_view x = ra[i], y = rb[i];
        if (is_digit(x.front()) && is_digit(y.front())) {
            while (!x.empty() && x.front() == '0') x.remove_prefix(1);
            while (!y.empty() && y.front() == '0') y.remove_prefix(1);
            // Without leading zeros, the longer run of digits is the larger number, and equal
            // lengths compare correctly as text. Nothing is converted to an integer, so a number
            // of any length can't overflow. A run of zeros becomes empty and sorts lowest.
            if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
        }
        int c = x.compare(y);
        if (c != 0) return c < 0 ? -1 : 1;
    }
    // All shared runs matched, so the name with more runs is the higher: "1.2.1" comes after
    // "1.2".
    if (ra.size() == rb.size()) return 0;
    return ra.size() < rb.size() ? -1 : 1;
}

// Decides by type alone and makes no request for the types it refuses. `request` isn't used for
// git, which runs its own program.
Result<ResolvedExternal, ResolveFailure> resolve_external(const ExternalRef& external, const ExternalRequest& request) {
    switch (external.kind.kind) {
        case ExternalKind::Kind::Hg:
            return refuse(fmt::format(
                "it's a Mercurial repository, which SKV doesn't fetch. Put a copy of the library at {} in the "
                "addon's folder.",
                external.path));
        case ExternalKind::Kind::Other:
            return refuse(fmt::format("SKV doesn't know the type `{}`", external.kind.other));
        case ExternalKind::Kind::Git:
            return resolve_git(external);
        case ExternalKind::Kind::Svn:
            return resolve_svn(external, request);
        case ExternalKind::Kind::Zip:
            return resolve_zip(external, request);
    }
    return refuse("SKV doesn't fetch this type");
}

Result<std::vector<ZipMember>, std::string> read_zip_members(std::string_view archive) {
    const std::string unreadable = "the archive isn't a zip SKV can read";
    // The end record takes at least 22 bytes, so anything shorter can't be a zip. The test also
    // keeps the subtractions below from going under zero.
    if (archive.size() < 22) return unexpected(unreadable);
    std::optional<std::size_t> end_record;
    // A comment of up to 65535 bytes may follow the end record, so it starts at most 22 + 65535 =
    // 65557 bytes before the end. Searching further back would be wasted work.
    std::size_t lowest = archive.size() > 65557 ? archive.size() - 65557 : 0;
    // Searches backwards. The condition compares first and then lowers `at`, so the first position
    // tried is size - 22 and the last is `lowest`, and the unsigned counter stops properly even
    // when `lowest` is 0.
    for (std::size_t at = archive.size() - 22 + 1; at-- > lowest;) {
        if (read32(archive, at) == 0x06054B50) {
            end_record = at;
            break;
        }
    }
    if (!end_record) return unexpected(unreadable);
    std::uint32_t count = read16(archive, *end_record + 10);
    // Held in 64 bits, as is `local` below, so adding lengths to a 32-bit value from the archive
    // can't wrap round and slip past the size tests.
    std::uint64_t offset = read32(archive, *end_record + 16);
    std::vector<ZipMember> members;
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (offset + 46 > archive.size() || read32(archive, offset) != 0x02014B50) return unexpected(unreadable);
        std::uint32_t method = read16(archive, offset + 10);
        // Sizes come from the central directory, since a local header may hold zeros when the
        // archive was written as a stream.
        std::uint32_t compressed = read32(archive, offset + 20);
        std::uint32_t uncompressed = read32(archive, offset + 24);
        std::uint32_t name_length = read16(archive, offset + 28);
        std::uint32_t extra_length = read16(archive, offset + 30);
        std::uint32_t comment_length = read16(archive, offset + 32);
        std::uint64_t local = read32(archive, offset + 42);
        if (offset + 46 + name_length > archive.size()) return unexpected(unreadable);
        std::string name =
            unicode::utf8_lossy(archive.substr(offset + 46, name_length), unicode::Utf8Repair::EachBrokenRun);
        // Done before the path tests below, so that "..\\x" is split at its separator and refused
        // just like "../x".
        std::replace(name.begin(), name.end(), '\\', '/');
        // Moves on to the next entry before any `continue`, so a skipped folder entry doesn't get
        // read again. Folders need no member of their own, because fetch_zip makes the parents of
        // each file.
        offset += 46ull + name_length + extra_length + comment_length;
        if (!name.empty() && name.back() == '/') continue;
        // ZIP64 archives put this value in the 32-bit field and keep the real size elsewhere, so
        // it can't be used as a length.
        if (compressed == 0xFFFFFFFFu || uncompressed == 0xFFFFFFFFu)
            return unexpected(std::string("the archive uses ZIP64, which SKV doesn't read"));
        bool outside = name.empty() || name.front() == '/';
        // Only a part that is exactly ".." is refused, so "a..b" is allowed. The colon test covers
        // drive names such as "C:".
        for (const std::string& part : unicode::split(name, '/'))
            if (part == ".." || unicode::contains(part, ":")) outside = true;
        if (outside) return unexpected(fmt::format("the archive holds {}, which would be written outside it", name));
        if (local + 30 > archive.size() || read32(archive, local) != 0x04034B50) return unexpected(unreadable);
        // The local header repeats the name and has its own extra field, whose length may differ
        // from the central one. Both lengths are read here again, or the data would start at the
        // wrong byte.
        std::uint64_t data_start = local + 30 + read16(archive, local + 26) + read16(archive, local + 28);
        if (data_start + compressed > archive.size()) return unexpected(unreadable);
        std::string_view data = archive.substr(data_start, compressed);
        ZipMember member{name, {}};
        // Each member and the archive as a whole are bounded, so a small
        // archive cannot inflate into memory or disk without end; going over
        // is an error, never a silently shortened file.
        std::uint64_t room = kExternalSizeCap - total;
        // Method 0 is stored data, copied as it is; method 8 is deflate. `room` can't go below
        // zero, because each member is held to it before its size joins `total`.
        if (method == 0) {
            if (data.size() > room) return unexpected(fmt::format("the archive inflates to more than 256 MB"));
            member.data = std::string(data);
        } else if (method == 8) {
            bool over_cap = false;
            Result<std::string, std::string> inflated = inflate_raw(data, uncompressed, room, over_cap);
            if (!inflated) return unexpected(fmt::format("{}: {}", name, inflated.error()));
            if (over_cap)
                return unexpected(room == kExternalSizeCap
                                      ? fmt::format("{} inflates to more than 256 MB", name)
                                      : std::string("the archive inflates to more than 256 MB"));
            member.data = std::move(inflated).value();
        } else {
            return unexpected(fmt::format("{} is compressed with method {}, which SKV doesn't read", name, method));
        }
        total += member.data.size();
        members.push_back(std::move(member));
    }
    return members;
}

Result<CacheEntry, std::string> fetch_external_files(const ExternalRef& external, const ResolvedExternal& resolved,
                                                     const fs::path& temporary, const ExternalRequest& request,
                                                     std::uint64_t fetched_at) {
    // `resolved` must come from resolve_external for this same reference: git needs its locator
    // and zip its archive bytes. When a fetch fails, what was already written stays in
    // `temporary`.
    fs::path files = temporary / "files";
    std::error_code ec;
    fs::create_directories(files, ec);
    if (ec) return unexpected(fmt::format("SKV couldn't make {}: {}", utf8_of_path(files), ec.message()));
    switch (external.kind.kind) {
        case ExternalKind::Kind::Git:
            return fetch_git(external, resolved, temporary, files, fetched_at);
        case ExternalKind::Kind::Svn:
            return fetch_svn(external, resolved, files, request, fetched_at);
        case ExternalKind::Kind::Zip:
            return fetch_zip(external, resolved, files, fetched_at);
        // Covers the types that resolve_external refuses, so a call that skipped that step ends in
        // an error and not in an empty entry.
        default:
            return unexpected(std::string("SKV doesn't fetch this type"));
    }
}

}  // namespace skv
