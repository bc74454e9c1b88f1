/*
 * Checks what the simulated client answers about its game rules, build, error frame and account.
 * The answers are of two kinds: some are settled while the bootstrap runs, so a test changes the
 * world and then calls reload() to see the difference, while others look at the world or the Lua
 * globals on each call and need no reload. Most cases are Lua snippets given to check(), which
 * must come back as "ok", and evaluate() returns a single expression as text.
 */
#include <gtest/gtest.h>

#include "game_api_test_world.h"
#include "skv/core/world_state.h"

namespace skv::lua {
namespace {

using testing::evaluate;

class GameRules : public testing::GameApiWorld {
protected:
    // A new Lua state sees the client and recordings as they are now.
    void reload() {
        // The new state has none of the old one's globals, so the prelude with helpers such as eq
        // has to be run again before a test can call check().
        world.hot_reload_vm(EngineWorldState{});
        ASSERT_EQ(check(testing::kGameApiPrelude), "ok");
    }
};

// The rawget calls see only what is really defined, past any fallback for unknown names. Before a
// client target is set, IsTestBuild must not exist at all, which is different from answering
// false.
TEST_F(GameRules, ClientAnswersAreFixedWhenTheBootstrapRuns) {
    EXPECT_EQ(check(R"lua(
      eq(C_GameRules.IsStandard(), true)
      eq(rawget(_G, "IsTestBuild"), nil)
      eq(rawget(C_GameRules, "GetActiveGameMode"), nil)
    )lua"),
              "ok");
    struct Case {
        const char* target;
        const char* expected;
    };
    // A known retail client answers false, not nil: once the target is known the function exists.
    for (const Case& c : {Case{"xptr", "true"}, Case{"ptr", "true"}, Case{"beta", "true"}, Case{"retail", "false"}}) {
        world.set_client_target(std::string(c.target));
        reload();
        EXPECT_EQ(evaluate(world, "IsTestBuild()"), c.expected) << c.target;
        EXPECT_EQ(evaluate(world, "IsPublicTestClient()"), c.expected) << c.target;
    }
    // The number that GetActiveGameMode returns comes from this recording, which is why the last
    // check expects 3. With the Forever type both functions stay undefined although the enum is
    // recorded.
    world.stores().recorded_enums.replace({{"GameMode", {{"Standard", 3}}}});
    world.set_game_type(GameType::Forever);
    reload();
    EXPECT_EQ(evaluate(world, "rawget(C_GameRules, 'IsStandard')"), "nil");
    EXPECT_EQ(evaluate(world, "rawget(C_GameRules, 'GetActiveGameMode')"), "nil");
    world.set_game_type(GameType::Mainline);
    reload();
    EXPECT_EQ(evaluate(world, "C_GameRules.GetActiveGameMode()"), "3");
}

TEST_F(GameRules, PersonalResourceDisplayNeedsTheRecordedRule) {
    EXPECT_EQ(check(R"lua(
      eq(C_GameRules.IsPersonalResourceDisplayEnabled(), false)
      eq(reports(), "C_GameRules.IsPersonalResourceDisplayEnabled||false (Enum.GameRule isn't recorded: log in with the companion addon)")
    )lua"),
              "ok");
    // No reload follows, so the function must look up the enum when it is called. It passes 12 to
    // IsGameRuleActive; the answer false means the display isn't disabled, and then the
    // nameplateShowSelf value decides: "1" gives true, "0" gives false.
    world.stores().recorded_enums.replace({{"GameRule", {{"PersonalResourceDisplayDisabled", 12}}}});
    EXPECT_EQ(check(R"lua(
      local asked
      C_GameRules.IsGameRuleActive = function(rule) asked = rule return false end
      C_CVar = rawget(_G, "C_CVar") or {}
      local value = "1"
      C_CVar.GetCVar = function(name) if name == "nameplateShowSelf" then return value end end
      eq(C_GameRules.IsPersonalResourceDisplayEnabled(), true)
      eq(asked, 12)
      value = "0"
      eq(C_GameRules.IsPersonalResourceDisplayEnabled(), false)
      eq(reports(), "")
    )lua"),
              "ok");
}

// The first call comes before the test defines SetHideErrorFramePredicate and must not use up the
// single installation. Of the two calls after it, only one may install.
TEST_F(GameRules, ErrorFramePredicateIsInstalledOnce) {
    EXPECT_EQ(check(R"lua(
      __SKV_InstallErrorFramePredicate()
      INSTALLS = {}
      function SetHideErrorFramePredicate(predicate) INSTALLS[#INSTALLS + 1] = predicate end
      __SKV_InstallErrorFramePredicate()
      __SKV_InstallErrorFramePredicate()
      eq(#INSTALLS, 1)
      eq(INSTALLS[1](), true)
    )lua"),
              "ok");
    // The predicate that is already installed changes its answer, so it reads this setting each
    // time it is called.
    world.set_script_errors_frame_shown(true);
    EXPECT_EQ(evaluate(world, "INSTALLS[1]()"), "false");
}

// Mentorship status is 0 until the enum exists and then follows its None value, so the enum is
// read on each call. GetRAFInfo must build a new table every time, and the ping callback must not
// be called while it is being registered.
TEST_F(GameRules, AccountAndClientAnswers) {
    EXPECT_EQ(check(R"lua(
      if rawget(_G, "GetPhysicalScreenSize") == nil then
        function GetPhysicalScreenSize() return 1920, 1080 end
      end
      local size = C_VideoOptions.GetCurrentGameWindowSize()
      local w, h = GetPhysicalScreenSize()
      eq(size.x, w) eq(size.y, h)
      eq(Kiosk.IsEnabled(), false)
      eq(PlayerGetTimerunningSeasonID(), nil)
      eq(reports(), "")
      eq(C_PlayerMentorship.GetMentorshipStatus(), 0)
      Enum.PlayerMentorshipStatus = { None = 4 }
      eq(C_PlayerMentorship.GetMentorshipStatus(), 4)
      local raf = C_RecruitAFriend.GetRAFInfo()
      assert(raf ~= C_RecruitAFriend.GetRAFInfo() and raf.claimInProgress == false)
      eq(count(C_Sound.PlaySound(1)), 0)
      C_PingSecure.SetPingCooldownStartedCallback(function() error("never called") end)
    )lua"),
              "ok");
}

}  // namespace
}  // namespace skv::lua
