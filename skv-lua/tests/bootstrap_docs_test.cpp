/*
 * Installs documentation, enums and constants into a world, then runs short Lua chunks against it
 * and compares the text they return. The fixture builds a new world for each test, so what one
 * test installs never reaches another. The chunk name given to run_lua is part of the input: the
 * same lookup can answer differently for "@A/x.lua" and "@Blizzard_UI/x.lua".
 */
#include <gtest/gtest.h>

#include "bootstrap_test_support.h"

namespace skv::lua {
namespace {

using testing::Case;
using testing::evaluate;
using testing::run_lua;

class BootstrapDocs : public ::testing::Test {
protected:
    World world{std::string(bootstrap_source())};
};

TEST_F(BootstrapDocs, AuthoritativeDocumentationHidesUndocumentedNamesFromAddons) {
    // Documented results are Lua source text: "7" yields a number and "\"x\"" a string, which the
    // call below joins to "7x".
    world.install_api_documentation({DocumentedFunction{"Bar", {"7", "\"x\""}, std::string("C_Foo")},
                                     DocumentedFunction{"GetRoles", {"{}"}, std::string("C_LFGListRoles")}});
    // Empties the log, so the single record counted below can only come from the call.
    world.take_pending_log_records();
    EXPECT_EQ(run_lua(world, "local a, b = C_Foo.Bar({ 1, 2, 3, 4, 5 }) return a .. b", "@A/x.lua"), "7x");
    auto records = world.take_pending_log_records();
    ASSERT_EQ(records.size(), 1u);
    // The logged table stops after four of its five entries, and the two results are shown in
    // parentheses.
    EXPECT_EQ(records[0].message, "A/x.lua:1 called auto-stubbed C_Foo.Bar({ 1 = 1, 2 = 2, 3 = 3, 4 = 4, ... }) -> returned (7, \"x\")");
    // A missing name is nil to an addon, so its existence checks work, while a Blizzard chunk gets
    // a stub; the next pair repeats this for a whole namespace.
    EXPECT_EQ(run_lua(world, "return tostring(C_Foo.Missing)", "@A/x.lua"), "nil");
    EXPECT_EQ(run_lua(world, "return type(C_Foo.Missing)", "@Blizzard_UI/x.lua"), "function");
    EXPECT_EQ(run_lua(world, "return tostring(C_Undocumented)", "@A/x.lua"), "nil");
    EXPECT_EQ(run_lua(world, "return type(C_Undocumented)", "@Blizzard_UI/x.lua"), "table");
    // Answers defined where documented follow the documentation.
    EXPECT_EQ(run_lua(world, "return type(rawget(C_LFGListRoles, 'GetRoles'))", "@A/x.lua"), "function");
    // rawget skips metatables, so nil here means that SetRoles is not stored in the table at all.
    EXPECT_EQ(run_lua(world, "return tostring(rawget(C_LFGListRoles, 'SetRoles'))", "@A/x.lua"), "nil");
    // A second install replaces the first: with GetRoles gone from the documentation, the whole
    // C_LFGListRoles table goes too.
    world.install_api_documentation({DocumentedFunction{"Bar", {"7"}, std::string("C_Foo")}});
    EXPECT_EQ(run_lua(world, "return tostring(rawget(_G, 'C_LFGListRoles'))", "@A/x.lua"), "nil");
}

TEST_F(BootstrapDocs, ListRolesAreSetAndAnnounced) {
    EXPECT_EQ(run_lua(world, R"(
        local fired = 0
        __SKV_RegisterEventCallback("LFG_LIST_ROLE_UPDATE", function() fired = fired + 1 end)
        local roles = C_LFGListRoles.GetRoles()
        C_LFGListRoles.SetRoles({ tank = true, dps = true }, true)
        local now = C_LFGListRoles.GetSavedRoles()
        return tostring(roles.tank) .. tostring(now.tank) .. tostring(now.dps) .. fired)"),
              "falsefalsefalse1")
        << "without the class's available roles every role is refused";
    // The error carries the caller's chunk and line, not a position inside the bootstrap.
    EXPECT_EQ(run_lua(world, "C_LFGListRoles.SetRoles(1)", "@A/x.lua"),
              "error: A/x.lua:1: Usage: C_LFGListRoles.SetRoles(roles [, limitToClassRoles])");
}

TEST_F(BootstrapDocs, DocumentedEnumsAndConstantsResolveInAnyOrder) {
    world.set_documented_enums({{"Flavor", {{"Sweet", 1}, {"Sour", 2}}}});
    // B comes before A yet needs it: 1 + 1 gives 2. Kind names a member of the enum Flavor, so
    // "Sour" becomes 2. The last two tables are read below under shorter names, without _PostCata
    // and MainlineCamelot.
    world.set_documented_constants({
        {"T", "B", "number", "Constants.T.A + 1"},
        {"T", "A", "number", "1"},
        {"T", "Kind", "Flavor", "\"Sour\""},
        {"T", "Engine", "number", "SOME_ENGINE_GLOBAL"},
        {"PetConsts_PostCata", "MAX", "number", "5"},
        {"QuestLogConstsMainlineCamelot", "Size", "number", "3"},
    });
    // Engine is documented but has no known value, so it reads as a placeholder naming itself;
    // Other is undocumented and stays nil.
    std::vector<Case> cases = {
        {"Enum.Flavor.Sour", "2"},
        {"Constants.T.B", "2"},
        {"Constants.T.Kind", "2"},
        {"Constants.PetConsts.MAX", "5"},
        {"Constants.QuestLogConsts.Size", "3"},
        {"Constants.T.Engine", "<Constants.T.Engine: no value in the install>"},
        {"Constants.T.Other", "nil"},
    };
    for (const auto& c : cases) EXPECT_EQ(evaluate(world, c.expression), c.expected) << c.expression;
}

// The inventory constants' documented values are engine globals; a bank
// frame sizes itself by them, so each is the engine's number.
TEST_F(BootstrapDocs, BankSizesTheDocumentationNamesAreTheEnginesNumbers) {
    world.set_documented_constants({
        {"InventoryConstants", "NumGenericBankSlots", "number", "BANK_NUM_GENERIC_SLOTS"},
        {"InventoryConstants", "NumBankBagSlots", "number", "NUM_BANKBAG_SLOTS"},
        {"InventoryConstants", "NumAccountBankSlots", "number", "NUM_ACCOUNTBANK_SLOTS"},
    });
    EXPECT_EQ(evaluate(world, "Constants.InventoryConstants.NumGenericBankSlots .. ' '"
                              " .. Constants.InventoryConstants.NumBankBagSlots .. ' '"
                              " .. Constants.InventoryConstants.NumAccountBankSlots"),
              "28 7 5");
}

TEST_F(BootstrapDocs, PlaceholdersRefuseChanges) {
    run_lua(world, "ERR_FOO = 'foo'");
    EXPECT_EQ(run_lua(world, "LE_GAME_ERR_FOO.x = 1", "@A/x.lua"),
              "error: A/x.lua:1: attempt to change <LE_GAME_ERR_FOO: no value in the install>");
    // Two reads of the placeholder must compare equal, as two reads of a real constant would.
    EXPECT_EQ(run_lua(world, "return tostring(LE_GAME_ERR_FOO == LE_GAME_ERR_FOO)", "@A/x.lua"), "true");
}

}  // namespace
}  // namespace skv::lua
