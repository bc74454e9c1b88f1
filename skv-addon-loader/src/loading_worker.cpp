/*
 * Builds addon load plans ahead of their use on a detached thread and sends them, in the given
 * order, through a channel. The worker calls plan_for_addon for each name; that function and
 * OnDemandPlanner look in a PlanCache first and store what they build there. The cache is shared
 * between threads, so its maps are touched only under its mutexes, and plans are handed out as
 * shared pointers to const.
 */
#include "skv/addon_loader/loading_worker.h"

#include <thread>

namespace skv {

// The two mutexes are taken one after the other, never together, so no lock order arises between
// them. Plans already handed out live on through their shared pointers.
void clear_plan_cache(PlanCache& cache) {
    {
        std::lock_guard lock(cache.mutex);
        cache.plans.clear();
        cache.on_demand_steps.clear();
    }
    std::lock_guard lock(cache.tocs.mutex);
    cache.tocs.entries.clear();
    cache.tocs.source.reset();
}

std::shared_ptr<const AddonLoadPlan> plan_for_addon(const AddonRegistry& registry, PlanCache& cache,
                                                    std::string_view name) {
    auto found = registry.addons.find(std::string(name));
    // Only enabled addons of Blizzard origin go through the cache; for others the plan is built
    // anew on every call.
    const bool cacheable =
        found != registry.addons.end() && found->second.origin == AddonOrigin::Blizzard && found->second.enabled;
    if (cacheable) {
        std::lock_guard lock(cache.mutex);
        auto cached = cache.plans.find(std::string(name));
        if (cached != cache.plans.end()) return cached->second;
    }

    // Planning runs with no lock held, so a slow plan doesn't block other users of the cache.
    std::optional<AddonLoadPlan> plan = plan_registered_addon(registry, name);
    if (!plan) return nullptr;
    auto shared = std::make_shared<const AddonLoadPlan>(std::move(*plan));
    if (cacheable) {
        // Another thread may have built the same plan meanwhile; the later
        // insert wins and both are equal.
        std::lock_guard lock(cache.mutex);
        cache.plans.insert_or_assign(std::string(name), shared);
    }
    return shared;
}

void loading_worker(std::vector<std::string> order, AddonRegistry registry, std::shared_ptr<PlanCache> cache,
                    ChannelSender<PlanMessage> sender) {
    for (std::string& name : order) {
        const auto started = std::chrono::steady_clock::now();
        std::shared_ptr<const AddonLoadPlan> plan = plan_for_addon(registry, *cache, name);
        const auto spent = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                                               started);
        // A failed send ends the worker early, leaving the remaining names unplanned.
        if (!sender.send(PlanMessage{std::move(name), std::move(plan), spent})) return;
    }
}

ChannelReceiver<PlanMessage> start_loading_worker(std::vector<std::string> order, AddonRegistry registry,
                                                  std::shared_ptr<PlanCache> cache) {
    auto [sender, receiver] = make_channel<PlanMessage>();
    // The thread is detached, so it must own all it uses: everything is moved into the closure and
    // nothing refers to the caller's frame.
    std::thread([order = std::move(order), registry = std::move(registry), cache = std::move(cache),
                 sender = std::move(sender)]() mutable {
        // The thread's edge: a failure here (memory exhausted) ends the
        // worker, the channel disconnects, and the load builds the remaining
        // plans on its own thread.
        try {
            loading_worker(std::move(order), std::move(registry), std::move(cache), std::move(sender));
        } catch (...) {
        }
    }).detach();
    // A structured binding isn't moved implicitly on return, hence the explicit move.
    return std::move(receiver);
}

std::optional<std::vector<std::string>> OnDemandPlanner::order(std::string_view name) const {
    return on_demand_load_order(install_source_, name);
}

std::shared_ptr<const OnDemandSteps> OnDemandPlanner::steps(std::string_view name,
                                                            bool leave_out_bootstrap_files) const {
    // The flag is part of the key because the same addon has different steps with and without its
    // bootstrap files.
    std::pair<std::string, bool> key{std::string(name), leave_out_bootstrap_files};
    if (cache_) {
        std::lock_guard lock(cache_->mutex);
        auto cached = cache_->on_demand_steps.find(key);
        if (cached != cache_->on_demand_steps.end()) return cached->second;
    }
    std::optional<AddonLoadPlan> plan = plan_blizzard_addon(*install_source_, name, leave_out_bootstrap_files);
    if (!plan) return nullptr;
    auto steps = std::make_shared<const OnDemandSteps>(OnDemandSteps{std::move(plan->steps), std::move(plan->errors)});
    if (cache_) {
        std::lock_guard lock(cache_->mutex);
        cache_->on_demand_steps.insert_or_assign(std::move(key), steps);
    }
    return steps;
}

std::shared_ptr<const OnDemandPlanner> make_on_demand_planner(const AddonRegistry& registry,
                                                              std::shared_ptr<PlanCache> cache) {
    if (!registry.install_source) return nullptr;
    return std::make_shared<const OnDemandPlanner>(registry.install_source, std::move(cache));
}

}  // namespace skv
