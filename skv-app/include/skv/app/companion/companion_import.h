#pragma once
// The import of the companion's recordings at each mount: what the client's
// SavedVariables hold for the mounted client, judged against this build and
// the mounted build, turned into the values the World's recorded stores
// take, with one dev-log line per step.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "skv/app/companion/companion_judgement.h"
#include "skv/app/devlog/devlog.h"
#include "skv/app/loading/wtf_import.h"
#include "skv/core/character_record.h"
#include "skv/core/recorded_bindings.h"
#include "skv/core/recorded_values.h"

namespace skv {

namespace lua {
class World;
}

// The game's display as recorded: pixels and the UI scale it implies.
struct ImportedDisplay {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    float ui_scale = 1.0f;
    bool operator==(const ImportedDisplay&) const = default;
};

// What one import gives the World; every field starts empty and is filled
// only from a recording that was read and judged usable.
struct ImportedRecordings {
    std::map<std::string, std::string> cvar_defaults;
    std::map<std::string, EngineValue> engine_values;
    std::map<std::string, double> engine_constants;
    std::map<std::string, std::map<std::string, double>> enums;
    std::map<std::string, std::map<std::string, double>> constant_tables;
    std::map<std::string, std::map<std::string, std::string>> constant_strings;
    std::vector<RecordedLocale> locales;
    std::vector<RecordedLocale> all_locales;
    std::vector<std::string> graphics_apis;
    std::map<std::string, std::string> global_strings;
    std::optional<ImportedDisplay> display;
    std::unordered_map<std::uint32_t, std::vector<RecordedSpecialization>> class_specializations;
    RecordedCalls engine_calls;
    std::optional<std::map<std::string, EngineValue>> static_constants;
    std::optional<RecordedSpellDiminish> spell_diminish;
};

ImportedRecordings empty_recordings();

enum class DataTypeStateKind { Current, OutOfDate, Unreadable, NotRecorded };

struct DataTypeState {
    DataTypeStateKind kind = DataTypeStateKind::NotRecorded;
    // The out-of-date reason or the reading error.
    std::string text;
    bool operator==(const DataTypeState&) const = default;
};

// One data type's line in the Settings tab.
struct DataTypeImport {
    std::string name;
    DataTypeState state;
    std::string summary;
    std::optional<std::string> recorded_on;
    std::optional<std::string> note;
    ClientMatch client_match;
};

struct CompanionImportStatus {
    std::string mounted_version;
    std::string mounted_target;
    // "CVar defaults", "Engine values", "Encounter timelines", "Characters",
    // "Key bindings", in this order; empty before the first import.
    std::vector<DataTypeImport> data_types;
    std::optional<std::string> installed_version;
    bool mounted = false;
};

struct CompanionImportInput {
    std::filesystem::path client_folder;
    // The mounted client's version and build joined by a point.
    std::string mounted_version;
    // retail, ptr, xptr, beta or forever.
    std::string mounted_target;
    // Only changes the advice in the messages.
    bool permission_granted = false;
    // The mounted install's documented enums: name -> (value name, integer).
    std::map<std::string, std::vector<std::pair<std::string, std::int64_t>>> documented_enums;
};

struct CompanionImportResult {
    ImportedRecordings recordings;
    CompanionImportStatus status;
    // In byte order of the character keys.
    std::vector<CharacterRecord> recorded_characters;
    std::map<std::string, RecordedBindings> recorded_key_bindings;
};

// The whole import, pushing its lines to the dev log as kind Engine. It
// reads files only and never fails: every problem is one line.
CompanionImportResult import_companion_recordings(const CompanionImportInput& input, DevLog& dev_log);

// The recorded bindings in the form the WTF import starts from.
std::map<std::string, RecordedKeyBindings> wtf_recorded_key_bindings(
    const std::map<std::string, RecordedBindings>& recorded);

// Hands the recordings to the World's recorded stores, in the mount's order.
void apply_imported_recordings(lua::World& world, const ImportedRecordings& recordings);

}  // namespace skv
