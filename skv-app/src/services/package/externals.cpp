/*
 * Takes the externals named in a .pkgmeta from text to files inside the addon's folder.
 * classify_external turns an address into an ExternalRef, fetch_external resolves that to a
 * revision and fetches or reuses a cache entry, and copy_externals_into_addon puts the files in
 * place. The cache folder is the shared state: entries are named by kind, address, sub-folder and
 * revision, while pointers under refs are named by the version asked for and lead to the entry
 * last used for it. Threads and processes may share the cache, so entries and pointers are written
 * under temporary names first.
 */
#include "skv/app/package/externals.h"

#include <fmt/format.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>
#include <thread>
#include <tuple>

#include "skv/app/package/externals_cache_json.h"
#include "skv/app/package/package_files.h"
#include "skv/core/ascii_text.h"
#include "skv/core/civil_time.h"
#include "skv/core/files.h"
#include "skv/core/unicode_text.h"
#include "skv/core/utf8_path.h"

namespace skv {

namespace fs = std::filesystem;

namespace {

// The hosted-repository addresses that old `.pkgmeta` files still name.
constexpr std::string_view kGitHosts[] = {"git.curseforge.com", "git.wowace.com"};
constexpr std::string_view kSvnHosts[] = {"svn.curseforge.com", "svn.wowace.com"};
constexpr std::string_view kHgHosts[] = {"hg.curseforge.com", "hg.wowace.com"};
constexpr std::string_view kRepositoryHosts[] = {"repos.curseforge.com", "repos.wowace.com"};
constexpr std::string_view kRepositoryLabel = "repos";
constexpr std::string_view kGithubPrefix = "https://github.com/";

// The parameter is an array of exactly two names, so a host table with a third one won't compile
// here until this function is changed as well.
bool contains_any(std::string_view text, const std::string_view (&hosts)[2]) {
    return unicode::contains(text, hosts[0]) || unicode::contains(text, hosts[1]);
}

// Uses the first occurrence of the marker. A missing marker and a marker at the very end both give
// an empty string.
std::string rest_after(std::string_view text, std::string_view marker) {
    std::size_t at = text.find(marker);
    if (at == std::string_view::npos) return "";
    return std::string(text.substr(at + marker.size()));
}

using unicode::starts_with;
using unicode::ends_with;

using K = ExternalKind::Kind;

// What the classification works out step by step from one external.
struct ExternalAddress {
    std::string url;
    ExternalKind kind;
    std::optional<std::string> reference;
    // Read only when there is a reference other than "latest"; a value that is neither "branch"
    // nor "commit" counts as a tag.
    std::optional<std::string> reference_kind;
    std::optional<std::string> sub_path;
    // The project's name on a repository host, taken from the .pkgmeta when given there and
    // otherwise from the address.
    std::optional<std::string> slug;
};

// The address without surrounding space, a fragment, a trailing word after
// a space or a trailing slash.
std::string clean_external_url(std::string_view given) {
    std::string url(ascii::trim(given));
    // The fragment goes first, then the last word after a space, then one slash. An address ending
    // in "/foo/ trunk#x" passes through "/foo/ trunk" and "/foo/" to "/foo"; checking for the
    // slash earlier would miss it.
    url = url.substr(0, url.find('#'));
    if (std::size_t space = url.rfind(' '); space != std::string::npos) url.resize(space);
    if (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

// No type at all gives nothing, which leaves the choice to the address. An unknown type is kept as
// Other with its lowered text, so it isn't mistaken for a missing one.
std::optional<ExternalKind> explicit_kind_of(const PkgmetaExternal& external) {
    if (!external.external_type) return std::nullopt;
    std::string lowered = ascii::lowered(ascii::trim(*external.external_type));
    if (lowered == "git") return ExternalKind{K::Git, ""};
    if (lowered == "svn") return ExternalKind{K::Svn, ""};
    if (lowered == "hg") return ExternalKind{K::Hg, ""};
    if (lowered == "zip") return ExternalKind{K::Zip, ""};
    return ExternalKind{K::Other, lowered};
}

// The old hosted-repository addresses name their kind and move to the
// repository host; elsewhere the address's form or the given type decides.
void find_kind_by_host(ExternalAddress& address, const std::optional<ExternalKind>& explicit_type) {
    std::string& url = address.url;
    std::string https_repos = "https://" + std::string(kRepositoryLabel);
    if (contains_any(url, kGitHosts)) {
        if (ends_with(url, "/mainline.git")) url.resize(url.size() - std::string_view("/mainline.git").size());
        // Cutting after "://git" leaves the rest from the host's first dot on, so the label "git"
        // becomes "repos" while domain and path stay. The svn and hg branches work the same way.
        url = https_repos + rest_after(url, "://git");
        address.kind = ExternalKind{K::Git, ""};
    } else if (contains_any(url, kSvnHosts)) {
        // In an svn address a trunk or tag can follow "/mainline", so its nine characters are
        // taken out wherever they first stand: "/wow/foo/mainline/trunk" becomes "/wow/foo/trunk".
        if (std::size_t at = url.find("/mainline"); at != std::string::npos) url.erase(at, 9);
        url = https_repos + rest_after(url, "://svn");
        address.kind = ExternalKind{K::Svn, ""};
    } else if (contains_any(url, kHgHosts)) {
        if (ends_with(url, "/mainline")) url.resize(url.size() - 9);
        url = https_repos + rest_after(url, "://hg");
        address.kind = ExternalKind{K::Hg, ""};
    } else if (url.size() >= 4 && starts_with(url, "svn:")) {
        // The scheme outranks a type given in the .pkgmeta, as the old hosts do above.
        address.kind = ExternalKind{K::Svn, ""};
    } else if ((url.size() >= 4 && ends_with(url, ".zip")) || unicode::contains(url, ".zip?")) {
        // Here the given type wins over the ending: a ".zip" address marked as git stays git.
        address.kind = explicit_type.value_or(ExternalKind{K::Zip, ""});
    } else {
        address.kind = explicit_type.value_or(ExternalKind{K::Git, ""});
    }
}

// A project path on a repository host names the project; its trunk and tags
// are svn, and a tag's address becomes the trunk's with the tag as the
// reference.
void read_repository_project_path(ExternalAddress& address) {
    std::string& url = address.url;
    for (std::string_view host : kRepositoryHosts) {
        std::string prefix = "https://" + std::string(host) + "/wow/";
        if (!starts_with(url, prefix)) continue;
        std::string after_wow = rest_after(url, "/wow/");
        // A slug from the .pkgmeta wins; otherwise the first path segment after "/wow/" is the
        // project.
        std::string project = address.slug ? *address.slug : after_wow.substr(0, after_wow.find('/'));
        address.slug = project;
        std::string marker = "/wow/" + project + "/";
        // An address that ends at the project has no marker. The whole address then stands in as
        // the tail, and since it starts with its scheme it matches neither "trunk" nor "tags/".
        std::string tail = unicode::contains(url, marker) ? rest_after(url, marker) : url;
        if (starts_with(tail, "trunk")) {
            address.kind = ExternalKind{K::Svn, ""};
        } else if (starts_with(tail, "tags/")) {
            // For "/wow/foo/tags/1.2/Lib" the tag is "1.2" and the remainder "/Lib", so the
            // address becomes "/wow/foo/trunk/Lib" with the reference 1.2. This replaces a
            // reference given in the .pkgmeta.
            std::string after = tail.substr(5);
            std::size_t slash = after.find('/');
            std::string tag = after.substr(0, slash);
            std::string remainder = slash == std::string::npos ? "" : after.substr(slash);
            std::size_t last_tags = url.rfind("/tags");
            url = url.substr(0, last_tags) + "/trunk" + remainder;
            address.reference = tag;
            address.reference_kind = "tag";
            address.kind = ExternalKind{K::Svn, ""};
        }
        // The address can match just one host, and it may have been rewritten by now, so the
        // search ends here.
        break;
    }
}

// A git address that goes past the repository names a folder inside it.
void split_git_sub_folder(ExternalAddress& address) {
    // Trunk and tag addresses were turned into svn by the step before, so they keep their full
    // path.
    if (address.kind.kind != K::Git) return;
    std::string& url = address.url;
    if (address.slug && unicode::contains(url, *address.slug + "/")) {
        std::string marker = "/wow/" + *address.slug + "/";
        if (std::size_t at = url.find(marker); at != std::string::npos) {
            // For "/wow/foo/Libs/Bar" and the slug foo, the sub-folder is "Libs/Bar" and the
            // address ends at "/wow/foo", without the slash. A folder found in the address
            // replaces the one from the .pkgmeta.
            address.sub_path = url.substr(at + marker.size());
            url.resize(at + marker.size() - 1);
        }
    } else if (starts_with(url, kGithubPrefix)) {
        std::string after = url.substr(kGithubPrefix.size());
        std::size_t first = after.find('/');
        // The repository is the first two segments: "a/b/c/d" splits into "a/b" and the sub-folder
        // "c/d". With nothing after the second slash the address stays as it is.
        std::size_t second = first == std::string::npos ? std::string::npos : after.find('/', first + 1);
        if (second != std::string::npos && second + 1 < after.size()) {
            address.sub_path = after.substr(second + 1);
            url = std::string(kGithubPrefix) + after.substr(0, second);
        }
    }
}

// "latest" is checked before the reference kind, so it means the latest version even when the
// .pkgmeta calls it a branch or a commit.
VersionRef version_of(const ExternalAddress& address) {
    const std::optional<std::string>& reference = address.reference;
    if (!reference) return VersionRef{VersionRef::Kind::Default, ""};
    if (*reference == "latest") return VersionRef{VersionRef::Kind::Latest, ""};
    if (address.reference_kind == "branch") return VersionRef{VersionRef::Kind::Branch, *reference};
    if (address.reference_kind == "commit") return VersionRef{VersionRef::Kind::Commit, *reference};
    return VersionRef{VersionRef::Kind::Tag, *reference};
}

// Without its outer slashes; a folder of only slashes is no folder.
std::optional<std::string> trimmed_sub_path(const std::optional<std::string>& sub_path) {
    // This runs before fetch_external checks the folder, and that check refuses a leading slash:
    // "/Libs/Foo/" gets through as "Libs/Foo".
    if (!sub_path) return std::nullopt;
    std::string_view trimmed = *sub_path;
    while (!trimmed.empty() && trimmed.front() == '/') trimmed.remove_prefix(1);
    while (!trimmed.empty() && trimmed.back() == '/') trimmed.remove_suffix(1);
    return trimmed.empty() ? std::nullopt : std::optional<std::string>(std::string(trimmed));
}

}  // namespace

// These words go into the digests that name cache entries and pointers. Changing one means that
// what is already cached under the old word is no longer found.
std::string ExternalKind::name() const {
    switch (kind) {
        case Kind::Git: return "git";
        case Kind::Svn: return "svn";
        case Kind::Hg: return "hg";
        case Kind::Zip: return "zip";
        case Kind::Other: return other;
    }
    return other;
}

ExternalRef classify_external(const PkgmetaExternal& external) {
    ExternalAddress address;
    address.url = clean_external_url(external.url);
    const std::optional<ExternalKind> explicit_type = explicit_kind_of(external);
    // Empty strings count as missing here and below. The reference kind is taken over only along
    // with a reference, as it says nothing alone.
    if (external.reference && !external.reference->empty()) {
        address.reference = external.reference;
        address.reference_kind = external.reference_kind;
    }
    if (external.sub_path && !external.sub_path->empty()) address.sub_path = external.sub_path;
    if (external.curse_slug && !external.curse_slug->empty()) address.slug = external.curse_slug;

    // The order matters: the first step moves old addresses to the repository hosts the second
    // looks for, and the second settles the kind and slug the third depends on.
    find_kind_by_host(address, explicit_type);
    read_repository_project_path(address);
    split_git_sub_folder(address);

    ExternalRef ref;
    ref.version = version_of(address);
    ref.sub_path = trimmed_sub_path(address.sub_path);
    ref.path = external.path;
    ref.url = address.url;
    ref.kind = address.kind;
    return ref;
}

// Leaves out externals whose place in the addon is already taken, even by a dangling link, since
// the link itself is looked at and not its target. A path that leads out of the addon is never
// looked up but stays in the list, so that fetch_external reports it.
std::vector<ExternalRef> externals_to_fetch(const fs::path& addon_folder, const Pkgmeta& pkgmeta) {
    std::vector<ExternalRef> refs;
    for (const PkgmetaExternal& external : pkgmeta.externals) {
        std::error_code ec;
        if (is_contained_relative_path(external.path) &&
            fs::exists(fs::symlink_status(addon_folder / path_from_utf8(external.path), ec)))
            continue;
        refs.push_back(classify_external(external));
    }
    return refs;
}

// ---- records and shared operations ----------------------------------------

FetchedExternal fetched_external_of_entry(const CacheEntry& entry, const std::string& path,
                                          const fs::path& entry_folder, const std::string& source,
                                          const std::optional<std::string>& note) {
    FetchedExternal fetched;
    fetched.path = path;
    fetched.url = entry.url;
    fetched.version = entry.version;
    fetched.revision = entry.revision;
    fetched.files = entry_folder / "files";
    if (!entry.subdir.empty()) fetched.files /= path_from_utf8(entry.subdir);
    fetched.ignore = entry.ignore;
    fetched.plain_copy = entry.plain_copy;
    fetched.source = source;
    // An entry without a commit hash gets no git state at all, rather than one with empty fields.
    if (!entry.hash.empty()) {
        GitState git;
        git.hash = entry.hash;
        git.abbreviated_hash = entry.hash.substr(0, std::min<std::size_t>(7, entry.hash.size()));
        git.author = entry.author;
        git.tag = entry.tag;
        git.describe = entry.describe;
        git.commit_time = entry.timestamp;
        fetched.git = git;
    }
    // A note from the caller, such as the one about an unreachable server, takes the place of the
    // warning stored with the entry.
    fetched.note = note ? note : entry.warning;
    fetched.plain = entry.plain;
    return fetched;
}

// Returns the reason when something is left or went wrong, and nothing on success. A folder that
// doesn't exist counts as success, so callers can clear a name without checking it first.
std::optional<std::string> remove_tree(const fs::path& folder) {
    std::error_code ec;
    fs::remove_all(folder, ec);
    if (!ec) return std::nullopt;
    std::error_code exists_ec;
    if (!fs::exists(fs::symlink_status(folder, exists_ec))) return ec.message();
    // Git keeps its object files read-only; give back the write bit and retry.
    std::error_code walk_ec;
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, walk_ec), end;
         !walk_ec && it != end; it.increment(walk_ec)) {
        std::error_code perm_ec;
        // Changing permissions follows links, so a link is passed over; otherwise a file outside
        // this tree could have its mode changed.
        if (!it->is_symlink(perm_ec))
            fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, perm_ec);
    }
    // This second attempt overwrites ec, so its result alone decides what is returned.
    fs::remove_all(folder, ec);
    if (ec) return ec.message();
    return std::nullopt;
}

// Missing or unreadable text gives empty rules instead of an error, so a fetch doesn't fail over
// the external's own .pkgmeta.
ExternalRules external_pkgmeta_rules(const std::optional<std::string>& pkgmeta_text, std::string_view folder_prefix) {
    ExternalRules rules;
    if (!pkgmeta_text) return rules;
    auto meta = read_pkgmeta(*pkgmeta_text);
    if (!meta) return rules;
    std::string prefix;
    if (!folder_prefix.empty()) {
        std::string_view trimmed = folder_prefix;
        while (!trimmed.empty() && trimmed.back() == '/') trimmed.remove_suffix(1);
        prefix = std::string(trimmed) + "/";
    }
    // Rewrites patterns to be relative to the fetched folder. With the prefix "Libs/Foo/",
    // "Libs/Foo/docs" becomes "docs", while "README" and the bare prefix are dropped. An empty
    // prefix keeps the patterns as they are.
    auto relative = [&](const std::vector<std::string>& patterns) {
        std::vector<std::string> out;
        for (const std::string& pattern : patterns)
            if (starts_with(pattern, prefix) && pattern.size() > prefix.size()) out.push_back(pattern.substr(prefix.size()));
        return out;
    };
    rules.ignore = relative(meta->ignore);
    rules.plain_copy = relative(meta->plain_copy);
    return rules;
}

// An incomplete or invalid escape is copied as it stands: "a%20b" becomes "a b", but "100%" and
// "%zz" stay. A plus sign isn't turned into a space.
std::string percent_decode_lossy(std::string_view input) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string bytes;
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (input[i] == '%' && i + 2 < input.size() && hex(input[i + 1]) >= 0 && hex(input[i + 2]) >= 0) {
            bytes.push_back(static_cast<char>(hex(input[i + 1]) * 16 + hex(input[i + 2])));
            i += 2;
        } else {
            bytes.push_back(input[i]);
        }
    }
    // The repair waits until the bytes are together, because one character can be spread over
    // several escapes: "%C3%A9" is valid only as a pair.
    return unicode::utf8_lossy(bytes, unicode::Utf8Repair::EachBrokenRun);
}

// Judges the text alone and doesn't look at links on the disk; copy_externals_into_addon does
// that. Whole segments are compared, so "a..b" passes and "a/../b" doesn't. Backslashes and colons
// are refused because they can act as separators or drive marks on Windows.
bool is_contained_relative_path(std::string_view path) {
    if (path.empty() || path.front() == '/') return false;
    if (unicode::contains(path, "\\") || unicode::contains(path, ":")) return false;
    for (const std::string& part : unicode::split(path, '/'))
        if (part == "..") return false;
    return true;
}

// ---- cache ---------------------------------------------------------------------

std::string short_digest(std::string_view value) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(value.data()), value.size());
    // Ten bytes of the SHA-256 digest make 20 hex digits, the length is_entry_name insists on; the
    // two must change together.
    return ascii::hex_lower(digest, 10);
}

namespace {

// The external's path and the version asked for are left out. Two paths, or a tag and a branch,
// that come to the same revision therefore share one entry.
std::string entry_name_of(const ExternalRef& external, const std::string& revision) {
    return short_digest(fmt::format("{}|{}|{}|{}", external.kind.name(), external.url, external.sub_path.value_or(""),
                                    revision));
}

// The prefix keeps a tag and a branch of the same name apart, so they get different pointers.
std::string reference_label(const VersionRef& version) {
    switch (version.kind) {
        case VersionRef::Kind::Default: return "";
        case VersionRef::Kind::Latest: return "latest";
        case VersionRef::Kind::Tag: return "tag:" + version.text;
        case VersionRef::Kind::Branch: return "branch:" + version.text;
        case VersionRef::Kind::Commit: return "commit:" + version.text;
    }
    return "";
}

// Built from the request alone, without a revision, so the name can be worked out when the server
// can't be reached.
std::string pointer_name_of(const ExternalRef& external) {
    return short_digest(fmt::format("{}|{}|{}|{}", external.kind.name(), external.url,
                                    reference_label(external.version), external.sub_path.value_or("")));
}

// Text read from a pointer file has to pass this before it becomes part of a path: 20 lowercase
// hex digits can hold neither a slash nor dots.
bool is_entry_name(std::string_view name) {
    return name.size() == 20 && std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// The standard library turns a thread id into text through a stream, and the result differs
// between platforms, which is why callers digest it before using it in a file name.
std::string thread_id_text() {
    std::ostringstream out;
    out << std::this_thread::get_id();
    return out.str();
}

std::string fallback_date(std::uint64_t seconds) {
    CivilTime t = civil_time(seconds);
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02} UTC", t.year, t.month, t.day, t.hour, t.minute);
}

}  // namespace

void write_ref_pointer(const fs::path& cache, const ExternalRef& external, const std::string& entry_name) {
    std::error_code ec;
    fs::create_directories(cache / "refs", ec);
    if (ec) return;
    fs::path pointer = cache / "refs" / (pointer_name_of(external) + ".txt");
    // Two fetches of the same external may write the pointer at once; each
    // writes through a temporary file of its own.
    fs::path temporary = pointer;
    // The process id tells processes apart and the digest tells the threads within one apart.
    temporary += fmt::format(".tmp-{}-{}", getpid(), short_digest(thread_id_text()));
    // The pointer only serves a later fetch that can't reach the network; when
    // it can't be written, the earlier pointer (or none) stays and the fetch
    // itself has still succeeded.
    (void)replace_file_bytes(pointer, entry_name, {.temporary = temporary});
}

// Checks the request, resolves it to a revision, and then uses the cache entry for that revision
// or builds it. The time passed as now helps name the temporary folder and goes on to the fetch.
Result<FetchedExternal, std::string> fetch_external(const ExternalRef& external, const fs::path& cache,
                                                    const ExternalRequest& request, std::uint64_t now) {
    auto fail = [&](const std::string& reason) {
        return unexpected(fmt::format("SKV couldn't fetch the external {} ({}): {}", external.path, external.url, reason));
    };
    if (external.url.empty()) return fail("it has no url");
    // The path and sub-folder come from the `.pkgmeta`: neither may lead
    // out of the addon's folder or out of the fetched tree.
    if (!is_contained_relative_path(external.path))
        return fail("its path can't be empty, absolute or hold '..'");
    if (external.sub_path && !is_contained_relative_path(*external.sub_path))
        return fail(fmt::format("its folder '{}' can't be absolute or hold '..'", *external.sub_path));

    // Resolving comes before the cache lookup even when a copy exists, because the entry's name
    // contains the revision.
    Result<ResolvedExternal, ResolveFailure> resolved = resolve_external(external, request);
    if (!resolved) {
        const ResolveFailure& failure = resolved.error();
        // Only a server out of reach allows the older copy. Other failures are reported, as a
        // cached copy would hide that the request itself didn't resolve.
        if (!failure.out_of_reach) return fail(failure.reason);
        auto pointer = read_text_file(cache / "refs" / (pointer_name_of(external) + ".txt"));
        if (!pointer) return fail(failure.reason);
        std::string pointed = std::string(ascii::trim(*pointer));
        if (!is_entry_name(pointed)) return fail(failure.reason);
        std::optional<CacheEntry> entry = read_cache_entry(cache / pointed);
        if (!entry) return fail(failure.reason);
        return fetched_external_of_entry(
            *entry, external.path, cache / pointed, "cache",
            fmt::format("SKV couldn't reach {} ({}), so it used the copy of {} it fetched on {}", external.url,
                        failure.reason, external.path, fallback_date(entry->fetched_at)));
    }

    std::string entry_name = entry_name_of(external, resolved->revision);
    fs::path entry_folder = cache / entry_name;
    if (std::optional<CacheEntry> entry = read_cache_entry(entry_folder)) {
        // Refreshed on a cache hit too, so that a later offline fetch finds the revision this
        // request last resolved to.
        write_ref_pointer(cache, external, entry_name);
        return fetched_external_of_entry(*entry, external.path, entry_folder, "cache", std::nullopt);
    }

    std::error_code ec;
    fs::create_directories(cache, ec);
    if (ec) return fail(fmt::format("SKV couldn't make its cache folder: {}", ec.message()));
    std::string suffix = fmt::format("{}-{}", getpid(), short_digest(std::to_string(now) + thread_id_text()));
    fs::path temporary = cache / fmt::format("{}.part-{}", entry_name, suffix);
    // Clears away what an earlier run may have left under the same name, so old files can't mix
    // with the new ones.
    remove_tree(temporary);

    Result<CacheEntry, std::string> fetched = fetch_external_files(external, *resolved, temporary, request, now);
    if (!fetched) {
        remove_tree(temporary);
        return fail(fetched.error());
    }
    {
        // The record is written while the folder still has its temporary name, so the rename below
        // makes files and record appear together.
        std::ofstream out(temporary / "fetched.json", std::ios::binary | std::ios::trunc);
        out << write_json_pretty(*fetched);
        // Buffered bytes may reach the disk only on closing, so the stream is checked after this
        // and not before.
        out.close();
        if (!out) {
            std::string error = std::strerror(errno);
            remove_tree(temporary);
            return fail(fmt::format("SKV couldn't write its cache: {}", error));
        }
    }
    // Both names lie in the cache folder, so this is a move in one step and not a copy. It fails
    // when a folder with files already stands there, which is the case handled next.
    fs::rename(temporary, entry_folder, ec);
    if (ec) {
        // Another fetch may have published the same entry meanwhile; use it.
        // When what stands there is a damaged entry, it is moved aside and
        // replaced, so that one broken entry doesn't fail every later fetch.
        if (!read_cache_entry(entry_folder)) {
            fs::path damaged = cache / fmt::format("{}.damaged-{}", entry_name, suffix);
            std::error_code aside_ec;
            fs::rename(entry_folder, damaged, aside_ec);
            if (!aside_ec) {
                remove_tree(damaged);
                // Success clears ec and so skips the failure branch below. If the damaged folder
                // couldn't be moved aside, ec still holds the first error.
                fs::rename(temporary, entry_folder, ec);
            }
        }
        // The temporary folder is dropped either way. If a readable entry stands in place now,
        // another fetch was faster and its entry is used.
        if (ec) {
            remove_tree(temporary);
            if (!read_cache_entry(entry_folder))
                return fail(fmt::format("SKV couldn't move it into its cache at {}", utf8_of_path(entry_folder)));
        }
    }
    // Written after the entry is in place, so the pointer never names one that has yet to be
    // published.
    write_ref_pointer(cache, external, entry_name);
    // Reads the record back because the entry in place may be another fetch's; the record in
    // memory serves if that reading fails.
    CacheEntry entry = read_cache_entry(entry_folder).value_or(*fetched);
    return fetched_external_of_entry(entry, external.path, entry_folder, "fetched", std::nullopt);
}

// The results match the input in number and order. The request function is shared by the threads,
// so it has to stand being called from several at once.
std::vector<FetchOutcome> fetch_externals_parallel(const std::vector<ExternalRef>& externals, const fs::path& cache,
                                                   const ExternalRequest& request, std::uint64_t now) {
    // A .pkgmeta may name the same external many times over: each distinct
    // one is fetched once, by one thread, and its result is copied to the
    // others, so repeats cost neither a thread nor a git run each.
    using Key = std::tuple<ExternalKind::Kind, std::string, std::string, std::optional<std::string>, VersionRef::Kind,
                           std::string, std::string>;
    std::map<Key, std::size_t> first_of;
    std::vector<std::size_t> fetched_as(externals.size());
    for (std::size_t i = 0; i < externals.size(); ++i) {
        const ExternalRef& e = externals[i];
        // The path is part of the key because the result and its messages carry it. The same
        // source under two paths is thus fetched by two threads, which may meet at the same cache
        // entry.
        Key key{e.kind.kind, e.kind.other, e.url, e.sub_path, e.version.kind, e.version.text, e.path};
        // An existing key keeps its first index: for the externals A, B, A this gives 0, 1, 0.
        fetched_as[i] = first_of.try_emplace(std::move(key), i).first->second;
    }
    // Sized before the threads start and not resized afterwards, so each thread can write its own
    // slot without a lock.
    std::vector<std::optional<FetchOutcome>> slots(externals.size());
    std::vector<std::thread> threads;
    // There is one thread per distinct external, so this is enough to keep the vector from
    // reallocating while threads are running.
    threads.reserve(first_of.size());
    for (std::size_t i = 0; i < externals.size(); ++i) {
        if (fetched_as[i] != i) continue;
        try {
            // The index is captured by value because the loop moves on; the rest is captured by
            // reference and outlives the threads, which are joined below.
            threads.emplace_back([&, i] {
                // An exception that leaves a thread's function ends the whole program, so it
                // becomes an ordinary failure in the slot.
                try {
                    slots[i] = fetch_external(externals[i], cache, request, now);
                } catch (...) {
                    slots[i] = FetchOutcome(unexpected(std::string("SKV's fetch stopped unexpectedly")));
                }
            });
        } catch (const std::system_error&) {
            // Threads already running are left to finish, and the loop goes on with the next
            // external.
            slots[i] = FetchOutcome(unexpected(fmt::format(
                "SKV couldn't fetch the external {} ({}): the system refused to start one more thread",
                externals[i].path, externals[i].url)));
        }
    }
    // The slots may be read only after this, when no thread writes to them any more.
    for (std::thread& thread : threads) thread.join();
    std::vector<FetchOutcome> results;
    results.reserve(slots.size());
    for (std::size_t i = 0; i < slots.size(); ++i) {
        // A repeated external reads the slot of its first occurrence and gets a copy of that
        // result, success or failure.
        const std::optional<FetchOutcome>& slot = slots[fetched_as[i]];
        results.push_back(slot ? *slot : FetchOutcome(unexpected(std::string("SKV's fetch stopped unexpectedly"))));
    }
    return results;
}

// Returns the paths copied by this call; ones that were already there are left out. The first
// failure ends the call, and what was copied up to then stays in the addon.
Result<std::vector<std::string>, std::string> copy_externals_into_addon(const fs::path& addon_folder,
                                                                       const std::vector<FetchedExternal>& externals) {
    std::vector<std::string> copied;
    for (const FetchedExternal& external : externals) {
        if (!is_contained_relative_path(external.path))
            return unexpected(fmt::format("SKV couldn't copy {}: its path leads out of the addon's folder", external.path));
        fs::path destination = addon_folder / path_from_utf8(external.path);
        std::error_code ec;
        // Whatever already stands at the path is kept, even a dangling link. This also covers a
        // second external with the same path, once the first has put files there.
        if (fs::exists(fs::symlink_status(destination, ec))) continue;
        // A folder on the way that is a link out of the addon would take the
        // copy somewhere else on the disk.
        const fs::path real_addon = fs::weakly_canonical(addon_folder, ec);
        const fs::path real_destination = fs::weakly_canonical(destination, ec);
        // The paths are compared segment by segment, so a folder "addon2" isn't taken for one
        // inside "addon". The destination lies inside when the addon's segments are all matched.
        if (!ec && std::mismatch(real_addon.begin(), real_addon.end(), real_destination.begin(),
                                 real_destination.end()).first != real_addon.end())
            return unexpected(fmt::format("SKV couldn't copy {}: a folder on its way is a link that leads out of the "
                                          "addon's folder",
                                          external.path));
        std::vector<std::string> files;
        if (auto listing = list_addon_files(external.files, external.files, files); !listing)
            return unexpected(fmt::format("SKV couldn't read its copy of {}: {}", external.path, listing.error()));
        for (const std::string& relative : files) {
            // The patterns are matched against the path inside the external, the same form
            // external_pkgmeta_rules gives them.
            if (first_matching_pattern(external.ignore, relative)) continue;
            fs::path target = destination / path_from_utf8(relative);
            fs::create_directories(target.parent_path(), ec);
            if (ec)
                return unexpected(
                    fmt::format("SKV couldn't make {}: {}", utf8_of_path(target.parent_path()), ec.message()));
            fs::copy_file(external.files / path_from_utf8(relative), target, fs::copy_options::overwrite_existing, ec);
            if (ec) return unexpected(fmt::format("SKV couldn't copy {}/{}: {}", external.path, relative, ec.message()));
        }
        copied.push_back(external.path);
    }
    return copied;
}

}  // namespace skv
