#pragma once
// The JSON names and field tables of the records in dev_log_category.h, kept apart
// from the records so that only code which reads or writes them compiles
// the record machinery.

#include <string_view>
#include <tuple>

#include "skv/core/dev_log_category.h"
#include "skv/core/json_record.h"

namespace skv {

// Written only: a value without fields as its name, a value with fields as
// an object whose one key is the name and whose value holds the fields.
template <>
struct JsonKind<DevLogCategory> {
    static std::string expected() { return "enum DevLogCategory"; }
    static void write(JsonWriter& writer, const DevLogCategory& category);
};

template <>
struct JsonKind<ConflictFinding> {
    static std::string expected() { return "enum ConflictFinding"; }
    static void write(JsonWriter& writer, const ConflictFinding& finding);
};

template <>
struct JsonFields<ConflictRecord> {
    static constexpr std::string_view kName = "ConflictRecord";
    static auto fields() {
        return std::tuple{json_required("symbol_or_library", &ConflictRecord::symbol_or_library),
                          json_required("minor_version", &ConflictRecord::minor_version),
                          json_required("active_winner_addon", &ConflictRecord::active_winner_addon),
                          json_required("shadowed_addons", &ConflictRecord::shadowed_addons),
                          json_required("finding", &ConflictRecord::finding)};
    }
};

}  // namespace skv
