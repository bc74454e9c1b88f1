/*
 * Checks how decide_enabled_addons sets the enabled flag of registry entries from their origin and
 * default, the loadout in effect, a map of changes and a map of choices. Each test builds a small
 * registry through registry_with, runs the decision and reads the flags back. The decision writes
 * into the registry it is given, so every loadout tried gets a registry of its own.
 */
#include "skv/addon_loader/addon_enable.h"

#include <gtest/gtest.h>

namespace skv {
namespace {

// Fills default_enabled but leaves enabled at the value AddonEntry starts with, so a test that
// needs another starting flag sets it afterwards. A name given twice keeps its last entry.
AddonRegistry registry_with(std::initializer_list<std::tuple<const char*, AddonOrigin, bool>> entries) {
    AddonRegistry registry;
    for (const auto& [name, origin, default_enabled] : entries) {
        AddonEntry entry;
        entry.name = name;
        entry.origin = origin;
        entry.default_enabled = default_enabled;
        registry.addons.insert_or_assign(name, std::move(entry));
    }
    return registry;
}

LoadoutInEffect character(std::optional<std::map<std::string, bool>> addons_txt) {
    return {LoadoutInEffect::Kind::Character, std::move(addons_txt), std::nullopt};
}

LoadoutInEffect saved(std::optional<std::vector<std::string>> names) {
    return {LoadoutInEffect::Kind::Saved, std::nullopt, std::move(names)};
}

// A name that isn't registered makes at() throw, so a misspelt name fails the test.
bool enabled(const AddonRegistry& registry, const char* name) { return registry.addons.at(name).enabled; }

TEST(AddonEnable, WorkspaceAddonsLoadUnderEveryLoadout) {
    const LoadoutInEffect loadouts[] = {character(std::nullopt), {LoadoutInEffect::Kind::All, {}, {}},
                                        {LoadoutInEffect::Kind::Workspace, {}, {}}, saved(std::nullopt),
                                        saved(std::vector<std::string>{"Other"})};
    for (const auto& loadout : loadouts) {
        AddonRegistry registry = registry_with(
            {{"Mine", AddonOrigin::Workspace, false}, {"Over", AddonOrigin::WorkspaceOverride, false}});
        // Mine is turned off by a change and Over by a choice, and both default to off, yet both
        // must come out enabled.
        decide_enabled_addons(registry, loadout, {{"Mine", false}}, {{"Over", false}});
        EXPECT_TRUE(enabled(registry, "Mine"));
        EXPECT_TRUE(enabled(registry, "Over"));
    }
}

TEST(AddonEnable, BlizzardAddonsKeepTheirOwnFlag) {
    AddonRegistry registry = registry_with({{"Blizzard_On", AddonOrigin::Blizzard, true},
                                            {"Blizzard_Off", AddonOrigin::Blizzard, true}});
    registry.addons.at("Blizzard_On").enabled = true;
    // Blizzard_Off defaults to on and has a change to on, but its enabled flag was not set
    // beforehand and must stay off.
    decide_enabled_addons(registry, {LoadoutInEffect::Kind::Workspace, {}, {}}, {{"Blizzard_Off", true}}, {});
    EXPECT_TRUE(enabled(registry, "Blizzard_On"));
    EXPECT_FALSE(enabled(registry, "Blizzard_Off"));
}

TEST(AddonEnable, InstalledAddonsFollowChangesChoicesThenLoadout) {
    // The keys are lower case while the registry names are not, so a match needs case folding, and
    // "ölfass" needs it beyond ASCII.
    std::map<std::string, bool> addons_txt = {{"listedoff", false}, {"listedon", true}, {"ölfass", true}};
    AddonRegistry registry = registry_with({
        {"ListedOff", AddonOrigin::Installed, true},
        {"ListedOn", AddonOrigin::Installed, false},
        {"Unlisted", AddonOrigin::Installed, false},
        {"UnlistedDefault", AddonOrigin::Installed, true},
        {"ÖLFASS", AddonOrigin::Installed, false},
        {"Chosen", AddonOrigin::Installed, true},
        {"ChangedByCode", AddonOrigin::Installed, false},
    });
    registry.addons.at("ChangedByCode").enabled = false;
    // A change beats a choice, and a choice beats the loadout: ListedOff is off in the list and
    // off by choice, but its change to on wins. UnlistedDefault has none of these and falls back
    // to its default.
    decide_enabled_addons(registry, character(addons_txt), {{"ListedOff", true}, {"ChangedByCode", true}},
                          {{"Chosen", false}, {"ListedOff", false}});
    EXPECT_TRUE(enabled(registry, "ListedOff"));
    EXPECT_TRUE(enabled(registry, "ListedOn"));
    EXPECT_FALSE(enabled(registry, "Unlisted"));
    EXPECT_TRUE(enabled(registry, "UnlistedDefault"));
    EXPECT_TRUE(enabled(registry, "ÖLFASS"));
    EXPECT_FALSE(enabled(registry, "Chosen"));
    EXPECT_TRUE(enabled(registry, "ChangedByCode"));
}

// The addon defaults to on, so each false below comes from the loadout. A character without any
// list gives false, unlike a list that merely omits the addon.
TEST(AddonEnable, LoadoutKindsDecideUnchangedInstalledAddons) {
    struct Case { LoadoutInEffect loadout; bool my_addon; };
    const Case cases[] = {
        {character(std::nullopt), false},
        {{LoadoutInEffect::Kind::All, {}, {}}, true},
        {{LoadoutInEffect::Kind::Workspace, {}, {}}, false},
        {saved(std::vector<std::string>{"MyAddon"}), true},
        {saved(std::vector<std::string>{"Other"}), false},
        {saved(std::nullopt), false},
    };
    for (const Case& c : cases) {
        AddonRegistry registry = registry_with({{"myaddon", AddonOrigin::Installed, true}});
        decide_enabled_addons(registry, c.loadout, {}, {});
        EXPECT_EQ(enabled(registry, "myaddon"), c.my_addon) << static_cast<int>(c.loadout.kind);
    }
}

TEST(AddonEnable, CompanionAddonNeverLoadsFromTheClientFolder) {
    AddonRegistry registry = registry_with({{"skv_companion", AddonOrigin::Installed, true}});
    // Loadout, default, change and choice all say on, and the name alone still keeps the addon
    // off.
    decide_enabled_addons(registry, {LoadoutInEffect::Kind::All, {}, {}}, {{"skv_companion", true}},
                          {{"skv_companion", true}});
    EXPECT_FALSE(enabled(registry, "skv_companion"));
}

}  // namespace
}  // namespace skv
