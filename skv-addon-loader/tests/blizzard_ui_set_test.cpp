/*
 * Checks which Blizzard addons are registered for a client and how single pieces of its UI are
 * planned from an install. The set comes from the .toc files when the install can list its addons,
 * and otherwise from fixed lists per game type, with the absent ones reported. The planning tests
 * cover project constants, the secure environment and shared utilities, each with a notice that
 * says what is lacking and what follows from it. FakeInstall holds the files in memory, so every
 * test spells out the whole layout it depends on.
 */
#include "skv/addon_loader/blizzard_ui_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "fake_install.h"
#include "skv/addon_loader/load_order.h"

namespace skv {
namespace {

using testing::FakeInstall;

TEST(BlizzardUiSet, ListsTheGamesAddonsForTheClient) {
    std::vector<std::string> core = blizzard_core_addons(GameType::Mainline);
    std::vector<std::string> on_demand = blizzard_on_demand_addons(GameType::Mainline);
    // The counts and the end names pin the fixed lists, so adding or removing an addon there means
    // changing these numbers and those of the missing-addons test.
    EXPECT_EQ(core.size(), 113u);
    EXPECT_EQ(on_demand.size(), 81u);
    EXPECT_EQ(core.front(), "Blizzard_UIParent");
    EXPECT_EQ(core.back(), "Blizzard_ZoneAbility");
    EXPECT_EQ(on_demand.front(), "Blizzard_AchievementUI");
    EXPECT_EQ(on_demand.back(), "Blizzard_WowSurveyUI");
    // A set drops duplicates, so equal sizes prove that no core addon is listed twice.
    EXPECT_EQ(std::set<std::string>(core.begin(), core.end()).size(), core.size());

    std::vector<std::string> forever_core = blizzard_core_addons(GameType::Forever);
    std::vector<std::string> forever_on_demand = blizzard_on_demand_addons(GameType::Forever);
    // Compares just the tail, where the names expected of the Forever client stand; the rest of
    // its lists isn't checked here.
    EXPECT_EQ(std::vector<std::string>(forever_core.end() - 3, forever_core.end()),
              (std::vector<std::string>{"Blizzard_Statistics", "Blizzard_HardcoreUI", "Blizzard_QuestTimer"}));
    EXPECT_EQ(std::vector<std::string>(forever_on_demand.end() - 2, forever_on_demand.end()),
              (std::vector<std::string>{"Blizzard_GroupFinder_VanillaStyle", "Blizzard_LegacySystem"}));
}

TEST(BlizzardUiSet, NamesTheCoreListsMissingAddonsFirst) {
    // This install isn't made enumerable, so registration works from the fixed lists.
    // Blizzard_Extra is on neither list and gets registered because Blizzard_UIParent requires it,
    // which makes three addons with Blizzard_Calendar.
    auto install = std::make_shared<FakeInstall>();
    install->add("Interface/AddOns/Blizzard_UIParent/Blizzard_UIParent.toc", "## RequiredDeps: Blizzard_Extra\n")
        .add("Interface/AddOns/Blizzard_Extra/Blizzard_Extra.toc", "")
        .add("Interface/AddOns/Blizzard_Calendar/Blizzard_Calendar.toc", "## LoadOnDemand: 1\n");
    AddonRegistry registry;
    BlizzardUiSetRegistration registration = register_blizzard_ui_set(registry, install, GameType::Mainline);
    EXPECT_EQ(registry.addons.size(), 3u);
    EXPECT_EQ(registry.install_source, install);
    // Of 113 core addons one is present, and of 81 on-demand addons one is present, leaving 112
    // and 80. The core names come first, so index 112 is the first missing on-demand addon.
    ASSERT_EQ(registration.missing.size(), 112u + 80u);
    EXPECT_EQ(registration.missing.front(), "Blizzard_UnitFrame");
    EXPECT_EQ(registration.missing[112], "Blizzard_AchievementUI");
    ASSERT_TRUE(registration.notice);
    EXPECT_TRUE(registration.notice->starts_with("Blizzard UI: the install has no Blizzard_UnitFrame, Blizzard_ActionBar, "))
        << *registration.notice;
    EXPECT_TRUE(registration.notice->ends_with(", Blizzard_WowSurveyUI addon(s); they aren't loaded."));
}

// An install that lists its addons loads what their .toc files let the
// client load, not the fixed lists.
TEST(BlizzardUiSet, DecidesTheSetFromTheInstallsTocFiles) {
    auto install = std::make_shared<FakeInstall>();
    const auto toc = [&](const std::string& folder, const std::string& file, const std::string& text) {
        install->add("Interface/AddOns/" + folder + "/" + file, text);
    };
    toc("Blizzard_Plain", "Blizzard_Plain.toc", "## RequiredDeps: Blizzard_Shared\nPlain.lua\n");
    toc("Blizzard_Shared", "Blizzard_Shared.toc", "## AllowLoad: Both\n## AllowLoadGameType: standard\n");
    // The plain file says load on demand and the Mainline file doesn't. Blizzard_Game is expected
    // among the addons loaded at start, so the file for the client's flavour replaces the plain
    // one.
    toc("Blizzard_Game", "Blizzard_Game.toc", "## LoadOnDemand: 1\n");
    toc("Blizzard_Game", "Blizzard_Game_Mainline.toc", "## AllowLoad: Game\n## AllowLoadGameType: mainline\n");
    toc("Blizzard_Later", "Blizzard_Later.toc", "## LoadOnDemand: 1\n## AllowLoad: Game\n");
    // From here on every folder must be left out: Glue is not the game, classic and wowlabs are
    // other game types, the beta addon needs a beta or PTR client, and the last folder has no .toc
    // at all.
    toc("Blizzard_Login", "Blizzard_Login.toc", "## AllowLoad: Glue\n");
    toc("Blizzard_Classic", "Blizzard_Classic.toc", "## AllowLoadGameType: classic\n");
    toc("Blizzard_Labs", "Blizzard_Labs.toc", "## AllowLoad: Game\n## AllowLoadGameType: wowlabs\n");
    toc("Blizzard_Beta", "Blizzard_Beta.toc", "## OnlyBetaAndPTR: 1\n");
    toc("Blizzard_NoToc", "Readme.txt", "");
    // Lets the addon folders be listed, without which the lists can't be built from .toc files.
    install->enumerable();

    std::optional<BlizzardUiLists> lists = blizzard_ui_lists_from_tocs(install);
    ASSERT_TRUE(lists);
    // The names come out in alphabetical order, not in the order they were added above.
    EXPECT_EQ(lists->at_start, (std::vector<std::string>{"Blizzard_Game", "Blizzard_Plain", "Blizzard_Shared"}));
    EXPECT_EQ(lists->on_demand, (std::vector<std::string>{"Blizzard_Later"}));
    // Read through a cache, and again from it, the lists are the same.
    BlizzardTocCache cache;
    for (int pass = 0; pass < 2; ++pass) {
        std::optional<BlizzardUiLists> cached = blizzard_ui_lists_from_tocs(install, &cache);
        ASSERT_TRUE(cached);
        EXPECT_EQ(cached->at_start, lists->at_start);
        EXPECT_EQ(cached->on_demand, lists->on_demand);
        // The count is the same after both passes, so the second one adds no entries to the cache.
        EXPECT_EQ(cache.entries.size(), 9u);
    }

    AddonRegistry registry;
    BlizzardUiSetRegistration registration = register_blizzard_ui_set(registry, install, GameType::Mainline);
    EXPECT_TRUE(registration.missing.empty());
    EXPECT_FALSE(registration.notice);
    // Three addons loaded at start plus the one on demand; the rejected folders leave no entry in
    // the registry.
    EXPECT_EQ(registry.addons.size(), 4u);
    const std::vector<std::string> order = load_order(registry);
    // Gives the position in the load order, or order.size() for a name that isn't there.
    const auto at = [&](const std::string& name) { return std::find(order.begin(), order.end(), name) - order.begin(); };
    // Rules out the not-found position for Blizzard_Plain. The next check then also proves that
    // Blizzard_Shared is present, since its position must be smaller still, as a required addon
    // has to load first.
    ASSERT_LT(at("Blizzard_Plain"), static_cast<std::ptrdiff_t>(order.size()));
    EXPECT_LT(at("Blizzard_Shared"), at("Blizzard_Plain"));

    // An install that can't list its addons gives no lists at all, which differs from giving empty
    // ones.
    EXPECT_FALSE(blizzard_ui_lists_from_tocs(std::make_shared<FakeInstall>()));
}

TEST(InstallUtilities, PlansTheProjectConstants) {
    FakeInstall install;
    InstallPiecePlans none = plan_project_constants(install);
    EXPECT_TRUE(none.plans.empty());
    // An empty optional never equals a string, so this also proves that a notice was given.
    EXPECT_EQ(none.notice,
              "The install has no Blizzard_ProjectConstants or Blizzard_SharedXML/ProjectConstants.lua; the "
              "WOW_PROJECT_* constants aren't defined.");

    install.add("Interface/AddOns/Blizzard_ProjectConstants/Blizzard_ProjectConstants.toc", "Constants.lua\n")
        .add("Interface/AddOns/Blizzard_ProjectConstants/Constants.lua", "WOW_PROJECT_MAINLINE = 1");
    InstallPiecePlans some = plan_project_constants(install);
    EXPECT_FALSE(some.notice);
    ASSERT_EQ(some.plans.size(), 1u);
    // The step carries the text of the Lua file named in the .toc, so running the plan needs no
    // further read of that file.
    EXPECT_EQ(some.plans[0].steps.at(0).code, "WOW_PROJECT_MAINLINE = 1");
}

// 11.0.5 keeps these pieces inside Blizzard_SharedXML and Blizzard_FrameXML.
TEST(InstallUtilities, FindsThePiecesInTheOlderLayout) {
    // Neither piece has an addon folder of its own here, so the files have to be found by their
    // paths inside the two larger addons.
    FakeInstall install;
    install.add("Interface/AddOns/Blizzard_SharedXML/ProjectConstants.lua", "WOW_PROJECT_MAINLINE = 1")
        .add("Interface/AddOns/Blizzard_FrameXML/Mainline/SecureTemplatesBase.xml",
             "<Ui><Button name=\"SecureActionButtonTemplate\" virtual=\"true\"/></Ui>")
        .add("Interface/AddOns/Blizzard_FrameXML/SecureHandlerTemplates.xml",
             "<Ui><Script file=\"RestrictedRun.lua\"/><Script file=\"Handlers.lua\"/>"
             "<Frame name=\"SecureHandlerBaseTemplate\" virtual=\"true\"/></Ui>")
        .add("Interface/AddOns/Blizzard_FrameXML/RestrictedRun.lua", "restricted()")
        .add("Interface/AddOns/Blizzard_FrameXML/Handlers.lua", "handlers()");
    InstallPiecePlans constants = plan_project_constants(install);
    EXPECT_FALSE(constants.notice);
    ASSERT_EQ(constants.plans.size(), 1u);
    // The plan is credited to the addon whose folder holds the file, not to the
    // Blizzard_ProjectConstants addon that is absent.
    EXPECT_EQ(constants.plans[0].addon, "Blizzard_SharedXML");
    ASSERT_EQ(constants.plans[0].steps.size(), 1u);
    EXPECT_EQ(constants.plans[0].steps[0].file, "Blizzard_SharedXML/ProjectConstants.lua");
    EXPECT_EQ(constants.plans[0].steps[0].code, "WOW_PROJECT_MAINLINE = 1");

    InstallPiecePlans secure = plan_secure_environment(install);
    // The message is evaluated only when the check fails, which is when there is a notice to
    // dereference.
    EXPECT_FALSE(secure.notice) << *secure.notice;
    ASSERT_EQ(secure.plans.size(), 2u);
    EXPECT_EQ(secure.plans[0].steps.at(0).file, "Blizzard_FrameXML/Mainline/SecureTemplatesBase.xml");
    EXPECT_EQ(secure.plans[1].addon, "Blizzard_FrameXML");
    std::vector<std::string> files;
    for (const LoadStep& step : secure.plans[1].steps) files.push_back(step.file);
    // Script files named in the XML resolve against the XML's own folder and become steps in
    // document order. The XML itself comes last, with the frame that follows the scripts.
    EXPECT_EQ(files, (std::vector<std::string>{"Blizzard_FrameXML/RestrictedRun.lua", "Blizzard_FrameXML/Handlers.lua",
                                               "Blizzard_FrameXML/SecureHandlerTemplates.xml"}));

    // With both pieces absent the two messages are joined by a semicolon, and the shared
    // consequence is stated once at the end.
    FakeInstall neither;
    InstallPiecePlans none = plan_secure_environment(neither);
    EXPECT_TRUE(none.plans.empty());
    EXPECT_EQ(none.notice,
              "The install has no Blizzard_FrameXML/SecureTemplatesBase.xml or "
              "Blizzard_FrameXML/Mainline/SecureTemplatesBase.xml; The install has no "
              "Blizzard_RestrictedAddOnEnvironment or Blizzard_FrameXML/SecureHandlerTemplates.xml; state drivers and "
              "secure handlers stay noisy stand-ins.");
}

// The utilities are all or nothing: two of the three files are present at first, yet none is
// returned, and the notice names just the absent one.
TEST(InstallUtilities, RunsNoSharedUtilityUnlessAllAreThere) {
    FakeInstall install;
    install.add("Interface/AddOns/Blizzard_SharedXMLBase/TableUtil.lua", "table()")
        .add("Interface/AddOns/Blizzard_SharedXML/Mainline/NineSliceLayouts.lua", "layouts()");
    SharedUtilities partial = read_shared_utilities(install);
    EXPECT_TRUE(partial.files.empty());
    EXPECT_EQ(partial.notice,
              "The install has no Blizzard_SharedXML/NineSlice.lua; CopyTable and NineSliceUtil stay SKV's.");

    install.add("Interface/AddOns/Blizzard_SharedXML/NineSlice.lua", "nine()");
    SharedUtilities all = read_shared_utilities(install);
    EXPECT_FALSE(all.notice);
    ASSERT_EQ(all.files.size(), 3u);
    EXPECT_EQ(all.files[0].path, "Blizzard_SharedXMLBase/TableUtil.lua");
    // NineSlice.lua was added last but comes second, so the order is the reader's own and not that
    // of the install.
    EXPECT_EQ(all.files[1].text, "nine()");
}

TEST(InstallUtilities, PlansTheSecureEnvironmentAndNamesEveryProblemOnce) {
    FakeInstall broken;
    // The Frame tag is never closed, so the file exists but can't be parsed. The notice must give
    // the parse error with its path and line, and still go on to report the other absent piece.
    broken.add("Interface/AddOns/Blizzard_FrameXML/SecureTemplatesBase.xml", "<Ui><Frame></Ui>");
    InstallPiecePlans nothing = plan_secure_environment(broken);
    EXPECT_TRUE(nothing.plans.empty());
    ASSERT_TRUE(nothing.notice);
    EXPECT_TRUE(nothing.notice->starts_with("XML error in Blizzard_FrameXML/SecureTemplatesBase.xml:1: "))
        << *nothing.notice;
    EXPECT_TRUE(nothing.notice->ends_with(
        "; The install has no Blizzard_RestrictedAddOnEnvironment or Blizzard_FrameXML/SecureHandlerTemplates.xml; "
        "state drivers and secure handlers stay noisy stand-ins."))
        << *nothing.notice;

    FakeInstall install;
    install.add("Interface/AddOns/Blizzard_FrameXML/SecureTemplatesBase.xml",
                "<Ui><Button name=\"SecureActionButtonTemplate\" virtual=\"true\"/><Frame/></Ui>")
        .add("Interface/AddOns/Blizzard_RestrictedAddOnEnvironment/Blizzard_RestrictedAddOnEnvironment.toc",
             "Restricted.lua\n")
        .add("Interface/AddOns/Blizzard_RestrictedAddOnEnvironment/Restricted.lua", "restricted()");
    InstallPiecePlans plans = plan_secure_environment(install);
    EXPECT_FALSE(plans.notice);
    // The templates come before the restricted environment, here and in the older layout, so
    // callers can rely on that order of plans.
    ASSERT_EQ(plans.plans.size(), 2u);
    EXPECT_EQ(plans.plans[0].addon, "Blizzard_FrameXML");
    ASSERT_EQ(plans.plans[0].steps.size(), 1u);
    EXPECT_EQ(plans.plans[0].steps[0].file, "Blizzard_FrameXML/SecureTemplatesBase.xml");
    // The XML names no scripts, so it makes a single step holding both top-level elements,
    // including the Frame without a name.
    EXPECT_EQ(plans.plans[0].steps[0].elements.size(), 2u);
    EXPECT_EQ(plans.plans[1].addon, "Blizzard_RestrictedAddOnEnvironment");
    EXPECT_EQ(blizzard_ui_error("boom"), "[Blizzard UI] boom");
}

}  // namespace
}  // namespace skv
