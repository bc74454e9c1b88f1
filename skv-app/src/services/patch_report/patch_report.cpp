/*
 * Reports what changed between the API documentation of two installed game clients and, if an
 * addon is given, where it uses the changed parts. Reading a client goes from the install to its
 * CASC storage, to the documentation files and to a parsed set, and stops at the first step that
 * fails. The report needs both sets: it diffs them, scans the addon and attaches the uses to the
 * changes. Errors stay structured until text() words them.
 */
#include "skv/app/patch_report/patch_report.h"

#include <fmt/format.h>

#include <utility>

#include "skv/app/common/palette.h"
#include "skv/app/patch_report/addon_use_scan.h"
#include "skv/app/patch_report/api_doc_diff.h"
#include "skv/app/patch_report/api_doc_failures.h"
#include "skv/casc/api_documentation.h"
#include "skv/casc/casc_storage.h"
#include "skv/casc/client_install.h"
#include "skv/casc/install_discovery.h"
#include "skv/core/civil_time.h"
#include "skv/core/client_target.h"
#include "skv/core/utf8_path.h"

namespace skv {

std::string ClientDocsError::text() const {
    switch (kind) {
        case Kind::NotInstalled:
            return fmt::format(
                "{} isn't installed in '{}'. Install it from the Battle.net launcher (pick it in World of Warcraft's "
                "game version menu), then run the report again.",
                label, install_path);
        case Kind::NoInstall:
            return fmt::format("No World of Warcraft install found at '{}': {}", install_path, detail);
        case Kind::StorageUnopened:
            return fmt::format("{}'s game files couldn't be opened: {}", label, detail);
        case Kind::NoDocumentation:
            return fmt::format("{} has no API documentation: {}", label, detail);
        case Kind::DocumentationUnreadable:
            return fmt::format("{}'s API documentation couldn't be read: {}", label, detail);
    }
    // Reached only by a value outside the enum, as each named kind returns above.
    return {};
}

// One line per client that couldn't be read, with no trailing line feed.
std::string PatchReportError::text() const {
    std::string out;
    for (const ClientDocsError& read : reads) {
        if (!out.empty()) out += '\n';
        out += read.text();
    }
    return out;
}

Result<ClientApiDocs, ClientDocsError> read_client_api_docs(std::string_view install_path, std::string_view client_key) {
    const std::string label = client_display_name(client_key);
    // Copies the label and path into the error, which outlives the view passed in.
    auto fail = [&](ClientDocsError::Kind kind, std::string detail) {
        return unexpected(ClientDocsError{kind, label, std::string(install_path), std::move(detail)});
    };

    auto install = resolve_client_install(path_from_utf8(install_path), client_key);
    if (!install) {
        // Kept apart from other install errors because its message tells the user how to install
        // the client.
        if (install.error().kind == ClientInstallError::Kind::ClientNotInstalled) {
            return fail(ClientDocsError::Kind::NotInstalled, {});
        }
        return fail(ClientDocsError::Kind::NoInstall, install.error().text());
    }
    auto storage = open_casc_storage(install->data_folder, install->build_key);
    if (!storage) return fail(ClientDocsError::Kind::StorageUnopened, storage.error().text());
    auto files = load_api_documentation(*storage);
    if (!files) return fail(ClientDocsError::Kind::NoDocumentation, files.error().text());

    std::vector<lua::ApiDocFile> doc_files;
    doc_files.reserve(files->files.size());
    // Moves the texts out of `files`, so afterwards only its failures may still be used.
    for (auto& [path, text] : files->files) doc_files.push_back({path, std::move(text)});
    auto docs = lua::collect_api_documentation(doc_files);
    if (!docs) return fail(ClientDocsError::Kind::DocumentationUnreadable, docs.error());
    // Files that couldn't be loaded don't fail the read; they join the parser's errors and end up
    // among the report's failures.
    api_doc_failure_lines(std::move(files->failures), docs->errors);

    return ClientApiDocs{std::string(client_key), label, install->version, std::move(*docs)};
}

Result<PatchReport, PatchReportError> build_patch_report(std::string_view install_path, std::string_view from_key,
                                                         std::string_view to_key,
                                                         std::optional<PatchReportAddon> addon) {
    auto from = read_client_api_docs(install_path, from_key);
    auto to = read_client_api_docs(install_path, to_key);
    // Both clients are read before either is checked, so one run names every problem.
    if (!from || !to) {
        PatchReportError error;
        if (!from) error.reads.push_back(std::move(from).error());
        if (!to) error.reads.push_back(std::move(to).error());
        return unexpected(std::move(error));
    }

    PatchReport report;
    report.changes = diff_api_docs(from->docs, to->docs);
    // Without an addon the scan stays empty: attaching then finds no uses and files_scanned keeps
    // its initial value.
    AddonUseScan scan;
    if (addon) scan = scan_addon_uses(addon->folder);
    attach_api_uses(report.changes, from->docs, to->docs, scan.index);

    // Must come before the labels are moved into the report below.
    for (const std::string& problem : from->docs.errors) report.failures.push_back(from->label + ": " + problem);
    for (const std::string& problem : to->docs.errors) report.failures.push_back(to->label + ": " + problem);
    report.from = {std::move(from->target), std::move(from->label), std::move(from->version)};
    report.to = {std::move(to->target), std::move(to->label), std::move(to->version)};
    if (addon) report.addon = std::move(addon->name);
    report.files_scanned = scan.files_scanned;
    return report;
}

// The time fields run from year to second and are padded with zeros, so the names for one pair of
// clients sort by time.
std::string patch_report_file_name(const PatchReport& report, std::uint64_t unix_seconds, std::string_view extension) {
    const CivilTime t = civil_time(unix_seconds);
    return fmt::format("patch-report-{}-{}-{:04}{:02}{:02}-{:02}{:02}{:02}.{}", report.from.target, report.to.target,
                       t.year, t.month, t.day, t.hour, t.minute, t.second, extension);
}

// A rename shares the colour of a change, which is also the fallback for a value outside the enum.
Rgba change_colour(ApiChangeType::Kind kind) {
    switch (kind) {
        case ApiChangeType::Kind::Added:
            return palette::kSuccess;
        case ApiChangeType::Kind::Removed:
            return palette::kError;
        case ApiChangeType::Kind::Renamed:
        case ApiChangeType::Kind::Changed:
            return palette::kWarning;
    }
    return palette::kWarning;
}

}  // namespace skv
