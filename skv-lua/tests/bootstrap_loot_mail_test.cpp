/*
 * Runs Lua snippets in an emulated client and checks what its loot roll, mailbox, money and
 * network functions answer. The fixture seeds `__SKV_WORLD_STATE` with two rolls and three mails,
 * and each test reads that table or changes it midway to see the answers follow. Events the client
 * raises are appended to the Lua global `EVENTS` as comma-joined text, so a test compares both
 * their arguments and their order. A snippet that passes answers "ok".
 */
#include <gtest/gtest.h>

#include "bootstrap_case_support.h"

namespace skv::lua {
namespace {

class BootstrapLootMail : public testing::BootstrapCases {
protected:
    void SetUp() override {
        BootstrapCases::SetUp();
        Db2GameCatalog catalog;
        // This is the only item in the catalog. The first mail's 2589 therefore has a name and
        // link, while the third mail's 424242 stays unknown.
        catalog.items[2589] = ItemInfo{.id = 2589, .name = "Linen Cloth", .quality = 1};
        install(catalog);
        // A fatal failure here keeps the test body from running, so no test works on half-seeded
        // state. Roll 7 is written before roll 3, yet the active IDs are expected as "3,7".
        ASSERT_EQ(check(R"lua(
          local roll = { rollID = 7, itemID = 900001, name = "Scenario Blade", quality = 4, itemLevel = 600, icon = 5,
                         link = "|cffa335ee|Hitem:900001|h[Scenario Blade]|h|r", durationMs = 60000 }
          __SKV_WORLD_STATE.lootRolls = { [7] = roll, [3] = { rollID = 3, itemID = 1, name = "Old", durationMs = 1000 } }
          __SKV_WORLD_STATE.items = { [900001] = roll }
          __SKV_WORLD_STATE.mails = {
            { sender = "Bob", subject = "Cloth", money = 0, itemID = 2589 },
            { sender = "Ann", subject = "Gold", money = 500 },
            { sender = "Cid", subject = "Mystery", money = 0, itemID = 424242 },
          }
          EVENTS = {}
          for _, event in ipairs({ "LOOT_HISTORY_UPDATE_DROP", "MAIL_INBOX_UPDATE", "MAIL_CLOSED",
                                   "PLAYER_INTERACTION_MANAGER_FRAME_HIDE" }) do
            __SKV_RegisterEventCallback(event, function(...) EVENTS[#EVENTS + 1] = joined(...) end)
          end
        )lua"),
                  "ok");
    }
};

// Announcing roll 7 starts its 60000 ms: 10 s later 50000 remain, and after 60 s more the answer
// stops at 0 instead of going negative, with the roll still listed. With no encounter set the
// history event carries 0, and the roll ID "x" also becomes 0.
TEST_F(BootstrapLootMail, RollsCountDownOnTheGameClock) {
    EXPECT_EQ(check(R"lua(
      eq(joined(GetLootRollItemInfo(7)), "5,Scenario Blade,1,4,false,true,true,true")
      eq(GetLootRollItemInfo(8), nil) eq(GetLootRollItemLink(7), "|cffa335ee|Hitem:900001|h[Scenario Blade]|h|r")
      eq(table.concat(GetActiveLootRollIDs(), ","), "3,7")
      eq(C_Loot.GetLootRollDuration(7), 60000) eq(C_Loot.GetLootRollDuration(8), nil)
      __SKV_FireEvent("START_LOOT_ROLL", 7, 60000)
      C_SKV.AdvanceTime(10, 1)
      eq(math.floor(GetLootRollTimeLeft(7) + 0.5), 50000)
      C_SKV.AdvanceTime(60, 5)
      eq(GetLootRollTimeLeft(7), 0) eq(table.concat(GetActiveLootRollIDs(), ","), "3,7")
      -- A roll never announced starts its full length when first asked.
      eq(GetLootRollTimeLeft(3), 1000) eq(GetLootRollTimeLeft(99), 0)
      RollOnLoot(7, 1)
      __SKV_WORLD_STATE.encounterID = 2902
      RollOnLoot("x", 2)
      eq(table.concat(EVENTS, ";"), "LOOT_HISTORY_UPDATE_DROP,0,7;LOOT_HISTORY_UPDATE_DROP,2902,0")
    )lua"),
              "ok");
}

// An attachment's presence and its details are separate answers: mail 3 has an item although
// `GetInboxItem` gives nil. Each mail holds one item, so index 2 is empty, and mail 4 lies past
// the end.
TEST_F(BootstrapLootMail, InboxAnswersFromTheTypedMail) {
    EXPECT_EQ(check(R"lua(
      eq(HasNewMail(), true) eq(joined(GetInboxNumItems()), "3,3")
      eq(joined(GetInboxHeaderInfo(1)),
         "134400,nil,Bob,Cloth,0,0,30,1,false,false,false,true,false,1,|cffffffff|Hitem:2589|h[Linen Cloth]|h|r")
      eq(joined(GetInboxHeaderInfo(2)), "nil,nil,Ann,Gold,500,0,30,nil,false,false,false,true,false,nil,nil")
      -- An attachment the install does not know: has an item, but no icon, quantity or link.
      eq(joined(GetInboxHeaderInfo(3)), "nil,nil,Cid,Mystery,0,0,30,1,false,false,false,true,false,nil,nil")
      eq(HasInboxItem(3, 1), true) eq(GetInboxItem(3, 1), nil)
      eq(joined(GetInboxItem(1)), "Linen Cloth,2589,134400,1,1,true,false")
      eq(GetInboxItem(1, 2), nil) eq(HasInboxItem(1, 2), false) eq(GetInboxItemLink(1, 2), nil)
      eq(GetInboxHeaderInfo(4), nil) eq(GetInboxText(4), nil)
      eq(joined(GetInboxText(1)), ",nil,nil,false,false,false")
      eq(C_Mail.HasInboxMoney(2), true) eq(C_Mail.HasInboxMoney(1), false)
      eq(joined(C_Mail.CanCheckInbox()), "true,0")
    )lua"),
              "ok");
}

// `CheckInbox` is answered on the next tick, so `EVENTS` is still empty right after the call. The
// first `CloseMail` clears `mailboxOpen`, which is why the second adds no events.
TEST_F(BootstrapLootMail, OnlyAnOpenMailboxChecksOrCloses) {
    EXPECT_EQ(check(R"lua(
      CheckInbox() CloseMail()
      __SKV_TickSimulation(0.016)
      eq(#EVENTS, 0) eq(__SKV_MAILBOX_CLOSE_REQUESTED, nil)
      __SKV_WORLD_STATE.mailboxOpen = true
      rawset(Enum, "PlayerInteractionType", { MailInfo = 17, Auctioneer = 21 })
      eq(C_PlayerInteractionManager.IsInteractingWithNpcOfType(17), true)
      eq(C_PlayerInteractionManager.IsInteractingWithNpcOfType(21), false)
      eq(C_PlayerInteractionManager.IsInteractingWithNpcOfType(nil), false)
      CheckInbox()
      eq(#EVENTS, 0)
      __SKV_TickSimulation(0.016)
      eq(EVENTS[1], "MAIL_INBOX_UPDATE")
      CloseMail() CloseMail()
      eq(table.concat(EVENTS, ";"), "MAIL_INBOX_UPDATE;MAIL_CLOSED;PLAYER_INTERACTION_MANAGER_FRAME_HIDE,17")
      eq(__SKV_MAILBOX_CLOSE_REQUESTED, true) eq(__SKV_WORLD_STATE.mailboxOpen, false)
    )lua"),
              "ok");
}

// Unset values read as 0, including money that was set and then cleared to nil. Home and world
// latency are the third and fourth results of `GetNetStats`.
TEST_F(BootstrapLootMail, MoneyAndNetworkReadTheWorld) {
    EXPECT_EQ(check(R"lua(
      eq(GetMoney(), 0) eq(joined(GetNetStats()), "0,0,0,0")
      __SKV_WORLD_STATE.money, __SKV_WORLD_STATE.latencyHome, __SKV_WORLD_STATE.latencyWorld = 123456, 40, 85
      eq(GetMoney(), 123456) eq(joined(GetNetStats()), "0,0,40,85")
      __SKV_WORLD_STATE.money = nil
      eq(GetMoney(), 0)
      eq(joined(GetMovieDownloadProgress()), "false,0,0") eq(GetFileStreamingStatus(), 0)
    )lua"),
              "ok");
}

}  // namespace
}  // namespace skv::lua
