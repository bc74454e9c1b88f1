/*
 * Checks the detection of added lines that repeat known interface source. The tests build an index
 * from a small Lua sample, split the difference between an old and a new text into runs of added
 * lines, look those runs up, and turn the hits into a warning. The sample has six lines that
 * count, and four in a row are needed for a hit, so most expected numbers here follow from those
 * two figures.
 */
#include "skv/app/copy_check.h"

#include <gtest/gtest.h>

namespace skv {
namespace {

// Reference values of SipHash-1-3 with zero keys, as CPython computes them
// for bytes under PYTHONHASHSEED=0.
TEST(CopyCheck, SipHashMatchesTheReference) {
    // Three bytes never fill one of the hash's eight-byte words, so this covers the tail step
    // alone; the eleven bytes below go through one whole word and then a three-byte tail.
    EXPECT_EQ(siphash13("abc"), 13851880170939887858ULL);
    EXPECT_EQ(siphash13("abcdefghijk"), 1450545860578130900ULL);
}

// Eight lines, of which the two `end` lines are not kept. The other six give 6 - 4 + 1 = 3 windows
// of four lines, the number the index test expects.
const std::string kBlizzard =
    "local function UpdateTheFrame(self)\n"
    "    self.texture:SetAtlas(\"frame-atlas\")\n"
    "    self.counter = self.counter + 1\n"
    "    if self.counter > LIMIT_VALUE then\n"
    "        self:HideTheFrameNow()\n"
    "        PlaySound(SOUNDKIT.SOME_SOUND)\n"
    "    end\n"
    "end\n";

CopyIndex blizzard_index() {
    // The same text under two Lua paths shows which file a shared window belongs to, and the .toc
    // entry shows that this file type is left out of the index.
    return index_interface_lines({{"Interface\\AddOns\\Blizzard_Frame\\Frame.lua", kBlizzard},
                                  {"Interface\\AddOns\\Blizzard_Other\\Other.lua", kBlizzard},
                                  {"Interface\\AddOns\\Blizzard_Frame\\Frame.toc", kBlizzard}});
}

TEST(CopyCheck, IndexesInterfaceFilesByWindows) {
    const CopyIndex index = blizzard_index();
    // Indexed paths lose the Interface\AddOns prefix, are lower case and use forward slashes.
    EXPECT_EQ(index.files, (std::vector<std::string>{"blizzard_frame/frame.lua", "blizzard_other/other.lua"}));
    EXPECT_EQ(index.windows.size(), 3u);  // six kept lines; the first file keeps each window
}

TEST(CopyCheck, CopiedLinesAreFoundIgnoringWhiteSpace) {
    const CopyIndex index = blizzard_index();
    // Five added lines with changed indentation, inner spaces and a CRLF ending. The `end` in the
    // middle neither counts nor breaks the run, so four kept lines still stand together and the
    // count is 4, not 5.
    const std::string added =
        "local function   UpdateTheFrame(self)\r\n"
        "self.texture:SetAtlas(\"frame-atlas\")\n"
        "end\n"
        "\tself.counter = self.counter + 1\n"
        "if self.counter > LIMIT_VALUE then\n";
    const CopiedFrom copied = find_copied_lines(index, added_line_runs("", added));
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_EQ(copied[0], (std::pair<std::string, std::uint64_t>{"blizzard_frame/frame.lua", 4}));
    EXPECT_EQ(copied_lines_warning(copied),
              "4 added lines look copied from Blizzard's UI code (blizzard_frame/frame.lua). It's Blizzard's code, not "
              "yours to ship: check it before you keep it, or ask for a call to Blizzard's own function instead.");
}

TEST(CopyCheck, UnchangedLineBreaksARunButRemovedLineDoesNot) {
    const CopyIndex index = blizzard_index();
    const std::string old_text = "-- header comment line\nkeep this unchanged line\nold removed line here\n";
    // Gives the kept sample lines from `from` up to but not including `to`, without indentation.
    // The texts must stay equal to those in kBlizzard apart from white space, or nothing here
    // would match.
    const auto lines = [](int from, int to) {
        std::string text;
        const std::string all[] = {"local function UpdateTheFrame(self)", "self.texture:SetAtlas(\"frame-atlas\")",
                                   "self.counter = self.counter + 1", "if self.counter > LIMIT_VALUE then",
                                   "self:HideTheFrameNow()", "PlaySound(SOUNDKIT.SOME_SOUND)"};
        for (int i = from; i < to; ++i) text.append(all[i]).append("\n");
        return text;
    };
    // The unchanged line splits the four copied lines into two runs of two, and neither fills a
    // window.
    const std::string split_by_unchanged = "-- header comment line\n" + lines(0, 2) + "keep this unchanged line\n" + lines(2, 4);
    EXPECT_TRUE(find_copied_lines(index, added_line_runs(old_text, split_by_unchanged)).empty());
    const std::string across_removed = "-- header comment line\nkeep this unchanged line\n" + lines(0, 6);
    const CopiedFrom six = find_copied_lines(index, added_line_runs(old_text, across_removed));
    ASSERT_EQ(six.size(), 1u);
    // Three overlapping windows match, yet each line counts once: 6, not 3 × 4 = 12.
    EXPECT_EQ(six[0].second, 6u);
    EXPECT_TRUE(find_copied_lines(index, added_line_runs("", lines(0, 3))).empty());
}

TEST(CopyCheck, WarningNamesTheLargestFileAndCountsTheOthers) {
    EXPECT_EQ(copied_lines_warning({}), "");
    // The total is summed over the files, 5 + 4 = 9, while the path shown is that of the file with
    // the most lines.
    EXPECT_TRUE(copied_lines_warning({{"a.lua", 5}, {"b.lua", 4}}).starts_with("9 added lines look copied from Blizzard's UI code (a.lua and 1 other file)."));
    EXPECT_TRUE(copied_lines_warning({{"a.lua", 5}, {"b.lua", 4}, {"c.lua", 4}}).find("(a.lua and 2 other files)") != std::string::npos);
}

}  // namespace
}  // namespace skv
