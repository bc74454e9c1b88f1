#pragma once
// The World operations on its shared stores that the application calls: the
// two drains the VM pump runs after every call into the Lua world, and the
// setters the mounted-install step runs. Each takes one store's lock at a
// time and only for the moment it reads or changes it.

#include <optional>
#include <string>
#include <vector>

#include "skv/lua/world/world.h"

namespace skv::lua {

// Every line printed since the last call, oldest first; the queue is left empty.
std::vector<std::string> take_printed_lines(World& world);

// Every diagnostic record queued since the last call, oldest first.
std::vector<VmLogRecord> take_pending_log_records(World& world);

// Replaces the mounted client's version text (none: no install).
void set_client_version(World& world, std::optional<std::string> version);
std::optional<std::string> read_client_version(World& world);

// Replaces the imported CVars, keyed by lower-cased name, and forgets the
// session CVars.
void set_imported_cvars(World& world, TextMap cvars);

// Why the World's scenario switch refuses to load a scenario. An
// unreadable profile names the file it looked for, not only the profiles
// folder: a name's file is its stem (the name without its punctuation), so
// the folder alone wouldn't say which file was missing; and the name is
// quoted, since a name may hold blanks and a colon.
struct ScenarioSwitchError {
    enum class Kind { NoProfiles, Unreadable };

    Kind kind = Kind::NoProfiles;
    std::string scenario;
    std::string profile_path;
    std::string reason;

    static ScenarioSwitchError no_profiles() { return {}; }
    static ScenarioSwitchError unreadable(std::string scenario, std::string profile_path, std::string reason) {
        return {Kind::Unreadable, std::move(scenario), std::move(profile_path), std::move(reason)};
    }
    std::string text() const;
};

}  // namespace skv::lua
