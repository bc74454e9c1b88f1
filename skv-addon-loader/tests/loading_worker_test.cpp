#include "skv/addon_loader/loading_worker.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <thread>

#include "fake_install.h"
#include "temp_folder.h"

namespace skv {
namespace {

namespace fs = std::filesystem;
using testing::FakeInstall;
using testing::TempFolder;

AddonEntry blizzard_entry(const std::string& name) {
    AddonEntry entry;
    entry.name = name;
    entry.folder = fs::path("Interface") / "AddOns" / name;
    entry.toc_path = entry.folder / (name + ".toc");
    entry.files = {"code.lua"};
    entry.origin = AddonOrigin::Blizzard;
    entry.enabled = true;
    return entry;
}

struct Fixture {
    TempFolder workspace;
    std::shared_ptr<FakeInstall> install = std::make_shared<FakeInstall>();
    AddonRegistry registry;
    std::shared_ptr<PlanCache> cache = std::make_shared<PlanCache>();

    Fixture() {
        install->add("Interface/AddOns/Blizzard_One/code.lua", "one()");
        registry.install_source = install;
        registry.addons["Blizzard_One"] = blizzard_entry("Blizzard_One");

        workspace.write("MyAddon/code.lua", "first()");
        AddonEntry mine;
        mine.name = "MyAddon";
        mine.folder = workspace.path() / "MyAddon";
        mine.toc_path = mine.folder / "MyAddon.toc";
        mine.files = {"code.lua"};
        mine.origin = AddonOrigin::Workspace;
        mine.enabled = true;
        registry.addons["MyAddon"] = mine;

        AddonEntry off = mine;
        off.name = "Disabled";
        off.enabled = false;
        registry.addons["Disabled"] = off;
    }

    std::vector<PlanMessage> run_worker(std::vector<std::string> order) {
        ChannelReceiver<PlanMessage> receiver = start_loading_worker(std::move(order), registry, cache);
        std::vector<PlanMessage> messages;
        while (auto message = receiver.receive()) messages.push_back(std::move(*message));
        EXPECT_TRUE(receiver.disconnected());
        return messages;
    }
};

TEST(LoadingWorker, SendsOnePlanPerNameInOrder) {
    Fixture fixture;
    std::vector<PlanMessage> messages = fixture.run_worker({"Blizzard_One", "Disabled", "Unknown", "MyAddon"});
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0].addon, "Blizzard_One");
    ASSERT_TRUE(messages[0].plan);
    EXPECT_EQ(messages[0].plan->steps.at(0).code, "one()");
    EXPECT_EQ(messages[1].addon, "Disabled");
    EXPECT_FALSE(messages[1].plan);
    EXPECT_FALSE(messages[2].plan);
    ASSERT_TRUE(messages[3].plan);
    EXPECT_EQ(messages[3].plan->steps.at(0).code, "first()");
}

TEST(LoadingWorker, ReusesBlizzardPlansAndRebuildsWorkspacePlans) {
    Fixture fixture;
    std::vector<PlanMessage> first = fixture.run_worker({"Blizzard_One", "MyAddon"});
    fixture.workspace.write("MyAddon/code.lua", "changed()");
    std::vector<PlanMessage> second = fixture.run_worker({"Blizzard_One", "MyAddon"});
    EXPECT_EQ(first[0].plan, second[0].plan);
    EXPECT_EQ(second[1].plan->steps.at(0).code, "changed()");

    clear_plan_cache(*fixture.cache);
    std::vector<PlanMessage> third = fixture.run_worker({"Blizzard_One"});
    EXPECT_NE(third[0].plan, first[0].plan);

    // Without an install source a Blizzard entry has no plan.
    fixture.registry.install_source.reset();
    clear_plan_cache(*fixture.cache);
    EXPECT_FALSE(plan_for_addon(fixture.registry, *fixture.cache, "Blizzard_One"));
}

// An install whose reads wait until the test opens a gate.
class GatedInstall final : public AddonFileSource {
public:
    std::string debug_description() const override { return "GatedInstall"; }
    fs::path resolve(const fs::path& root, std::string_view relative) const override {
        return normalising_join(root, relative);
    }
    std::optional<std::string> read_text(const fs::path&) const override {
        std::unique_lock lock(mutex_);
        ++reads_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
        return "code()";
    }
    bool exists(const fs::path&) const override { return true; }
    GameType game_type() const override { return GameType::Mainline; }
    bool is_beta_or_ptr() const override { return false; }

    void wait_for_reads(int count) const {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return reads_ >= count; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    int reads() const {
        std::lock_guard lock(mutex_);
        return reads_;
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    mutable int reads_ = 0;
    bool open_ = false;
};

TEST(LoadingWorker, StopsAfterOneMorePlanOnceTheReceiverIsGone) {
    auto install = std::make_shared<GatedInstall>();
    AddonRegistry registry;
    registry.install_source = install;
    std::vector<std::string> order;
    for (int i = 0; i < 5; ++i) {
        std::string name = "Blizzard_" + std::to_string(i);
        registry.addons[name] = blizzard_entry(name);
        order.push_back(name);
    }
    auto cache = std::make_shared<PlanCache>();
    {
        ChannelReceiver<PlanMessage> receiver = start_loading_worker(order, registry, cache);
        install->wait_for_reads(1);
    }
    install->open();
    // The worker holds the only other reference to the cache until it ends.
    for (int i = 0; i < 500 && cache.use_count() > 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(cache.use_count(), 1);
    EXPECT_EQ(install->reads(), 1);
}

TEST(OnDemandPlanner, AnswersFromTheInstall) {
    auto install = std::make_shared<FakeInstall>();
    install->add("Interface/AddOns/Blizzard_Lod/Blizzard_Lod.toc",
                 "## LoadOnDemand: 1\n## RequiredDeps: Blizzard_Base\n[Bootstrap]boot.lua\nmain.lua\nmissing.lua\n"
                 "bad.xml\n")
        .add("Interface/AddOns/Blizzard_Lod/boot.lua", "boot()")
        .add("Interface/AddOns/Blizzard_Lod/main.lua", "main()")
        .add("Interface/AddOns/Blizzard_Lod/bad.xml", "<Ui>")
        .add("Interface/AddOns/Blizzard_Base/Blizzard_Base.toc", "base.lua\n");
    AddonRegistry registry;
    EXPECT_FALSE(make_on_demand_planner(registry));
    registry.install_source = install;
    auto planner = make_on_demand_planner(registry);
    ASSERT_TRUE(planner);

    // Its bootstrap lines keep it in the order, after its dependency.
    EXPECT_EQ(planner->order("Blizzard_Lod"), (std::vector<std::string>{"Blizzard_Base", "Blizzard_Lod"}));
    EXPECT_EQ(planner->order("Blizzard_Nope"), std::nullopt);
    EXPECT_EQ(planner->steps("Blizzard_Nope", false), nullptr);

    auto steps = planner->steps("Blizzard_Lod", true);
    ASSERT_TRUE(steps);
    ASSERT_EQ(steps->steps.size(), 1u);
    EXPECT_EQ(steps->steps[0].code, "main()");
    ASSERT_EQ(steps->errors.size(), 1u);
    EXPECT_TRUE(steps->errors[0].starts_with("XML error in Blizzard_Lod/bad.xml")) << steps->errors[0];
    EXPECT_EQ(planner->steps("Blizzard_Lod", false)->steps.size(), 2u);
}

// The steps of an on-demand addon are read once per install: a planner made
// for a later load over the same cache answers the same steps without a
// read, each form (bootstrap files in or out) is kept apart, and clearing
// the cache (another install) reads again.
TEST(OnDemandPlanner, KeepsStepsInThePlanCacheAcrossPlanners) {
    auto install = std::make_shared<FakeInstall>();
    install->add("Interface/AddOns/Blizzard_Lod/Blizzard_Lod.toc", "## LoadOnDemand: 1\n[Bootstrap]boot.lua\nmain.lua\n")
        .add("Interface/AddOns/Blizzard_Lod/boot.lua", "boot()")
        .add("Interface/AddOns/Blizzard_Lod/main.lua", "main()");
    AddonRegistry registry;
    registry.install_source = install;
    auto cache = std::make_shared<PlanCache>();

    auto first = make_on_demand_planner(registry, cache)->steps("Blizzard_Lod", false);
    ASSERT_TRUE(first);
    const int reads = install->reads;
    auto again = make_on_demand_planner(registry, cache)->steps("Blizzard_Lod", false);
    EXPECT_EQ(again, first);
    EXPECT_EQ(install->reads, reads);

    auto without_bootstrap = make_on_demand_planner(registry, cache)->steps("Blizzard_Lod", true);
    ASSERT_TRUE(without_bootstrap);
    ASSERT_EQ(without_bootstrap->steps.size(), 1u);
    EXPECT_EQ(without_bootstrap->steps[0].code, "main()");
    EXPECT_EQ(first->steps.size(), 2u);

    clear_plan_cache(*cache);
    const int before_clear = install->reads;
    auto reread = make_on_demand_planner(registry, cache)->steps("Blizzard_Lod", false);
    ASSERT_TRUE(reread);
    EXPECT_NE(reread, first);
    EXPECT_GT(install->reads, before_clear);
    EXPECT_EQ(make_on_demand_planner(registry, cache)->steps("Blizzard_Nope", false), nullptr);
}

}  // namespace
}  // namespace skv
