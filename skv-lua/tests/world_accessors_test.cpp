#include "skv/lua/world/world_accessors.h"

#include <gtest/gtest.h>

#include "frame_test_world.h"

namespace skv::lua {
namespace {

using testing::kFrameBootstrap;
using testing::run_lua;

TEST(WorldAccessors, DrainsLeaveTheQueuesEmpty) {
    World world(kFrameBootstrap);
    EXPECT_TRUE(take_printed_lines(world).empty());
    EXPECT_TRUE(take_pending_log_records(world).empty());
    ASSERT_EQ(run_lua(world, "__host_wow_print('one') __host_wow_print('two') __host_c_skv_log('log')"), "");
    EXPECT_EQ(take_printed_lines(world), (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(take_printed_lines(world).empty());
    auto records = take_pending_log_records(world);
    ASSERT_FALSE(records.empty());
    EXPECT_NE(records.back().message.find("log"), std::string::npos);
    EXPECT_TRUE(take_pending_log_records(world).empty());
}

TEST(WorldAccessors, ImportedCvarsAreLowerCasedAndForgetSessionCvars) {
    World world(kFrameBootstrap);
    world.set_session_cvar_value("nameplateShowAll", "1");
    set_imported_cvars(world, {{"UIScale", "0.8"}, {"uiscale", "0.9"}, {"\xC3\x84rger", "x"}});
    auto imported = world.stores().imported_cvars.copy();
    EXPECT_EQ(imported, (TextMap{{"uiscale", "0.9"}, {"\xC3\xA4rger", "x"}}));
    EXPECT_TRUE(world.stores().session_cvars.copy().empty());
    EXPECT_EQ(world.lookup_cvar("UISCALE"), "0.9");
    set_imported_cvars(world, {});
    EXPECT_TRUE(world.stores().imported_cvars.copy().empty());
}

TEST(WorldAccessors, ClientVersionIsReplacedWhole) {
    World world(kFrameBootstrap);
    set_client_version(world, "11.0.7.58867");
    EXPECT_EQ(read_client_version(world), "11.0.7.58867");
    EXPECT_EQ(run_lua(world, "assert(__host_client_version() == '11.0.7.58867')"), "");
    set_client_version(world, std::nullopt);
    EXPECT_EQ(read_client_version(world), std::nullopt);
}

TEST(WorldAccessors, ScenarioSwitchTexts) {
    EXPECT_EQ(ScenarioSwitchError::no_profiles().text(), "this run has no scenario profiles");
    EXPECT_EQ(ScenarioSwitchError::unreadable("Raid: heroic", "/p/Raidheroic.json", "there is no such file").text(),
              "couldn't load the scenario \"Raid: heroic\" from /p/Raidheroic.json: there is no such file");
}

}  // namespace
}  // namespace skv::lua
