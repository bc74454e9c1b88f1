#pragma once
// The fetcher of an addon's external libraries: classification of the
// `.pkgmeta` entries, revision resolution, the cache in the data folder,
// and the git, Subversion and zip transports.

#include <cstdint>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "skv/app/common/http_request.h"
#include "skv/app/package/git_state.h"
#include "skv/app/package/pkgmeta.h"
#include "skv/app/package/externals_cache.h"
#include "skv/core/json_record.h"
#include "skv/core/result.h"

namespace skv {

// ---- classification ---------------------------------------------------------

struct VersionRef {
    enum class Kind { Default, Latest, Tag, Branch, Commit };
    Kind kind = Kind::Default;
    std::string text;  // for Tag, Branch and Commit
    bool operator==(const VersionRef&) const = default;
};

struct ExternalKind {
    enum class Kind { Git, Svn, Hg, Zip, Other };
    Kind kind = Kind::Git;
    std::string other;  // the type's text for Other
    std::string name() const;
    bool operator==(const ExternalKind&) const = default;
};

struct ExternalRef {
    VersionRef version;
    std::string path;
    std::string url;
    std::optional<std::string> sub_path;
    ExternalKind kind;
};

ExternalRef classify_external(const PkgmetaExternal& external);

// The `.pkgmeta` externals whose path the addon's folder lacks (neither a
// folder nor a file), classified, in `.pkgmeta` order: what a packaging run
// fetches before it calls `package_addon`.
std::vector<ExternalRef> externals_to_fetch(const std::filesystem::path& addon_folder, const Pkgmeta& pkgmeta);

// ---- records ----------------------------------------------------------------

struct ResolvedExternal {
    std::string revision;
    std::string locator;
    std::string archive;
    std::optional<std::string> tag;
    std::optional<std::string> pkgmeta_base;
    std::string folder_prefix;
};

struct FetchedExternal {
    std::string path;
    std::string url;
    std::string version;
    std::string revision;
    std::filesystem::path files;
    std::vector<std::string> ignore;
    std::vector<std::string> plain_copy;
    std::string source;  // "fetched" or "cache"
    std::optional<GitState> git;
    std::optional<std::string> note;
    bool plain = false;
};

FetchedExternal fetched_external_of_entry(const CacheEntry& entry, const std::string& path,
                                          const std::filesystem::path& entry_folder, const std::string& source,
                                          const std::optional<std::string>& note);

// ---- shared operations ------------------------------------------------------

// Removes a folder with everything in it, clearing read-only bits when a
// plain removal fails. Returns the last error text, which callers ignore.
std::optional<std::string> remove_tree(const std::filesystem::path& folder);

struct ExternalRules {
    std::vector<std::string> ignore;
    std::vector<std::string> plain_copy;
};
ExternalRules external_pkgmeta_rules(const std::optional<std::string>& pkgmeta_text, std::string_view folder_prefix);

std::string percent_decode_lossy(std::string_view text);

// Whether a relative path given by outside data stays inside its folder:
// no empty text, no leading '/', no '..' part, no '\\' and no ':'.
bool is_contained_relative_path(std::string_view path);

// ---- requests and git -------------------------------------------------------

// Largest body or inflated archive the fetch accepts.
inline constexpr std::uint64_t kExternalSizeCap = kHttpBodyCap;

using ExternalRequest = std::function<Result<HttpReply, std::string>(
    const std::string& method, const std::string& url, const std::optional<std::string>& depth)>;

// The HTTP request of the whole fetch: 120 s for the whole request, a Depth
// header when given, no body. A body longer than the cap is an error.
Result<HttpReply, std::string> external_request(const std::string& method, const std::string& url,
                                                const std::optional<std::string>& depth);

struct DavEntry {
    std::string href;
    std::string version_name;
    std::string baseline_relative_path;
    bool collection = false;
    bool externals = false;
};

struct SvnListing {
    enum class Kind { Entries, NotThere, Failed };
    Kind kind = Kind::Entries;
    std::vector<DavEntry> entries;
    std::string message;
};

SvnListing svn_propfind(const ExternalRequest& request, const std::string& url, const std::string& depth);
// Reads a PROPFIND multistatus answer.
std::vector<DavEntry> parse_dav_multistatus(std::string_view body);
std::optional<std::string> url_origin(std::string_view url);

// Why a run of git gave no output. Resolution tells a missing git, which
// no retry or other address mends, from a git that ran and failed.
struct GitError {
    enum class Kind { NotInstalled, NotStarted, Failed };
    Kind kind = Kind::Failed;
    // NotStarted: the system's reason; Failed: the first line git wrote to
    // its error output.
    std::string detail;
    // Failed: the git command that failed.
    std::string command;

    std::string text() const;
};

Result<std::string, GitError> run_git(const std::optional<std::filesystem::path>& folder,
                                      const std::vector<std::string>& arguments);

// ---- resolution ---------------------------------------------------------------

struct LsRemoteRef {
    std::string hash;
    std::string name;
};

struct ResolveFailure {
    std::string reason;
    bool out_of_reach = false;
};

Result<ResolvedExternal, ResolveFailure> resolve_external(const ExternalRef& external, const ExternalRequest& request);
std::vector<LsRemoteRef> parse_ls_remote(std::string_view output);
std::vector<std::string> collect_git_tag_names(const std::vector<LsRemoteRef>& refs);
std::optional<std::string> find_tag_commit(const std::vector<LsRemoteRef>& refs, std::string_view tag);
// Negative, zero or positive; digit runs compare by value.
int compare_natural(std::string_view a, std::string_view b);

// ---- transports, cache and parallel fetch ------------------------------------

Result<CacheEntry, std::string> fetch_external_files(const ExternalRef& external, const ResolvedExternal& resolved,
                                                     const std::filesystem::path& temporary_folder,
                                                     const ExternalRequest& request, std::uint64_t fetched_at);

struct ZipMember {
    std::string name;
    std::string data;
};
// All members of an archive, refusing names that would land outside the
// folder and bounding the inflated size of each member and of the whole.
Result<std::vector<ZipMember>, std::string> read_zip_members(std::string_view archive);
// The one folder that holds every file of an archive, when there is one:
// the names' first components (the text before the first '/') are all the
// same and every name has a '/'. Names use '/' and directory entries are
// already left out; a file at the top level, two top folders or no file at
// all give none. A zip external's library then sits below that folder.
std::optional<std::string> archive_top_folder(const std::vector<std::string>& names);

void write_ref_pointer(const std::filesystem::path& cache, const ExternalRef& external, const std::string& entry_name);

Result<FetchedExternal, std::string> fetch_external(const ExternalRef& external, const std::filesystem::path& cache,
                                                    const ExternalRequest& request, std::uint64_t now);

using FetchOutcome = Result<FetchedExternal, std::string>;
std::vector<FetchOutcome> fetch_externals_parallel(const std::vector<ExternalRef>& externals,
                                                   const std::filesystem::path& cache,
                                                   const ExternalRequest& request, std::uint64_t now);

Result<std::vector<std::string>, std::string> copy_externals_into_addon(const std::filesystem::path& addon_folder,
                                                                       const std::vector<FetchedExternal>& externals);

}  // namespace skv
