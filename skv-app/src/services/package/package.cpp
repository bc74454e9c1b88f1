/*
 * Builds an addon's zip from its folder, its .pkgmeta settings and libraries fetched beforehand.
 * package_addon drives the run: it checks the settings, picks the files, transforms each one into
 * an entry held in memory, then writes the zip, an optional second zip without the externals, and
 * a JSON record. Failures travel up as error text through SKV_TRY, while lesser problems gather in
 * one list of warnings that the steps share. The zips are written only after every file has been
 * read and transformed, so a file that can't be read stops the run before that.
 */
#include "skv/app/settings/app_records.h"
#include "skv/app/package/package.h"

#include <fmt/format.h>
#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <system_error>
#include <unordered_set>

#include "skv/addon_loader/addon_discovery.h"
#include "skv/addon_loader/file_source.h"
#include "skv/addon_loader/toc_reader.h"
#include "skv/app/package/package_files.h"
#include "skv/app/package/pkgmeta.h"
#include "skv/app/settings/record_files.h"
#include "skv/core/ascii_text.h"
#include "skv/core/files.h"
#include "skv/core/long_paths.h"
#include "skv/core/unicode_text.h"
#include "skv/core/utf8_path.h"

namespace skv {

namespace fs = std::filesystem;

namespace {

// Passed to write_zip for both zips in place of the current time, so the moment of writing doesn't
// by itself change an archive or its hash.
constexpr std::uint64_t kZipTime = 315'532'800;

// The bytes that go into the package, bounded as the loader bounds an addon
// file; the error is the system's reason.
Result<std::string, std::string> read_bytes(const fs::path& path) {
    auto bytes = read_file_at_most(path, kMaxAddonFileBytes);
    // The shift by 20 in the message turns bytes into whole units of 1,048,576, so a limit of
    // 2,097,152 bytes reads as 2 MB.
    if (!bytes && bytes.error().kind == FileReadErrorKind::TooLarge)
        return unexpected(fmt::format("it's larger than {} MB, the most SKV reads of one addon file",
                                      bytes.error().limit >> 20));
    if (!bytes) return unexpected(bytes.error().code.message());
    return std::move(*bytes);
}

// weakly_canonical resolves the part of the path that exists and keeps the rest, so an output
// folder that hasn't been made yet can still be compared with the addon's folder. On an error the
// path is used as given.
fs::path resolved_or_given(const fs::path& folder) {
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(folder, ec);
    return ec ? folder : resolved;
}

// Compares whole path components, not text, so `/a/bc` isn't inside `/a/b`. A folder counts as
// inside itself, which package_addon has to rule out separately when it decides what to skip.
bool inside_folder(const fs::path& inner, const fs::path& outer) {
    auto [outer_end, inner_it] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    return outer_end == outer.end();
}

// Whether the path, once the file system resolves its links, lies outside
// the folder; a path that doesn't resolve (nothing there) leads nowhere.
bool leads_outside(const fs::path& folder, const fs::path& path) {
    std::error_code ec;
    const fs::path real = fs::canonical(path, ec);
    if (ec) return false;
    // The folder is resolved as well: if it were itself reached through a link, its own files
    // would otherwise look as if they lay outside it.
    const fs::path real_folder = fs::weakly_canonical(folder, ec);
    return !ec && !inside_folder(real, real_folder);
}

// A .pkgmeta value that becomes a folder of the zip: relative, and with no
// part that climbs out, stands for the folder itself, or that Windows reads
// as a separator or a drive.
bool is_zip_folder_path(std::string_view path) {
    if (!is_contained_relative_path(path)) return false;
    // This pass adds two refusals, a `.` part and bytes below 0x20. The cast to unsigned matters
    // where char is signed: bytes of non-ASCII UTF-8 characters would compare as negative there
    // and be refused too.
    for (const std::string& part : unicode::split(path, '/'))
        if (part == "." || std::any_of(part.begin(), part.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
            return false;
    return true;
}

// Keeps the first of each pattern and leaves the order alone. Order matters because the first
// matching pattern is the one quoted as the reason a file was left out.
void drop_repeated_patterns(std::vector<std::string>& patterns) {
    std::unordered_set<std::string> seen;
    std::erase_if(patterns, [&](const std::string& pattern) { return !seen.insert(pattern).second; });
}

// Windows and the game read these characters in a name as a folder or a
// drive, so such a file can't be unpacked as itself from a zip.
bool name_breaks_on_windows(std::string_view path) { return path.find_first_of("\\:") != std::string_view::npos; }

std::string trim_unicode_space(std::string_view text) {
    // ASCII white space plus the no-break and ideographic spaces that typed
    // versions pick up from copied text.
    static const std::string_view kWide[] = {"\xC2\xA0", "\xE3\x80\x80", "\xE2\x80\x89", "\xE2\x80\x8A"};
    // Runs until a pass removes nothing, because ASCII and wide spaces can alternate. A no-break
    // space, a space and another no-break space before `1.0` take two passes to clear and a third
    // to find nothing left.
    bool changed = true;
    while (changed) {
        changed = false;
        std::string_view before = text;
        text = ascii::trim(text);
        for (std::string_view wide : kWide) {
            if (text.substr(0, wide.size()) == wide) text.remove_prefix(wide.size());
            // The size is checked here because the subtraction would wrap around on a shorter
            // text, and the line above may just have shortened it. The prefix test needs no such
            // check, as substr cuts its length to what is there.
            if (text.size() >= wide.size() && text.substr(text.size() - wide.size()) == wide)
                text.remove_suffix(wide.size());
        }
        changed = text.size() != before.size();
    }
    return std::string(text);
}

// Goes by the text after the last dot of the whole path, ignoring case. For `libs.v2/README` that
// text is `v2/readme`, which matches nothing. A path without a kind is copied byte for byte by
// transform_item.
std::optional<PackageFileKind> file_kind(std::string_view path) {
    std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    std::string ext = ascii::lowered(path.substr(dot + 1));
    if (ext == "lua") return PackageFileKind::Lua;
    if (ext == "xml") return PackageFileKind::Xml;
    if (ext == "toc") return PackageFileKind::Toc;
    if (ext == "txt" || ext == "md") return PackageFileKind::Text;
    return std::nullopt;
}

// What the transform_item calls of one run share. The reference members stand for locals of
// package_addon, so a context mustn't outlive that call. It is filled by position, so a field
// added or moved here needs the same change in the initializer there.
struct RunContext {
    std::string package_name;
    // Expected longest source first, as move_rules_of returns them, because zip_path_of stops at
    // the first match.
    std::vector<std::pair<std::string, std::string>> move_rules;
    KeywordTable project_table;
    std::optional<GitState> git;
    fs::path addon_folder;
    std::vector<std::string> plain_copy;
    bool enable_nolib = false;
    ReleaseType release_type = ReleaseType::Alpha;
    std::uint64_t build_time = 0;
    // PackageItem::origin is an index into this list, so its order must stay as it was when the
    // items were made.
    std::vector<const FetchedExternal*> used;
    std::vector<std::string>& warnings;
    // Counts files, not occurrences: a keyword that appears five times in one file adds one.
    std::map<std::string, std::uint64_t>& substituted;
    std::map<std::string, std::uint64_t>& unreplaced;
    std::vector<std::string>& client_blocks;
};

// The first rule whose source is a whole leading folder wins, and its result isn't matched again.
// With `MyAddon/Options` moved to `MyAddon_Options`, the item `Options/a.lua` lands at
// `MyAddon_Options/a.lua`. `OptionsExtra/a.lua` stays under `MyAddon`, because the prefix compared
// ends in a slash.
std::string zip_path_of(const RunContext& context, const std::string& item_path) {
    std::string zip_path = context.package_name + "/" + item_path;
    for (const auto& [source, destination] : context.move_rules) {
        std::string prefix = source + "/";
        if (zip_path.rfind(prefix, 0) == 0) return destination + "/" + zip_path.substr(prefix.size());
    }
    return zip_path;
}

void count(std::map<std::string, std::uint64_t>& counts, const std::vector<std::string>& keywords) {
    for (const std::string& keyword : keywords) ++counts[keyword];
}

// Turns one chosen file into the bytes that go into the zip. Text of a known kind passes through a
// fixed order: line ends to LF, keywords, build blocks, line ends to CRLF. Other files, and those
// matched by a plain-copy pattern, keep their bytes. A file that can't be read is an error for the
// whole run, while text that isn't UTF-8 costs only a warning.
Result<PackageEntry, std::string> transform_item(RunContext& context, const PackageItem& item) {
    auto read = read_bytes(item.source);
    if (!read) return unexpected(fmt::format("SKV couldn't read {}: {}", item.path, read.error()));
    std::string bytes = std::move(read).value();
    // A null library marks a file of the addon's own folder; the branches below rely on that.
    const FetchedExternal* library = item.origin ? context.used[*item.origin] : nullptr;
    // Removes the library's path and the slash after it: for the library `Libs/Foo`, the item
    // `Libs/Foo/a.lua` loses 8 + 1 characters and leaves `a.lua`. The library's own patterns are
    // written against that inner path.
    std::string inner_path = library ? item.path.substr(library->path.size() + 1) : item.path;

    bool plain = false;
    // A library is judged by its own plain-copy settings, and the addon's patterns aren't tried on
    // it.
    if (library) plain = library->plain || first_matching_pattern(library->plain_copy, inner_path).has_value();
    else plain = first_matching_pattern(context.plain_copy, item.path).has_value();
    std::optional<PackageFileKind> kind = file_kind(item.path);

    PackageEntry entry;
    entry.source = item.path;
    entry.zip_path = zip_path_of(context, item.path);
    if (plain || !kind) {
        entry.bytes = std::move(bytes);
    } else if (!unicode::is_valid_utf8(bytes)) {
        context.warnings.push_back(fmt::format(
            "{} isn't UTF-8 text, so it was copied as it is, without the keywords and blocks", item.path));
        entry.bytes = std::move(bytes);
    } else {
        // From here to to_crlf the text is worked on with LF line ends, whatever the source file
        // used.
        std::string content = unicode::replace_all(bytes, "\r\n", "\n");
        std::vector<std::string> replaced;
        std::vector<std::string> unreplaced;
        if (library) {
            // A library's keywords take the version and git state of the library, not those of the
            // addon that carries it.
            content = apply_keyword_table(std::move(content),
                                          project_keywords(library->version, library->git, context.build_time),
                                          replaced, unreplaced);
            // The library's unreplaced keywords are dropped, so the later warning about them
            // concerns the addon's own files alone.
            count(context.substituted, replaced);
        } else {
            content = apply_keyword_table(std::move(content), context.project_table, replaced, unreplaced);
            // File keywords depend on the path, so their table is built for one file at a time and
            // only if the text still mentions `@file-`. Without git the other table is used, and
            // what it can't fill ends up in the same unreplaced count.
            if (unicode::contains(content, "@file-")) {
                KeywordTable file_table = context.git ? file_keywords(context.addon_folder, item.path)
                                                      : file_keywords_without_git();
                content = apply_keyword_table(std::move(content), file_table, replaced, unreplaced);
            }
            count(context.substituted, replaced);
            count(context.unreplaced, unreplaced);
            // Files found here are named together in one warning by warn_about_entries. Text files
            // are passed over, so a readme that mentions such a block doesn't cause it.
            if (*kind != PackageFileKind::Text &&
                (unicode::contains(content, "@retail@") || unicode::contains(content, "@non-retail@") ||
                 unicode::contains(content, "@version-") || unicode::contains(content, "@non-version-")))
                context.client_blocks.push_back(item.path);
        }
        // Alpha blocks are kept for the addon's own files in an alpha release. For a library this
        // is false whatever the release type is.
        bool keep_alpha = !library && context.release_type == ReleaseType::Alpha;
        entry.bytes = to_crlf(apply_build_blocks(content, *kind, keep_alpha, false, item.path, context.warnings));
        entry.filtered = true;
        // The variant starts from `content`, which still has its blocks, and not from entry.bytes,
        // where they have already been applied. It is stored only if it differs, so an empty
        // nolib_bytes tells write_package_zips to use the ordinary bytes.
        if (context.enable_nolib && (*kind == PackageFileKind::Xml || *kind == PackageFileKind::Toc)) {
            std::string nolib = make_nolib_variant(content, *kind, keep_alpha, item.path);
            if (nolib != entry.bytes) entry.nolib_bytes = std::move(nolib);
        }
    }
    // Measured after the transformation, so it can differ from the source file's size: replaced
    // keywords and CRLF line ends both change it.
    entry.size = entry.bytes.size();
    return entry;
}

// Checks each part of the path from its start, ignoring case, so the prefix counts in a folder
// name as well as in a file name, but not in the middle of a name.
bool looks_like_blizzard_file(std::string_view zip_path) {
    for (const std::string& part : unicode::split(zip_path, '/')) {
        if (part.empty()) continue;
        std::string lowered = ascii::lowered(part);
        if (lowered.size() > 8 && lowered.rfind("blizzard_", 0) == 0) return true;
    }
    return false;
}

struct ZipNames {
    std::string stem;
    std::string extension = ".zip";
};

// A given zip name keeps its own extension in whatever letter case it has
// (Custom.ZIP stays Custom.ZIP); the -nolib zip is named after its stem.
ZipNames zip_names(const std::optional<std::string>& zip_name, const std::string& name, const std::string& version) {
    // The whole given name goes into the stem first, and a zip extension is then split off.
    // `Custom.ZIP` becomes the stem `Custom` with `.ZIP`, while plain `Custom` keeps the default
    // `.zip`.
    if (zip_name) {
        ZipNames names{*zip_name};
        std::string_view tail = std::string_view(names.stem).substr(names.stem.size() >= 4 ? names.stem.size() - 4 : 0);
        if (names.stem.size() >= 4 && ascii::lowered(tail) == ".zip") {
            // The tail is a view into the stem, so it has to be copied before the resize below
            // cuts those characters away.
            names.extension = std::string(tail);
            names.stem.resize(names.stem.size() - 4);
        }
        return names;
    }
    // The name `My Addon` with version `1.0/2` gives the stem `My_Addon-1.0_2`.
    return ZipNames{filter_package_name_chars(name) + "-" + filter_package_name_chars(version)};
}

}  // namespace

// Refused before anything is read or written.
Result<void, std::string> check_pkgmeta_paths(const Pkgmeta& meta) {
    // The slash is refused separately because is_zip_folder_path lets it through: a move-folders
    // destination may have several parts, but package-as is one folder.
    if (meta.package_as && (!is_zip_folder_path(*meta.package_as) || unicode::contains(*meta.package_as, "/")))
        return unexpected(fmt::format(
            ".pkgmeta: line {}: package-as `{}` isn't a folder name, so the zip's files would land outside their "
            "folder: it can't be absolute, or hold `/`, `\\`, `:`, `.` or `..`",
            meta.package_as_line, *meta.package_as));
    for (std::size_t i = 0; i < meta.move_folders.size(); ++i) {
        const auto& [source, destination] = meta.move_folders[i];
        if (is_zip_folder_path(destination)) continue;
        return unexpected(fmt::format(
            ".pkgmeta: line {}: move-folders moves {} to `{}`, outside the zip's folders: a destination can't be "
            "empty or absolute, or hold `\\`, `:`, `.` or `..`",
            i < meta.move_folders_lines.size() ? meta.move_folders_lines[i] : 0, source, destination));
    }
    // choose_externals joins these paths to the addon's folder, and add_library_files uses them as
    // prefixes inside the zip, so both count on this check having run.
    for (const PkgmetaExternal& external : meta.externals) {
        if (is_contained_relative_path(external.path)) continue;
        return unexpected(fmt::format(
            ".pkgmeta: line {}: the external `{}` would be packaged outside the addon's folder: its path can't be "
            "empty or absolute, or hold `\\`, `:` or `..`",
            external.line, external.path));
    }
    // This judges only the text of the path. Where a link on the way leads is checked by
    // read_changelog just before it reads the file.
    if (meta.manual_changelog && !is_contained_relative_path(meta.manual_changelog->first))
        return unexpected(fmt::format(
            ".pkgmeta: line {}: manual-changelog names `{}`, outside the addon's folder: the file can't be absolute, "
            "or hold `\\`, `:` or `..`",
            meta.manual_changelog_line, meta.manual_changelog->first));
    return {};
}

// Keeps ASCII letters, digits and `.`, `_`, `!`, `-`, and writes one underscore for each other
// character, however many bytes it has. `Ünal 1` becomes `_nal_1`: the next offset is two bytes
// after `Ü`, so it fails the single-byte test and the loop steps over both bytes at once.
std::string filter_package_name_chars(std::string_view input) {
    std::string valid = unicode::utf8_lossy(input, unicode::Utf8Repair::EachBrokenRun);
    std::string out;
    for (std::size_t i = 0; i < valid.size();) {
        const auto c = static_cast<unsigned char>(valid[i]);
        const std::size_t next = unicode::next_char_offset(valid, i);
        const bool keep = next == i + 1 && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                            (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '!' || c == '-');
        out.push_back(keep ? static_cast<char>(c) : '_');
        i = next;
    }
    return out;
}

bool under_external_path(const std::vector<ExternalRecord>& externals, std::string_view path) {
    for (const ExternalRecord& record : externals) {
        if (path == record.path) return true;
        // The slash keeps siblings apart: `Libs/Foo` covers `Libs/Foo/a.lua` but not
        // `Libs/FooBar/a.lua`. The size comparison comes first so that the index of the slash lies
        // within the path.
        if (path.size() > record.path.size() && path.substr(0, record.path.size()) == record.path &&
            path[record.path.size()] == '/')
            return true;
    }
    return false;
}

// Looks at the source path, not the zip path, because the records hold folders as they were before
// move-folders applied.
bool path_outside_folders(const std::vector<ExternalRecord>& externals, const PackageEntry& entry) {
    return !under_external_path(externals, entry.source);
}

// Replaces the table's keywords one after another in table order, so a value that itself contains
// a later keyword has that replaced as well. Keywords that don't occur in the text are reported in
// neither list.
std::string apply_keyword_table(std::string content, const KeywordTable& table, std::vector<std::string>& replaced,
                                std::vector<std::string>& unreplaced) {
    for (const KeywordValue& keyword : table) {
        if (!unicode::contains(content, keyword.keyword)) continue;
        // A keyword known to the table but without a value stays in the text as written and is
        // reported, which is how the user learns of it.
        if (!keyword.value) {
            unreplaced.push_back(keyword.keyword);
            continue;
        }
        content = unicode::replace_all(content, keyword.keyword, *keyword.value);
        replaced.push_back(keyword.keyword);
    }
    return content;
}

std::string make_nolib_variant(const std::string& content, PackageFileKind kind, bool keep_alpha,
                               const std::string& path) {
    // The warnings are thrown away because transform_item has already collected those for the same
    // text when it built the ordinary variant.
    std::vector<std::string> scratch;
    return to_crlf(apply_build_blocks(content, kind, keep_alpha, true, path, scratch));
}

Result<ZipRecord, std::string> write_package_zip(const fs::path& output_folder, const std::string& file_name,
                                                 const std::vector<ZipEntry>& entries) {
    // The archive is built whole in memory first, so a failure while building leaves the file at
    // the target path alone.
    Result<std::string, std::string> built = write_zip(entries, kZipTime);
    if (!built) return unexpected(fmt::format("SKV couldn't build {}: {}", file_name, built.error()));
    const std::string& archive = *built;
    fs::path path = output_folder / path_from_utf8(file_name);
    Result<void, std::string> written = write_file_replacing(path, archive);
    if (!written) {
        return unexpected(fmt::format("SKV couldn't write {}: {}", preferred_utf8_of_path(path), written.error()));
    }
    // Hash and size are taken from the archive in memory, the same bytes that were handed to the
    // writer.
    return ZipRecord{preferred_utf8_of_path(path), sha256_hex(archive), archive.size()};
}

namespace {

// The addon's .pkgmeta, or nothing when it has none.
Result<std::optional<Pkgmeta>, std::string> read_addon_pkgmeta(const fs::path& addon_folder) {
    std::error_code ec;
    fs::path pkgmeta_path = addon_folder / ".pkgmeta";
    // A missing .pkgmeta is a normal case and gives an empty optional inside a successful result.
    // One that exists but can't be read or parsed is an error, so an addon isn't packaged with its
    // settings silently ignored.
    if (!fs::is_regular_file(pkgmeta_path, ec)) return std::optional<Pkgmeta>();
    auto text = read_bytes(pkgmeta_path);
    if (!text) return unexpected(fmt::format("SKV couldn't read .pkgmeta: {}", text.error()));
    if (!unicode::is_valid_utf8(*text))
        return unexpected(std::string("SKV couldn't read .pkgmeta: stream did not contain valid UTF-8"));
    auto read = read_pkgmeta(*text);
    if (!read) return unexpected(fmt::format(".pkgmeta: {}", read.error()));
    return std::optional<Pkgmeta>(std::move(read).value());
}

// The records cover externals from both places, while `used` holds only fetched ones, so the two
// lists can differ in length and their indexes don't match. The pointers refer to entries of the
// options' fetched_externals, which must stay in place for the whole run.
struct ChosenExternals {
    std::vector<ExternalRecord> records;
    // The fetched libraries that go into the zip, in .pkgmeta order.
    std::vector<const FetchedExternal*> used;
};

// Each external comes from the addon's own folder when it is there, and
// from the fetched copies otherwise; a fetch's note becomes a warning.
Result<ChosenExternals, std::string> choose_externals(const fs::path& addon_folder, const Pkgmeta& meta,
                                                      const PackageOptions& options,
                                                      std::vector<std::string>& warnings) {
    ChosenExternals chosen;
    std::error_code ec;
    std::set<std::string> seen;
    for (const PkgmetaExternal& external : meta.externals) {
        // One folder is one library: a later external of the same path adds
        // nothing but a second copy of every file.
        if (!seen.insert(external.path).second) continue;
        // The copy in the addon's folder wins over a fetched one. It needs no entry in `used`,
        // since the ordinary listing picks up its files, but its record keeps it past the
        // untracked check and out of the -nolib zip.
        if (fs::exists(addon_folder / path_from_utf8(external.path), ec)) {
            chosen.records.push_back(ExternalRecord{external.path, external.url, "workspace", std::nullopt});
            continue;
        }
        auto found = std::find_if(options.fetched_externals.begin(), options.fetched_externals.end(),
                                  [&](const FetchedExternal& f) { return f.path == external.path; });
        if (found == options.fetched_externals.end())
            return unexpected(fmt::format(
                "The external {} ({}) isn't in the addon's folder, and SKV didn't fetch it: package again to "
                "fetch it, or put the library there.",
                external.path, external.url.empty() ? "no url" : external.url));
        chosen.records.push_back(ExternalRecord{external.path, external.url, found->source, found->version});
        if (found->note) warnings.push_back(*found->note);
        // The position in this list becomes the origin of the library's items, so it must grow
        // only at the end.
        chosen.used.push_back(&*found);
    }
    return chosen;
}

// Used for files of the addon and of libraries alike, and quoted again when a packaged .toc lists
// such a file.
constexpr std::string_view kWindowsNameReason =
    "Windows and the game read `\\` and `:` in a name as a folder or a drive, so a zip can't hold it";

void warn_about_outside_links(const std::vector<std::string>& links, const std::string& prefix,
                              std::vector<std::string>& warnings) {
    for (const std::string& link : links)
        warnings.push_back(fmt::format("{}{} is a link that leads outside its folder, so SKV left it out of the zip",
                                       prefix, link));
}

// The name of a .toc file without its extension; nothing for another file.
std::optional<std::string_view> toc_stem(std::string_view file) {
    constexpr std::string_view kTocExtension = ".toc";
    // With `<=` a file named just `.toc` gives nothing, so a stem that is returned has at least
    // one character. The result is a view into the caller's text and lives no longer than that.
    if (file.size() <= kTocExtension.size()) return std::nullopt;
    const std::string_view stem = file.substr(0, file.size() - kTocExtension.size());
    if (!ascii::equals_ignoring_case(file.substr(stem.size()), kTocExtension)) return std::nullopt;
    return stem;
}

// The `skv_tests` folders SKV runs as tests: the one at the top of the
// addon's folder, and the one beside each .toc below it (every addon of a
// folder of several has its own). Each ends with `/`.
std::set<std::string> addon_tests_folders(const std::vector<std::string>& listed) {
    std::set<std::string> folders{"skv_tests/"};
    for (const std::string& path : listed) {
        const std::size_t slash = path.rfind('/');
        // A .toc at the top has no slash and is passed over, as the set already starts with the
        // folder it would add. `Options/Options.toc` adds `Options/skv_tests/`.
        if (slash == std::string::npos || !toc_stem(std::string_view(path).substr(slash + 1))) continue;
        folders.insert(path.substr(0, slash + 1) + "skv_tests/");
    }
    return folders;
}

bool in_tests_folder(const std::set<std::string>& tests_folders, const std::string& path) {
    // With the slash added, a path that is itself the tests folder matches as well as the paths
    // below it. `skv_tests_old/a.lua` doesn't match.
    const std::string as_folder = path + "/";
    return std::any_of(tests_folders.begin(), tests_folders.end(),
                       [&](const std::string& folder) { return as_folder == folder || path.starts_with(folder); });
}

// The workspace files that go into the zip; the others are noted in
// `left_out` with the reason.
std::vector<PackageItem> choose_workspace_files(const fs::path& folder, const std::vector<std::string>& listed,
                                                const Pkgmeta& meta, const std::optional<GitState>& git,
                                                const std::vector<ExternalRecord>& records,
                                                std::vector<TextPair>& left_out) {
    const std::set<std::string> tests_folders = addon_tests_folders(listed);
    std::vector<PackageItem> items;
    for (const std::string& path : listed) {
        // The checks run in a fixed order and the first that applies gives the recorded reason: a
        // test file that .pkgmeta also ignores is noted as a test.
        if (in_tests_folder(tests_folders, path)) {
            left_out.emplace_back(path, "SKV's tests: the game never loads them");
            continue;
        }
        if (std::optional<std::string> pattern = first_matching_pattern(meta.ignore, path)) {
            left_out.emplace_back(path, fmt::format(".pkgmeta ignores `{}`", *pattern));
            continue;
        }
        if (git) {
            // An untracked entry that ends in `/` stands for everything below it, so `new/` covers
            // `new/a.lua`. Other entries must equal the path exactly.
            bool untracked = std::any_of(git->untracked.begin(), git->untracked.end(), [&](const std::string& u) {
                return !u.empty() && u.back() == '/' ? path.rfind(u, 0) == 0 : path == u;
            });
            // Libraries placed in the addon's folder are often not committed, so a file under an
            // external's path is kept even though git doesn't track it.
            if (untracked && !under_external_path(records, path)) {
                left_out.emplace_back(path, "git doesn't track it");
                continue;
            }
        }
        if (name_breaks_on_windows(path)) {
            left_out.emplace_back(path, kWindowsNameReason);
            continue;
        }
        // The empty origin marks the file as the addon's own. The first path is relative and with
        // forward slashes, the second is where the bytes are read from.
        items.push_back(PackageItem{path, folder / path_from_utf8(path), std::nullopt});
    }
    return items;
}

// A file that a packaged .toc lists but the package leaves out is a broken
// addon in the zip, found otherwise only by a check: each becomes a warning.
void warn_about_left_out_toc_files(const std::vector<PackageItem>& items, const std::vector<TextPair>& left_out,
                                   std::vector<std::string>& warnings) {
    for (const PackageItem& item : items) {
        if (item.origin || item.path.size() < 4 ||
            !ascii::equals_ignoring_case(std::string_view(item.path).substr(item.path.size() - 4), ".toc")) {
            continue;
        }
        auto text = read_text_file(item.source);
        // No message here: transform_item reads the same file later and reports a failure to do
        // so.
        if (!text) continue;
        const std::string folder = generic_utf8_of_path(path_from_utf8(item.path).parent_path());
        std::vector<std::string> named;
        // A line may hold for one client flavour only; either way it names a file of the addon.
        for (const GameType game : {GameType::Mainline, GameType::Forever}) {
            for (const std::string& file :
                 parse_toc(*text, "", item.source, item.source.parent_path(), game).files) {
                // A .toc names files relative to its own folder, while left_out holds paths from
                // the top of the addon. `Options/Options.toc` listing `a.lua` therefore becomes
                // `Options/a.lua` before the comparison.
                const std::string path = folder.empty() ? file : folder + "/" + file;
                // The .toc is parsed once per game type and most lines turn up both times, so
                // repeats are dropped to give one warning per file.
                if (std::find(named.begin(), named.end(), path) == named.end()) named.push_back(path);
            }
        }
        for (const std::string& path : named) {
            const auto out = std::find_if(left_out.begin(), left_out.end(), [&](const TextPair& pair) {
                // Case is ignored, so a line `core.lua` still finds the file `Core.lua` that was
                // left out.
                return ascii::equals_ignoring_case(pair.first, path);
            });
            if (out == left_out.end()) continue;
            warnings.push_back(fmt::format("{} lists {}, which the package leaves out ({}): the addon in the zip "
                                           "won't load it",
                                           item.path, out->first, out->second));
        }
    }
}

// Adds the files of the fetched libraries, which their own .pkgmeta and the
// addon's may leave out.
Result<void, std::string> add_library_files(const std::vector<const FetchedExternal*>& used, const Pkgmeta& meta,
                                            std::vector<PackageItem>& items, std::vector<TextPair>& left_out,
                                            std::vector<std::string>& warnings) {
    // Counts by index because that number is stored as the item's origin, which transform_item
    // looks up in the same list.
    for (std::size_t index = 0; index < used.size(); ++index) {
        const FetchedExternal& library = *used[index];
        std::vector<std::string> library_files;
        std::vector<std::string> outside_links;
        if (auto listing = list_addon_files(library.files, library.files, library_files, std::nullopt, &outside_links);
            !listing)
            return unexpected(fmt::format("SKV couldn't read its copy of {}: {}", library.path, listing.error()));
        warn_about_outside_links(outside_links, library.path + "/", warnings);
        for (const std::string& inner : library_files) {
            std::string path = library.path + "/" + inner;
            if (name_breaks_on_windows(inner)) {
                left_out.emplace_back(path, kWindowsNameReason);
                continue;
            }
            // The library's own patterns are tried on the path inside the library, the addon's on
            // the path with the library's folder in front. For `Libs/Foo/docs/a.md` they see
            // `docs/a.md` and `Libs/Foo/docs/a.md`.
            if (std::optional<std::string> pattern = first_matching_pattern(library.ignore, inner)) {
                left_out.emplace_back(path, fmt::format("the library's own .pkgmeta ignores `{}`", *pattern));
                continue;
            }
            if (first_matching_pattern(meta.ignore, path)) {
                left_out.emplace_back(path, ".pkgmeta ignores it");
                continue;
            }
            // The item's path is where the file would sit in the addon, while its source lies in
            // the fetched copy.
            items.push_back(PackageItem{path, library.files / path_from_utf8(inner), index});
        }
    }
    return {};
}

// The move-folders rules, longest source first so that a nested folder's
// rule wins over its parent's.
std::vector<std::pair<std::string, std::string>> move_rules_of(const Pkgmeta& meta) {
    std::vector<std::pair<std::string, std::string>> move_rules = meta.move_folders;
    // Puts `MyAddon/Libs/Foo` ahead of `MyAddon/Libs`. The stable sort leaves sources of equal
    // length in the order .pkgmeta gave them.
    std::stable_sort(move_rules.begin(), move_rules.end(),
                     [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    return move_rules;
}

void warn_about_entries(const std::vector<PackageEntry>& entries, const std::vector<std::string>& client_blocks,
                        const std::map<std::string, std::uint64_t>& unreplaced, const std::optional<GitState>& git,
                        std::vector<std::string>& warnings) {
    if (!client_blocks.empty())
        warnings.push_back(fmt::format(
            "SKV makes one zip for every client, so it leaves the client blocks (@retail@, @version-…@) as "
            "written in {}",
            unicode::join(client_blocks, ", ")));
    // The map is sorted by keyword, so these warnings come in the same order whichever files held
    // the keywords.
    for (const auto& [keyword, files] : unreplaced)
        warnings.push_back(fmt::format("{} wasn't replaced in {} file(s): it needs git, and {}", keyword, files,
                                       git ? "git had no answer" : "the addon isn't in a git repository"));
    for (const PackageEntry& entry : entries)
        if (looks_like_blizzard_file(entry.zip_path))
            warnings.push_back(fmt::format(
                "{} looks like Blizzard's own file: SKV's zips never ship Blizzard's code", entry.zip_path));
}

// The game loads the zip's folder only through a .toc named as it: with
// .toc files of other names only (a package-as that names another folder)
// it unpacks into a folder the game passes over. A folder with no .toc at
// all is no addon to begin with.
void warn_about_unloadable_folder(const std::string& name, const std::vector<PackageEntry>& entries,
                                  std::vector<std::string>& warnings) {
    const std::string prefix = name + "/";
    std::vector<std::string> tocs;
    for (const PackageEntry& entry : entries) {
        // Entries that move-folders placed under another top folder aren't part of this folder and
        // don't count for it.
        if (!entry.zip_path.starts_with(prefix)) continue;
        const std::string_view file = std::string_view(entry.zip_path).substr(prefix.size());
        // Searched by iterators: MinGW's GCC takes string_view::find on the
        // rest of the path for a read of unbounded size.
        if (std::find(file.begin(), file.end(), '/') != file.end()) continue;
        const std::optional<std::string_view> stem = toc_stem(file);
        if (!stem) continue;
        // One .toc with the folder's name is enough, so the others gathered so far are forgotten
        // and nothing is reported.
        if (ascii::equals_ignoring_case(toc_addon_base(*stem), name)) return;
        tocs.emplace_back(file);
    }
    if (tocs.empty()) return;
    warnings.push_back(fmt::format("The zip's folder {} holds {} but no .toc named {}, and the game loads an addon "
                                   "only when its folder and its .toc share a name: it won't load this one",
                                   name, unicode::join(tocs, ", "), name));
}

// "A", "A and B", "A, B and C".
std::string names_joined(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    return text;
}

// A folder that holds several addons, each in a folder of its own (a
// repository of MyAddon and MyAddon_Options), and no .toc at its top
// packages into one folder with the addons below it, where the game never
// looks: it loads only the folders at the top of AddOns. The addons are
// named with the two ways to ship them. The libraries an addon carries in
// its own folder are its own business, not addons of the repository.
void warn_about_nested_addons(const std::string& name, const std::vector<PackageEntry>& entries,
                              std::vector<std::string>& warnings) {
    const std::string prefix = name + "/";
    // Folder inside the package -> the path of the .toc that names it.
    std::map<std::string, std::string> addon_folders;
    for (const PackageEntry& entry : entries) {
        if (!entry.zip_path.starts_with(prefix)) continue;
        // For `Repo/A/A.toc` with the prefix `Repo/`, this leaves `A/A.toc`. The folder is then
        // `A`, the stem is `A`, and the two names agree, so `A` is recorded as an addon.
        const std::string_view inside = std::string_view(entry.zip_path).substr(prefix.size());
        const std::size_t slash = inside.rfind('/');
        const std::optional<std::string_view> stem =
            toc_stem(slash == std::string_view::npos ? inside : inside.substr(slash + 1));
        if (!stem) continue;
        // A .toc right at the top, whatever its name, ends the check: that case belongs to
        // warn_about_unloadable_folder, and one package shouldn't get both warnings.
        if (slash == std::string_view::npos) return;
        const std::string_view folder = inside.substr(0, slash);
        const std::size_t parent = folder.rfind('/');
        const std::string_view folder_name = parent == std::string_view::npos ? folder : folder.substr(parent + 1);
        if (ascii::equals_ignoring_case(toc_addon_base(*stem), folder_name)) {
            // emplace keeps the .toc recorded first for a folder that has several. The entries
            // arrive sorted by zip path, so that is the first in this order.
            addon_folders.emplace(std::string(folder), entry.zip_path);
        }
    }
    std::vector<std::string> addons;
    std::vector<std::string> folders;
    std::vector<std::string> tocs;
    for (const auto& [folder, toc] : addon_folders) {
        // Drops a folder that lies below another recorded one, such as `A/Libs/B` below `A`. The
        // slash test keeps `AB` from being taken as a folder inside `A`, and the size test keeps a
        // folder from matching itself.
        const bool inside_another = std::any_of(addon_folders.begin(), addon_folders.end(), [&](const auto& other) {
            return folder.size() > other.first.size() && folder.starts_with(other.first) &&
                   folder[other.first.size()] == '/';
        });
        if (inside_another) continue;
        const std::size_t parent = folder.rfind('/');
        addons.push_back(parent == std::string::npos ? folder : folder.substr(parent + 1));
        folders.push_back(folder);
        tocs.push_back(toc);
    }
    // Below this line the lists hold at least one element, which the calls to front() in the
    // message depend on.
    if (addons.empty()) return;
    warnings.push_back(fmt::format(
        "The zip's folder {} holds no .toc of its own but {} {} in folders below it ({}), where the game doesn't "
        "look for addons: it won't load {}. Package each addon's folder on its own, or lift {} to the top of the "
        "zip with .pkgmeta's move-folders ({}{}: {})",
        name, addons.size() == 1 ? "the addon" : "the addons", names_joined(addons), unicode::join(tocs, ", "),
        addons.size() == 1 ? "it" : "them", addons.size() == 1 ? "it" : "each", prefix, folders.front(),
        addons.front()));
}

// The source is text for the package record. It stays "none" when no changelog could be found, so
// an empty text can be told from a chosen one.
struct Changelog {
    std::string text;
    std::string source = "none";
};

// The typed changelog or the commits since the last tag, unless .pkgmeta
// names a changelog file.
Changelog read_changelog(const Pkgmeta& meta, const PackageOptions& options, const fs::path& folder,
                         const std::optional<GitState>& git, std::vector<std::string>& warnings) {
    Changelog changelog;
    if (!meta.manual_changelog) {
        // Typed text that is only white space counts as not typed and falls through to the
        // commits.
        std::string typed(ascii::trim(options.changelog));
        if (!typed.empty()) {
            changelog.text = typed;
            changelog.source = "written in SKV";
        } else if (git) {
            // The flag tells changelog_from_git to look for the previous tag from the parent
            // commit when HEAD carries one.
            if (std::optional<std::string> from_git = changelog_from_git(folder, git->tag.has_value())) {
                changelog.text = *from_git;
                changelog.source = "the commits since the last tag";
            }
        }
        return changelog;
    }
    const auto& [file_name, markup] = *meta.manual_changelog;
    std::optional<std::string> content;
    const fs::path file = folder / path_from_utf8(file_name);
    // Has to come before the read, since opening the file would follow the link. A missing file
    // passes this test and is dealt with below.
    if (leads_outside(folder, file)) {
        warnings.push_back(fmt::format(
            "manual-changelog names {}, a link that leads outside the addon's folder, so SKV didn't read it",
            file_name));
        return changelog;
    }
    if (auto read = read_bytes(file); read && unicode::is_valid_utf8(*read)) content = *read;
    if (content) {
        changelog.text = unicode::replace_all(*content, "\r\n", "\n");
        changelog.source = fmt::format("{} ({})", file_name, markup);
    } else {
        warnings.push_back(fmt::format("manual-changelog names {}, which isn't in the addon's folder", file_name));
    }
    return changelog;
}

// Each .toc of the zip with its Interface value.
std::vector<TextPair> list_tocs(const std::vector<PackageEntry>& entries) {
    std::vector<TextPair> tocs;
    for (const PackageEntry& entry : entries) {
        if (entry.zip_path.size() < 4 || ascii::lowered(entry.zip_path.substr(entry.zip_path.size() - 4)) != ".toc")
            continue;
        // The value is read from the packaged bytes, so a keyword in the Interface line shows up
        // as replaced. The repair is needed because a .toc that isn't UTF-8 is copied as it was.
        tocs.emplace_back(entry.zip_path,
                          toc_interface_value(unicode::utf8_lossy(entry.bytes, unicode::Utf8Repair::EachBrokenRun))
                              .value_or("(no ## Interface)"));
    }
    return tocs;
}

struct WrittenZips {
    ZipRecord zip;
    std::optional<ZipRecord> nolib;
};

// Writes the zip, and the -nolib zip without the externals when .pkgmeta
// asks for one and there are externals to leave out.
Result<WrittenZips, std::string> write_package_zips(const PackageOptions& options, const Pkgmeta& meta,
                                                    const std::string& name, const std::string& version,
                                                    const std::vector<ExternalRecord>& records,
                                                    const std::vector<PackageEntry>& entries,
                                                    std::vector<std::string>& warnings) {
    std::error_code ec;
    fs::create_directories(options.output_folder, ec);
    // The folder is tested as well because the call above may leave the error code clear although
    // the path isn't a folder. The message then takes its reason from ENOTDIR, as there is no
    // system error to quote.
    if (ec || !fs::is_directory(options.output_folder))
        return unexpected(fmt::format("SKV couldn't make {}: {}", preferred_utf8_of_path(options.output_folder),
                                      ec ? path_error_message(options.output_folder, ec) : std::strerror(ENOTDIR)));

    ZipNames zip_name = zip_names(options.zip_name, name, version);
    const std::string& stem = zip_name.stem;
    std::vector<ZipEntry> main_entries;
    main_entries.reserve(entries.size());
    for (const PackageEntry& entry : entries) main_entries.push_back(ZipEntry{entry.zip_path, entry.bytes});
    WrittenZips written;
    written.zip = SKV_TRY(write_package_zip(options.output_folder, stem + zip_name.extension, main_entries));
    if (!meta.enable_nolib_creation) return written;
    // The records include externals found in the addon's own folder, so a package without any
    // fetched library can still get a -nolib zip.
    if (records.empty()) {
        warnings.push_back(
            "enable-nolib-creation is on, but there are no externals to leave out, so there's no -nolib zip");
        return written;
    }
    std::vector<ZipEntry> nolib_entries;
    // Drops the files under an external's path and, for the others, takes the variant made for
    // this zip where transform_item stored one.
    for (const PackageEntry& entry : entries)
        if (path_outside_folders(records, entry))
            nolib_entries.push_back(ZipEntry{entry.zip_path, entry.nolib_bytes.value_or(entry.bytes)});
    // The extension here is fixed, so a given name `Custom.ZIP` leads to `Custom-nolib.zip`.
    written.nolib = SKV_TRY(write_package_zip(options.output_folder, stem + "-nolib.zip", nolib_entries));
    return written;
}

// The package record goes beside the zip, named after it.
Result<void, std::string> write_package_record(const PackageResult& result) {
    std::string record = SKV_TRY(write_package_json(result));
    // Only the last extension is replaced, and the dot is added by the call: `MyAddon-1.0.zip`
    // gives `MyAddon-1.0.package.json`.
    fs::path record_path = path_from_utf8(result.zip.path).replace_extension("package.json");
    if (auto written = write_file_replacing(record_path, record); !written)
        return unexpected(
            fmt::format("SKV couldn't write {}: {}", preferred_utf8_of_path(record_path), written.error()));
    return {};
}

}  // namespace

Result<PackageResult, std::string> package_addon(const fs::path& addon_folder, const std::string& addon_name,
                                                 const PackageOptions& options) {
    // Kept as an optional to the end, so that the result can say whether the addon had a .pkgmeta.
    // `meta` is a copy with defaults that the steps can read without asking.
    const std::optional<Pkgmeta> settings = SKV_TRY(read_addon_pkgmeta(addon_folder));
    Pkgmeta meta = settings.value_or(Pkgmeta{});
    // Must run before choose_externals, which already joins paths from .pkgmeta to the addon's
    // folder and looks them up on disk.
    SKV_TRY(check_pkgmeta_paths(meta));
    // Every listed file is matched against these lists; a pattern written
    // again can never be the first to match, so it costs nothing per file.
    drop_repeated_patterns(meta.ignore);
    drop_repeated_patterns(meta.plain_copy);
    // A version made only of spaces, including the no-break kind, is empty after this and gets
    // refused.
    std::string version = trim_unicode_space(options.version);
    if (version.empty())
        return unexpected(std::string("The package needs a version: type one, or tag the commit in git."));
    std::string name = meta.package_as.value_or(addon_name);
    // Starts with the notes from reading .pkgmeta. The later steps append to this same list, so
    // its order follows the run.
    std::vector<std::string> warnings = meta.warnings;
    // Comes before the files are chosen because choose_workspace_files needs the records to keep
    // untracked libraries.
    ChosenExternals externals = SKV_TRY(choose_externals(addon_folder, meta, options, warnings));

    fs::path folder = resolved_or_given(addon_folder);
    fs::path output = resolved_or_given(options.output_folder);
    std::optional<fs::path> skip;
    // With output going to `dist` inside the addon, that folder is skipped so that earlier zips
    // aren't packed into the new one. If the output folder is the addon's folder itself, nothing
    // is skipped, because that would leave out the whole addon.
    if (inside_folder(output, folder) && output != folder) skip = output;
    std::vector<std::string> listed;
    std::vector<std::string> outside_links;
    if (auto listing = list_addon_files(folder, folder, listed, skip, &outside_links); !listing)
        return unexpected(fmt::format("SKV couldn't read the addon's folder: {}", listing.error()));
    warn_about_outside_links(outside_links, "", warnings);
    std::optional<GitState> git = read_git_state(addon_folder);

    std::vector<TextPair> left_out;
    std::vector<PackageItem> items = choose_workspace_files(folder, listed, meta, git, externals.records, left_out);
    // Tested before the libraries are added: fetched libraries without a single file of the addon
    // don't make a package.
    if (items.empty())
        return unexpected(std::string("Nothing to package: every file in the addon's folder was left out."));
    // Runs while left_out holds just workspace files; add_library_files extends both lists
    // afterwards.
    warn_about_left_out_toc_files(items, left_out, warnings);
    SKV_TRY(add_library_files(externals.used, meta, items, left_out, warnings));

    std::map<std::string, std::uint64_t> substituted;
    std::map<std::string, std::uint64_t> unreplaced;
    std::vector<std::string> client_blocks;
    // The values follow the order in which RunContext declares its fields. The last four bind to
    // the locals above, which therefore receive what transform_item records.
    RunContext context{name,
                       move_rules_of(meta),
                       project_keywords(version, git, options.build_time),
                       git,
                       folder,
                       meta.plain_copy,
                       meta.enable_nolib_creation,
                       options.release_type,
                       options.build_time,
                       externals.used,
                       warnings,
                       substituted,
                       unreplaced,
                       client_blocks};
    std::vector<PackageEntry> entries;
    entries.reserve(items.size());
    // The first file that fails ends the run here, before the output folder is made.
    for (const PackageItem& item : items) entries.push_back(SKV_TRY(transform_item(context, item)));
    warn_about_entries(entries, client_blocks, unreplaced, git, warnings);
    // Sorting gives the zip, the file list and the .toc list one order that doesn't depend on how
    // the folders were listed. It is stable, so two files that move-folders maps to the same path
    // keep their relative order. The nested-addon check below also relies on it.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const PackageEntry& a, const PackageEntry& b) { return a.zip_path < b.zip_path; });
    warn_about_unloadable_folder(name, entries, warnings);
    warn_about_nested_addons(name, entries, warnings);

    Changelog changelog = read_changelog(meta, options, folder, git, warnings);
    std::vector<TextPair> tocs = list_tocs(entries);
    WrittenZips zips = SKV_TRY(write_package_zips(options, meta, name, version, externals.records, entries, warnings));

    PackageResult result;
    result.name = name;
    result.version = version;
    result.release_type = options.release_type;
    result.zip = zips.zip;
    result.nolib = zips.nolib;
    // Both lists describe the main zip; the -nolib variant of an entry isn't recorded here. The
    // bytes are copied, so the result doesn't depend on the entries once this function returns.
    for (const PackageEntry& entry : entries) {
        result.files.push_back(FileRecord{entry.zip_path, entry.source, entry.size, entry.filtered});
        result.staged_files.emplace_back(entry.zip_path, entry.bytes);
    }
    // The moves from here on empty the locals, so they have to stay after the last step that reads
    // them, such as the zip writing that still needs the external records.
    result.left_out = std::move(left_out);
    result.externals = std::move(externals.records);
    result.substituted = std::move(substituted);
    result.tocs = std::move(tocs);
    result.changelog = std::move(changelog.text);
    result.changelog_source = std::move(changelog.source);
    result.relations = Relations{meta.embedded_libraries, meta.required_dependencies, meta.optional_dependencies,
                                 meta.tools_used};
    // No warning can be added to the result's list through the context or the steps above once
    // this line has run.
    result.warnings = std::move(warnings);
    result.pkgmeta = settings.has_value();
    // Comes last because the record is made from the finished result, including the path and hash
    // of the zip. If it can't be written, the caller gets that error in place of a result.
    SKV_TRY(write_package_record(result));
    return result;
}

}  // namespace skv
