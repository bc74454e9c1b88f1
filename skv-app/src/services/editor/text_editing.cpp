#include "skv/app/editor/text_editing.h"

#include <algorithm>

#include "skv/core/unicode_text.h"

namespace skv {

namespace {

// A complete sequence is one character; any other byte counts alone, so
// that text pasted from elsewhere can still be walked.
std::size_t next_char(std::string_view text, std::size_t offset) {
    if (offset >= text.size()) return text.size();
    const unicode::Utf8Sequence sequence = unicode::read_utf8_sequence(text, offset);
    return offset + (sequence.complete ? sequence.length : 1);
}

std::size_t previous_char(std::string_view text, std::size_t offset) {
    if (offset == 0) return 0;
    return char_boundary_at_or_before(text, offset - 1);
}

bool word_char(std::string_view text, std::size_t offset) {
    const unsigned char c = static_cast<unsigned char>(text[offset]);
    return c >= 0x80 || c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_blank_char(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::size_t line_begin(std::string_view text, std::size_t offset) {
    if (offset == 0) return 0;
    const std::size_t line_feed = text.rfind('\n', offset - 1);
    return line_feed == std::string_view::npos ? 0 : line_feed + 1;
}

// Where the line's text ends: before its line feed, and before the
// carriage return of a CR LF.
std::size_t line_end(std::string_view text, std::size_t offset) {
    const std::size_t line_feed = text.find('\n', offset);
    if (line_feed == std::string_view::npos) return text.size();
    return line_feed > offset && text[line_feed - 1] == '\r' ? line_feed - 1 : line_feed;
}

// The caret's steps: a character, but a CR LF is one step, so that the
// caret never stands inside a line break and typing never splits one.
std::size_t caret_step_right(std::string_view text, std::size_t offset) {
    if (offset + 1 < text.size() && text[offset] == '\r' && text[offset + 1] == '\n') return offset + 2;
    return next_char(text, offset);
}

std::size_t caret_step_left(std::string_view text, std::size_t offset) {
    if (offset >= 2 && text[offset - 1] == '\n' && text[offset - 2] == '\r') return offset - 2;
    return previous_char(text, offset);
}

std::size_t line_index_of(std::string_view text, std::size_t offset) {
    return static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// Applies an edit's replacement to the text.
void replace(std::string& text, std::size_t at, std::size_t removed_size, std::string_view inserted) {
    text.replace(at, removed_size, inserted);
}

void record(EditorMemory& memory, TextEdit edit, bool typing) {
    memory.redo.clear();
    if (typing && memory.typing_open && !memory.undo.empty()) {
        TextEdit& last = memory.undo.back();
        if (last.removed.empty() && edit.removed.empty() && last.at + last.inserted.size() == edit.at) {
            last.inserted += edit.inserted;
            last.after = edit.after;
            return;
        }
    }
    memory.undo.push_back(std::move(edit));
    memory.typing_open = typing;
}

void change(std::string& text, EditorMemory& memory, std::size_t begin, std::size_t end, std::string_view inserted,
            bool typing) {
    TextEdit edit;
    edit.at = begin;
    edit.removed = text.substr(begin, end - begin);
    edit.inserted = std::string(inserted);
    edit.before = memory.cursor;
    replace(text, begin, end - begin, inserted);
    memory.cursor = {begin + inserted.size(), begin + inserted.size()};
    edit.after = memory.cursor;
    memory.wanted_column.reset();
    record(memory, std::move(edit), typing);
}

}  // namespace

std::size_t char_boundary_at_or_before(std::string_view text, std::size_t offset) {
    if (offset >= text.size()) return text.size();
    // At most three continuation bytes follow a lead byte.
    for (std::size_t back = 1; back <= 3 && back <= offset && !unicode::is_char_start(text, offset); ++back) {
        const std::size_t lead = offset - back;
        if (!unicode::is_char_start(text, lead)) continue;
        return next_char(text, lead) > offset ? lead : offset;
    }
    return offset;
}

void insert_text(std::string& text, EditorMemory& memory, std::string_view inserted) {
    const bool typing = inserted.size() <= 4 && inserted.find('\n') == std::string_view::npos &&
                        !memory.cursor.has_selection() && !(inserted.size() == 1 && is_blank_char(inserted[0]));
    change(text, memory, memory.cursor.begin(), memory.cursor.end(), inserted, typing);
    if (!typing) memory.typing_open = false;
}

void delete_backward(std::string& text, EditorMemory& memory) {
    if (memory.cursor.has_selection()) {
        change(text, memory, memory.cursor.begin(), memory.cursor.end(), "", false);
        return;
    }
    if (memory.cursor.caret == 0) return;
    change(text, memory, caret_step_left(text, memory.cursor.caret), memory.cursor.caret, "", false);
}

void delete_forward(std::string& text, EditorMemory& memory) {
    if (memory.cursor.has_selection()) {
        change(text, memory, memory.cursor.begin(), memory.cursor.end(), "", false);
        return;
    }
    if (memory.cursor.caret >= text.size()) return;
    change(text, memory, memory.cursor.caret, caret_step_right(text, memory.cursor.caret), "", false);
}

void move_caret(std::string_view text, EditorMemory& memory, CaretMotion motion, bool select) {
    TextCursor& cursor = memory.cursor;
    std::size_t caret = cursor.caret;
    const bool vertical = motion == CaretMotion::Up || motion == CaretMotion::Down;
    switch (motion) {
    case CaretMotion::Left:
        caret = !select && cursor.has_selection() ? cursor.begin() : caret_step_left(text, caret);
        break;
    case CaretMotion::Right:
        caret = !select && cursor.has_selection() ? cursor.end() : caret_step_right(text, caret);
        break;
    case CaretMotion::WordLeft:
        while (caret > 0 && is_blank_char(text[caret - 1])) --caret;
        if (caret > 0 && word_char(text, caret - 1)) {
            while (caret > 0 && word_char(text, caret - 1)) --caret;
        } else {
            caret = previous_char(text, caret);
        }
        caret = char_boundary_at_or_before(text, caret);
        break;
    case CaretMotion::WordRight:
        while (caret < text.size() && is_blank_char(text[caret])) ++caret;
        if (caret < text.size() && word_char(text, caret)) {
            while (caret < text.size() && word_char(text, caret)) ++caret;
        } else {
            caret = next_char(text, caret);
        }
        break;
    case CaretMotion::Up:
    case CaretMotion::Down: {
        move_lines(text, memory, motion == CaretMotion::Up ? -1 : 1, select);
        return;
    }
    case CaretMotion::LineStart: caret = line_begin(text, caret); break;
    case CaretMotion::LineEnd: caret = line_end(text, caret); break;
    case CaretMotion::TextStart: caret = 0; break;
    case CaretMotion::TextEnd: caret = text.size(); break;
    }
    if (!vertical) memory.wanted_column.reset();
    cursor.caret = caret;
    if (!select) cursor.anchor = caret;
    memory.typing_open = false;
}

void move_lines(std::string_view text, EditorMemory& memory, std::int64_t lines, bool select) {
    TextCursor& cursor = memory.cursor;
    const std::size_t begin = line_begin(text, cursor.caret);
    if (!memory.wanted_column) memory.wanted_column = char_count_before(text.substr(begin), cursor.caret - begin);
    const std::int64_t line = static_cast<std::int64_t>(line_index_of(text, cursor.caret));
    const std::int64_t last = static_cast<std::int64_t>(line_index_of(text, text.size()));
    const std::int64_t target = line + lines;
    std::size_t caret;
    if (target < 0) {
        caret = 0;
    } else if (target > last) {
        caret = text.size();
    } else {
        caret = offset_at_line_column(text, static_cast<std::size_t>(target), *memory.wanted_column);
    }
    cursor.caret = caret;
    if (!select) cursor.anchor = caret;
    memory.typing_open = false;
}

void select_all(std::string_view text, EditorMemory& memory) {
    memory.cursor = {0, text.size()};
    memory.typing_open = false;
}

bool undo_edit(std::string& text, EditorMemory& memory) {
    if (memory.undo.empty()) return false;
    TextEdit edit = std::move(memory.undo.back());
    memory.undo.pop_back();
    replace(text, edit.at, edit.inserted.size(), edit.removed);
    memory.cursor = edit.before;
    memory.redo.push_back(std::move(edit));
    memory.typing_open = false;
    memory.wanted_column.reset();
    return true;
}

bool redo_edit(std::string& text, EditorMemory& memory) {
    if (memory.redo.empty()) return false;
    TextEdit edit = std::move(memory.redo.back());
    memory.redo.pop_back();
    replace(text, edit.at, edit.removed.size(), edit.inserted);
    memory.cursor = edit.after;
    memory.undo.push_back(std::move(edit));
    memory.typing_open = false;
    memory.wanted_column.reset();
    return true;
}

void close_typing(EditorMemory& memory) { memory.typing_open = false; }

std::string_view selected_text(std::string_view text, const TextCursor& cursor) {
    const std::size_t end = std::min(cursor.end(), text.size());
    const std::size_t begin = std::min(cursor.begin(), end);
    return text.substr(begin, end - begin);
}

TextCursor word_range_at(std::string_view text, std::size_t offset) {
    offset = char_boundary_at_or_before(text, std::min(offset, text.size()));
    const std::size_t begin_of_line = line_begin(text, offset);
    const std::size_t last = line_end(text, begin_of_line);
    if (begin_of_line == last) return {offset, offset};
    const std::size_t at = offset < last ? offset : previous_char(text, last);
    const auto blank = [&](std::size_t i) { return text[i] == ' ' || text[i] == '\t'; };
    std::size_t begin = at;
    std::size_t end = next_char(text, at);
    if (word_char(text, at)) {
        while (begin > begin_of_line && word_char(text, begin - 1)) --begin;
        while (end < last && word_char(text, end)) ++end;
    } else if (blank(at)) {
        while (begin > begin_of_line && blank(begin - 1)) --begin;
        while (end < last && blank(end)) ++end;
    }
    return {char_boundary_at_or_before(text, begin), end};
}

TextCursor line_range_at(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    const std::size_t line_feed = text.find('\n', offset);
    return {line_begin(text, offset), line_feed == std::string_view::npos ? text.size() : line_feed + 1};
}

TextCursor unit_range_at(std::string_view text, std::size_t offset, SelectionUnit unit) {
    switch (unit) {
    case SelectionUnit::Word: return word_range_at(text, offset);
    case SelectionUnit::Line: return line_range_at(text, offset);
    case SelectionUnit::Character: break;
    }
    offset = char_boundary_at_or_before(text, std::min(offset, text.size()));
    return {offset, offset};
}

void drag_selection(std::string_view text, EditorMemory& memory, TextCursor origin, std::size_t offset,
                    SelectionUnit unit) {
    origin = {std::min(origin.anchor, text.size()), std::min(origin.caret, text.size())};
    const TextCursor under = unit_range_at(text, offset, unit);
    if (under.begin() < origin.begin()) {
        memory.cursor = {origin.end(), under.begin()};
    } else if (under.end() > origin.end()) {
        memory.cursor = {origin.begin(), under.end()};
    } else {
        memory.cursor = {origin.begin(), origin.end()};
    }
    memory.wanted_column.reset();
    memory.typing_open = false;
}

void forget_history_for_new_text(std::string_view text, EditorMemory& memory) {
    memory.cursor.caret = char_boundary_at_or_before(text, std::min(memory.cursor.caret, text.size()));
    memory.cursor.anchor = char_boundary_at_or_before(text, std::min(memory.cursor.anchor, text.size()));
    memory.undo.clear();
    memory.redo.clear();
    memory.typing_open = false;
    memory.wanted_column.reset();
}

std::size_t char_count_before(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    std::size_t count = 0;
    for (std::size_t at = 0; at < offset; at = next_char(text, at)) ++count;
    return count;
}

std::size_t offset_of_char(std::string_view text, std::size_t char_index) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < char_index && at < text.size(); ++i) at = next_char(text, at);
    return at;
}

std::size_t line_start_offset(std::string_view text, std::uint64_t line) {
    std::size_t at = 0;
    for (std::uint64_t i = 1; i < line; ++i) {
        const std::size_t line_feed = text.find('\n', at);
        if (line_feed == std::string_view::npos) return text.size();
        at = line_feed + 1;
    }
    return at;
}

LineColumn line_column_of(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    const std::size_t begin = line_begin(text, offset);
    return {line_index_of(text, offset) + 1, char_count_before(text.substr(begin), offset - begin) + 1};
}

std::size_t offset_at_line_column(std::string_view text, std::size_t line_index, std::size_t column) {
    const std::size_t begin = line_start_offset(text, line_index + 1);
    const std::size_t end = line_end(text, begin);
    const std::size_t within = offset_of_char(text.substr(begin, end - begin), column);
    return begin + within;
}

}  // namespace skv
