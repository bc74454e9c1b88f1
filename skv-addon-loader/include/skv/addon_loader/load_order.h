#pragma once
// Load states and the dependency order of the addons that load at start.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "skv/addon_loader/addon_discovery.h"

namespace skv {

// The entry whose key is the name, else the first entry in key order whose
// name equals it with ASCII case ignored.
const AddonEntry* find_addon(const AddonRegistry& registry, std::string_view name);

// Sets every entry's load_state: nothing, "INTERFACE_VERSION", "DEP_MISSING",
// "DEP_DISABLED" or "DEP_" and a dependency's own reason. Interface numbers
// are compared only with a client number and without ignore_versions.
void compute_load_states(AddonRegistry& registry, std::optional<std::uint32_t> client_interface,
                         bool ignore_versions);

// The names of the addons that load at start, each after its dependencies,
// Blizzard's first with Blizzard_FrameXML leading.
std::vector<std::string> load_order(const AddonRegistry& registry);

// Depth-first walk in post-order: appends the name after every dependency it
// reaches that is not visited yet. A cycle ends where it meets a visited name.
void visit_dependencies(const AddonRegistry& registry, std::string_view name, std::set<std::string>& visited,
                        std::vector<std::string>& order);

}  // namespace skv
