#include "skv/lua/callbacks/recorded_call_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace skv::lua {
namespace {

TEST(RecordedCallNames, HandlesEachNameOnceCharacterNamesFirst) {
    auto names = recorded_call_names_to_handle();
    // Two game-rule names are on both lists and are handled once.
    EXPECT_EQ(names.size(), 306u + 152u - 2u);
    EXPECT_EQ(std::set<std::string_view>(names.begin(), names.end()).size(), names.size());
    EXPECT_EQ(names.front(), "UnitStat");
    EXPECT_EQ(names[305], "C_LFGListRoles.GetRoles");
    EXPECT_EQ(names[306], "C_GameRules.GetGameRuleAsFrameStrata");
    EXPECT_EQ(names.back(), "Kiosk.GetSessionDuration");
    for (std::string_view name : names) {
        EXPECT_EQ(name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_."),
                  std::string_view::npos)
            << name;
    }
}

}  // namespace
}  // namespace skv::lua
