#include "skv/app/patch_report/addon_use_scan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "temp_folder.h"

namespace skv {
namespace {

namespace fs = std::filesystem;
using skv::testing::TempFolder;

std::vector<std::uint64_t> lines_of(const UseIndex& index, const UseMap& map, std::string_view token) {
    std::vector<std::uint64_t> lines;
    for (const ApiUse& use : uses_of(index, map, token)) lines.push_back(use.line);
    return lines;
}

UseIndex tokenized(std::string_view text) {
    UseIndex index;
    index.files.push_back("Core.lua");
    tokenize_source_text(text, 0, index);
    return index;
}

TEST(AddonUseScan, RecordsChainsMethodsAndStrings) {
    const UseIndex index = tokenized(
        "local info = C_Map.GetMapInfo(id)\n"
        "frame:SetPoint(\"CENTER\", UIParent)\n"
        "f:RegisterEvent('PLAYER_LOGIN') f:RegisterEvent('PLAYER_LOGIN')\n"
        "local x = _G[\"GetTime\"]\n"
        "local n = 12.5e3 .. Enum.UIMapType.Zone\n");
    EXPECT_EQ(lines_of(index, index.identifiers, "C_Map"), (std::vector<std::uint64_t>{1}));
    EXPECT_EQ(lines_of(index, index.identifiers, "C_Map.GetMapInfo"), (std::vector<std::uint64_t>{1}));
    EXPECT_EQ(lines_of(index, index.identifiers, "id"), (std::vector<std::uint64_t>{1}));
    EXPECT_EQ(lines_of(index, index.identifiers, "frame"), (std::vector<std::uint64_t>{2}));
    EXPECT_EQ(lines_of(index, index.methods, "SetPoint"), (std::vector<std::uint64_t>{2}));
    EXPECT_EQ(lines_of(index, index.strings, "CENTER"), (std::vector<std::uint64_t>{2}));
    EXPECT_EQ(lines_of(index, index.methods, "RegisterEvent"), (std::vector<std::uint64_t>{3}));
    EXPECT_EQ(lines_of(index, index.strings, "PLAYER_LOGIN"), (std::vector<std::uint64_t>{3}));
    EXPECT_EQ(lines_of(index, index.strings, "GetTime"), (std::vector<std::uint64_t>{4}));
    EXPECT_TRUE(lines_of(index, index.identifiers, "GetTime").empty());
    EXPECT_EQ(lines_of(index, index.identifiers, "Enum.UIMapType.Zone"), (std::vector<std::uint64_t>{5}));
    EXPECT_TRUE(lines_of(index, index.identifiers, "e3").empty());
    EXPECT_TRUE(lines_of(index, index.identifiers, "GetMapInfo").empty());
    const std::vector<ApiUse> uses = uses_of(index, index.identifiers, "C_Map.GetMapInfo");
    ASSERT_EQ(uses.size(), 1u);
    EXPECT_EQ(uses[0], (ApiUse{"Core.lua", 1}));
}

TEST(AddonUseScan, LinesKeepCountingThroughSkippedText) {
    const UseIndex index = tokenized(
        "-- comment Hidden1\n"                      // 1
        "--[==[ long comment\n Hidden2 ]] still\n"  // 2-3
        "]==] A1\n"                                 // 4
        "local s = [[ long\nstring Hidden3 ]] A2\n" // 5-6
        "local q = \"continued \\\nHidden4\" A3\n"  // 7-8
        "local u = 'unterminated\n"                 // 9
        "A4 --[ not long\n"                         // 10
        "A5 [=[ x ]] ]=] A6 - [ :\n"                // 11
        "--[[ unclosed\nHidden5\n");
    EXPECT_EQ(lines_of(index, index.identifiers, "A1"), (std::vector<std::uint64_t>{4}));
    EXPECT_EQ(lines_of(index, index.identifiers, "A2"), (std::vector<std::uint64_t>{6}));
    EXPECT_EQ(lines_of(index, index.identifiers, "A3"), (std::vector<std::uint64_t>{8}));
    EXPECT_EQ(lines_of(index, index.identifiers, "A4"), (std::vector<std::uint64_t>{10}));
    EXPECT_EQ(lines_of(index, index.identifiers, "A5"), (std::vector<std::uint64_t>{11}));
    EXPECT_EQ(lines_of(index, index.identifiers, "A6"), (std::vector<std::uint64_t>{11}));
    for (const char* hidden : {"Hidden1", "Hidden2", "Hidden3", "Hidden4", "Hidden5", "not", "long"}) {
        EXPECT_TRUE(lines_of(index, index.identifiers, hidden).empty()) << hidden;
    }
    EXPECT_EQ(lines_of(index, index.strings, "continued \\\nHidden4"), (std::vector<std::uint64_t>{7}));
    EXPECT_EQ(lines_of(index, index.strings, "unterminated"), (std::vector<std::uint64_t>{9}));
}

TEST(AddonUseScan, XmlCommentsEndAtTheirFirstLine) {
    const UseIndex index = tokenized(
        "<Ui>\n<!-- Hidden\n<Frame name=\"Shown\"/> -->\n<Script file=\"Core.lua\"/></Ui>\n");
    EXPECT_TRUE(lines_of(index, index.identifiers, "Hidden").empty());
    EXPECT_EQ(lines_of(index, index.strings, "Shown"), (std::vector<std::uint64_t>{3}));
    EXPECT_EQ(lines_of(index, index.identifiers, "Script"), (std::vector<std::uint64_t>{4}));
    EXPECT_EQ(lines_of(index, index.strings, "Core.lua"), (std::vector<std::uint64_t>{4}));
}

TEST(AddonUseScan, InvalidStringsAreNotRecordedAndLongChainsStayBounded) {
    const UseIndex invalid = tokenized("x = \"\xff\xfe\" y = \"ok\"");
    EXPECT_EQ(invalid.strings.size(), 1u);
    EXPECT_TRUE(invalid.strings.contains("ok"));

    std::string chain = "a";
    for (int i = 0; i < 20000; ++i) chain += ".a";
    const UseIndex index = tokenized(chain + " tail");
    EXPECT_EQ(index.identifiers.size(), kMaxRecordedChainParts + 1);
    EXPECT_TRUE(index.identifiers.contains("tail"));
}

TEST(AddonUseScan, SkipLongBracketCountsLinesAndStopsAtTheEnd) {
    std::uint64_t line = 1;
    std::size_t pos = 0;
    const std::string_view text = "[==[\n]=]\n]===]]==]rest";
    skip_long_bracket(text, pos, line, 2);
    EXPECT_EQ(text.substr(pos), "rest");
    EXPECT_EQ(line, 3u);

    pos = 0;
    line = 1;
    skip_long_bracket("[[\n\nno end", pos, line, 0);
    EXPECT_EQ(pos, 10u);
    EXPECT_EQ(line, 3u);
}

TEST(AddonUseScan, WalksTheAddonFolderInSortedOrder) {
    TempFolder tmp;
    const fs::path addon = tmp.path() / "MyAddon";
    tmp.write("MyAddon/Core.lua", "\n\nlocal info = C_Map.GetMapInfo(id)\n");
    tmp.write("MyAddon/Modules/b.xml", "<Ui/>");
    tmp.write("MyAddon/Modules/A.LUA", "C_Map.GetMapInfo(1)");
    tmp.write("MyAddon/Modules.lua", "C_Map.GetMapInfo(2)");
    tmp.write("MyAddon/readme.txt", "C_Map.GetMapInfo(3)");
    tmp.write("MyAddon/.git/hook.lua", "C_Map.GetMapInfo(4)");
    tmp.write("MyAddon/SKV_Tests/t.lua", "C_Map.GetMapInfo(5)");
    tmp.write("MyAddon/Libs/.hidden/x.lua", "C_Map.GetMapInfo(6)");
    tmp.write("MyAddon/Libs/.file.lua", "");

    const AddonUseScan scan = scan_addon_uses(addon);
    EXPECT_EQ(scan.files_scanned, 5u);
    EXPECT_EQ(scan.index.files,
              (std::vector<std::string>{"Core.lua", "Libs/.file.lua", "Modules/A.LUA", "Modules/b.xml", "Modules.lua"}));
    EXPECT_EQ(uses_of(scan.index, scan.index.identifiers, "C_Map.GetMapInfo"),
              (std::vector<ApiUse>{{"Core.lua", 3}, {"Modules/A.LUA", 1}, {"Modules.lua", 1}}));

    EXPECT_EQ(scan_addon_uses(tmp.path() / "Missing").files_scanned, 0u);
}

TEST(AddonUseScan, FolderLinkCyclesEndAndSpecialFilesAreNotRead) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no named pipes in a folder, and a folder link needs a privilege Wine and "
                    "most accounts lack.";
#else
    TempFolder tmp;
    const fs::path addon = tmp.path() / "Linked";
    tmp.write("Linked/Core.lua", "Shared()");
    tmp.write("Outside/Lib.lua", "Outer()");
    fs::create_directory_symlink(addon, addon / "Loop");
    fs::create_directory_symlink(tmp.path() / "Outside", addon / "Libs");
    fs::create_directories(addon / "Deep");
    fs::create_directory_symlink(addon / "Deep", addon / "Deep" / "Again");
    ASSERT_EQ(mkfifo((addon / "Pipe.lua").c_str(), 0600), 0);

    const AddonUseScan scan = scan_addon_uses(addon);
    EXPECT_EQ(scan.index.files, (std::vector<std::string>{"Core.lua", "Libs/Lib.lua"}));
    EXPECT_EQ(scan.files_scanned, 2u);
#endif
}

TEST(AddonUseScan, UnreadableFilesAreSkippedAndNotCounted) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows' file permissions have no mode bits to take away.";
#else
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    TempFolder tmp;
    const fs::path secret = tmp.write("A/Secret.lua", "Hidden()");
    tmp.write("A/Open.lua", "Shown()");
    fs::permissions(secret, fs::perms::none);
    const AddonUseScan scan = scan_addon_uses(tmp.path() / "A");
    EXPECT_EQ(scan.files_scanned, 1u);
    EXPECT_TRUE(scan.index.identifiers.contains("Shown"));
    EXPECT_FALSE(scan.index.identifiers.contains("Hidden"));
#endif
}

TEST(AddonUseScan, MatchingFollowsEachKindAndStructuresThroughTheirCarriers) {
    UseIndex index;
    index.files = {"Core.lua", "Util.lua"};
    tokenize_source_text(
        "\n\nlocal a = C_Map.GetMapInfo(id)\nframe:SetPoint('CENTER')\nf:RegisterEvent(\"ZONE_CHANGED\")\n"
        "ZONE_NEW_AREA = 1\nlocal z = Enum.UIMapType.Zone\nlocal old = C_Map.OldName()\nC_Map.GetMapInfo(id)\n",
        0, index);
    tokenize_source_text("C_Map.GetMapInfo(2)", 1, index);

    lua::ApiDocs docs;
    docs.functions["C_Map.GetMapInfo"] = {{{"uiMapID", "number", false}}, {{"info", "UiMapDetails", true}}};
    docs.functions["C_Map.GetOther"] = {{}, {{"info", "UiMapDetails", false}}};
    docs.events["ZONE_CHANGED"] = {{"map", "UiMapDetails", false}};

    std::vector<ApiChange> changes = {
        {ApiKind::Function, "C_Map.GetMapInfo", ApiChangeType::changed("a", "b"), {}, {}},
        {ApiKind::Function, "FrameAPI:SetPoint", ApiChangeType::removed(), {}, {}},
        {ApiKind::Function, "C_Map.NewName", ApiChangeType::renamed("C_Map.OldName"), {}, {}},
        {ApiKind::Event, "ZONE_CHANGED", ApiChangeType::added(), {}, {}},
        {ApiKind::Event, "ZONE_NEW_AREA", ApiChangeType::removed(), {}, {}},
        {ApiKind::Enum, "Enum.UIMapType.Zone", ApiChangeType::removed(), {}, {}},
        {ApiKind::Structure, "UiMapDetails.name", ApiChangeType::removed(), {}, {}},
        {ApiKind::Structure, "Unused", ApiChangeType::added(), {}, {}},
    };
    attach_api_uses(changes, docs, docs, index);

    EXPECT_EQ(changes[0].uses, (std::vector<ApiUse>{{"Core.lua", 3}, {"Core.lua", 9}, {"Util.lua", 1}}));
    EXPECT_EQ(changes[1].uses, (std::vector<ApiUse>{{"Core.lua", 4}}));
    EXPECT_EQ(changes[2].uses, (std::vector<ApiUse>{{"Core.lua", 8}}));
    EXPECT_EQ(changes[3].uses, (std::vector<ApiUse>{{"Core.lua", 5}}));
    EXPECT_TRUE(changes[4].uses.empty());
    EXPECT_EQ(changes[5].uses, (std::vector<ApiUse>{{"Core.lua", 7}}));
    EXPECT_EQ(changes[6].through, (std::vector<std::string>{"C_Map.GetMapInfo", "ZONE_CHANGED"}));
    EXPECT_EQ(changes[6].uses,
              (std::vector<ApiUse>{{"Core.lua", 3}, {"Core.lua", 5}, {"Core.lua", 9}, {"Util.lua", 1}}));
    EXPECT_TRUE(changes[7].through.empty() && changes[7].uses.empty());
    for (std::size_t i = 0; i < 6; ++i) EXPECT_TRUE(changes[i].through.empty());

    std::vector<ApiChange> without_addon = changes;
    for (ApiChange& change : without_addon) {
        change.uses.clear();
        change.through.clear();
    }
    attach_api_uses(without_addon, docs, docs, UseIndex{});
    for (const ApiChange& change : without_addon) EXPECT_TRUE(change.uses.empty() && change.through.empty());
}

}  // namespace
}  // namespace skv
