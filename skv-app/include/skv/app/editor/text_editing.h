#pragma once
// The code editor's text operations on a UTF-8 buffer: a cursor with a
// selection, the edits a key makes, and the undo history of one file. Every
// offset is a byte offset that lies on a character boundary, so a cursor
// never stands inside a UTF-8 sequence; lines and columns count characters.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skv {

// The caret and the other end of the selection; equal when nothing is
// selected.
struct TextCursor {
    std::size_t anchor = 0;
    std::size_t caret = 0;

    std::size_t begin() const { return anchor < caret ? anchor : caret; }
    std::size_t end() const { return anchor < caret ? caret : anchor; }
    bool has_selection() const { return anchor != caret; }
    bool operator==(const TextCursor&) const = default;
};

// One change of the buffer: at `at`, `removed` gave way to `inserted`.
struct TextEdit {
    std::size_t at = 0;
    std::string removed;
    std::string inserted;
    TextCursor before;
    TextCursor after;
};

// What one file's editor keeps between frames and across tab switches.
struct EditorMemory {
    TextCursor cursor;
    std::vector<TextEdit> undo;
    std::vector<TextEdit> redo;
    // Typing goes on into the last edit while this holds, so one undo takes
    // back a typed word rather than one letter.
    bool typing_open = false;
    // The column (in characters) that up and down keep aiming for.
    std::optional<std::size_t> wanted_column;
};

enum class CaretMotion : std::uint8_t {
    Left,
    Right,
    WordLeft,
    WordRight,
    Up,
    Down,
    LineStart,
    LineEnd,
    TextStart,
    TextEnd,
};

// Replaces the selection (or inserts at the caret) and records the edit.
void insert_text(std::string& text, EditorMemory& memory, std::string_view inserted);
// Deletes the selection, else the character before (or after) the caret.
void delete_backward(std::string& text, EditorMemory& memory);
void delete_forward(std::string& text, EditorMemory& memory);
// Moves the caret; with `select` the anchor stays, else both move (a
// selection collapses to its near end on Left and Right).
void move_caret(std::string_view text, EditorMemory& memory, CaretMotion motion, bool select);
// Moves the caret by whole lines (page keys); negative is up.
void move_lines(std::string_view text, EditorMemory& memory, std::int64_t lines, bool select);
void select_all(std::string_view text, EditorMemory& memory);
bool undo_edit(std::string& text, EditorMemory& memory);
bool redo_edit(std::string& text, EditorMemory& memory);
// Ends the current run of typing, so the next key starts a new undo step.
void close_typing(EditorMemory& memory);
std::string_view selected_text(std::string_view text, const TextCursor& cursor);

// What a press of the pointer selects, and by what the selection grows
// while the button stays down: one click places the caret, a double click
// takes a word, a triple click a line.
enum class SelectionUnit : std::uint8_t {
    Character,
    Word,
    Line,
};

// The word of the character at an offset: a run of letters, digits, "_"
// and non-ASCII characters, a run of blanks on the line, or that one other
// character. At the line's end it is the word of the line's last character;
// an empty line gives an empty range there.
TextCursor word_range_at(std::string_view text, std::size_t offset);
// The line at an offset with its line break, so that typing replaces it.
TextCursor line_range_at(std::string_view text, std::size_t offset);
// The unit's range at an offset; a character unit is the bare offset.
TextCursor unit_range_at(std::string_view text, std::size_t offset, SelectionUnit unit);
// Selects from what the press selected (`origin`) to the unit under the
// pointer, keeping the pressed unit whole whichever way the drag goes.
void drag_selection(std::string_view text, EditorMemory& memory, TextCursor origin, std::size_t offset,
                    SelectionUnit unit);

// Keeps the memory usable after the buffer changed outside the editor (the
// file was read again): the cursor stays in the text on a character
// boundary and the history, whose offsets no longer fit, is dropped.
void forget_history_for_new_text(std::string_view text, EditorMemory& memory);

// The offset of the nearest character boundary at or before `offset`.
std::size_t char_boundary_at_or_before(std::string_view text, std::size_t offset);
// The number of characters in text[0, offset).
std::size_t char_count_before(std::string_view text, std::size_t offset);
// The byte offset of the character with that index (the end when beyond).
std::size_t offset_of_char(std::string_view text, std::size_t char_index);
// The byte offset where the 1-based line begins; 0 for lines 0 and 1, the
// end of the text beyond the last line.
std::size_t line_start_offset(std::string_view text, std::uint64_t line);

// The 1-based line and column (in characters) of an offset.
struct LineColumn {
    std::uint64_t line = 1;
    std::uint64_t column = 1;
    bool operator==(const LineColumn&) const = default;
};
LineColumn line_column_of(std::string_view text, std::size_t offset);

// The offset of a 0-based line and a column counted in characters, clamped
// to that line's end (before its line feed).
std::size_t offset_at_line_column(std::string_view text, std::size_t line_index, std::size_t column);

}  // namespace skv
