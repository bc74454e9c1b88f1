/*
 * Names developer log categories and conflict findings and writes them as JSON. Both are variants,
 * and the index of the held alternative picks the name from a table. An alternative whose fields
 * are written becomes an object with the name as its one key; the others become a plain string.
 */
#include "skv/core/dev_log_category.h"

#include <array>

#include "skv/core/dev_log_category_json.h"
#include "skv/core/json_writer.h"

namespace skv {

namespace {

// The order must follow the alternatives of DevLogCategory::Value. The array size catches a name
// too many at compile time, but a missing one leaves an empty name at the end.
constexpr std::array<std::string_view, std::variant_size_v<DevLogCategory::Value>> kCategoryNames = {
    "Engine",  "Workspace",    "HotReload", "Event", "UnimplementedApiWarning",
    "CSkvLog", "ChatMirrored", "LuaError",  "UiDefinitionWarning",
};

// The order must follow the alternatives of ConflictFinding::Value in the same way.
constexpr std::array<std::string_view, std::variant_size_v<ConflictFinding::Value>> kFindingNames = {
    "CleanUpgrade", "SilentHashMismatch", "GlobalPollution"};

// {"Name": {"field": "text", ...}} for a value that carries fields.
void write_tagged(JsonWriter& writer, std::string_view name,
                  std::initializer_list<std::pair<std::string_view, const std::string*>> fields) {
    writer.begin_object();
    writer.key(name);
    writer.begin_object();
    for (const auto& [key, value] : fields) {
        writer.key(key);
        writer.write_string(*value);
    }
    writer.end_object();
    writer.end_object();
}

}  // namespace

std::string_view DevLogCategory::name() const { return kCategoryNames[value.index()]; }

std::string_view ConflictFinding::name() const { return kFindingNames[value.index()]; }

// The detail's meaning depends on the kind: the offending addon for HASH_MISMATCH, the source
// location for any kind not named here, and dropped for UPGRADE.
ConflictFinding conflict_finding_from_kind(std::string_view kind, std::string detail) {
    if (kind == "UPGRADE") return ConflictFinding{ConflictFinding::CleanUpgrade{}};
    if (kind == "HASH_MISMATCH") return ConflictFinding{ConflictFinding::SilentHashMismatch{std::move(detail)}};
    return ConflictFinding{ConflictFinding::GlobalPollution{std::move(detail)}};
}

void JsonKind<DevLogCategory>::write(JsonWriter& writer, const DevLogCategory& category) {
    if (const auto* warning = std::get_if<DevLogCategory::UnimplementedApiWarning>(&category.value)) {
        write_tagged(writer, category.name(),
                     {{"api_name", &warning->api_name},
                      {"caller_source", &warning->caller_source},
                      {"default_return", &warning->default_return}});
    } else if (const auto* ui = std::get_if<DevLogCategory::UiDefinitionWarning>(&category.value)) {
        // Gives {"UiDefinitionWarning": {"source_location": "..."}}, while a category such as
        // Engine is written as just "Engine".
        write_tagged(writer, category.name(), {{"source_location", &ui->source_location}});
    } else {
        writer.write_string(category.name());
    }
}

// A clean upgrade has no fields to write, so it takes the plain string form in the last branch.
void JsonKind<ConflictFinding>::write(JsonWriter& writer, const ConflictFinding& finding) {
    if (const auto* mismatch = std::get_if<ConflictFinding::SilentHashMismatch>(&finding.value)) {
        write_tagged(writer, finding.name(), {{"offending_addon", &mismatch->offending_addon}});
    } else if (const auto* pollution = std::get_if<ConflictFinding::GlobalPollution>(&finding.value)) {
        write_tagged(writer, finding.name(), {{"source_location", &pollution->source_location}});
    } else {
        writer.write_string(finding.name());
    }
}

}  // namespace skv
