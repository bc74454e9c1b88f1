#include "skv/lua/world/world_accessors.h"

#include <fmt/format.h>

#include "skv/lua/vm/lua_snippet.h"

namespace skv::lua {

std::vector<std::string> take_printed_lines(World& world) { return world.take_printed_lines(); }

std::vector<VmLogRecord> take_pending_log_records(World& world) { return world.take_pending_log_records(); }

void set_client_version(World& world, std::optional<std::string> version) {
    world.stores().client_version.replace(std::move(version));
}

std::optional<std::string> read_client_version(World& world) { return world.stores().client_version.copy(); }

void set_imported_cvars(World& world, TextMap cvars) { world.set_imported_cvars(std::move(cvars)); }

std::string ScenarioSwitchError::text() const {
    switch (kind) {
        case Kind::NoProfiles: return "this run has no scenario profiles";
        case Kind::Unreadable:
            return fmt::format("couldn't load the scenario {} from {}: {}", quote_lua_string(scenario), profile_path,
                               reason);
    }
    return reason;
}

}  // namespace skv::lua
