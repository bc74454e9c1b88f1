#include "skv/lua/vm/addon_chunk_names.h"

#include <gtest/gtest.h>

#include "bootstrap_test_support.h"
#include "skv/lua/load/addon_load.h"
#include "skv/lua/test_world/test_runner.h"

namespace skv::lua {
namespace {

using testing::Case;
using testing::evaluate;

TEST(AddonChunkNames, ShortLabelsDropTheGameFolderWhereANameStarts) {
    EXPECT_EQ(addon_chunk_name("A/a.lua"), "@Interface/AddOns/A/a.lua");
    const Case cases[] = {
        {"Interface/AddOns/A/a.lua:3: boom", "A/a.lua:3: boom"},
        {"@Interface/AddOns/A/a.lua", "@A/a.lua"},
        {"x\n\tInterface/AddOns/A/a.lua:1: in main chunk\n\t[C]: ?", "x\n\tA/a.lua:1: in main chunk\n\t[C]: ?"},
        {"in function <Interface/AddOns/A/a.lua:9>", "in function <A/a.lua:9>"},
        {"[Interface/AddOns/A/a.lua]:2: in main chunk", "[A/a.lua]:2: in main chunk"},
        {"MyInterface/AddOns/A/a.lua", "MyInterface/AddOns/A/a.lua"},
        {"...rface/AddOns/A/a.lua:1: cut", "...rface/AddOns/A/a.lua:1: cut"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(short_file_labels(c.expression), c.expected) << c.expression;
}

class AddonFileNames : public ::testing::Test {
protected:
    World world{std::string(bootstrap_source())};

    std::vector<std::string> load_addon(const std::string& name,
                                        const std::vector<std::pair<std::string, std::string>>& files) {
        auto context = begin_addon_load(world, name);
        if (!context) return context.error();
        for (const auto& [path, source] : files) run_addon_lua_file(world, *context, path, source);
        return finish_addon_load(world, std::move(*context));
    }
};

TEST_F(AddonFileNames, AnAddonFileSeesTheGameChunkNameAndTheProgramShowsTheShortLabel) {
    auto errors = load_addon("DS", {{"DS/libs/ds.lua", R"lua(
DS_SEEN = {}
DS_SEEN.top = debugstack(1, 1, 0)
DS_SEEN.all = debugstack()
local function inner()
  local stack = debugstack(1)
  return stack
end
DS_SEEN.nested = inner()
DS_SEEN.skipped = debugstack(2)
DS_SEEN.folder = debugstack(1, 1, 0):match("AddOns[\\/](.+)ds%.lua")
DS_SEEN.error = select(2, pcall(function() error("boom") end))
error("late")
)lua"}});
    EXPECT_EQ(evaluate(world, "DS_SEEN.top"), "[Interface/AddOns/DS/libs/ds.lua]:3: in main chunk\n");
    EXPECT_EQ(evaluate(world, "DS_SEEN.all"), "[Interface/AddOns/DS/libs/ds.lua]:4: in main chunk\n");
    EXPECT_EQ(evaluate(world, "DS_SEEN.nested"),
              "[Interface/AddOns/DS/libs/ds.lua]:6: in function 'inner'\n"
              "[Interface/AddOns/DS/libs/ds.lua]:9: in main chunk\n");
    EXPECT_EQ(evaluate(world, "DS_SEEN.skipped"), "");
    EXPECT_EQ(evaluate(world, "DS_SEEN.folder"), "DS/libs/");
    EXPECT_EQ(evaluate(world, "DS_SEEN.error"), "Interface/AddOns/DS/libs/ds.lua:12: boom");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Runtime error loading DS/libs/ds.lua: DS/libs/ds.lua:13: late");
    const auto& frames = world.last_crash().frames;
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames[0].source, "[C]");
    EXPECT_EQ(frames[1].source, "DS/libs/ds.lua");
}

TEST_F(AddonFileNames, TheProgramNamesALongFileWholeWhereLuaCutsItsName) {
    const std::string file = "DS/Some/Rather/Deep/Folder/Holding/The/File.lua";
    auto errors = load_addon("DS", {{file, R"lua(
local f = CreateFrame("Frame")
f:SetScript("OnEvent", function() error("deep") end)
f:RegisterEvent("PLAYER_LOGIN")
DS_CUT = select(2, pcall(function() error("cut") end))
local x = nil + 1
)lua"}});
    EXPECT_EQ(evaluate(world, "DS_CUT:sub(1, 3)"), "...");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Runtime error loading " + file + ": " + file + ":6: attempt to perform arithmetic", 0),
              0u)
        << errors[0];
    (void)world.take_pending_log_records();
    (void)testing::run_lua(world, "__SKV_FireEvent('PLAYER_LOGIN')");
    std::vector<std::string> logged;
    for (auto& record : world.take_pending_log_records()) {
        if (std::holds_alternative<DevLogCategory::LuaError>(record.category.value)) logged.push_back(record.message);
    }
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].rfind(file + ":3: deep", 0), 0u) << logged[0];
    EXPECT_NE(logged[0].find("\n\t" + file + ":3: in function <" + file + ":3>"), std::string::npos) << logged[0];
    EXPECT_EQ(logged[0].find("..."), std::string::npos) << logged[0];

    ASSERT_TRUE(load_addon("DT", {{"DT/" + file, "C_SKV.RegisterTest('long', function()\n  error('nope')\nend)"}})
                    .empty());
    auto results = run_registered_tests(world, std::nullopt, std::nullopt, std::nullopt);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].file, "DT/" + file);
    EXPECT_EQ(results[0].message, "DT/" + file + ":2: nope");
    ASSERT_TRUE(results[0].traceback);
    EXPECT_EQ(results[0].traceback->find("..."), std::string::npos) << *results[0].traceback;
}

TEST_F(AddonFileNames, DebugstackKeepsTheFirstAndLastFramesItIsAskedFor) {
    auto errors = load_addon("DS", {{"DS/ds.lua", R"lua(
local function down(n, a, b)
  if n == 0 then
    local stack = debugstack(1, a, b)
    return stack
  end
  local stack = down(n - 1, a, b)
  return stack
end
DS_DEEP = down(3, 2, 1)
local function viaApi(a)
  local stack = debugstack(1)
  return stack
end
DS_API = select(2, xpcall(viaApi, geterrorhandler(), 1))
DS_CO = coroutine.create(function() coroutine.yield() end)
coroutine.resume(DS_CO)
)lua"}});
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(evaluate(world, "DS_DEEP"),
              "[Interface/AddOns/DS/ds.lua]:4: in function 'down'\n"
              "[Interface/AddOns/DS/ds.lua]:7: in function 'down'\n"
              "...\n"
              "[Interface/AddOns/DS/ds.lua]:10: in main chunk\n");
    EXPECT_EQ(evaluate(world, "debugstack(DS_CO, 1, 1, 0)"), "[C]: in function 'yield'\n");
    EXPECT_EQ(evaluate(world, "DS_API"),
              "[Interface/AddOns/DS/ds.lua]:12: in function <Interface/AddOns/DS/ds.lua:11>\n"
              "[C]: in function 'xpcall'\n"
              "[Interface/AddOns/DS/ds.lua]:15: in main chunk\n");
}

}  // namespace
}  // namespace skv::lua
