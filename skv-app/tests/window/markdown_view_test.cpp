// Markdown read into display blocks, the styled runs laid out in lines, and
// both drawn in headless frames.

#include "theme/markdown_view.h"

#include <gtest/gtest.h>

#include "theme/styled_text.h"
#include "headless_gui.h"

namespace skv::dock {
namespace {

using Block = MarkdownBlock;

// Members after the text keep their defaults, so comparing with this span also checks that the
// text got no link and no style.
MarkdownSpan plain(std::string text) { return {std::move(text)}; }

// A braced list has no type of its own. This gives the nested braces in the table and in the
// EXPECT_EQ calls a vector type to convert to.
std::vector<MarkdownBlock> blocks(std::initializer_list<MarkdownBlock> list) { return list; }

TEST(MarkdownView, ReadsCoreCommonMarkIntoBlocks) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<MarkdownBlock> expected;
    };
    // The members are set by position: text, link, bold, italic. A new member placed between them
    // would shift the meaning of these two spans.
    const MarkdownSpan strong{"Bold", std::nullopt, true};
    const MarkdownSpan italic{"it", std::nullopt, false, true};
    // Several cases pin a rule that the text alone doesn't show. Level 5 comes out as 3. A list
    // that starts at 7 counts on from there, so its third item is "9." although the source says
    // 20. The second paragraph of a loose item becomes an ordinary paragraph. The quote flag is
    // set on the quoted paragraph, while the list item inside the quote has no such mark. The
    // blank line at the end of fenced code is dropped, the one in its middle stays.
    const Case cases[] = {
        {"empty text", "", {}},
        {"blank lines", "\n   \n\t\n", {}},
        {"styled paragraph", "**Bold** plain *it*",
         blocks({{Block::Paragraph{{strong, plain(" plain "), italic}}}})},
        {"level 5 heading", "##### Deep", blocks({{Block::Heading{3, {plain("Deep")}}}})},
        {"level 2 heading", "Two\n---", blocks({{Block::Heading{2, {plain("Two")}}}})},
        {"ordered from 7", "7. a\n8. b\n20. c",
         blocks({{Block::ListItem{"7.", {plain("a")}, 0}},
                 {Block::ListItem{"8.", {plain("b")}, 0}},
                 {Block::ListItem{"9.", {plain("c")}, 0}}})},
        {"nested bullets", "- a\n- b\n  - c\n- d",
         blocks({{Block::ListItem{"\xE2\x80\xA2", {plain("a")}, 0}},
                 {Block::ListItem{"\xE2\x80\xA2", {plain("b")}, 0}},
                 {Block::ListItem{"\xE2\x80\xA2", {plain("c")}, 1}},
                 {Block::ListItem{"\xE2\x80\xA2", {plain("d")}, 0}}})},
        {"loose item", "- first\n\n  second\n",
         blocks({{Block::ListItem{"\xE2\x80\xA2", {plain("first")}, 0}}, {Block::Paragraph{{plain("second")}}}})},
        {"quoted list", "> quoted\n>\n> - item",
         blocks({{Block::Paragraph{{plain("quoted")}, true}}, {Block::ListItem{"\xE2\x80\xA2", {plain("item")}, 0}}})},
        {"fenced code", "```lua\nlocal a = 1\n\nprint(a)\n\n```",
         blocks({{Block::CodeBlock{"local a = 1\n\nprint(a)"}}})},
        {"http link is plain", "[site](http://example.com)", blocks({{Block::Paragraph{{plain("site")}}}})},
        {"relative link is plain", "[doc](docs/a.md)", blocks({{Block::Paragraph{{plain("doc")}}}})},
        {"https autolink", "<https://example.com/x>",
         blocks({{Block::Paragraph{{{"https://example.com/x", "https://example.com/x"}}}}})},
        {"task item and table read as text", "- [ ] todo\n\n| a | b |",
         blocks({{Block::ListItem{"\xE2\x80\xA2", {plain("[ ] todo")}, 0}}, {Block::Paragraph{{plain("| a | b |")}}}})},
        {"image alt and raw html", "![alt text](https://x/y.png) <b>x</b>",
         blocks({{Block::Paragraph{{plain("alt text <b>x</b>")}}}})},
        {"rule", "a\n\n***\n\nb",
         blocks({{Block::Paragraph{{plain("a")}}}, {Block::Rule{}}, {Block::Paragraph{{plain("b")}}}})},
        {"soft break as blank", "one\ntwo", blocks({{Block::Paragraph{{plain("one two")}}}})},
        {"entities", "a &amp; b &#x263A;", blocks({{Block::Paragraph{{plain("a & b \xE2\x98\xBA")}}}})},
    };
    // Soft breaks are not asked for here, which is why "one\ntwo" is expected as "one two". The
    // case name is printed on a failure, as the table has no other label.
    for (const Case& c : cases) {
        EXPECT_EQ(render_markdown(c.text, false), c.expected) << c.name;
    }
}

TEST(MarkdownView, SoftBreaksBecomeLineFeedsWhenAsked) {
    EXPECT_EQ(render_markdown("one\ntwo", true), blocks({{Block::Paragraph{{plain("one\ntwo")}}}}));
}

TEST(MarkdownView, LinkKeepsItsStyleRunApart) {
    // The bold word sits inside the link text, so one link has to come out as two spans.
    const auto parsed = render_markdown("See [the **notes**](https://skv.example/notes) now", false);
    // Stops the test before parsed[0] is read from an empty result.
    ASSERT_EQ(parsed.size(), 1u);
    // std::get throws when the block holds another kind, which fails the test instead of reading
    // the wrong member.
    const auto& spans = std::get<Block::Paragraph>(parsed[0].value).spans;
    const std::optional<std::string> link = "https://skv.example/notes";
    ASSERT_EQ(spans.size(), 4u);
    EXPECT_EQ(spans[0], plain("See "));
    // Both halves of the link carry the whole address, so either can be clicked on its own. The
    // extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(spans[1], (MarkdownSpan{"the ", link}));
    EXPECT_EQ(spans[2], (MarkdownSpan{"notes", link, true}));
    EXPECT_EQ(spans[3], plain(" now"));
}

// Every character is 10 points wide, whatever its font.
float ten_per_char(FontId, std::string_view text) { return 10.0f * static_cast<float>(text.size()); }

TEST(StyledText, WrapsAtBlanksAndCutsWordsWiderThanALine) {
    // The two runs differ in font size, so the height below shows which run set the height of
    // which line.
    const std::vector<StyledRun> runs = {{"aaa bbb", {FontFamily::Proportional, 12}},
                                         {" cc\ndddddddddddd", {FontFamily::Monospace, 16}}};
    const StyledLayout layout = layout_styled_runs(runs, 80, 0, ten_per_char);
    // A placed piece holds offsets into the text of its run. This copy holds the characters
    // themselves, so the expectations can be read without counting.
    struct Piece {
        std::size_t run;
        std::string text;
        float x;
    };
    std::vector<Piece> pieces;
    std::vector<float> tops;
    for (const PlacedPiece& piece : layout.pieces) {
        pieces.push_back({piece.run, runs[piece.run].text.substr(piece.begin, piece.end - piece.begin), piece.x});
        tops.push_back(piece.y);
    }
    // The pieces are read by index below, so a wrong count must end the test here.
    ASSERT_EQ(pieces.size(), 4u);
    // "aaa bbb" fits 70 of 80; " cc" would pass the edge, so "cc" opens the
    // next line without its blank; the line feed ends it; the long word is
    // cut at 8 characters.
    EXPECT_EQ(pieces[0].text, "aaa bbb");
    EXPECT_EQ(pieces[1].text, "cc");
    // The piece starts at the left edge: the blank dropped at the wrap leaves no indent of 10.
    EXPECT_EQ(pieces[1].x, 0);
    EXPECT_EQ(pieces[2].text, "dddddddd");
    // Twelve characters at 10 points need 120, so a line of 80 takes eight of them and four
    // remain.
    EXPECT_EQ(pieces[3].text, "dddd");
    // A line is as high as its font size: 12 for the first, then 16 for "cc" and for both parts of
    // the long word, 60 in all.
    EXPECT_EQ(layout.height, 12 + 16 + 16 + 16);
    // The widest line counts, which is the cut word with 8 * 10 = 80. The first line reaches 70.
    EXPECT_EQ(layout.width, 80);
}

TEST(StyledText, InvalidUtf8IsDrawnWithReplacementCharacters) {
    // Valid text of more than one byte per character comes back unchanged.
    EXPECT_EQ(drawable_text("ok \xC3\xA9"), "ok \xC3\xA9");
    // The byte FF can't occur in UTF-8, and E2 82 starts a three-byte character that the text ends
    // without. The two leftover bytes give one replacement character together, not one for each
    // byte.
    EXPECT_EQ(drawable_text("bad \xFF end \xE2\x82"), "bad \xEF\xBF\xBD end \xEF\xBF\xBD");
}

TEST(MarkdownView, DrawsEveryBlockKindInAFrame) {
    test::HeadlessGui gui;
    // The last paragraph starts with a byte that isn't valid UTF-8, so the frames also draw text
    // that has to be repaired first.
    const auto parsed = render_markdown(
        "# Title\n\nText with `code` and *slant* and [a link](https://x.example).\n\n> quote\n\n1. one\n   - two\n\n"
        "```\ncode\n```\n\n---\n\n\xFF broken",
        false);
    for (int frame = 0; frame < 2; ++frame) {
        test::HeadlessGui::begin_frame();
        // The size applies to the next Begin alone, so it is set again in both frames.
        ImGui::SetNextWindowSize(ImVec2(300, 600));
        ImGui::Begin("markdown");
        // The test feeds no click, so no link is reported. EXPECT rather than ASSERT lets End and
        // end_frame run even after a failure, which keeps the ImGui calls paired.
        EXPECT_EQ(show_markdown_blocks(parsed), std::nullopt);
        ImGui::End();
        test::HeadlessGui::end_frame();
    }
    const ImGuiWindow* window = test::HeadlessGui::drawn_window("markdown");
    ASSERT_NE(window, nullptr);
    // A lower bound is enough to show that glyphs and shapes were drawn, and it leaves the exact
    // layout free to change.
    EXPECT_GT(window->DrawList->VtxBuffer.Size, 200);
}

}  // namespace
}  // namespace skv::dock
