/*
 * Binds the package and check records to JSON: each JsonFields specialization pairs key names with
 * member pointers, and JsonKind<TextPair> covers string pairs, which have no named members to
 * list. The tables nest by type, with PackageResult and CheckSummary as the two outermost records.
 * A record member without an entry in its table has no key in the JSON. The key strings are
 * independent of the C++ member names, so renaming a member leaves the format alone, while editing
 * a string changes it.
 */
#pragma once
// The JSON names and field tables of the records in package_records.h, kept apart
// from the records so that only code which reads or writes them compiles
// the record machinery.

#include <string_view>
#include <tuple>

#include "skv/app/package/package_records.h"
#include "skv/core/json_record.h"

namespace skv {

// TextPair is an alias, so this applies to every std::pair of two std::strings. It stands before
// the tables because a specialization must be declared before anything instantiates the template
// for that type; left_out, tocs, not_loading and failures are vectors of it.
template <>
struct JsonKind<TextPair> {
    static std::string expected() { return "a pair of strings"; }
    // Takes the pair from JSON text through the reader; the overload below takes it from a value
    // already built. Both must accept the shape that write produces, or a pair would read back by
    // one route and not the other.
    static JsonResult<TextPair> read(JsonTextReader& reader);
    static JsonResult<TextPair> read(const JsonValue& value);
    static void write(JsonWriter& writer, const TextPair& pair);
};

// Serves both PackageResult::zip and PackageResult::nolib, so a changed key here changes both
// objects.
template <>
struct JsonFields<ZipRecord> {
    static constexpr std::string_view kName = "ZipRecord";
    static auto fields() {
        return std::tuple{json_required("path", &ZipRecord::path), json_required("sha256", &ZipRecord::sha256),
                          json_required("size", &ZipRecord::size)};
    }
};

template <>
struct JsonFields<FileRecord> {
    static constexpr std::string_view kName = "FileRecord";
    static auto fields() {
        return std::tuple{json_required("path", &FileRecord::path), json_required("source", &FileRecord::source),
                          json_required("size", &FileRecord::size),
                          json_required("filtered", &FileRecord::filtered)};
    }
};

// The version member is a std::optional, yet it is listed with json_required like its neighbours.
template <>
struct JsonFields<ExternalRecord> {
    static constexpr std::string_view kName = "ExternalRecord";
    static auto fields() {
        return std::tuple{json_required("path", &ExternalRecord::path), json_required("url", &ExternalRecord::url),
                          json_required("from", &ExternalRecord::from),
                          json_required("version", &ExternalRecord::version)};
    }
};

// The four members share one type, so a key paired with the wrong pointer would still compile and
// silently swap two lists.
template <>
struct JsonFields<Relations> {
    static constexpr std::string_view kName = "Relations";
    static auto fields() {
        return std::tuple{json_required("embedded_libraries", &Relations::embedded_libraries),
                          json_required("required_dependencies", &Relations::required_dependencies),
                          json_required("optional_dependencies", &Relations::optional_dependencies),
                          json_required("tools_used", &Relations::tools_used)};
    }
};

// staged_files has no entry on purpose: it holds the packaged files' bytes, which stay in memory
// for the check. A new member needs a line here to reach the JSON.
template <>
struct JsonFields<PackageResult> {
    static constexpr std::string_view kName = "PackageResult";
    static auto fields() {
        return std::tuple{json_required("name", &PackageResult::name),
                          json_required("version", &PackageResult::version),
                          json_required("release_type", &PackageResult::release_type),
                          json_required("zip", &PackageResult::zip),
                          json_required("nolib", &PackageResult::nolib),
                          json_required("files", &PackageResult::files),
                          json_required("left_out", &PackageResult::left_out),
                          json_required("externals", &PackageResult::externals),
                          json_required("substituted", &PackageResult::substituted),
                          json_required("tocs", &PackageResult::tocs),
                          json_required("changelog", &PackageResult::changelog),
                          json_required("changelog_source", &PackageResult::changelog_source),
                          json_required("relations", &PackageResult::relations),
                          json_required("warnings", &PackageResult::warnings),
                          json_required("pkgmeta", &PackageResult::pkgmeta)};
    }
};

// not_loading is the one field in these tables listed with json_defaulted. install_not_mounted has
// no entry, so the JSON carries that case only through the reason in error.
template <>
struct JsonFields<ClientCheckResult> {
    static constexpr std::string_view kName = "ClientCheckResult";
    static auto fields() {
        return std::tuple{json_required("target", &ClientCheckResult::target),
                          json_required("label", &ClientCheckResult::label),
                          json_required("build", &ClientCheckResult::build),
                          json_required("success", &ClientCheckResult::success),
                          json_required("passed", &ClientCheckResult::passed),
                          json_required("failed", &ClientCheckResult::failed),
                          json_required("load_errors", &ClientCheckResult::load_errors),
                          json_defaulted("not_loading", &ClientCheckResult::not_loading),
                          json_required("failures", &ClientCheckResult::failures),
                          json_required("report", &ClientCheckResult::report),
                          json_required("error", &ClientCheckResult::error)};
    }
};

// checked is stored as its own number, not derived from targets: with three targets and checked at
// 2, the table hands over both as they stand.
template <>
struct JsonFields<CheckSummary> {
    static constexpr std::string_view kName = "CheckSummary";
    static auto fields() {
        return std::tuple{json_required("zip", &CheckSummary::zip), json_required("sha256", &CheckSummary::sha256),
                          json_required("version", &CheckSummary::version),
                          json_required("checked", &CheckSummary::checked),
                          json_required("loadout", &CheckSummary::loadout),
                          json_required("targets", &CheckSummary::targets)};
    }
};

}  // namespace skv
