#include "skv/addon_loader/load_order.h"

#include <algorithm>

#include "skv/core/ascii_text.h"

namespace skv {

namespace {

// Dependencies the game gives its own addons without naming them in the .toc.
std::vector<std::string_view> implied_dependencies(const AddonEntry& entry) {
    if (entry.origin == AddonOrigin::Blizzard && entry.name == "Blizzard_UnitFrame") return {"Blizzard_AuraContainer"};
    return {};
}

std::vector<std::string> dependencies_of(const AddonEntry& entry) {
    std::vector<std::string> dependencies = entry.required_deps;
    dependencies.insert(dependencies.end(), entry.optional_deps.begin(), entry.optional_deps.end());
    for (std::string_view implied : implied_dependencies(entry)) dependencies.emplace_back(implied);
    return dependencies;
}

const AddonEntry* entry_by_key(const AddonRegistry& registry, std::string_view name) {
    auto found = registry.addons.find(std::string(name));
    return found == registry.addons.end() ? nullptr : &found->second;
}

std::optional<std::string> state_of(const AddonRegistry& registry, const AddonEntry& entry,
                                    std::optional<std::uint32_t> compared_interface) {
    if (!entry.enabled || entry.origin == AddonOrigin::Blizzard) return std::nullopt;
    if (compared_interface) {
        std::vector<std::uint32_t> versions = interface_versions(entry);
        bool reaches = std::any_of(versions.begin(), versions.end(),
                                   [&](std::uint32_t version) { return version >= *compared_interface; });
        if (!reaches) return "INTERFACE_VERSION";
    }
    for (const auto& name : entry.required_deps) {
        if (ascii::starts_with_ignoring_case(name, "blizzard_")) continue;
        const AddonEntry* dependency = find_addon(registry, name);
        if (!dependency) return "DEP_MISSING";
        if (!dependency->enabled) return "DEP_DISABLED";
        if (dependency->load_state) {
            std::string_view reason = *dependency->load_state;
            if (reason.starts_with("DEP_")) reason.remove_prefix(4);
            return "DEP_" + std::string(reason);
        }
    }
    return std::nullopt;
}

bool keep_for_startup(const AddonEntry& entry) {
    if (!entry.enabled || entry.load_state) return false;
    if (!entry.load_on_demand) return true;
    // Such an addon loads only its bootstrap files at start.
    return entry.origin == AddonOrigin::Blizzard && !entry.bootstrap_files.empty();
}

// A Blizzard addon loads with the load-on-demand Blizzard addons it depends
// on, as the client loads them, whole: its code uses theirs from its first
// line. `order` has every addon after its dependencies, so walking it
// backwards meets each addon after all that depend on it.
void load_blizzard_dependencies_at_start(AddonRegistry& registry, const std::vector<std::string>& order) {
    std::set<std::string> needed;
    for (auto name = order.rbegin(); name != order.rend(); ++name) {
        AddonEntry& entry = registry.addons.at(*name);
        if (entry.origin != AddonOrigin::Blizzard || !entry.enabled) continue;
        if (entry.load_on_demand) {
            if (!needed.contains(entry.name)) continue;
            entry.load_on_demand = false;
        }
        for (const std::string& dependency : dependencies_of(entry)) {
            const AddonEntry* found = find_addon(registry, dependency);
            if (found && found->origin == AddonOrigin::Blizzard) needed.insert(found->name);
        }
    }
}

// The client's passes over its addons at start: Blizzard_FrameXML with the
// addons it names (the frames everything else builds on), the secure
// environment's addons, the other LoadFirst ones (Blizzard_EnvironmentCleanup
// among them, which strips what the secure ones use), the rest of
// Blizzard's, then everyone else's.
int load_pass_of(const AddonEntry& entry) {
    if (entry.origin != AddonOrigin::Blizzard) return 4;
    if (entry.name == "Blizzard_FrameXML") return 0;
    if (entry.load_first && entry.secure_environment) return 1;
    if (entry.load_first) return 2;
    return 3;
}

}  // namespace

const AddonEntry* find_addon(const AddonRegistry& registry, std::string_view name) {
    if (const AddonEntry* exact = entry_by_key(registry, name)) return exact;
    for (const auto& [key, entry] : registry.addons) {
        if (ascii::equals_ignoring_case(entry.name, name)) return &entry;
    }
    return nullptr;
}

void visit_dependencies(const AddonRegistry& registry, std::string_view name, std::set<std::string>& visited,
                        std::vector<std::string>& order) {
    // An explicit stack instead of recursion: a dependency chain read from
    // addon folders can be as long as the folder has addons.
    struct Frame {
        std::string name;
        std::vector<std::string> dependencies;
        std::size_t next = 0;
    };
    std::vector<Frame> stack;
    auto enter = [&](std::string_view entered) {
        if (!visited.insert(std::string(entered)).second) return;
        const AddonEntry* entry = entry_by_key(registry, entered);
        if (!entry) return;
        stack.push_back({std::string(entered), dependencies_of(*entry), 0});
    };

    enter(name);
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.dependencies.size()) {
            order.push_back(std::move(top.name));
            stack.pop_back();
            continue;
        }
        const AddonEntry* dependency = find_addon(registry, top.dependencies[top.next++]);
        if (dependency) enter(dependency->name);
    }
}

void compute_load_states(AddonRegistry& registry, std::optional<std::uint32_t> client_interface,
                         bool ignore_versions) {
    std::set<std::string> visited;
    std::vector<std::string> order;
    for (const auto& [key, entry] : registry.addons) visit_dependencies(registry, key, visited, order);
    load_blizzard_dependencies_at_start(registry, order);

    std::optional<std::uint32_t> compared_interface = ignore_versions ? std::nullopt : client_interface;
    for (const auto& name : order) {
        AddonEntry& entry = registry.addons.at(name);
        entry.load_state = state_of(registry, entry, compared_interface);
    }
}

std::vector<std::string> load_order(const AddonRegistry& registry) {
    std::vector<std::string> keys;
    for (const auto& [key, entry] : registry.addons) keys.push_back(key);
    std::stable_sort(keys.begin(), keys.end(), [&](const std::string& a, const std::string& b) {
        return load_pass_of(registry.addons.at(a)) < load_pass_of(registry.addons.at(b));
    });

    std::set<std::string> visited;
    std::vector<std::string> order;
    for (const auto& key : keys) visit_dependencies(registry, key, visited, order);
    std::erase_if(order, [&](const std::string& name) { return !keep_for_startup(registry.addons.at(name)); });
    return order;
}

}  // namespace skv
