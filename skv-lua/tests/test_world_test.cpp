#include "skv/lua/test_world/test_world.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "bootstrap_test_support.h"
#include "skv/core/json_text_reader.h"
#include "skv/core/scenario_profiles.h"
#include "skv/lua/load/addon_load.h"
#include "skv/lua/vm/host_function.h"
#include "skv/lua/vm/lua_snippet.h"
#include "skv/lua/test_world/test_runner.h"

namespace skv::lua {
namespace {

using testing::evaluate;
using testing::run_lua;

// Events are recorded by name (with their first argument) instead of being
// dispatched to frames; HANDLERS[event] runs when one fires.
constexpr const char* kEventLog = R"(
EVENTS, HANDLERS = {}, {}
function __SKV_FireEvent(event, arg)
  EVENTS[#EVENTS + 1] = arg ~= nil and (event .. ":" .. tostring(arg)) or event
  if HANDLERS[event] then HANDLERS[event]() end
end
UnitPowerType = rawget(_G, "UnitPowerType") or function() return 0, "MANA" end
function EventList() local t = table.concat(EVENTS, ",") EVENTS = {} return t end
)";

class TestWorldTest : public ::testing::Test {
protected:
    World world{std::string(bootstrap_source())};
    EngineWorldState live;
    std::filesystem::path folder;

    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("skv_test_world_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        ASSERT_EQ(run_lua(world, kEventLog), "nil");
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    void add_test(const std::string& name, const std::string& body) {
        ASSERT_EQ(run_lua(world, "C_SKV.RegisterTest(" + quote_lua_string(name) + ", function() " + body + " end)"),
                  "nil");
    }

    std::vector<TestResult> run(bool with_world = true, TestWatcher watcher = {}) {
        std::optional<TestWorldSetup> setup;
        if (with_world) setup = TestWorldSetup{&live, folder};
        return run_registered_tests(world, setup, std::nullopt, std::nullopt, std::move(watcher));
    }

    static std::string outcome(const TestResult& result) { return result.passed ? "ok" : result.message.value_or("?"); }
};

TEST_F(TestWorldTest, EachTestStartsFromTheWorldTheRunBeganWith) {
    add_test("enters combat", "C_SKV.SetWorld{ combat = true, money = 7 } SEEN_IN = __SKV_WORLD_STATE.inCombatLockdown");
    add_test("reads the world", "SEEN_AFTER = __SKV_WORLD_STATE.inCombatLockdown SEEN_MONEY = __SKV_WORLD_STATE.money");
    auto results = run();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(outcome(results[0]), "ok");
    EXPECT_EQ(outcome(results[1]), "ok");
    EXPECT_EQ(evaluate(world, "SEEN_IN"), "true");
    EXPECT_EQ(evaluate(world, "SEEN_AFTER"), "false");
    EXPECT_EQ(evaluate(world, "SEEN_MONEY"), "0");
    EXPECT_EQ(evaluate(world, "EventList()"), "PLAYER_REGEN_DISABLED,PLAYER_MONEY,PLAYER_REGEN_ENABLED,PLAYER_MONEY");
    EXPECT_EQ(live, EngineWorldState{});
    EXPECT_EQ(evaluate(world, "__SKV_TEST_WORLD"), "nil");
}

TEST_F(TestWorldTest, ARunThatNeverChangesTheWorldFiresNothing) {
    add_test("a", "");
    add_test("b", "");
    auto results = run();
    EXPECT_EQ(results.size(), 2u);
    EXPECT_EQ(evaluate(world, "EventList()"), "");
}

TEST_F(TestWorldTest, OperationsAnswerTheirMessages) {
    add_test("health", "C_SKV.SetWorld{ health = 101 }");
    add_test("set 5", "local ok, m = __SKV_TEST_WORLD('set', 5) assert(not ok) error(m, 0)");
    add_test("jump", "local ok, m = __SKV_TEST_WORLD('jump') error(m, 0)");
    add_test("set text", "local ok, m = __SKV_TEST_WORLD('set', 'x') error(m, 0)");
    add_test("Reset", "local ok, m = __SKV_TEST_WORLD('Reset') error(m, 0)");
    add_test("missing", "C_SKV.LoadScenario('raid')");
    add_test("no op", "__SKV_TEST_WORLD({})");
    auto results = run();
    ASSERT_EQ(results.size(), 7u);
    EXPECT_NE(outcome(results[0]).find("C_SKV.SetWorld: health is from 0 to 100, not 101"), std::string::npos)
        << outcome(results[0]);
    EXPECT_EQ(outcome(results[1]), "the world operation \"set\" takes a table of changes, not an integer");
    EXPECT_EQ(outcome(results[2]),
              "there is no world operation \"jump\" (the operations are \"reset\", \"set\" and \"load\")");
    EXPECT_EQ(outcome(results[3]), "the world operation \"set\" takes a table of changes, not a string");
    EXPECT_EQ(outcome(results[4]),
              "there is no world operation \"Reset\" (the operations are \"reset\", \"set\" and \"load\")");
    std::string expected = "C_SKV.LoadScenario: couldn't load the scenario \"raid\" from " + (folder / "raid.json").string() + ": ";
    EXPECT_NE(outcome(results[5]).find(expected), std::string::npos) << outcome(results[5]);
    EXPECT_NE(outcome(results[6]).find("bad argument #1"), std::string::npos) << outcome(results[6]);
}

// The lines and counts read a test without a message as passed: every
// failure has one, also for an error value whose __tostring gives no string.
TEST_F(TestWorldTest, AFailureWhoseErrorHasNoTextStillHasAMessage) {
    const std::string no_text = "setmetatable({}, { __tostring = function() return nil end })";
    add_test("no text", "error(" + no_text + ")");
    add_test("a table", "error(setmetatable({}, { __tostring = function() return {} end }))");
    add_test("in a hook", "");
    ASSERT_EQ(run_lua(world, "C_SKV.BeforeEach(function() if __SKV_RUNNING_TEST == 'in a hook' then error(" + no_text +
                                 ") end end)"),
              "nil");
    auto results = run();
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(outcome(results[0]), "(error object is a table value)");
    EXPECT_EQ(outcome(results[1]), "(error object is a table value)");
    EXPECT_EQ(outcome(results[2]), "in BeforeEach: (error object is a table value)");
    for (const TestResult& result : results) EXPECT_FALSE(result.passed) << result.name;
}

// The Lua library is the engine's in the game: an addon that takes one of
// its globals away at load breaks its own code, never the client's report
// of its error or the run of its tests. Each case is a fresh world.
TEST(TestRunAfterAnAddonTookTheLibraryAway, TheAddonsMessageIsReportedAndItsTestsRun) {
    for (const char* name : {"type", "tostring", "ipairs", "rawget", "rawset", "pairs", "select", "unpack", "pcall",
                             "xpcall", "setmetatable", "getmetatable", "string", "table", "_G"}) {
        World world{std::string(bootstrap_source())};
        auto context = begin_addon_load(world, "Broken");
        ASSERT_TRUE(context);
        run_addon_lua_file(world, *context, "Broken/Core.lua", std::string(name) + " = nil\nerror(\"MINE\")\n");
        run_addon_lua_file(world, *context, "Broken/skv_tests/core_test.lua",
                           "C_SKV.RegisterTest('passes', function() end)\n"
                           "C_SKV.RegisterTest('fails', function() local x = nil; return x.field end)\n");
        EXPECT_EQ(finish_addon_load(world, std::move(*context)),
                  std::vector<std::string>{"Runtime error loading Broken/Core.lua: Broken/Core.lua:2: MINE"})
            << name;
        auto results = run_registered_tests(world, std::nullopt, std::nullopt, std::nullopt);
        ASSERT_EQ(results.size(), 2u) << name;
        EXPECT_TRUE(results[0].passed) << name << ": " << results[0].message.value_or("");
        EXPECT_NE(results[1].message.value_or("").find("core_test.lua:2: attempt to index local 'x'"), std::string::npos)
            << name << ": " << results[1].message.value_or("");
    }
}

TEST_F(TestWorldTest, WithoutAWorldStateTheTestApiRefuses) {
    add_test("set", "C_SKV.SetWorld{ combat = true }");
    auto results = run(false);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_NE(outcome(results[0]).find("C_SKV.SetWorld: the world can only be changed while SKV runs the tests"),
              std::string::npos);
    EXPECT_EQ(evaluate(world, "__SKV_TEST_WORLD"), "nil");
}

TEST_F(TestWorldTest, AKeptTestWorldFunctionRaisesAfterTheRun) {
    add_test("keeps it", "KEPT = __SKV_TEST_WORLD");
    run();
    EXPECT_EQ(evaluate(world, "select(1, pcall(KEPT, 'set', { combat = true }))"), "false");
    EXPECT_NE(evaluate(world, "select(2, pcall(KEPT, 'reset'))").find("the test run that made this function has ended"),
              std::string::npos);
    EXPECT_FALSE(live.in_combat_lockdown);
}

TEST_F(TestWorldTest, LoadsScenariosAndKeepsTheRunsCharacter) {
    EngineWorldState raid;
    raid.money_copper = 99;
    raid.player.name = "Someone";
    ASSERT_TRUE(save_scenario_profile(raid, folder, "raid"));
    CharacterRecord ann;
    ann.name = "Ann";
    ann.realm = "Realm";
    EngineWorldState with_ann = raid;
    with_ann.character = ann;
    ASSERT_TRUE(save_scenario_profile(with_ann, folder, "ann"));

    live.player.name = "Me";
    add_test("load", "C_SKV.LoadScenario('raid!') MONEY = __SKV_WORLD_STATE.money NAME = __SKV_WORLD_STATE.playerName");
    add_test("other character", "C_SKV.LoadScenario('ann')");
    add_test("after", "AFTER = __SKV_WORLD_STATE.money");
    auto results = run();
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(outcome(results[0]), "ok");
    EXPECT_EQ(evaluate(world, "MONEY"), "99");
    EXPECT_EQ(evaluate(world, "NAME"), "Someone");
    EXPECT_NE(outcome(results[1]).find("C_SKV.LoadScenario: the scenario \"ann\" was saved with the character Ann-Realm, "
                                       "and this run has SKV's own player: a test can't switch characters (pick it "
                                       "before the run)"),
              std::string::npos)
        << outcome(results[1]);
    EXPECT_EQ(evaluate(world, "AFTER"), "0");
    EXPECT_EQ(live.player.name, "Me");

    live.character = ann;
    live.player.name = "Ann";
    EXPECT_EQ(load_scenario_into_test_world(raid, live, "raid")->player.name, "Ann");
    EXPECT_EQ(load_scenario_into_test_world(raid, live, "raid")->money_copper, 99u);
    EXPECT_EQ(load_scenario_into_test_world(raid, live, "raid")->character, ann);
}

TEST_F(TestWorldTest, ARunWithoutProfilesRefusesToLoad) {
    add_test("load", "C_SKV.LoadScenario('raid')");
    auto results = run_registered_tests(world, TestWorldSetup{&live, std::nullopt}, std::nullopt, std::nullopt);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_NE(outcome(results[0]).find("C_SKV.LoadScenario: this run has no scenario profiles"), std::string::npos);
}

TEST_F(TestWorldTest, AnEventHandlerMayChangeTheWorldButNotDuringAChange) {
    ASSERT_EQ(run_lua(world, "HANDLERS.PLAYER_REGEN_DISABLED = function() C_SKV.SetWorld{ money = 5 } end"), "nil");
    add_test("nested", "C_SKV.SetWorld{ combat = true, health = 50 }");
    add_test("busy", "function __SKV_InstallCharacterCalls() local ok, m = __SKV_TEST_WORLD('set', {}) BUSY = m end "
                     "C_SKV.SetWorld{ power = 5 } __SKV_InstallCharacterCalls = nil");
    auto results = run();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(outcome(results[0]), "ok");
    EXPECT_EQ(outcome(results[1]), "ok");
    EXPECT_EQ(evaluate(world, "BUSY"), "the world is already changing");
    EXPECT_EQ(evaluate(world, "EventList()"),
              "UNIT_HEALTH:player,PLAYER_REGEN_DISABLED,PLAYER_MONEY,UNIT_HEALTH:player,PLAYER_REGEN_ENABLED,"
              "PLAYER_MONEY,UNIT_POWER_UPDATE:player,UNIT_POWER_UPDATE:player");
}

// A coroutine's calls reach the world as the test's own do: the change's
// value is read from the coroutine's stack, and its events fire.
TEST_F(TestWorldTest, AChangeAskedFromACoroutineGoesThrough) {
    EngineWorldState raid;
    raid.money_copper = 99;
    ASSERT_TRUE(save_scenario_profile(raid, folder, "raid"));
    ASSERT_EQ(run_lua(world, "HANDLERS.PLAYER_REGEN_DISABLED = function() "
                             "coroutine.resume(coroutine.create(function() C_SKV.SetWorld{ health = 40 } end)) end"),
              "nil");
    add_test("wrap", "coroutine.wrap(function() C_SKV.SetWorld({money = 5}) end)() WRAPPED = __SKV_WORLD_STATE.money");
    add_test("load", "local co = coroutine.create(function(name) C_SKV.LoadScenario(name) end) "
                     "assert(coroutine.resume(co, 'raid')) LOADED = __SKV_WORLD_STATE.money");
    add_test("yields between", "local co = coroutine.wrap(function() C_SKV.SetWorld{ money = 6 } coroutine.yield() "
                               "C_SKV.SetWorld{ money = 7 } end) co() BETWEEN = __SKV_WORLD_STATE.money co() "
                               "AFTER = __SKV_WORLD_STATE.money");
    add_test("in a handler", "C_SKV.SetWorld{ combat = true } HEALTH = __SKV_WORLD_STATE.playerHealthPct");
    add_test("refused", "coroutine.wrap(function() C_SKV.SetWorld{ health = 101 } end)()");
    auto results = run();
    ASSERT_EQ(results.size(), 5u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(outcome(results[i]), "ok") << results[i].name;
    EXPECT_EQ(evaluate(world, "WRAPPED"), "5");
    EXPECT_EQ(evaluate(world, "LOADED"), "99");
    EXPECT_EQ(evaluate(world, "BETWEEN .. ' ' .. AFTER"), "6 7");
    EXPECT_EQ(evaluate(world, "HEALTH"), "40");
    EXPECT_NE(outcome(results[4]).find("C_SKV.SetWorld: health is from 0 to 100, not 101"), std::string::npos)
        << outcome(results[4]);
}

TEST_F(TestWorldTest, AFailingEventChunkStopsTheListAndKeepsTheChange) {
    ASSERT_EQ(run_lua(world, "function UnitPowerType() error('no power type') end"), "nil");
    add_test("power", "C_SKV.SetWorld{ power = 5, money = 3 } ");
    add_test("reads", "POWER = __SKV_WORLD_STATE.playerPowerPct");
    auto results = run();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_NE(outcome(results[0]).find("no power type"), std::string::npos) << outcome(results[0]);
    EXPECT_EQ(evaluate(world, "POWER"), "100");
}

TEST_F(TestWorldTest, ChoosesTestsAndRunsTheirHooks) {
    add_test("A.B test", "");
    add_test("axb", "");
    add_test("fails", "error('own', 0)");
    ASSERT_EQ(run_lua(world, "C_SKV.AfterEach(function() if __SKV_RUNNING_TEST == 'fails' or __SKV_RUNNING_TEST == 'A.B test' "
                             "then error('after', 0) end end)"),
              "nil");
    auto filtered = run_registered_tests(world, std::nullopt, std::nullopt, std::string("a.b"));
    ASSERT_EQ(filtered.size(), 1u);
    EXPECT_EQ(filtered[0].name, "A.B test");
    EXPECT_EQ(filtered[0].message, "in AfterEach: after");
    auto only = run_registered_tests(world, std::nullopt, std::vector<std::string>{"axb", "fails"}, std::string("zzz"));
    ASSERT_EQ(only.size(), 2u);
    EXPECT_TRUE(only[0].passed);
    EXPECT_EQ(only[1].message, "own");
    EXPECT_TRUE(only[1].traceback.has_value());
    EXPECT_TRUE(run_registered_tests(world, std::nullopt, std::vector<std::string>{}, std::nullopt).empty());
    EXPECT_EQ(run_registered_tests(world, std::nullopt, std::nullopt, std::string("")).size(), 3u);
}

TEST_F(TestWorldTest, AWatcherStopsTheRunAndTheWorldIsStillReset) {
    add_test("one", "C_SKV.SetWorld{ combat = true }");
    add_test("two", "C_SKV.SetWorld{ combat = true }");
    add_test("three", "");
    std::vector<std::string> seen;
    auto results = run(true, [&](std::uint64_t done, std::uint64_t total, const std::string& name) {
        seen.push_back(std::to_string(done) + "/" + std::to_string(total) + " " + name);
        return done < 2;
    });
    EXPECT_EQ(results.size(), 2u);
    EXPECT_EQ(seen, (std::vector<std::string>{"0/3 one", "1/3 two", "2/3 three"}));
    EXPECT_FALSE(live.in_combat_lockdown);
    EXPECT_EQ(evaluate(world, "EventList()"),
              "PLAYER_REGEN_DISABLED,PLAYER_REGEN_ENABLED,PLAYER_REGEN_DISABLED,PLAYER_REGEN_ENABLED");
}

TEST_F(TestWorldTest, AnEndlessTestFailsAloneAndTheOthersKeepTheirResults) {
    add_test("before", "");
    add_test("endless", "while true do end");
    add_test("after", "error('own', 0)");
    const auto start = std::chrono::steady_clock::now();
    auto results = run_registered_tests(world, std::nullopt, std::nullopt, std::nullopt, {},
                                        std::chrono::milliseconds(300));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    ASSERT_EQ(results.size(), 3u);
    EXPECT_TRUE(results[0].passed);
    EXPECT_EQ(results[1].name, "endless");
    EXPECT_FALSE(results[1].passed);
    // The message names the test's own loop, where the stop began.
    EXPECT_NE(outcome(results[1]).find("time limit"), std::string::npos) << outcome(results[1]);
    EXPECT_EQ(outcome(results[1]).find("SKV_Bootstrap"), std::string::npos) << outcome(results[1]);
    EXPECT_EQ(outcome(results[2]), "own");
    EXPECT_EQ(evaluate(world, "tostring(__SKV_RUNNING_TEST)"), "nil");
}

TEST_F(TestWorldTest, ATestStoppedWhileAdvancingTimeLeavesTheClockFreeForTheNext) {
    add_test("endless ticks", "C_Timer.NewTicker(0, function() end) C_SKV.AdvanceTime(1e6)");
    add_test("advances", "C_SKV.AdvanceTime(1)");
    auto results = run_registered_tests(world, std::nullopt, std::nullopt, std::nullopt, {},
                                        std::chrono::milliseconds(300));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_FALSE(results[0].passed);
    EXPECT_NE(outcome(results[0]).find("time limit"), std::string::npos) << outcome(results[0]);
    EXPECT_EQ(outcome(results[1]), "ok");
    EXPECT_EQ(evaluate(world, "tostring(__SKV_ADVANCING_TIME)"), "nil");
}

// A test's limit holds over every handler that its own calls run: the
// first stuck handler spends what the test has left, the test fails with the
// limit's message, and the tests after it run. Each handler had a budget of
// its own and its time was given back to the test, so three stuck handlers
// took three limits and the test passed.
TEST(TestLimit, HoldsOverTheHandlersATestRuns) {
    struct Stuck {
        const char* what;
        const char* body;
    };
    const std::vector<Stuck> cases = {
        {"OnUpdate over three ticks",
         "local f = CreateFrame('Frame') f:SetScript('OnUpdate', stuck) C_SKV.AdvanceTime(0.1)"},
        {"three timers", "for _ = 1, 3 do C_Timer.After(0, stuck) end C_SKV.AdvanceTime(0.1)"},
        {"a ticker", "C_Timer.NewTicker(0, stuck) C_SKV.AdvanceTime(0.1)"},
        {"three OnEvent handlers",
         "for _ = 1, 3 do local f = CreateFrame('Frame') f:RegisterEvent('BAG_UPDATE') "
         "f:SetScript('OnEvent', stuck) end C_SKV.FireEvent('BAG_UPDATE')"},
        {"three event callbacks",
         "for _ = 1, 3 do RegisterEventCallback('BAG_UPDATE', stuck) end "
         "C_SKV.FireEvent('BAG_UPDATE')"},
    };
    for (const Stuck& c : cases) {
        World world{std::string(bootstrap_source())};
        ASSERT_EQ(run_lua(world,
                          std::string("STARTED = 0\nfunction stuck() STARTED = STARTED + 1 while true do end end\n"
                                      "C_SKV.RegisterTest('stuck', function() ") +
                              c.body + " end)\nC_SKV.RegisterTest('after', function() end)",
                          "@Stuck/t.lua"),
                  "nil");
        auto results =
            run_registered_tests(world, std::nullopt, std::nullopt, std::nullopt, {}, std::chrono::milliseconds(200));
        ASSERT_EQ(results.size(), 2u) << c.what;
        EXPECT_FALSE(results[0].passed) << c.what;
        EXPECT_NE(results[0].message.value_or("").find("Stuck/t.lua:2: Script ran past its time limit"),
                  std::string::npos)
            << c.what << ": " << results[0].message.value_or("");
        EXPECT_EQ(evaluate(world, "STARTED"), "1") << c.what;
        EXPECT_TRUE(results[1].passed) << c.what << ": " << results[1].message.value_or("");
        EXPECT_EQ(evaluate(world, "tostring(__SKV_ADVANCING_TIME)"), "nil") << c.what;
    }
}

// A one-shot timer, and a ticker's last iteration, is done once its callback
// ran, whether it returned, raised or was stopped at the test's limit: the
// stopped one fails its own test alone and never runs again.
TEST(TestLimit, AOneShotTimerStoppedAtTheLimitIsDone) {
    struct Timer {
        const char* what;
        const char* make;
        bool stuck;
    };
    const std::vector<Timer> cases = {
        {"C_Timer.After", "C_Timer.After(0.1, once)", true},
        {"C_Timer.NewTimer", "C_Timer.NewTimer(0.1, once)", true},
        {"a ticker's last iteration", "C_Timer.NewTicker(0.1, once, 1)", true},
        {"a callback that raises", "C_Timer.After(0.1, once)", false},
    };
    for (const Timer& c : cases) {
        World world{std::string(bootstrap_source())};
        ASSERT_EQ(run_lua(world,
                          std::string("Refire = { n = 0 }\nfunction once() Refire.n = Refire.n + 1 ") +
                              (c.stuck ? "while true do end" : "error('once')") +
                              " end\n"
                              "C_SKV.RegisterTest('r1', function() " +
                              c.make +
                              " C_SKV.AdvanceTime(1) end)\n"
                              "C_SKV.RegisterTest('r2', function() C_SKV.AdvanceTime(0.1) end)\n"
                              "C_SKV.RegisterTest('r3', function() C_SKV.AdvanceTime(0.1) end)\n"
                              "C_SKV.RegisterTest('r4', function() C_SKV.AssertEquals(Refire.n, 1) end)",
                          "@Refire/t.lua"),
                  "nil");
        auto results =
            run_registered_tests(world, std::nullopt, std::nullopt, std::nullopt, {}, std::chrono::milliseconds(200));
        ASSERT_EQ(results.size(), 4u) << c.what;
        EXPECT_EQ(results[0].passed, !c.stuck) << c.what << ": " << results[0].message.value_or("");
        for (std::size_t i = 1; i < results.size(); ++i) {
            EXPECT_TRUE(results[i].passed) << c.what << ", " << results[i].name << ": "
                                           << results[i].message.value_or("");
        }
    }
}

// An error raised after a stopped one is logged with the traceback taken
// where it was raised: the stop unwound past the code that would have used
// and dropped the first one's.
TEST(TestLimit, AnErrorAfterAStoppedTimerCarriesItsOwnTraceback) {
    World world{std::string(bootstrap_source())};
    ASSERT_EQ(run_lua(world,
                      "C_SKV.RegisterTest('t1', function()\n"
                      "  C_Timer.After(0, function()\n"
                      "    local spins = 0\n"
                      "    while true do spins = spins + 1 end\n"
                      "  end)\n"
                      "  C_SKV.AdvanceTime(0.1)\n"
                      "end)\n"
                      "C_SKV.RegisterTest('t2', function()\n"
                      "  C_Timer.After(0, function() error('boom t2') end)\n"
                      "  C_SKV.AdvanceTime(0.1)\n"
                      "end)",
                      "@Trace/t.lua"),
              "nil");
    (void)world.take_pending_log_records();
    auto results =
        run_registered_tests(world, std::nullopt, std::nullopt, std::nullopt, {}, std::chrono::milliseconds(200));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_FALSE(results[0].passed);
    std::vector<std::string> booms;
    for (const VmLogRecord& record : world.take_pending_log_records()) {
        if (std::holds_alternative<DevLogCategory::LuaError>(record.category.value) &&
            record.message.find("boom t2") != std::string::npos) {
            booms.push_back(record.message);
        }
    }
    ASSERT_EQ(booms.size(), 1u);
    EXPECT_EQ(booms[0].rfind("Trace/t.lua:9: boom t2\nstack traceback:", 0), 0u) << booms[0];
    EXPECT_NE(booms[0].find("Trace/t.lua:9: in function <Trace/t.lua:9>"), std::string::npos) << booms[0];
    EXPECT_EQ(booms[0].find("Trace/t.lua:4"), std::string::npos) << booms[0];
}

// A script that a test ran and that was stopped fails the test, though the
// test itself ran on to its end: a handler stopped within a shorter limit of
// the host's (as an event that a world change fires gets) is the test's own
// stuck code.
TEST(TestLimit, AStopWithinATestFailsItThoughTheTestRanOn) {
    World world{std::string(bootstrap_source())};
    register_host_function(world.state(), "__test_run_briefly", [](lua_State* L) -> HostResult {
        lua_pushvalue(L, 1);
        ScriptDeadline brief(*LuaVm::from_state(L), std::chrono::milliseconds(50));
        (void)protected_call(L, 0, 0);
        return 0;
    });
    ASSERT_EQ(run_lua(world,
                      "local f = CreateFrame('Frame') f:RegisterEvent('BAG_UPDATE')\n"
                      "f:SetScript('OnEvent', function() while true do end end)\n"
                      "C_SKV.RegisterTest('ran on', function() __test_run_briefly(function() "
                      "C_SKV.FireEvent('BAG_UPDATE') end) RAN_ON = true end)\n"
                      "C_SKV.RegisterTest('after', function() end)",
                      "@Stuck/t.lua"),
              "nil");
    auto results =
        run_registered_tests(world, std::nullopt, std::nullopt, std::nullopt, {}, std::chrono::milliseconds(5'000));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(evaluate(world, "RAN_ON"), "true");
    EXPECT_FALSE(results[0].passed);
    EXPECT_NE(results[0].message.value_or("").find("Stuck/t.lua:2: Script ran past its time limit"), std::string::npos)
        << results[0].message.value_or("");
    EXPECT_TRUE(results[1].passed) << results[1].message.value_or("");
}

TEST_F(TestWorldTest, AgentChangesApplyValuesOrScenariosAndAnswerTheEvents) {
    EngineWorldState state;
    auto changes = [](const char* json) { return ChangesValues{parse_json_text(json).value()}; };
    auto fired = apply_world_change(world, state, changes(R"({"combat": true})"));
    ASSERT_TRUE(fired) << fired.error();
    EXPECT_EQ(*fired, (std::vector<FiredEvent>{{"PLAYER_REGEN_DISABLED", {}}}));
    EXPECT_TRUE(state.in_combat_lockdown);
    EXPECT_TRUE(apply_world_change(world, state, changes(R"({"money": 3})")));
    EXPECT_EQ(state.money_copper, 3u);
    auto number = apply_world_change(world, state, changes("5"));
    ASSERT_FALSE(number);
    EXPECT_EQ(number.error().rfind("the changes aren't a table: ", 0), 0u);
    auto bad = apply_world_change(world, state, changes(R"({"health": 101, "combat": false})"));
    EXPECT_EQ(bad.error(), "health is from 0 to 100, not 101");
    EXPECT_TRUE(state.in_combat_lockdown);
    EXPECT_EQ(evaluate(world, "__SKV_WORLD_STATE.money"), "3");

    auto missing = apply_world_change(world, state, ScenarioRequest{folder, "nope"});
    EXPECT_EQ(missing.error().rfind("couldn't load the scenario \"nope\" from " + (folder / "nope.json").string(), 0), 0u);
    EngineWorldState saved;
    saved.money_copper = 50;
    ASSERT_TRUE(save_scenario_profile(saved, folder, "custom_profile"));
    auto loaded = apply_world_change(world, state, ScenarioRequest{folder, "?!"});
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(state.money_copper, 50u);
    EXPECT_FALSE(state.in_combat_lockdown);
}

// Each result is told as soon as its test ends, before the next starts (a
// stopped test's too), so a caller can write it before the run goes on.
TEST_F(TestWorldTest, EachResultIsToldBeforeTheNextTestStarts) {
    add_test("passes", "");
    add_test("endless", "while true do end");
    add_test("fails", "error('own', 0)");
    std::vector<std::string> seen;
    auto results = run_registered_tests(
        world, std::nullopt, std::nullopt, std::nullopt,
        [&](std::uint64_t, std::uint64_t, const std::string& name) {
            seen.push_back("start " + name);
            return true;
        },
        std::chrono::milliseconds(300),
        [&](const TestResult& result) {
            seen.push_back("end " + result.name + " " + (result.passed ? "ok" : "fail"));
        });
    EXPECT_EQ(results.size(), 3u);
    EXPECT_EQ(seen, (std::vector<std::string>{"start passes", "end passes ok", "start endless", "end endless fail",
                                              "start fails", "end fails fail"}));
}

}  // namespace
}  // namespace skv::lua

namespace skv::lua {
namespace {

// A test stopped at a limit carries the stack it was stopped in, as every
// other failure does: the function that ran on, its callers and the test.
// Its message names the line where it was stopped, whichever limit it met.
TEST(TestLimit, AStoppedTestCarriesTheStackItWasStoppedIn) {
    struct Stop {
        const char* limit;
        const char* spin;
        const char* message;
    };
    const Stop cases[] = {
        {"time", "while true do end", "Stop/t.lua:2: Script ran past its time limit and was stopped (an endless loop?)."},
        {"memory", "local t = {} for i = 1, 1e9 do t[i] = { i } end", "Stop/t.lua:2: Lua memory limit of"},
    };
    for (const Stop& c : cases) {
        World world{std::string(bootstrap_source())};
        ASSERT_EQ(run_lua(world,
                          std::string("local function spin()\n  ") + c.spin +
                              "\nend\nlocal function outer()\n  spin()\n  return 1\nend\n"
                              "C_SKV.RegisterTest('stopped', function()\n  outer()\nend)",
                          "@Stop/t.lua"),
                  "nil");
        world.vm().collect_garbage();
        world.vm().set_memory_limit(world.vm().memory_bytes() + (64u << 20));
        auto results =
            run_registered_tests(world, std::nullopt, std::nullopt, std::nullopt, {}, std::chrono::milliseconds(500));
        world.vm().set_memory_limit(LuaVm::kDefaultMemoryLimit);
        ASSERT_EQ(results.size(), 1u) << c.limit;
        EXPECT_FALSE(results[0].passed) << c.limit;
        EXPECT_EQ(results[0].message.value_or("").rfind(c.message, 0), 0u)
            << c.limit << ": " << results[0].message.value_or("");
        const std::string trace = results[0].traceback.value_or("");
        EXPECT_EQ(trace.rfind("stack traceback:", 0), 0u) << c.limit << ": " << trace;
        const std::size_t spin = trace.find("Stop/t.lua:2: in function 'spin'");
        const std::size_t outer = trace.find("Stop/t.lua:5: in function 'outer'");
        const std::size_t test = trace.find("Stop/t.lua:9: in function <Stop/t.lua:8>");
        EXPECT_NE(spin, std::string::npos) << c.limit << ": " << trace;
        EXPECT_NE(outer, std::string::npos) << c.limit << ": " << trace;
        EXPECT_NE(test, std::string::npos) << c.limit << ": " << trace;
        EXPECT_TRUE(spin < outer && outer < test) << c.limit << ": " << trace;
    }
}

}  // namespace
}  // namespace skv::lua
