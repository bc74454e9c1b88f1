/*
 * Writes small WTF folders into a temporary client folder, imports them with apply_wtf_data and
 * checks both the log lines and the stores of the Lua world. A test first fills the files, the
 * recordings and any older world state, then calls run, then reads the stores back as copies. The
 * cases cover missing files, character values over account values, a cache that doesn't parse, and
 * how recorded key bindings combine with a bindings cache.
 */
#include "skv/app/loading/wtf_import.h"

#include <gtest/gtest.h>

#include "loading_fixture.h"
#include "skv/lua/world/world.h"
#include "test_support.h"

namespace skv {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::write_file;

// Ends in a slash because the tests append file names to it directly.
constexpr std::string_view kCharacter = "WTF/Account/ACC/Argent Dawn/Mary/";

struct Fixture {
    TempDir dir;
    lua::World world{testing::kStandInBootstrap};
    std::map<std::string, RecordedKeyBindings> recordings;

    fs::path client() const { return dir / "_retail_"; }
    void write(std::string_view relative, const std::string& text) const {
        write_file(client() / std::string(relative), text);
    }
    // The recordings are passed by pointer, so a test has to fill them, and write its files,
    // before this call. The number 2 comes back as edit_mode.preset_layouts.
    WtfImportResult run() {
        return apply_wtf_data(world, {client(), "Mary", "Argent Dawn", 2, &recordings});
    }
    lua::PlayerBindings bindings() { return world.stores().player_bindings.copy(); }
};

// The NUL is appended here because a literal converted to std::string ends at its first NUL, so
// one written inside the text would be lost.
std::string with_nul(std::string text) {
    text.push_back('\0');
    return text;
}

TEST(WtfImport, AnEmptyFolderStillReplacesEveryStore) {
    Fixture fx;
    // Values from an earlier import are planted first, so that the empty stores below prove a
    // replacement and not just a fresh world.
    fx.world.set_imported_cvars({{"old", "1"}});
    fx.world.set_chat_settings(ChatSettings{{}, {ChatWindowSettings{}}});
    const WtfImportResult result = fx.run();
    EXPECT_EQ(result.lines,
              (std::vector<std::string>{
                  "No chat-cache.txt in the install's WTF folder (log a character in once to create one): chat windows "
                  "start empty, the first one shown.",
                  "No Edit Mode caches read from the install's WTF folder: C_EditMode has no saved layouts, so "
                  "Blizzard's preset layouts apply."}));
    EXPECT_TRUE(fx.world.stores().imported_cvars.copy().empty());
    EXPECT_FALSE(fx.world.stores().chat_settings.copy().loaded);
    EXPECT_EQ(result.edit_mode.preset_layouts, 2);
    EXPECT_TRUE(fx.bindings().bindings.empty());
    // Without any cache or recording the binding set is 1, the same as with an account cache.
    EXPECT_EQ(fx.bindings().binding_set, 1u);
}

TEST(WtfImport, CharacterValuesWinAndEveryPartIsLogged) {
    Fixture fx;
    fx.write("WTF/Config.wtf", "SET uiScale \"0.7\"\nSET autoLootDefault \"1\"\n");
    // Overrides one of the two account values. The merged result has two CVars, not three, which
    // is why the log line says 2 with 1 of them the character's.
    fx.write(std::string(kCharacter) + "config-cache.wtf", "SET autoLootDefault \"0\"\n");
    fx.write(std::string(kCharacter) + "chat-cache.txt", "WINDOW 1\nNAME General\nSHOWN 1\nEND\n");
    fx.write("WTF/Account/ACC/edit-mode-cache-account.txt", with_nul("2 0"));
    fx.write(std::string(kCharacter) + "edit-mode-cache-character.txt", with_nul("2 3 0 0 0 0 4 Solo 0"));
    const WtfImportResult result = fx.run();
    // The log lines show paths with the platform's own separators, so the expected text needs the
    // same conversion or it would differ on Windows.
    const fs::path folder = (fx.client() / std::string(kCharacter)).make_preferred();
    ASSERT_EQ(result.lines.size(), 3u);
    EXPECT_EQ(result.lines[0],
              "Read 2 saved CVars (1 of them the character's) from the install's WTF folder; GetCVar answers with them.");
    EXPECT_EQ(result.lines[1], "Read 1 chat windows and 0 chat colors from " + (folder / "chat-cache.txt").string() +
                                   " (Mary-Argent Dawn); the chat window APIs answer with them.");
    EXPECT_EQ(result.lines[2],
              "Read 0 account and 1 character Edit Mode layout(s) and 0 account setting(s) from " +
                  (fx.client() / "WTF/Account/ACC/edit-mode-cache-account.txt").make_preferred().string() + " and " +
                  (folder / "edit-mode-cache-character.txt").string() +
                  "; layout 4 is active. C_EditMode answers with them.");
    // The store is keyed by the lower-case name, although the files spell it autoLootDefault.
    EXPECT_EQ(fx.world.stores().imported_cvars.copy().at("autolootdefault"), "0");
    // The run 3 0 0 0 0 in the character's cache comes back one higher at each place: 4 1 1 1 1.
    EXPECT_EQ(result.edit_mode.active_layouts, (std::vector<std::int32_t>{4, 1, 1, 1, 1}));
    EXPECT_EQ(fx.world.stores().edit_mode.copy().state, result.edit_mode);
    EXPECT_TRUE(fx.world.stores().chat_settings.copy().loaded);
}

TEST(WtfImport, AnEditModeCacheThatDoesNotParseIsNamedAndTheOtherIsRead) {
    Fixture fx;
    fx.write("WTF/Account/ACC/edit-mode-cache-account.txt", with_nul("garbage"));
    fx.write(std::string(kCharacter) + "edit-mode-cache-character.txt", with_nul("2 -1 0 0 0 0"));
    const WtfImportResult result = fx.run();
    ASSERT_EQ(result.lines.size(), 3u) << ::testing::PrintToString(result.lines);
    const std::string account = (fx.client() / "WTF/Account/ACC/edit-mode-cache-account.txt").make_preferred().string();
    EXPECT_EQ(result.lines[1].rfind("Edit Mode: " + account + " wasn't read (", 0), 0u) << result.lines[1];
    // This cache has -1 where the other test has 3, and the active layout is reported as 1, not 0.
    EXPECT_NE(result.lines[2].find("; layout 1 is active."), std::string::npos) << result.lines[2];
}

TEST(WtfImport, BindingsLayTheCacheOverTheChosenRecording) {
    Fixture fx;
    // The recording of another character; the cache is the account's.
    fx.recordings["Bob-Realm"] = {10, {{"F", "INTERACT"}, {"W", "MOVEFORWARD"}, {"B", "OPENBAGS"}}, 1};
    fx.recordings["Zed-Realm"] = {20, {{"X", "X"}}, 2};
    // Gives INTERACT a context, which is what lets F hold two commands below instead of JUMP
    // replacing the first.
    fx.world.set_binding_contexts({{"INTERACT", "HOUSING"}});
    fx.write("WTF/Account/ACC/bindings-cache.wtf", "bind F JUMP\nbind W MOVEFORWARD\nbind B NONE\n");
    const WtfImportResult result = fx.run();
    const lua::PlayerBindings bindings = fx.bindings();
    // F keeps its context command and gains JUMP; W stays once; B is unbound.
    EXPECT_EQ(bindings.bindings, (std::vector<std::pair<std::string, std::string>>{
                                     {"F", "INTERACT"}, {"W", "MOVEFORWARD"}, {"F", "JUMP"}}));
    EXPECT_EQ(bindings.binding_set, 1u);
    // All three cache lines count as changes, even the one for W that alters nothing. The 3 bound
    // keys match the three pairs above, F being in two of them.
    EXPECT_EQ(result.lines.back(),
              "Key bindings for Mary-Argent Dawn: SKV_Companion's recording of Bob-Realm (another character's: "
              "Mary-Argent Dawn has none recorded) with 3 change(s) from " +
                  (fx.client() / "WTF/Account/ACC/bindings-cache.wtf").make_preferred().string() +
                  " (the account's); 3 key(s) bound, GetBindingKey answers and key presses run them.");
}

TEST(WtfImport, RecordingChoice) {
    struct Case {
        std::string name;
        std::map<std::string, RecordedKeyBindings> recordings;
        bool character_cache;
        std::string chosen;  // the command of the chosen recording
        std::uint32_t binding_set;
    };
    // The character's own recording wins first, matched without regard to case and even if older.
    // Otherwise a character cache takes the newest stamp of any set, and without one the newest of
    // set 1 is taken, or of any set if there is none. A missing stamp ranks like 0, so it ties
    // with B-X's 0 and the later map key wins.
    const std::vector<Case> cases = {
        {"own name in other case", {{"mary-argent dawn", {1, {{"Q", "own"}}, 2}}, {"Zed-X", {9, {{"Q", "zed"}}, 1}}},
         false, "own", 2},
        {"account set newest", {{"A-X", {5, {{"Q", "a"}}, 1}}, {"B-X", {9, {{"Q", "b"}}, 2}}}, false, "a", 1},
        {"character cache takes newest of all",
         {{"A-X", {5, {{"Q", "a"}}, 1}}, {"B-X", {9, {{"Q", "b"}}, 2}}},
         true, "b", 2},
        {"equal stamps take the later key", {{"A-X", {std::nullopt, {{"Q", "a"}}, 1}}, {"B-X", {0, {{"Q", "b"}}, 1}}},
         false, "b", 1},
        {"no account set: newest of all", {{"A-X", {3, {{"Q", "a"}}, 2}}, {"B-X", {1, {{"Q", "b"}}, 2}}}, false, "a", 2},
    };
    for (const Case& c : cases) {
        Fixture fx;
        fx.recordings = c.recordings;
        if (c.character_cache) fx.write(std::string(kCharacter) + "bindings-cache.wtf", "bind Z JUMP\n");
        fx.run();
        const auto bindings = fx.bindings().bindings;
        ASSERT_FALSE(bindings.empty()) << c.name;
        // The recording's pairs come before those the cache adds, so the first entry tells which
        // recording was used even when the cache binds Z.
        EXPECT_EQ(bindings[0].second, c.chosen) << c.name;
        EXPECT_EQ(fx.bindings().binding_set, c.binding_set) << c.name;
    }
}

TEST(WtfImport, NoRecordingWithACacheSaysHowToRecord) {
    Fixture fx;
    fx.write(std::string(kCharacter) + "bindings-cache.wtf", "bind F JUMP\n");
    const WtfImportResult result = fx.run();
    EXPECT_EQ(result.lines.back(),
              "Key bindings for Mary-Argent Dawn: only the player's with 1 change(s) from " +
                  (fx.client() / std::string(kCharacter) / "bindings-cache.wtf").make_preferred().string() +
                  " (the character's own), so 1 key(s) are bound. The engine's default keys aren't in the install: "
                  "log in with SKV_Companion 0.15.0 (and log out or /reload) to record them.");
    // A cache of the character's own gives set 2, even with no recording to take a set from.
    EXPECT_EQ(fx.bindings().binding_set, 2u);
}

}  // namespace
}  // namespace skv
