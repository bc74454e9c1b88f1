/*
 * Checks the order in which addons load at startup and the reasons some are left out. Tests
 * describe addons as Specs, registry_of turns them into a registry, and load_order lists the names
 * with dependencies ahead of their users. compute_load_states writes its results into the
 * registry, both the load states and changes to load_on_demand, so it has to run before load_order
 * where those matter. Blizzard addons follow their own rules throughout: they lead, and they
 * aren't held back by dependencies or interface versions.
 */
#include "skv/addon_loader/load_order.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace skv {
namespace {

using Names = std::vector<std::string>;

// The defaults describe an enabled workspace addon without dependencies. The tests fill the fields
// by position, so a new field belongs at the end; put in the middle, it would shift the values
// after it.
struct Spec {
    std::string name;
    Names required = {};
    Names optional = {};
    AddonOrigin origin = AddonOrigin::Workspace;
    bool enabled = true;
    std::string interface = "110205";
    bool load_on_demand = false;
    Names bootstrap = {};
    bool load_first = false;
    bool secure_environment = false;
};

AddonRegistry registry_of(const std::vector<Spec>& specs) {
    AddonRegistry registry;
    for (const Spec& spec : specs) {
        AddonEntry entry;
        entry.name = spec.name;
        entry.required_deps = spec.required;
        entry.optional_deps = spec.optional;
        entry.origin = spec.origin;
        entry.enabled = spec.enabled;
        entry.interface = spec.interface;
        entry.load_on_demand = spec.load_on_demand;
        entry.bootstrap_files = spec.bootstrap;
        entry.load_first = spec.load_first;
        entry.secure_environment = spec.secure_environment;
        // Keyed by name, so the order of the specs doesn't matter, and a repeated name would
        // replace the earlier entry.
        registry.addons.insert_or_assign(spec.name, std::move(entry));
    }
    return registry;
}

std::string state(const AddonRegistry& registry, const std::string& name) {
    // An addon with nothing against it has no load state, shown as "(none)". A name missing from
    // the registry throws, which keeps a typo from passing as that.
    return registry.addons.at(name).load_state.value_or("(none)");
}

TEST(LoadOrder, DependenciesComeFirst) {
    EXPECT_EQ(load_order(registry_of({{"A", {"B"}}, {"B"}})), (Names{"B", "A"}));
    // A cycle is cut, not refused: A is visited first and goes to B, whose link back to A is
    // ignored because A is already under way, so B comes out first. Optional dependencies order
    // addons as well, which puts C before A in the next case.
    EXPECT_EQ(load_order(registry_of({{"A", {"B"}}, {"B", {"A"}}})), (Names{"B", "A"}));
    EXPECT_EQ(load_order(registry_of({{"A", {}, {"C"}}, {"B"}, {"C"}})), (Names{"C", "A", "B"}));
    EXPECT_EQ(load_order(registry_of({{"A", {"libstub"}}, {"LibStub"}})), (Names{"LibStub", "A"}));
    EXPECT_TRUE(load_order(AddonRegistry{}).empty());
}

TEST(LoadOrder, FindsAddonsByExactKeyThenIgnoringAsciiCase) {
    AddonRegistry registry = registry_of({{"LIBSTUB"}, {"LibStub"}, {"libstub"}});
    EXPECT_EQ(find_addon(registry, "LibStub")->name, "LibStub");
    // No key is spelled Libstub, and all three match when case is ignored. LIBSTUB is taken, the
    // first in byte order, where capitals sort before small letters.
    EXPECT_EQ(find_addon(registry, "Libstub")->name, "LIBSTUB");
    EXPECT_EQ(find_addon(registry, "Other"), nullptr);
}

TEST(LoadOrder, BlizzardAddonsLeadWithFrameXmlFirst) {
    AddonRegistry registry = registry_of({
        {"Alpha", {"Zeta"}},
        {"Zeta"},
        {"Blizzard_A", {}, {}, AddonOrigin::Blizzard},
        {"Blizzard_FrameXML", {"Blizzard_UnitFrame"}, {}, AddonOrigin::Blizzard},
        {"Blizzard_UnitFrame", {}, {}, AddonOrigin::Blizzard},
        {"Blizzard_AuraContainer", {}, {}, AddonOrigin::Blizzard},
    });
    // Blizzard_AuraContainer leads although no spec asks for it: Blizzard_UnitFrame has an implied
    // dependency on it, and Blizzard_FrameXML requires Blizzard_UnitFrame. Blizzard_A sorts first
    // by name but waits for Blizzard_FrameXML. Zeta precedes Alpha as its dependency.
    EXPECT_EQ(load_order(registry), (Names{"Blizzard_AuraContainer", "Blizzard_UnitFrame", "Blizzard_FrameXML",
                                           "Blizzard_A", "Zeta", "Alpha"}));
}

// The environment cleanup (LoadFirst) strips the mixins the store (LoadFirst
// in the secure environment) builds its frames from, so the store comes
// first though its name sorts after; Blizzard_FrameXML leads them all.
TEST(LoadOrder, LoadFirstAddonsLeadWithTheSecureEnvironmentsFirst) {
    AddonRegistry registry = registry_of({
        {"Blizzard_Aardvark", {}, {}, AddonOrigin::Blizzard},
        {"Blizzard_EnvironmentCleanup", {"Blizzard_FrameXML"}, {}, AddonOrigin::Blizzard, true, "", false, {}, true},
        {"Blizzard_FrameXML", {}, {}, AddonOrigin::Blizzard, true, "", false, {}, true},
        {"Blizzard_SharedXML", {}, {}, AddonOrigin::Blizzard},
        {"Blizzard_StoreUI", {"Blizzard_SharedXML"}, {}, AddonOrigin::Blizzard, true, "", false, {}, true, true},
    });
    // Blizzard_SharedXML isn't LoadFirst itself. It moves ahead because Blizzard_StoreUI requires
    // it, while Blizzard_Aardvark, which nothing here needs, comes last despite its name.
    EXPECT_EQ(load_order(registry), (Names{"Blizzard_FrameXML", "Blizzard_SharedXML", "Blizzard_StoreUI",
                                           "Blizzard_EnvironmentCleanup", "Blizzard_Aardvark"}));
}

TEST(LoadOrder, ImpliedDependencyIsOnlyForBlizzardEntries) {
    AddonRegistry registry = registry_of({{"Blizzard_UnitFrame"}, {"Blizzard_AuraContainer"}});
    EXPECT_EQ(load_order(registry), (Names{"Blizzard_AuraContainer", "Blizzard_UnitFrame"}));
    AddonRegistry workspace = registry_of({{"Blizzard_UnitFrame"}, {"Blizzard_Zed"}});
    // The origin decides the grouping, not the name's prefix: Blizzard_Zed sorts last but leads
    // the other two, which stay workspace addons.
    workspace.addons.at("Blizzard_Zed").origin = AddonOrigin::Blizzard;
    // The copied entry still carries the name Blizzard_UnitFrame, so the next line sets it to
    // match its key.
    workspace.addons.insert_or_assign("Blizzard_AuraContainer", workspace.addons.at("Blizzard_UnitFrame"));
    workspace.addons.at("Blizzard_AuraContainer").name = "Blizzard_AuraContainer";
    EXPECT_EQ(load_order(workspace), (Names{"Blizzard_Zed", "Blizzard_AuraContainer", "Blizzard_UnitFrame"}));
}

TEST(LoadOrder, StartupLeavesOutLoadOnDemandExceptBlizzardBootstrap) {
    AddonRegistry registry = registry_of({
        {"Lazy", {}, {}, AddonOrigin::Workspace, true, "110205", true},
        {"Uses", {"Lazy"}},
        {"Blizzard_Boot", {}, {}, AddonOrigin::Blizzard, true, "", true, {"Init.lua"}},
        {"Blizzard_Lazy", {}, {}, AddonOrigin::Blizzard, true, "", true},
        {"Off", {}, {}, AddonOrigin::Installed, false},
    });
    // Uses is listed although the Lazy it requires is not: leaving out a load-on-demand addon
    // doesn't hold back its users when no states were computed. Blizzard_Boot gets in through its
    // bootstrap file, which Blizzard_Lazy lacks, and Off is disabled.
    EXPECT_EQ(load_order(registry), (Names{"Blizzard_Boot", "Uses"}));
}

TEST(LoadOrder, BlizzardAddonsLoadTheirLoadOnDemandDependenciesWhole) {
    AddonRegistry registry = registry_of({
        {"Blizzard_Starts", {"Blizzard_Lazy"}, {}, AddonOrigin::Blizzard},
        {"Blizzard_Lazy", {}, {"Blizzard_Deeper"}, AddonOrigin::Blizzard, true, "", true, {"Boot.lua"}},
        {"Blizzard_Deeper", {}, {}, AddonOrigin::Blizzard, true, "", true},
        {"Blizzard_Alone", {}, {}, AddonOrigin::Blizzard, true, "", true},
        {"Blizzard_Off", {}, {}, AddonOrigin::Blizzard, false, "", true},
        {"Blizzard_NeedsOff", {"Blizzard_Off"}, {}, AddonOrigin::Blizzard},
        {"Lazy", {}, {}, AddonOrigin::Workspace, true, "110205", true},
        {"Blizzard_NeedsWorkspace", {"Lazy"}, {}, AddonOrigin::Blizzard},
    });
    // Clears load_on_demand on Blizzard addons that a starting Blizzard addon needs, link by link
    // and through optional dependencies too: Blizzard_Starts reaches Blizzard_Lazy, which reaches
    // Blizzard_Deeper. Nothing needs Blizzard_Alone, so it keeps the flag, and so does Lazy, a
    // workspace addon, although Blizzard_NeedsWorkspace requires it.
    compute_load_states(registry, std::nullopt, false);
    EXPECT_FALSE(registry.addons.at("Blizzard_Lazy").load_on_demand);
    EXPECT_FALSE(registry.addons.at("Blizzard_Deeper").load_on_demand);
    EXPECT_TRUE(registry.addons.at("Blizzard_Alone").load_on_demand);
    EXPECT_TRUE(registry.addons.at("Lazy").load_on_demand);
    // Blizzard_NeedsOff still loads although its required addon is disabled and left out.
    EXPECT_EQ(load_order(registry), (Names{"Blizzard_Deeper", "Blizzard_Lazy", "Blizzard_NeedsOff",
                                           "Blizzard_NeedsWorkspace", "Blizzard_Starts"}));
}

TEST(LoadOrder, ComputesDependencyStates) {
    AddonRegistry registry = registry_of({
        {"Missing", {"Nowhere"}},
        {"Optional", {}, {"Nowhere"}},
        {"WantsOff", {"Off"}},
        {"Off", {}, {}, AddonOrigin::Installed, false},
        {"Chain", {"Missing"}},
        {"Blizz", {"blizzard_unitframe", "Blizzard_Anything"}},
        {"LibUser", {"libstub"}},
        {"LibStub"},
        {"Blizzard_Own", {"Nowhere"}, {}, AddonOrigin::Blizzard},
    });
    // A required dependency's trouble passes up the chain: Chain gets DEP_MISSING because Missing
    // lacks Nowhere. A missing optional one does no harm. Off has no state of its own, since being
    // disabled isn't a load state, but it gives WantsOff DEP_DISABLED. Blizz is fine without its
    // two dependencies in the registry, as names starting with Blizzard_ in any letter case count
    // as present.
    compute_load_states(registry, 110205, false);
    EXPECT_EQ(state(registry, "Missing"), "DEP_MISSING");
    EXPECT_EQ(state(registry, "Optional"), "(none)");
    EXPECT_EQ(state(registry, "WantsOff"), "DEP_DISABLED");
    EXPECT_EQ(state(registry, "Off"), "(none)");
    EXPECT_EQ(state(registry, "Chain"), "DEP_MISSING");
    EXPECT_EQ(state(registry, "Blizz"), "(none)");
    EXPECT_EQ(state(registry, "LibUser"), "(none)");
    EXPECT_EQ(state(registry, "Blizzard_Own"), "(none)");
    EXPECT_EQ(load_order(registry), (Names{"Blizzard_Own", "Blizz", "LibStub", "LibUser", "Optional"}));
}

TEST(LoadOrder, ComparesInterfaceVersionsOnlyWhenAsked) {
    AddonRegistry registry = registry_of({
        {"Current", {}, {}, AddonOrigin::Workspace, true, "110200, 110207"},
        {"Old", {}, {}, AddonOrigin::Workspace, true, "110200"},
        {"Empty", {}, {}, AddonOrigin::Workspace, true, ""},
        {"Text", {}, {}, AddonOrigin::Workspace, true, "11.2"},
        {"UsesOld", {"Old"}},
        {"Blizzard_Old", {}, {}, AddonOrigin::Blizzard, true, "1"},
    });
    // One listed version that is new enough will do: Current has 110207 against 110205, while Old
    // stops at 110200. An empty or non-numeric interface fails as well. UsesOld is current itself
    // and gets the DEP_ form of the reason from Old.
    compute_load_states(registry, 110205, false);
    EXPECT_EQ(state(registry, "Current"), "(none)");
    EXPECT_EQ(state(registry, "Old"), "INTERFACE_VERSION");
    EXPECT_EQ(state(registry, "Empty"), "INTERFACE_VERSION");
    EXPECT_EQ(state(registry, "Text"), "INTERFACE_VERSION");
    EXPECT_EQ(state(registry, "UsesOld"), "DEP_INTERFACE_VERSION");
    EXPECT_EQ(state(registry, "Blizzard_Old"), "(none)");

    // With the last argument true, old versions are accepted. The states are worked out afresh, so
    // those set by the call above are gone.
    compute_load_states(registry, 110205, true);
    EXPECT_EQ(state(registry, "Old"), "(none)");
    EXPECT_EQ(state(registry, "UsesOld"), "(none)");
    // Without a client version there is nothing to compare, so even an empty interface passes with
    // the flag off.
    compute_load_states(registry, std::nullopt, false);
    EXPECT_EQ(state(registry, "Empty"), "(none)");
}

TEST(LoadOrder, LongDependencyChainsDoNotExhaustTheStack) {
    std::vector<Spec> specs;
    constexpr int kLength = 200000;
    for (int i = 0; i < kLength; ++i) {
        // Each addon requires the next, A0 needing A1 and so on up to A199999, which needs
        // nothing. Starting at A0, a walk that called itself for each link would go 200000 calls
        // deep, so both functions below have to keep their own stack.
        specs.push_back({fmt::format("A{}", i), i + 1 < kLength ? Names{fmt::format("A{}", i + 1)} : Names{}});
    }
    AddonRegistry registry = registry_of(specs);
    compute_load_states(registry, std::nullopt, false);
    Names order = load_order(registry);
    ASSERT_EQ(order.size(), static_cast<std::size_t>(kLength));
    // The end of the chain loads first and A0, which depends on all the rest, loads last.
    EXPECT_EQ(order.front(), fmt::format("A{}", kLength - 1));
    EXPECT_EQ(order.back(), "A0");
}

}  // namespace
}  // namespace skv
