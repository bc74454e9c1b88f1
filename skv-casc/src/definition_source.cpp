#include "skv/casc/definition_source.h"

#include <fmt/format.h>

#include <system_error>

#include "install_text.h"
#include "skv/core/ascii_text.h"
#include "skv/core/civil_time.h"
#include "skv/core/files.h"
#include "skv/core/json_text_reader.h"
#include "skv/core/json_value.h"
#include "skv/core/json_writer.h"
#include "skv/core/unicode_text.h"

namespace skv {

namespace fs = std::filesystem;

namespace {

fs::path local_path(const fs::path& folder, std::string_view relative) {
    fs::path path = folder;
    while (true) {
        const std::size_t slash = relative.find('/');
        // The paths are the program's own, but a piece never climbs out of the folder.
        const std::string_view piece = relative.substr(0, slash);
        if (!piece.empty() && piece != "." && piece != "..") path /= install_text::path_from_text(piece);
        if (slash == std::string_view::npos) break;
        relative.remove_prefix(slash + 1);
    }
    return path;
}

// Definitions and the manifest are small texts; a kept copy past the common
// bound is treated as missing and fetched again.
std::optional<Bytes> read_kept_file(const fs::path& path) {
    auto bytes = read_file_at_most(path, kMaxWholeFileBytes);
    if (!bytes) return std::nullopt;
    return Bytes(bytes->begin(), bytes->end());
}

// Keeps a downloaded file; a reader of the folder sees either the old file or
// the whole new one. Failures are the caller's to ignore.
void keep_file(const fs::path& path, const std::string& bytes) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) return;
    (void)replace_file_bytes(path, bytes);
}

using Clock = std::chrono::system_clock;

// The record names a few dozen paths at most.
constexpr std::uintmax_t kMaxFailureRecordBytes = std::uintmax_t{1} << 20;

std::uint64_t unix_seconds(Clock::time_point time) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
    return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

// The remembered failures whose retry time has not come. A record damaged
// anywhere, or naming a retry time further ahead than any run could have
// set, is ignored whole: a bad record must never keep a download from being
// asked for longer than the retry delay.
std::map<std::string, FailedDefinitionDownload, std::less<>> read_failure_record(const fs::path& path,
                                                                                 Clock::time_point now) {
    using Failures = std::map<std::string, FailedDefinitionDownload, std::less<>>;
    auto text = read_file_at_most(path, kMaxFailureRecordBytes);
    if (!text) return {};
    auto json = parse_json_text(*text);
    if (!json || !json->is_object()) return {};
    const JsonValue* list = json->as_object().find("failed_downloads");
    if (!list || !list->is_array()) return {};
    const std::uint64_t latest = unix_seconds(now + kDefinitionRetryDelay);
    Failures failures;
    for (const JsonValue& entry : list->as_array()) {
        if (!entry.is_object()) return {};
        const JsonValue* relative_path = entry.as_object().find("path");
        const JsonValue* reason = entry.as_object().find("reason");
        const JsonValue* retry_after = entry.as_object().find("retry_after");
        if (!relative_path || !relative_path->is_string() || !reason || !reason->is_string() || !retry_after ||
            retry_after->kind() != JsonValue::Kind::Unsigned || retry_after->as_unsigned() > latest) {
            return {};
        }
        const Clock::time_point retry{std::chrono::seconds(static_cast<std::int64_t>(retry_after->as_unsigned()))};
        if (retry <= now) continue;
        failures.insert_or_assign(relative_path->as_string(), FailedDefinitionDownload{reason->as_string(), retry});
    }
    return failures;
}

// Rewrites the record from the source's failures, or removes it when none
// is left. A record that can't be written only costs a download next run.
void write_failure_record(const DefinitionSource& source) {
    std::error_code ec;
    if (source.failed_downloads.empty()) {
        fs::remove(source.failure_record, ec);
        return;
    }
    JsonWriter writer;
    writer.begin_object();
    writer.key("failed_downloads");
    writer.begin_array();
    for (const auto& [relative_path, failure] : source.failed_downloads) {
        writer.begin_object();
        writer.key("path");
        writer.write_string(relative_path);
        writer.key("reason");
        writer.write_string(failure.reason);
        writer.key("retry_after");
        writer.write_unsigned(unix_seconds(failure.retry_after));
        writer.end_object();
    }
    writer.end_array();
    writer.end_object();
    fs::create_directories(source.failure_record.parent_path(), ec);
    (void)replace_file_bytes(source.failure_record, writer.text() + "\n");
}

// The detail of a failed download's error; a remembered failure says when
// it is asked again.
CascError failure_error(const DefinitionSource& source, const FailedDefinitionDownload& failure) {
    if (source.failure_record.empty()) return CascError::db2_definition(failure.reason);
    return CascError::db2_definition(
        fmt::format("{}; it is tried again after {}", failure.reason, retry_time_text(failure.retry_after)));
}

// The detail a failure is remembered by.
std::string failure_reason(const CascError& error) {
    return error.kind == CascErrorKind::Db2Definition ? error.value : error.text();
}

}  // namespace

std::optional<std::chrono::system_clock::time_point> definitions_retry_time(const DefinitionSource& source) {
    std::optional<Clock::time_point> earliest;
    for (const auto& [relative_path, failure] : source.failed_downloads) {
        if (!earliest || failure.retry_after < *earliest) earliest = failure.retry_after;
    }
    return earliest;
}

bool is_failed_download_problem(const DefinitionSource& source, std::string_view problem) {
    for (const auto& [relative_path, failure] : source.failed_downloads) {
        const std::string error = ": " + failure_error(source, failure).text();
        if (problem.size() > error.size() && problem.ends_with(error)) return true;
    }
    return false;
}

std::string retry_time_text(std::chrono::system_clock::time_point time) {
    const CivilTime t = civil_time(unix_seconds(time));
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02} UTC", t.year, t.month, t.day, t.hour, t.minute);
}

std::map<std::string, std::uint32_t> parse_definitions_manifest(const JsonValue& array) {
    std::map<std::string, std::uint32_t> ids;
    if (!array.is_array()) return ids;
    for (const JsonValue& element : array.as_array()) {
        if (!element.is_object()) continue;
        const JsonValue* name = element.as_object().find("tableName");
        const JsonValue* id = element.as_object().find("db2FileDataID");
        if (!name || !id || !name->is_string() || id->kind() != JsonValue::Kind::Unsigned) continue;
        ids.insert_or_assign(ascii::lowered(name->as_string()), static_cast<std::uint32_t>(id->as_unsigned()));
    }
    return ids;
}

namespace {

std::string_view text_of(const Bytes& bytes) {
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace

std::optional<std::uint32_t> manifest_file_data_id(DefinitionSource& source, std::string_view table_name) {
    if (!source.manifest) {
        std::optional<JsonValue> manifest;
        // Only a manifest that reads as a JSON array is kept, so a cut-off
        // download is fetched again rather than read back on every run.
        const DefinitionCheck reads_as_array = [&](const Bytes& bytes) -> Result<void, CascError> {
            auto json = parse_json_text(text_of(bytes));
            if (!json) return unexpected(CascError::db2_definition("manifest.json is not JSON: " + json.error().text()));
            if (!json->is_array()) return unexpected(CascError::db2_definition("manifest.json is not a JSON array"));
            manifest = std::move(*json);
            return {};
        };
        if (!fetch_definition_file(source, "manifest.json", false, reads_as_array)) return std::nullopt;
        source.manifest = parse_definitions_manifest(*manifest);
    }
    const auto found = source.manifest->find(ascii::lowered(table_name));
    if (found == source.manifest->end()) return std::nullopt;
    return found->second;
}

Result<Bytes, CascError> fetch_definition_file(DefinitionSource& source, std::string_view relative_path,
                                               bool refresh, const DefinitionCheck& check) {
    const fs::path path = local_path(source.folder, relative_path);
    std::optional<CascError> kept_fault;
    if (!refresh) {
        if (auto kept = read_kept_file(path)) {
            if (!check) return std::move(*kept);
            auto usable = check(*kept);
            if (usable) return std::move(*kept);
            kept_fault = std::move(usable.error());
        }
    }
    if (!source.fetch) {
        // A damaged kept copy says more than "downloading is off".
        if (kept_fault) return unexpected(std::move(*kept_fault));
        return unexpected(CascError::db2_definition(fmt::format("{} is not in {} and downloading is off",
                                                                relative_path,
                                                                install_text::path_text(source.folder))));
    }
    if (!source.failure_record.empty() && !source.failure_record_read) {
        source.failure_record_read = true;
        source.failed_downloads.merge(read_failure_record(source.failure_record, source.now));
    }
    if (auto failed = source.failed_downloads.find(relative_path); failed != source.failed_downloads.end()) {
        return unexpected(failure_error(source, failed->second));
    }
    const auto remember = [&](std::string_view reason) {
        // The transport's text may not be UTF-8, and the record must read back.
        const FailedDefinitionDownload& failure =
            source.failed_downloads
                .insert_or_assign(std::string(relative_path),
                                  FailedDefinitionDownload{unicode::utf8_lossy(reason),
                                                           source.now + kDefinitionRetryDelay})
                .first->second;
        if (!source.failure_record.empty()) write_failure_record(source);
        return failure_error(source, failure);
    };
    auto fetched = (*source.fetch)(relative_path);
    if (!fetched) {
        return unexpected(
            remember(fmt::format("downloading {} from WoWDBDefs failed: {}", relative_path, fetched.error())));
    }
    Bytes bytes(fetched->begin(), fetched->end());
    if (check) {
        if (auto usable = check(bytes); !usable) return unexpected(remember(failure_reason(usable.error())));
    }
    // A download that failed on an earlier run and was due again leaves the record.
    if (std::error_code ec; !source.failure_record.empty() && fs::exists(source.failure_record, ec)) {
        write_failure_record(source);
    }
    keep_file(path, *fetched);
    source.downloaded.emplace_back(relative_path);
    return bytes;
}

}  // namespace skv
