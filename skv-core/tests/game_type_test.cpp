#include "skv/core/game_type.h"

#include <gtest/gtest.h>

namespace skv {
namespace {

TEST(GameType, EachClientRunsMainlineButForever) {
    struct Case { ClientTarget target; GameType game; };
    const Case cases[] = {
        {ClientTarget::Retail, GameType::Mainline}, {ClientTarget::Ptr, GameType::Mainline},
        {ClientTarget::Xptr, GameType::Mainline},   {ClientTarget::Beta, GameType::Mainline},
        {ClientTarget::Forever, GameType::Forever},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(game_type_of(c.target), c.game) << client_target_key(c.target);
        EXPECT_EQ(game_type_of_key(client_target_key(c.target)), c.game) << client_target_key(c.target);
    }
    EXPECT_EQ(game_type_of_key("Forever"), GameType::Mainline);
    EXPECT_EQ(game_type_of_key("classic"), GameType::Mainline);
    EXPECT_EQ(client_target_key(client_target_of(GameType::Mainline)), "retail");
    EXPECT_EQ(client_target_key(client_target_of(GameType::Forever)), "forever");
    EXPECT_EQ(game_file_word(GameType::Mainline), "Standard");
    EXPECT_EQ(game_file_word(GameType::Forever), "Camelot");
}

TEST(GameType, MatchesGameTypeLists) {
    struct Case { GameType game; const char* list; bool matches; };
    for (const Case& c : {Case{GameType::Mainline, "Standard, Mainline", true},
                          Case{GameType::Forever, " CAMELOT", true}, Case{GameType::Mainline, "forever", false},
                          Case{GameType::Forever, "standard", false}, Case{GameType::Forever, "mainline", true},
                          Case{GameType::Mainline, "mainline", true}, Case{GameType::Mainline, "", false},
                          Case{GameType::Mainline, ",, ,", false}}) {
        EXPECT_EQ(game_type_list_matches(c.game, c.list), c.matches) << c.list;
    }
}

}  // namespace
}  // namespace skv
