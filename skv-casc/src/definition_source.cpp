#include "skv/casc/definition_source.h"

#include <fmt/format.h>

#include <system_error>

#include "install_text.h"
#include "skv/core/json_text_reader.h"
#include "skv/core/json_value.h"
#include "skv/core/files.h"
#include "skv/core/ascii_text.h"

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

}  // namespace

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
    if (auto failed = source.failed_downloads.find(relative_path); failed != source.failed_downloads.end()) {
        return unexpected(failed->second);
    }
    auto fetched = (*source.fetch)(relative_path);
    if (!fetched) {
        CascError error = CascError::db2_definition(
            fmt::format("downloading {} from WoWDBDefs failed: {}", relative_path, fetched.error()));
        source.failed_downloads.emplace(std::string(relative_path), error);
        return unexpected(std::move(error));
    }
    Bytes bytes(fetched->begin(), fetched->end());
    if (check) {
        if (auto usable = check(bytes); !usable) {
            source.failed_downloads.emplace(std::string(relative_path), usable.error());
            return unexpected(std::move(usable.error()));
        }
    }
    keep_file(path, *fetched);
    source.downloaded.emplace_back(relative_path);
    return bytes;
}

}  // namespace skv
