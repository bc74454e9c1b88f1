/*
 * Turns package and check results into JSON, as text, as values for a larger document, or as a
 * file beside the zip. The text and value forms share one writer, and each public function that
 * takes a result refuses paths that aren't valid UTF-8. The file is written through
 * write_file_replacing, which hands over a temporary name of its own for every call.
 */
#include "skv/app/package/package_records.h"

#include <fmt/format.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "skv/app/package/package_records_json.h"
#include "skv/app/settings/settings_enums_json.h"
#include "skv/core/files.h"
#include "skv/core/json_text_reader.h"
#include "skv/core/json_value.h"
#include "skv/core/unicode_text.h"
#include "skv/core/utf8_path.h"

namespace skv {

namespace fs = std::filesystem;

// A pair is stored as an array of exactly two strings, such as ["a", "b"]; one or three items are
// an error, not cut or padded. The overload below keeps the same rule for JSON that is already
// parsed.
JsonResult<TextPair> JsonKind<TextPair>::read(JsonTextReader& reader) {
    std::vector<std::string> items = SKV_TRY(JsonKind<std::vector<std::string>>::read(reader));
    if (items.size() != 2) return unexpected(JsonError{"expected a pair of strings"});
    return TextPair{std::move(items[0]), std::move(items[1])};
}

JsonResult<TextPair> JsonKind<TextPair>::read(const JsonValue& value) {
    std::vector<std::string> items = SKV_TRY(JsonKind<std::vector<std::string>>::read(value));
    if (items.size() != 2) return unexpected(JsonError{"expected a pair of strings"});
    return TextPair{std::move(items[0]), std::move(items[1])};
}

void JsonKind<TextPair>::write(JsonWriter& writer, const TextPair& pair) {
    writer.begin_array();
    writer.write_string(pair.first);
    writer.write_string(pair.second);
    writer.end_array();
}

namespace {

constexpr const char* kInvalidPath = "path contains invalid UTF-8 characters";

// The zip without externals is optional, so its path counts only when there is one.
bool package_paths_valid(const PackageResult& result) {
    if (!unicode::is_valid_utf8(result.zip.path)) return false;
    return !result.nolib || unicode::is_valid_utf8(result.nolib->path);
}

// A row without a report has no path to check and passes.
bool check_paths_valid(const CheckSummary& summary) {
    if (!unicode::is_valid_utf8(summary.zip)) return false;
    for (const ClientCheckResult& row : summary.targets)
        if (row.report && !unicode::is_valid_utf8(*row.report)) return false;
    return true;
}

// Goes through the written text and parses it again, so a value put into a larger document has the
// same fields as the JSON written on its own.
Result<JsonValue, std::string> as_value(const std::string& text) {
    JsonResult<JsonValue> value = parse_json_text(text);
    if (!value) return unexpected(value.error().message);
    return std::move(value).value();
}

}  // namespace

Result<std::string, std::string> write_package_json(const PackageResult& result) {
    if (!package_paths_valid(result)) return unexpected(std::string(kInvalidPath));
    return write_json_pretty(result);
}

Result<fs::path, std::string> write_check_json(const CheckSummary& summary) {
    // Only the last extension is replaced: "Foo-1.2.zip" gives "Foo-1.2.check.json" in the same
    // folder.
    fs::path path = path_from_utf8(summary.zip).replace_extension("check.json");
    if (!check_paths_valid(summary)) return unexpected(std::string(kInvalidPath));
    Result<void, std::string> written = write_file_replacing(path, write_json_pretty(summary));
    if (!written) {
        return unexpected(fmt::format("SKV couldn't write {}: {}", preferred_utf8_of_path(path), written.error()));
    }
    return path;
}

Result<JsonValue, std::string> serialize_package_result(const PackageResult& result) {
    if (!package_paths_valid(result)) return unexpected(std::string(kInvalidPath));
    return as_value(write_json_pretty(result));
}

Result<JsonValue, std::string> serialize_check_summary(const CheckSummary& summary) {
    if (!check_paths_valid(summary)) return unexpected(std::string(kInvalidPath));
    return as_value(write_json_pretty(summary));
}

Result<void, std::string> write_file_replacing(const fs::path& path, std::string_view bytes) {
    // The process id keeps two processes apart and the counter two calls within one, threads
    // included, so no two running writers share a temporary file.
    static std::atomic<unsigned> counter{0};
    fs::path temporary = path;
    // The suffix is added to the file name itself, as in "Foo.check.json.tmp-4242-0", so the
    // temporary file lies in the target's folder.
    temporary += fmt::format(".tmp-{}-{}", getpid(), counter.fetch_add(1));
    auto replaced = replace_file_bytes(path, bytes, {.temporary = temporary});
    if (!replaced) return unexpected(std::move(replaced.error().message));
    return {};
}

}  // namespace skv
