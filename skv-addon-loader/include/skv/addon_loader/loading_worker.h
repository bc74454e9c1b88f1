#pragma once
// Load plans built off the UI thread. The loading worker builds the plans of
// a load's addons in load order and sends each over a channel while the UI
// thread runs the plans it already has. Plans of Blizzard addons don't change
// while the same install stays mounted, so a plan cache shared by every load
// keeps them. The on-demand planner lets the Lua world plan a Blizzard addon
// that addon code loads later.

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/addon_loader/addon_discovery.h"
#include "skv/addon_loader/channel.h"
#include "skv/addon_loader/load_plan.h"

namespace skv {

struct OnDemandSteps {
    std::vector<LoadStep> steps;
    std::vector<std::string> errors;
};

// Plans of enabled Blizzard entries by exact addon name, and the steps of
// Blizzard's load-on-demand addons by name and whether the bootstrap files
// were left out. The mutex is held for a look-up or an insert only, never
// while a plan is built. The install's Blizzard .toc entries are kept beside
// them, under their own lock.
struct PlanCache {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<const AddonLoadPlan>> plans;
    std::map<std::pair<std::string, bool>, std::shared_ptr<const OnDemandSteps>, std::less<>> on_demand_steps;
    BlizzardTocCache tocs;
};

// Forgets every plan; called when another install is applied.
void clear_plan_cache(PlanCache& cache);

// The plan of a registry entry, from the cache for an enabled Blizzard entry
// (built and cached on a miss), built afresh for every other entry. Nothing
// when the entry has no plan.
std::shared_ptr<const AddonLoadPlan> plan_for_addon(const AddonRegistry& registry, PlanCache& cache,
                                                    std::string_view name);

// One addon's result: its plan (nothing: skip it) and the time spent on it.
struct PlanMessage {
    std::string addon;
    std::shared_ptr<const AddonLoadPlan> plan;
    std::chrono::nanoseconds spent{0};
};

// Plans every name in order and sends one message per name; stops at the
// first send that finds the receiver gone. The sender is dropped at the end,
// which disconnects the channel.
void loading_worker(std::vector<std::string> order, AddonRegistry registry, std::shared_ptr<PlanCache> cache,
                    ChannelSender<PlanMessage> sender);

// Starts loading_worker on a thread of its own, which is not joined: it ends
// after its last message or once the returned receiver is dropped.
ChannelReceiver<PlanMessage> start_loading_worker(std::vector<std::string> order, AddonRegistry registry,
                                                  std::shared_ptr<PlanCache> cache);

// Plans the Blizzard addons that Lua code loads after start-up, from the
// install's file source. Given a plan cache, it keeps their steps there:
// UIParent loads the same addons at every login, and reading and parsing
// their files again was a fifth of the login events of a reload.
class OnDemandPlanner {
public:
    explicit OnDemandPlanner(std::shared_ptr<AddonFileSource> install_source,
                             std::shared_ptr<PlanCache> cache = nullptr)
        : install_source_(std::move(install_source)), cache_(std::move(cache)) {}

    // The names to load for the addon, its dependencies first; nothing when
    // the install lacks the addon.
    std::optional<std::vector<std::string>> order(std::string_view name) const;

    // The addon's steps and XML errors (files that can't be read are not
    // reported); nothing when the install lacks the addon.
    std::shared_ptr<const OnDemandSteps> steps(std::string_view name, bool leave_out_bootstrap_files) const;

private:
    std::shared_ptr<AddonFileSource> install_source_;
    std::shared_ptr<PlanCache> cache_;
};

// A planner over the registry's install source that keeps its steps in the
// cache, or nothing without an install source.
std::shared_ptr<const OnDemandPlanner> make_on_demand_planner(const AddonRegistry& registry,
                                                              std::shared_ptr<PlanCache> cache = nullptr);

}  // namespace skv
