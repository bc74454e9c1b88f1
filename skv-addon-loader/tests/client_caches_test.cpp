/*
 * Checks the readers for the client's saved text files: chat windows, the addon list, key bindings
 * and console variables. The chat and binding parsers are fed strings directly, while the read
 * functions get a temporary client folder laid out as WTF/Account/<account>/<realm>/<character>.
 * Those tests write files step by step and read again after a change, so the order of writes and
 * reads decides which file should win.
 */
#include "skv/addon_loader/client_caches.h"

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace skv {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

TEST(ChatCache, ReadsAWindowWithItsMessages) {
    const std::string with_end = "WINDOW 1\nNAME General\nSIZE 14\nCOLOR 0 0 0 40\nSHOWN 1\nMESSAGES\nSAY\nYELL\nEND\nEND\n";
    // The same window with CRLF line ends and without the final END. Its one END closes the
    // MESSAGES list, so the window is still open when the text stops and must be kept all the
    // same.
    const std::string without_end = "WINDOW 1\r\nNAME General\r\nSIZE 14\r\nCOLOR 0 0 0 40\r\nSHOWN 1\r\n"
                                    "MESSAGES\r\nSAY\r\nYELL\r\nEND\r\n";
    ChatWindowSettings expected;
    expected.id = 1;
    expected.name = "General";
    expected.font_size = 14;
    expected.color = {0, 0, 0, 40};
    expected.shown = true;
    expected.messages = {"SAY", "YELL"};
    for (const std::string& text : {with_end, without_end}) {
        ChatSettings settings = parse_chat_cache(text);
        ASSERT_EQ(settings.windows.size(), 1u) << text;
        EXPECT_EQ(settings.windows[0], expected) << text;
        EXPECT_TRUE(settings.colors.empty());
    }
}

TEST(ChatCache, KeepsOpenWindowsAndIgnoresBadValues) {
    // No window here is closed by END: a new WINDOW line or the end of the text finishes it.
    // WINDOW x has no numeric id, so it yields no window and its NAME must not overwrite "Two".
    // Bad values leave the field at its default: -3 and 99999999999 both give size 0, and "true"
    // doesn't count as shown.
    ChatSettings settings = parse_chat_cache(
        "WINDOW 2\nNAME Two\nSIZE -3\nLOCKED 1\nDOCKED 2\nZONECHANNELS 18446744073709551615\n"
        "WINDOW x\nNAME ignored\nSHOWN 1\n"
        "WINDOW 3\nSIZE 99999999999\nSHOWN true\nCOLOR 1 2 300 4\nNAME   Spaced Name  \n"
        "CHANNELS\nTrade\nEND\n");
    ASSERT_EQ(settings.windows.size(), 2u);
    EXPECT_EQ(settings.windows[0].id, 2u);
    EXPECT_EQ(settings.windows[0].name, "Two");
    EXPECT_EQ(settings.windows[0].font_size, 0u);
    EXPECT_TRUE(settings.windows[0].locked);
    EXPECT_EQ(settings.windows[0].docked, 2u);
    EXPECT_EQ(settings.windows[0].zone_channels, 18446744073709551615ull);
    EXPECT_EQ(settings.windows[1].id, 3u);
    EXPECT_EQ(settings.windows[1].font_size, 0u);
    EXPECT_FALSE(settings.windows[1].shown);
    // One part out of range rejects the whole colour: 300 doesn't fit a byte, so 1, 2 and 4 are
    // dropped with it.
    EXPECT_EQ(settings.windows[1].color, (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(settings.windows[1].name, "Spaced Name");
    EXPECT_EQ(settings.windows[1].channels, std::vector<std::string>{"Trade"});
}

TEST(ChatCache, ReadsTopLevelColoursOnly) {
    ChatSettings settings = parse_chat_cache(
        "CHANNELS\nGeneral\nEND\n"
        "COLORS\nSAY 255 255 255 N\nYELL 256 0 0 N\nPARTY +1 2 3 Y\nSHORT 1 2 3\nEND\n"
        "WINDOW 1\nCOLORS\nWHISPER 1 1 1 Y\nEND\n");
    // Two of the four rows survive: YELL has 256, which is over a byte's 255, and SHORT lacks its
    // last column. PARTY's +1 is read as 1, and the closing N or Y becomes the flag.
    ASSERT_EQ(settings.colors.size(), 2u);
    EXPECT_EQ(settings.colors[0], (ChatTypeColor{"SAY", {255, 255, 255}, false}));
    EXPECT_EQ(settings.colors[1], (ChatTypeColor{"PARTY", {1, 2, 3}, true}));
    // The COLORS line inside the window opened nothing; its row is a key
    // that no window field knows, and the END closed the window.
    ASSERT_EQ(settings.windows.size(), 1u);
    EXPECT_TRUE(settings.windows[0].channels.empty());
}

TEST(AddonsTxt, LastLineWinsAndOnlyTheCharactersOwnFileCounts) {
    TempFolder client;
    // The folder names are the realm and character without their spaces. The name ends at the last
    // colon, so "Foo:Bar: enabled" is about foo:bar. Names are lower-cased beyond ASCII too, which
    // makes the two MyAddon lines one key where the later, disabled, wins. Lines with an unknown
    // state, an empty name or no colon add nothing.
    fs::path path = client.write("WTF/Account/A/ArgentDawn/MaryJane/AddOns.txt",
                                 "MyAddon: enabled\nmyaddon: disabled\nFoo:Bar: enabled\nLoud: ENABLED\n"
                                 "Unsure: yes\n: enabled\nNoColon\nÜberAddon: enabled\r\n");
    auto addons = read_addons_txt(client.path(), "Argent Dawn", "Mary Jane");
    ASSERT_TRUE(addons);
    EXPECT_EQ(addons->path, path);
    std::map<std::string, bool> expected{{"myaddon", false}, {"foo:bar", true}, {"loud", true}, {"überaddon", true}};
    EXPECT_EQ(addons->enabled, expected);

    // Another character's file is never used for the addon list.
    EXPECT_FALSE(read_addons_txt(client.path(), "Argent Dawn", "Someone Else"));
    EXPECT_FALSE(read_addons_txt(client.path(), "Other Realm", "Mary Jane"));
}

TEST(BindingsCache, ParsesBindLines) {
    ParsedBindings parsed = parse_bindings_cache(
        "bind CTRL-F SPELL Flash Heal\nbind F1 TARGETSELF extra\nbind F2 NONE\nbind shift-a JUMP\n"
        "Bind F3 JUMP\nbind F4\nbind  F5\tCLICK  MyButton:LeftButton\n");
    // Four of the seven lines give a row. NONE keeps its key with no action, keys are upper-cased,
    // and the run of blanks in the CLICK line shrinks to one space. The other three lines give no
    // row, yet the skipped count is just 1.
    const std::vector<KeyBindingRow> expected{{"CTRL-F", "SPELL Flash Heal"},
                                              {"F2", std::nullopt},
                                              {"SHIFT-A", "JUMP"},
                                              {"F5", "CLICK MyButton:LeftButton"}};
    EXPECT_EQ(parsed.bindings, expected);
    EXPECT_EQ(parsed.skipped, 1u);
}

TEST(BindingsCache, FallsBackToTheAccountFile) {
    TempFolder client;
    // A file holding nothing but blank lines counts as no bindings, so the account's file is read
    // instead.
    client.write("WTF/Account/A/ArgentDawn/MaryJane/bindings-cache.wtf", "\n  \n");
    fs::path account = client.write("WTF/Account/A/bindings-cache.wtf", "bind F1 JUMP\n");

    auto cache = read_bindings_cache(client.path(), "Argent Dawn", "Mary Jane");
    ASSERT_TRUE(cache);
    EXPECT_EQ(cache->path, account);
    EXPECT_FALSE(cache->per_character);
    // The character is still named, because its folder was found even though its bindings came
    // from the account.
    EXPECT_EQ(cache->character, "MaryJane-ArgentDawn");
    ASSERT_EQ(cache->bindings.size(), 1u);

    fs::path own = client.write("WTF/Account/A/ArgentDawn/MaryJane/bindings-cache.wtf", "bind F2 JUMP\n");
    cache = read_bindings_cache(client.path(), "Argent Dawn", "Mary Jane");
    ASSERT_TRUE(cache);
    EXPECT_EQ(cache->path, own);
    EXPECT_TRUE(cache->per_character);
}

TEST(BindingsCache, WithoutACharacterFileTakesTheFirstAccountFile) {
    TempFolder client;
    EXPECT_FALSE(read_bindings_cache(client.path(), "Realm", "Name"));
    client.write("WTF/Account/B/bindings-cache.wtf", "bind F1 JUMP\n");
    // Account A has a folder but no bindings file, so the search has to go on to B.
    client.make_folder("WTF/Account/A");
    auto cache = read_bindings_cache(client.path(), "Realm", "Name");
    ASSERT_TRUE(cache);
    EXPECT_EQ(cache->path, client.path() / "WTF/Account/B/bindings-cache.wtf");
    EXPECT_EQ(cache->character, std::nullopt);
    EXPECT_FALSE(cache->per_character);

    // A blank character file whose account has no file of its own: none.
    client.write("WTF/Account/A/Realm/Name/bindings-cache.wtf", "");
    // The character's file ties the search to account A. B's file, which was taken above, is no
    // longer a candidate, so the answer is none.
    EXPECT_FALSE(read_bindings_cache(client.path(), "Realm", "Name"));
}

TEST(ConfigCache, ReadsTheCharactersConsoleVariables) {
    TempFolder client;
    // A missing file gives an empty map, not a failure. When there is one, the value loses its
    // quotes and the variable's name keeps its letter case.
    EXPECT_TRUE(read_config_cache(client.path(), "Realm", "Name").empty());
    client.write("WTF/Account/A/Realm/Name/config-cache.wtf", "SET autoLootDefault \"1\"\n");
    EXPECT_EQ(read_config_cache(client.path(), "Realm", "Name"),
              (std::map<std::string, std::string>{{"autoLootDefault", "1"}}));
}

}  // namespace
}  // namespace skv
