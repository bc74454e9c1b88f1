#pragma once
// Scenario profiles: whole simulated worlds saved under a name, one pretty
// JSON file "{stem}.json" per profile in the data folder's `profiles`
// folder. Every caller passes that folder; nothing here knows another place.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "skv/core/result.h"
#include "skv/core/world_state.h"

namespace skv {

enum class ProfileErrorKind {
    CreateFolder,  // the profiles folder could not be made
    Write,         // the file could not be written; an earlier file is kept
    NotFound,      // no file for the profile name
    Read,          // the file exists but could not be read
    InvalidData,   // not UTF-8, not JSON, or not a world state
};

struct ProfileError {
    ProfileErrorKind kind;
    std::string path;    // the file or folder concerned
    std::string detail;  // the system's or the reader's message, when there is one

    // A whole sentence that quotes the path, such as
    // "The scenario profile '/data/profiles/Raid.json' does not exist."
    std::string text() const;
};

template <class T>
using ProfileResult = Result<T, ProfileError>;

// The file stem of a profile name: its letters and digits in the Unicode
// sense, "-" and "_", in order and case; "custom_profile" when none is left.
// So "My Raid: Test #1" is stored as "MyRaidTest1.json" and "../boss" as
// "boss.json".
std::string profile_file_stem(std::string_view name);

// Writes the world state as "{stem}.json" in the folder (made when missing)
// through a temporary file renamed over any earlier profile, so a failed
// save leaves the earlier file whole. Answers the path written.
ProfileResult<std::filesystem::path> save_scenario_profile(const EngineWorldState& state,
                                                           const std::filesystem::path& folder,
                                                           std::string_view name);

// The names of the profiles in the folder: the stems of its files whose
// extension is "json", sorted by their bytes. A folder that cannot be read
// gives an empty list.
std::vector<std::string> list_scenario_profiles(std::filesystem::path folder);
std::vector<std::string> list_scenario_profiles_at(const std::filesystem::path& folder);

// Reads the profile of that name: the listed file "{name}.json" when the
// name is a plain file name that the folder holds as a file, otherwise the
// file of the name's stem, as a save under that name writes it.
ProfileResult<EngineWorldState> load_scenario_profile(const std::filesystem::path& folder, std::string_view name);

}  // namespace skv
