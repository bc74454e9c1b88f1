// The code editor's text operations: UTF-8 safe carets, typing and deleting
// with undo, and the line and column arithmetic the code view uses.

#include "skv/app/editor/text_editing.h"

#include <gtest/gtest.h>

#include <string>

namespace skv {
namespace {

// Caret positions are byte offsets that fall between whole characters. The widths 1, 2, 3 and 4
// add up to the stops 1, 3, 6 and 10, and a fifth step right at the text's end stays at 10.
TEST(TextEditing, CaretStepsOverWholeUtf8Characters) {
    // "é" is two bytes, "€" three and "𝄞" four.
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E";
    EditorMemory memory;
    std::vector<std::size_t> stops;
    for (int i = 0; i < 5; ++i) {
        move_caret(text, memory, CaretMotion::Right, false);
        stops.push_back(memory.cursor.caret);
    }
    EXPECT_EQ(stops, (std::vector<std::size_t>{1, 3, 6, 10, 10}));
    // The last argument extends the selection: the caret goes from 10 to 6 and the anchor stays at
    // 10. A TextCursor is written anchor first, then caret.
    move_caret(text, memory, CaretMotion::Left, true);
    EXPECT_EQ(memory.cursor, (TextCursor{10, 6}));
    // These offsets lie inside a character, so each must fall back to the start of the one it
    // cuts: 2 to 1, 4 and 5 to 3, 7 to 9 to 6.
    for (std::size_t inside : {2u, 4u, 5u, 7u, 8u, 9u}) {
        const std::size_t boundary = char_boundary_at_or_before(text, inside);
        EXPECT_TRUE(boundary == 1 || boundary == 3 || boundary == 6) << inside;
    }
    // The two conversions run in opposite directions. Four characters end at byte 10, and
    // character 3, counted from 0, begins at byte 6.
    EXPECT_EQ(char_count_before(text, 10), 4u);
    EXPECT_EQ(offset_of_char(text, 3), 6u);
}

TEST(TextEditing, BackspaceRemovesOneWholeCharacter) {
    std::string text = "x\xE2\x82\xAC";
    EditorMemory memory;
    memory.cursor = {text.size(), text.size()};
    delete_backward(text, memory);
    EXPECT_EQ(text, "x");
    EXPECT_EQ(memory.cursor, (TextCursor{1, 1}));
}

TEST(TextEditing, TypedWordIsOneUndoStepAndUndoRestoresTheCursor) {
    std::string text = "ab";
    EditorMemory memory;
    memory.cursor = {1, 1};
    // Three separate inserts merge into one undo step. The space ends that run, so taking back the
    // space and the q needs two undos, and a third removes the whole word.
    for (const char* typed : {"x", "y", "z"}) insert_text(text, memory, typed);
    EXPECT_EQ(text, "axyzb");
    insert_text(text, memory, " ");
    insert_text(text, memory, "q");
    EXPECT_EQ(text, "axyz qb");
    ASSERT_TRUE(undo_edit(text, memory));
    ASSERT_TRUE(undo_edit(text, memory));
    EXPECT_EQ(text, "axyzb");
    ASSERT_TRUE(undo_edit(text, memory));
    EXPECT_EQ(text, "ab");
    EXPECT_EQ(memory.cursor, (TextCursor{1, 1}));
    // With nothing left to undo the call returns false, and the redo after it still works. Redo
    // puts the caret behind the restored word, at 1 + 3 = 4.
    EXPECT_FALSE(undo_edit(text, memory));
    ASSERT_TRUE(redo_edit(text, memory));
    EXPECT_EQ(text, "axyzb");
    EXPECT_EQ(memory.cursor, (TextCursor{4, 4}));
}

TEST(TextEditing, TypingReplacesTheSelection) {
    std::string text = "hello world";
    EditorMemory memory;
    memory.cursor = {6, 11};
    EXPECT_EQ(selected_text(text, memory.cursor), "world");
    // Removing the selection and inserting the tab form one step, so a single undo brings back
    // both the word and its selection from 6 to 11.
    insert_text(text, memory, "\t");
    EXPECT_EQ(text, "hello \t");
    undo_edit(text, memory);
    EXPECT_EQ(text, "hello world");
    EXPECT_EQ(memory.cursor, (TextCursor{6, 11}));
}

TEST(TextEditing, UpAndDownKeepTheWantedColumnInCharacters) {
    const std::string text = "\xC3\xA9\xC3\xA9\xC3\xA9x\nab\n\xC3\xA9\xC3\xA9\xC3\xA9y";
    EditorMemory memory;
    // Byte 6 is column 4. The line "ab" can't offer more than column 3, but the next move down
    // reaches column 4 again, so the wanted column has to outlive the short line.
    memory.cursor.caret = memory.cursor.anchor = 6;  // after three "é"
    move_caret(text, memory, CaretMotion::Down, false);
    EXPECT_EQ(line_column_of(text, memory.cursor.caret), (LineColumn{2, 3}));
    move_caret(text, memory, CaretMotion::Down, false);
    EXPECT_EQ(line_column_of(text, memory.cursor.caret), (LineColumn{3, 4}));
    // There is no line below the third, so Down goes to the end of the text instead of staying
    // put.
    move_caret(text, memory, CaretMotion::Down, false);
    EXPECT_EQ(memory.cursor.caret, text.size());
}

TEST(TextEditing, LineStartsAndColumns) {
    const std::string text = "one\ntwo\r\nthree";
    struct Case {
        std::uint64_t line;
        std::size_t offset;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{2, 4}, Case{3, 9}, Case{4, text.size()}}) {
        EXPECT_EQ(line_start_offset(text, c.line), c.offset) << c.line;
    }
    EXPECT_EQ(line_column_of(text, 7), (LineColumn{2, 4}));
    EXPECT_EQ(line_column_of("", 0), (LineColumn{1, 1}));
}

TEST(TextEditing, OutsideTextChangeClampsTheCursorAndDropsHistory) {
    std::string text = "abcdef";
    EditorMemory memory;
    memory.cursor = {6, 6};
    insert_text(text, memory, "g");
    const std::string shorter = "\xE2\x82\xAC";
    // The insert left the caret at 7, past the new text's 3 bytes, so it is pulled back to 3. The
    // undo steps describe the old text and can't be applied to this one.
    forget_history_for_new_text(shorter, memory);
    EXPECT_EQ(memory.cursor, (TextCursor{3, 3}));
    EXPECT_TRUE(memory.undo.empty());
}

TEST(TextEditing, WordAndLineRangesAtACharacter) {
    // "é" is two bytes; the second line is empty; lines end CR LF.
    const std::string text = "local \xC3\xA9_x = f(a)  \r\n\r\nend";
    struct Case {
        std::size_t offset;
        TextCursor word;
        TextCursor line;
    };
    // A line's range takes in its line break, so the first ends at 21 though its characters stop
    // at 19. A word's range leaves the break out, which makes it empty on the empty line.
    const Case cases[] = {
        {2, {0, 5}, {0, 21}},     // inside "local"
        {5, {5, 6}, {0, 21}},     // the blank after it
        {7, {6, 10}, {0, 21}},    // inside "é": the whole "é_x"
        {14, {14, 15}, {0, 21}},  // "(" alone
        {19, {17, 19}, {0, 21}},  // past the line's end: its trailing blanks
        {21, {21, 21}, {21, 23}}, // the empty line
        {26, {23, 26}, {23, 26}}, // the text's end: the last word, no line break
    };
    for (const Case& c : cases) {
        EXPECT_EQ(word_range_at(text, c.offset), c.word) << c.offset;
        EXPECT_EQ(line_range_at(text, c.offset), c.line) << c.offset;
    }
}

TEST(TextEditing, DragKeepsThePressedUnitWholeInBothDirections) {
    const std::string text = "alpha beta gamma\ndelta";
    EditorMemory memory;
    // The pressed word spans 6 to 10. A drag forward anchors at 6 and a drag back anchors at 10;
    // with the anchor left at 6, going back would drop beta from the selection.
    const TextCursor beta = word_range_at(text, 7);
    struct Case {
        std::size_t offset;
        SelectionUnit unit;
        TextCursor origin;
        TextCursor selected;
    };
    const Case cases[] = {
        {13, SelectionUnit::Word, beta, {6, 16}},       // onto "gamma": up to its end
        {1, SelectionUnit::Word, beta, {10, 0}},        // back onto "alpha": from beta's end
        {8, SelectionUnit::Word, beta, {6, 10}},        // within beta: beta alone
        {19, SelectionUnit::Line, {0, 17}, {0, 22}},    // a line, dragged to the next
        {3, SelectionUnit::Character, {9, 9}, {9, 3}},  // characters: anchor stays
    };
    // The cursor carries over from case to case, so the selection has to follow from the origin
    // and the offset alone.
    for (const Case& c : cases) {
        drag_selection(text, memory, c.origin, c.offset, c.unit);
        EXPECT_EQ(memory.cursor, c.selected) << c.offset;
    }
}

TEST(TextEditing, CaretNeverStandsInsideACrLf) {
    const std::string text = "ab\r\ncd";
    struct Case {
        const char* what;
        std::size_t from;
        CaretMotion motion;
        std::size_t to;
    };
    // The break's two bytes are at 2 and 3, which makes 2 and 4 valid stops and 3 none.
    const Case cases[] = {
        {"end of the first line", 0, CaretMotion::LineEnd, 2}, {"right over the line break", 2, CaretMotion::Right, 4},
        {"left over the line break", 4, CaretMotion::Left, 2},  {"down to the same column", 2, CaretMotion::Down, 6},
        {"up to the line's end", 6, CaretMotion::Up, 2},
    };
    for (const Case& c : cases) {
        EditorMemory memory;
        memory.cursor = {c.from, c.from};
        move_caret(text, memory, c.motion, false);
        EXPECT_EQ(memory.cursor.caret, c.to) << c.what;
    }
    for (bool backward : {true, false}) {
        std::string edited = text;
        EditorMemory memory;
        memory.cursor = backward ? TextCursor{4, 4} : TextCursor{2, 2};
        backward ? delete_backward(edited, memory) : delete_forward(edited, memory);
        EXPECT_EQ(edited, "abcd") << "the whole line break goes";
        EXPECT_EQ(memory.cursor, (TextCursor{2, 2}));
    }
}

}  // namespace
}  // namespace skv
