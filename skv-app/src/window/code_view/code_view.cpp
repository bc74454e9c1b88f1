/*
 * Draws the tabbed source editor and edits its text, holding a working copy of each drawn file
 * beside the tab state of the window. One frame of CodeViewPanel::draw goes from the header and
 * tabs through the keys, the colours and the table of line starts to the mouse, the painting and
 * the report of caret and selection. The app and window are const there, so changes leave as
 * commands or preference edits through the intents, and the order matters: keys come before
 * layout, layout before the mouse. Offsets are bytes into the text, while drawing works in
 * columns. Unsaved-change questions wait in the editor state until the answer functions settle
 * them.
 */
#include "code_view/code_view.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>

#include <fmt/format.h>

#include "code_view/language_look.h"
#include "panel/window_state.h"
#include "shell/dialog_pieces.h"
#include "skv/app/agent/acp.h"
#include "skv/app/agent/agent.h"
#include "skv/app/agent/agent_context.h"
#include "skv/app/agent/agent_file_rules.h"
#include "skv/app/editor/editor_files.h"
#include "skv/app/model/app_views.h"
#include "skv/app/model/app.h"
#include "skv/app/report/report_helpers.h"
#include "skv/core/unicode_text.h"
#include "skv/core/utf8_path.h"
#include "theme/button_looks.h"
#include "theme/shell_paint.h"
#include "theme/styled_text.h"
#include "theme/themed_widgets.h"

namespace skv {

namespace {

namespace fs = std::filesystem;

constexpr float kHeaderHeight = 34.0f;
constexpr float kBreadcrumbHeight = 24.0f;
constexpr float kReadOnlyStripHeight = 24.0f;
// Where the text starts when nothing is scrolled sideways, 4 to the right of the gutter. The
// gutter's own parts are placed by fixed offsets in draw: markers are hit from 3 to 17, line
// numbers end at 44 and the agent's bars lie from 52 to 55. Changing either width means checking
// all of these.
constexpr float kMarginLeft = 62.0f;
// The gutter (markers, line numbers, the agent's bars) holds still while
// the text scrolls sideways under it; the text shows only right of it.
constexpr float kGutterWidth = 58.0f;
// Counts twice: as room after the longest line, and as the distance the caret keeps from the right
// edge when the view scrolls to follow it.
constexpr float kMarginRight = 32.0f;
constexpr float kMarginTop = 6.0f;
// Added to the content height, so the last line can be scrolled well above the bottom edge instead
// of sticking to it.
constexpr float kMarginBottom = 120.0f;
constexpr FontId kEditorFont{FontFamily::Monospace, 12.5f};
constexpr FontId kLineNumberFont{FontFamily::Monospace, 11.5f};
// Tabs show as far as the next multiple of this many columns.
constexpr std::size_t kTabColumns = 4;

constexpr const char* kCloseGlyph = "\xEE\x93\xB6";         // x
constexpr const char* kSideBySideGlyph = "\xEE\x96\xA2";    // split vertical
constexpr const char* kStackedGlyph = "\xEE\x95\x86";       // split horizontal
constexpr const char* kCodeLeftGlyph = "\xEE\x82\xA0";      // arrow left
constexpr const char* kCodeTopGlyph = "\xEE\x82\x98";       // arrow up
constexpr const char* kSeparatorGlyph = "\xEE\x84\xBA";     // caret right
constexpr const char* kEmptyGlyph = "\xEE\x86\xBC";         // code
constexpr const char* kExplorerGlyph = "\xEE\x9C\x90";      // files
constexpr const char* kUnsavedDotGlyph = "\xEE\x86\x8A";    // dot (fill font)

using shell::font_of;
using shell::paint_text;
using shell::text_size;

bool key_pressed(int key) { return ImGui::IsKeyPressed(key); }

// Hides a handled shortcut from code that asks for the key later in the same frame. ImGui derives
// a press from the duration, where 0 means just pressed and a negative value means up, so clearing
// the down flag alone would still leave the press visible until the next frame.
void consume_key_press(int key) {
    ImGuiIO& io = ImGui::GetIO();
    io.KeysDown[key] = false;
    io.KeysDownDuration[key] = -1.0f;
}

// The height of 26 is repeated as the button width and step in draw_header_buttons, which is what
// makes the buttons square; the numbers have to change together.
ButtonStyle header_button_style() {
    ButtonStyle style = subtle_button_style();
    style.icon_font = {FontFamily::Proportional, 15.0f};
    style.height = 26;
    style.padding = 0;
    return style;
}

// A broken or cut-off sequence counts as one byte, so the loops that step by this length move on
// through invalid UTF-8 instead of stopping at it.
std::size_t char_length(std::string_view line, std::size_t at) {
    const unicode::Utf8Sequence sequence = unicode::read_utf8_sequence(line, at);
    return sequence.complete ? sequence.length : 1;
}

// The visible column (tabs widened) of the byte `offset` of a line.
std::size_t visual_column(std::string_view line, std::size_t offset) {
    // A tab goes to the next multiple of four, even when it already stands on one: in "a\tb" the
    // offset 2 gives column 4, because 'a' leads to 1 and the tab to (1 / 4 + 1) * 4. A tab at
    // column 4 leads to 8. An offset past the end gives the width of the whole line.
    std::size_t column = 0;
    for (std::size_t at = 0; at < offset && at < line.size(); at += char_length(line, at)) {
        column = line[at] == '\t' ? (column / kTabColumns + 1) * kTabColumns : column + 1;
    }
    return column;
}

// The byte offset in the line nearest to a visible column, or with
// `under` the offset of the character drawn at that column.
std::size_t offset_at_visual_column(std::string_view line, float column, bool under = false) {
    // The edge that decides is the middle of a character for placing the caret, and its right side
    // with `under`. In "ab", column 0.6 gives offset 1 for the caret, since it is past 0.5, but
    // offset 0 with `under`, since it is still before 1. The walk stops at a carriage return, so a
    // click far right of a CRLF line puts the caret before the whole line break.
    std::size_t at = 0;
    std::size_t current = 0;
    while (at < line.size() && line[at] != '\r') {
        const std::size_t next_column = line[at] == '\t' ? (current / kTabColumns + 1) * kTabColumns : current + 1;
        const float edge = under ? static_cast<float>(next_column)
                                 : (static_cast<float>(current) + static_cast<float>(next_column)) / 2.0f;
        if (column < edge) break;
        current = next_column;
        at += char_length(line, at);
    }
    return at;
}

// The start offset of every line; one more entry than line feeds.
std::vector<std::size_t> line_starts_of(std::string_view text) {
    // The list is never empty: an empty text has one line starting at 0, and a text that ends in a
    // line feed has an empty last line. Code in draw relies on this when it computes line_count -
    // 1.
    std::vector<std::size_t> starts{0};
    for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1))
        starts.push_back(at + 1);
    return starts;
}

// The end leaves out the line feed but keeps a carriage return before it, so in a CRLF file the
// '\r' still belongs to the line's content. The last line ends with the text.
std::size_t line_end_of(std::string_view text, const std::vector<std::size_t>& starts, std::size_t line) {
    return line + 1 < starts.size() ? starts[line + 1] - 1 : text.size();
}

std::size_t line_of_offset(const std::vector<std::size_t>& starts, std::size_t offset) {
    return static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin()) - 1;
}

// Draws one line's text in its colours, tabs widened, carriage returns not
// drawn.
void paint_line(ImDrawList* painter, ImFont* font, ImVec2 origin, float char_width, std::string_view text,
                std::size_t begin, std::size_t end, const std::vector<ColourRun>& runs) {
    // The runs hold ends as offsets into the whole text, in rising order, so a binary search finds
    // the run that covers the line's first byte without walking all runs before it. Text after the
    // last run is drawn in the plain colour.
    auto run = std::upper_bound(runs.begin(), runs.end(), begin,
                                [](std::size_t offset, const ColourRun& r) { return offset < r.end; });
    std::size_t column = 0;
    std::size_t position = begin;
    while (position < end) {
        const Rgba colour = run != runs.end() ? run->colour : source_colours::kPlain;
        const std::size_t piece_end = run != runs.end() ? std::min(end, run->end) : end;
        std::size_t at = position;
        while (at < piece_end) {
            std::size_t stop = at;
            while (stop < piece_end && text[stop] != '\t' && text[stop] != '\r') ++stop;
            // Each stretch without tabs is placed by its column times the character width, not by
            // where the previous stretch ended. That keeps the glyphs on the same grid as the
            // caret and the selection, which are placed through visual_column.
            if (stop > at) {
                const float x = origin.x + static_cast<float>(column) * char_width;
                painter->AddText(font, kEditorFont.size, ImVec2(x, origin.y), colour.packed(), text.data() + at,
                                 text.data() + stop);
                column += char_count_before(text.substr(at, stop - at), stop - at);
            }
            if (stop < piece_end) {
                column = text[stop] == '\t' ? (column / kTabColumns + 1) * kTabColumns : column + 1;
                ++stop;
            }
            at = stop;
        }
        // The column carries over into the next run, so a change of colour in the middle of a line
        // doesn't move the text or reset the tab stops.
        position = piece_end;
        if (run != runs.end()) ++run;
    }
}

}  // namespace

namespace {

// What the keys of this frame did to the focused editor's copy of the text.
struct KeyOutcome {
    bool text_changed = false;
    // Also set when the text changed, since draw uses it to decide whether the view has to scroll
    // to the caret.
    bool caret_moved = false;
};

// Copies the style of the next line break after the caret, so that Enter doesn't mix styles within
// a CRLF file. In "a\r\nb" a caret at 1 gives "\r\n". A caret at 4 has no line feed after it and
// gives "\n".
std::string line_break_at(std::string_view text, std::size_t caret) {
    const std::size_t line_feed = text.find('\n', caret);
    return line_feed != std::string_view::npos && line_feed > 0 && text[line_feed - 1] == '\r' ? "\r\n" : "\n";
}

// Whether the key changes the text (Ctrl+X only cuts a text that may be
// edited, and copies otherwise).
bool key_edits_text(int key, bool command) {
    switch (key) {
    case GLFW_KEY_BACKSPACE:
    case GLFW_KEY_DELETE:
    case GLFW_KEY_ENTER:
    case GLFW_KEY_KP_ENTER:
    case GLFW_KEY_TAB: return true;
    case GLFW_KEY_V:
    case GLFW_KEY_Z:
    case GLFW_KEY_Y: return command;
    default: return false;
    }
}

// One key press on the focused editor's copy of the text, with the
// modifiers it came with; a read-only text takes only the keys that move,
// select and copy.
void apply_editor_key(std::string& text, EditorMemory& memory, std::int64_t page_rows, bool read_only, int key,
                      int mods) {
    // Ctrl and the Super key (Cmd on a Mac) count as the same modifier on every platform.
    const bool command = (mods & (GLFW_MOD_CONTROL | GLFW_MOD_SUPER)) != 0;
    const bool shift = (mods & GLFW_MOD_SHIFT) != 0;
    // This one test guards the edits listed in key_edits_text, so a new key that edits the text
    // must be added there too. Cutting is left out of that list and guarded at its own case,
    // because it still has to copy.
    if (read_only && key_edits_text(key, command)) return;
    switch (key) {
    case GLFW_KEY_LEFT: move_caret(text, memory, command ? CaretMotion::WordLeft : CaretMotion::Left, shift); return;
    case GLFW_KEY_RIGHT: move_caret(text, memory, command ? CaretMotion::WordRight : CaretMotion::Right, shift); return;
    case GLFW_KEY_UP: move_caret(text, memory, CaretMotion::Up, shift); return;
    case GLFW_KEY_DOWN: move_caret(text, memory, CaretMotion::Down, shift); return;
    case GLFW_KEY_HOME: move_caret(text, memory, command ? CaretMotion::TextStart : CaretMotion::LineStart, shift); return;
    case GLFW_KEY_END: move_caret(text, memory, command ? CaretMotion::TextEnd : CaretMotion::LineEnd, shift); return;
    case GLFW_KEY_PAGE_UP: move_lines(text, memory, -page_rows, shift); return;
    case GLFW_KEY_PAGE_DOWN: move_lines(text, memory, page_rows, shift); return;
    case GLFW_KEY_BACKSPACE: delete_backward(text, memory); return;
    case GLFW_KEY_DELETE: delete_forward(text, memory); return;
    case GLFW_KEY_ENTER:
    case GLFW_KEY_KP_ENTER: insert_text(text, memory, line_break_at(text, memory.cursor.caret)); return;
    case GLFW_KEY_TAB:
        // With Ctrl or Cmd held, Tab inserts nothing.
        if (!command) insert_text(text, memory, "\t");
        return;
    default: break;
    }
    // The keys above mean something without a modifier; the letters below are shortcuts with Ctrl
    // or Cmd only. Pressed alone, a letter ends here, and its text arrives as a separate character
    // stroke in read_editor_keys.
    if (!command) return;
    switch (key) {
    case GLFW_KEY_A: select_all(text, memory); return;
    case GLFW_KEY_C:
    case GLFW_KEY_X:
        // With nothing selected the clipboard keeps what it had, and Ctrl+X deletes nothing.
        if (!memory.cursor.has_selection()) return;
        // The selected text is a piece of the larger buffer with no terminating zero of its own,
        // which the clipboard call needs, hence the copy into a string.
        ImGui::SetClipboardText(std::string(selected_text(text, memory.cursor)).c_str());
        if (key == GLFW_KEY_X && !read_only) delete_backward(text, memory);
        return;
    case GLFW_KEY_V:
        // ImGui may answer null when the clipboard holds no text. An empty string is skipped as
        // well, so such a paste leaves the text and the selection alone. Other text goes through
        // utf8_lossy before it enters the buffer.
        if (const char* pasted = ImGui::GetClipboardText(); pasted != nullptr && *pasted != '\0') {
            insert_text(text, memory, unicode::utf8_lossy(pasted));
        }
        return;
    case GLFW_KEY_Z: shift ? redo_edit(text, memory) : undo_edit(text, memory); return;
    case GLFW_KEY_Y: redo_edit(text, memory); return;
    default: return;
    }
}

// Every key and character of the frame in the order they came, so that
// quick strokes between two frames all count.
KeyOutcome read_editor_keys(const KeyStrokes& strokes, std::string& text, EditorMemory& memory, std::int64_t page_rows,
                            bool read_only) {
    KeyOutcome outcome;
    // The outcome is found by comparing with this copy, not by noting which keys ran. Typing a
    // letter and deleting it again within one frame therefore reports no change of text, and a key
    // that had no effect reports nothing.
    const std::string before_text = text;
    const TextCursor before_cursor = memory.cursor;
    for (const KeyStroke& stroke : strokes) {
        // A stroke is either a key or a character; key 0 marks the character.
        if (stroke.key != 0) {
            apply_editor_key(text, memory, page_rows, read_only, stroke.key, stroke.mods);
            continue;
        }
        // Characters are skipped one by one instead of returning early, so the movement and copy
        // keys among them still work in a read-only text.
        if (read_only) continue;
        // A character typed with Ctrl or Cmd is a shortcut, not text.
        if ((stroke.mods & (GLFW_MOD_CONTROL | GLFW_MOD_SUPER)) != 0) continue;
        // Control characters and DEL are not inserted as text. Enter, Tab and Backspace have their
        // effect through their key strokes, so taking them here as well would apply them twice.
        if (stroke.character < 0x20 || stroke.character == 0x7F) continue;
        // Each character is its own key, so typing merges into one undo step.
        std::string typed;
        unicode::append_code_point(typed, stroke.character);
        insert_text(text, memory, typed);
    }
    // The characters were this editor's; no other field types them.
    ImGui::GetIO().InputQueueCharacters.resize(0);
    outcome.text_changed = text != before_text;
    outcome.caret_moved = outcome.text_changed || memory.cursor != before_cursor;
    return outcome;
}

}  // namespace

CodeViewPanel::CodeViewPanel() { look_.place = PanelPlace::CodeView; }

const std::vector<GutterMarker>& CodeViewPanel::markers_for(const App& app, const EditorState& state,
                                                            const EditorTab& tab, const std::string& text) {
    // The cache has two levels. A new log revision, run mark or tab title collects the markers
    // again from the dev log; a change of only the saved or edited text moves the known ones. The
    // returned reference points into the cache and holds until the next call, which is why draw
    // calls this once a frame and keeps pointers into the result.
    MarkerCache& cache = marker_cache_;
    if (cache.revision != app.dev_log.revision || cache.run_mark != state.errors_from || cache.title != tab.title) {
        cache = {app.dev_log.revision,
                 state.errors_from,
                 tab.title,
                 collect_gutter_markers(app.dev_log, workspace_folder_name(path_from_utf8(app.workspace_path)),
                                        tab.title, state.errors_from),
                 {},
                 {},
                 {}};
        cache.followed = follow_line_edits(cache.markers, tab.saved_text, text);
        cache.run_text = tab.saved_text;
        cache.edited_text = text;
    } else if (cache.run_text != tab.saved_text || cache.edited_text != text) {
        // Always starts from the markers as collected, against the saved text, and not from the
        // previously followed ones. Moves thus don't add up from one keystroke to the next, and
        // undoing an edit brings a marker back to its old line.
        cache.followed = follow_line_edits(cache.markers, tab.saved_text, text);
        cache.run_text = tab.saved_text;
        cache.edited_text = text;
    }
    return cache.followed;
}

const CodeEditorFile* CodeViewPanel::file_state(const std::string& path) const {
    // Answers null for a file whose tab has not been drawn yet, since draw is what creates the
    // entry.
    auto found = files_.find(path);
    return found == files_.end() ? nullptr : &found->second;
}

namespace {

// The header's layout buttons, right to left; answers the width they take.
float draw_header_buttons(const UserPrefs& prefs, PanelIntents& intents, ImVec2 min, float width) {
    // Each button moves `right` 26 further left, starting 6 from the edge. With the close button
    // alone the answer is 32; in the split view, with three buttons, it is 84. The caller gives
    // the rest of the header to the tabs.
    const ButtonStyle style = header_button_style();
    const bool split = prefs.center_view == CenterView::Split;
    bool stacked = prefs.split_stacked;
    float right = min.x + width - 6.0f;
    const float top = min.y + (kHeaderHeight - 26.0f) / 2.0f;
    auto button = [&](const char* id, const char* glyph, const char* tooltip) {
        right -= 26.0f;
        ImGui::SetCursorScreenPos(ImVec2(right, top));
        ImGui::PushID(id);
        const Response response = styled_button(glyph, "", style, 26.0f);
        ImGui::PopID();
        if (response.hovered) ImGui::SetTooltip("%s", tooltip);
        return response.clicked;
    };
    if (button("close", kCloseGlyph, "Close the code view")) {
        intents.edit_prefs([](UserPrefs& edited) { edited.center_view = CenterView::GameUi; });
    }
    if (split) {
        if (button("orientation", stacked ? kStackedGlyph : kSideBySideGlyph, "Toggle split orientation")) {
            // The local copy is flipped along with the preference, so the side button drawn next
            // already shows the arrow and tooltip for the new orientation in this frame.
            stacked = !stacked;
            intents.edit_prefs([stacked](UserPrefs& edited) { edited.split_stacked = stacked; });
        }
        const char* tooltip = !stacked ? (prefs.code_first ? "Move code to the right" : "Move code to the left")
                                       : (prefs.code_first ? "Move code to the bottom" : "Move code to the top");
        if (button("side", stacked ? kCodeTopGlyph : kCodeLeftGlyph, tooltip)) {
            intents.edit_prefs([](UserPrefs& edited) { edited.code_first = !edited.code_first; });
        }
    }
    return min.x + width - right;
}

// The strip of tabs: a click on a tab makes it current, one on its close
// button (or a middle click anywhere on the tab) asks to close it; both are
// applied after the strip is drawn.
void draw_tab_strip(const EditorState& state, PanelIntents& intents, ImVec2 min, ImVec2 size) {
    ImGui::SetCursorScreenPos(min);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
    ImGui::BeginChild("##skv_code_tabs", size, false,
                      ImGuiWindowFlags_HorizontalScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    // Clicks are collected during the loop and turned into commands after EndChild, so the tab
    // list stays as it is while it is being walked.
    std::optional<std::size_t> selected;
    std::optional<std::size_t> closed;
    ImDrawList* painter = ImGui::GetWindowDrawList();
    for (std::size_t i = 0; i < state.tabs.size(); ++i) {
        const EditorTab& tab = state.tabs[i];
        const bool current = state.current_tab == i;
        const bool unsaved = tab_is_unsaved(tab);
        const LanguageLook look = language_look(tab.language);
        const std::string name = unicode::utf8_lossy(utf8_of_path(tab.path.filename()));
        const FontId icon_font{FontFamily::Proportional, 13.0f};
        const FontId name_font{FontFamily::Proportional, 12.0f};
        const float icon_width = text_size(icon_font, look.glyph).x;
        const float label_width = icon_width + 7.0f + text_size(name_font, name).x;
        // The 44 is made up of 12 before the icon, 6 between name and close button, the button's
        // 20 and 6 after it. The button's centre therefore lies 16 from the tab's right end.
        const float width = label_width + 44.0f;
        const ImVec2 at = ImGui::GetCursorScreenPos();
        const ImVec2 end(at.x + width, at.y + kHeaderHeight);
        const float middle = at.y + kHeaderHeight / 2.0f;
        const ImVec2 close_centre(end.x - 16.0f, middle);
        // Tabs share the same button names, so the index keeps their ImGui ids apart.
        ImGui::PushID(static_cast<int>(i));
        // The close button lies on the tab: it is registered first, so the
        // pointer over it belongs to it and not to the tab beneath.
        ImGui::SetCursorScreenPos(ImVec2(close_centre.x - 10.0f, close_centre.y - 10.0f));
        ImGui::PushID("skv_tab_close");
        const bool close_clicked = ImGui::InvisibleButton("##close", ImVec2(20.0f, 20.0f));
        ImGui::PopID();
        const bool close_hovered = ImGui::IsItemHovered();
        ImGui::SetCursorScreenPos(at);
        const bool clicked = ImGui::InvisibleButton("##skv_tab", ImVec2(width, kHeaderHeight));
        const bool tab_hovered = ImGui::IsItemHovered();
        const bool middle_clicked = tab_hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Middle);
        painter->AddRectFilled(at, end, (current ? palette::kDeepest : palette::kPanel).packed());
        painter->AddLine(ImVec2(end.x - 0.5f, at.y), ImVec2(end.x - 0.5f, end.y), palette::kBorder.packed());
        if (current) {
            painter->AddRectFilled(at, ImVec2(end.x, at.y + 2.0f), palette::kAccent.packed());
        } else {
            painter->AddLine(ImVec2(at.x, end.y - 0.5f), ImVec2(end.x, end.y - 0.5f), palette::kBorder.packed());
        }
        paint_text(painter, ImVec2(at.x + 12.0f, middle - icon_font.size / 2.0f), icon_font, look.colour, look.glyph);
        paint_text(painter, ImVec2(at.x + 12.0f + icon_width + 7.0f, middle - name_font.size / 2.0f), name_font,
                   current ? palette::kText : palette::kMutedText, name);
        if (close_hovered) {
            painter->AddRectFilled(ImVec2(close_centre.x - 10.0f, close_centre.y - 10.0f),
                                   ImVec2(close_centre.x + 10.0f, close_centre.y + 10.0f), palette::kBorder.packed(), 3.0f);
            ImGui::SetTooltip(unsaved ? "Unsaved \xC2\xB7 close" : "Close");
        } else if (tab_hovered) {
            // The title goes through "%s" because it is file text: a percent sign in it would
            // otherwise be read as a format.
            ImGui::SetTooltip("%s", tab.title.c_str());
        }
        // The dot and the close glyph share one place. An unsaved tab shows the dot until the
        // pointer is over the button, when the glyph tells what a click will do.
        const bool dot = unsaved && !close_hovered;
        const FontId glyph_font = dot ? FontId{FontFamily::PhosphorFill, 8.0f} : FontId{FontFamily::Proportional, 12.0f};
        const char* glyph = dot ? kUnsavedDotGlyph : kCloseGlyph;
        const ImVec2 glyph_size = text_size(glyph_font, glyph);
        paint_text(painter, ImVec2(close_centre.x - glyph_size.x / 2.0f, close_centre.y - glyph_size.y / 2.0f), glyph_font,
                   palette::kMutedText, glyph);
        ImGui::PopID();
        ImGui::SetCursorScreenPos(ImVec2(end.x, at.y));
        // Closing wins over selecting, so a tab that is being closed is not made current by the
        // same click.
        if (close_clicked || middle_clicked) {
            closed = i;
        } else if (clicked) {
            selected = i;
        }
    }
    ImGui::Dummy(ImVec2(0, 0));
    ImGui::EndChild();
    ImGui::PopStyleVar(2);
    // The command runs after this function has drawn the strip, when the list may have become
    // shorter, so the index is checked again there.
    if (selected) intents.window_command([index = *selected](App&, WindowState& window) {
        if (index < window.editor.tabs.size()) window.editor.current_tab = index;
    });
    if (closed) intents.window_command([index = *closed](App&, WindowState& window) { request_close_tab(window.editor, index); });
}

void draw_breadcrumb(const EditorTab& tab, ImVec2 min, float width) {
    ImDrawList* painter = ImGui::GetWindowDrawList();
    const ImVec2 max(min.x + width, min.y + kBreadcrumbHeight);
    painter->AddLine(ImVec2(min.x, max.y - 0.5f), ImVec2(max.x, max.y - 0.5f), palette::kFaint.packed());
    const FontId segment_font{FontFamily::Proportional, 11.5f};
    const FontId separator_font{FontFamily::Proportional, 10.0f};
    const float middle = min.y + kBreadcrumbHeight / 2.0f;
    // The title is cut at its slashes and the last part, the file name, is drawn brighter than the
    // folders.
    const std::vector<std::string> segments = unicode::split(tab.title, '/');
    float x = min.x + 14.0f;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (i > 0) {
            x += 5.0f;
            paint_text(painter, ImVec2(x, middle - separator_font.size / 2.0f), separator_font, palette::kFaintText,
                       kSeparatorGlyph);
            x += text_size(separator_font, kSeparatorGlyph).x + 5.0f;
        }
        const bool last = i + 1 == segments.size();
        paint_text(painter, ImVec2(x, middle - segment_font.size / 2.0f), segment_font,
                   last ? palette::kText : palette::kMutedText, segments[i]);
        x += text_size(segment_font, segments[i]).x;
    }
    const FontId state_font{FontFamily::Proportional, 11.0f};
    std::string_view notice;
    Rgba colour = palette::kText;
    // One notice fits, so the most urgent comes first: a file changed on disk hides the unsaved
    // note, and both hide the read-only one. The first matters most because saving then replaces
    // what is on disk.
    if (tab.changed_on_disk) {
        notice = "Changed on disk \xC2\xB7 Ctrl+S overwrites it";
        colour = palette::kError;
    } else if (tab_is_unsaved(tab)) {
        notice = "Unsaved \xC2\xB7 Ctrl+S saves & hot reloads";
        colour = palette::kWarning;
    } else if (tab.read_only_reason) {
        notice = "Read-only";
        colour = palette::kMutedText;
    }
    if (!notice.empty()) {
        const float notice_width = text_size(state_font, notice).x;
        paint_text(painter, ImVec2(max.x - 14.0f - notice_width, middle - state_font.size / 2.0f), state_font, colour,
                   notice);
    }
}

// The strip under the breadcrumb of a tab the code view shows but won't
// edit, with the reason; answers its height.
// The reason a tab is read-only, wrapped within the view's width: it names
// the file's path, which is often wider than the view.
float draw_read_only_strip(const std::string& reason, ImVec2 min, float width) {
    const FontId font{FontFamily::Proportional, 11.5f};
    const std::string line = "Read-only \xC2\xB7 " + reason;
    // Lays out within the width less 14 on each side, and never less than 1, so a very narrow view
    // still gives the wrapping a positive width.
    const dock::StyledLayout layout =
        dock::layout_styled_runs({{line, font, palette::kWarning}}, std::max(width - 28.0f, 1.0f), 0.0f,
                                 [](FontId id, std::string_view text) { return text_size(id, text).x; });
    // One line of text usually fits the fixed height; more lines make the strip grow. A layout
    // 30.2 high gives 31 + 10 = 41. The caller adds the answer to body_top, so the editor moves
    // down by as much.
    const float height = std::max(kReadOnlyStripHeight, std::ceil(layout.height) + 10.0f);
    ImDrawList* painter = ImGui::GetWindowDrawList();
    const ImVec2 max(min.x + width, min.y + height);
    painter->AddRectFilled(min, max, rgb(0xE0A34A, 28).packed());
    painter->AddLine(ImVec2(min.x, max.y - 0.5f), ImVec2(max.x, max.y - 0.5f), palette::kFaint.packed());
    const float top = min.y + (height - layout.height) / 2.0f;
    painter->PushClipRect(min, max, true);
    for (const dock::PlacedPiece& piece : layout.pieces) {
        // The pieces hold byte positions in `line`, not copies of the text, so the string must
        // outlive the drawing loop.
        paint_text(painter, ImVec2(min.x + 14.0f + piece.x, top + piece.y), font, palette::kWarning,
                   std::string_view(line).substr(piece.begin, piece.end - piece.begin));
    }
    painter->PopClipRect();
    return height;
}

void draw_empty_state(PanelIntents& intents) {
    const float available = ImGui::GetContentRegionAvail().y;
    // The gap above the icon is 30 % of the free height, kept between 12 and 200: a height of 500
    // gives 150, one of 1000 gives 200. The result is rounded to 1/32.
    const float space = std::round(std::clamp(available * 0.3f, 12.0f, 200.0f) * 32.0f) / 32.0f;
    const float width = ImGui::GetContentRegionAvail().x;
    const float left = ImGui::GetCursorPosX();
    ImGui::Dummy(ImVec2(0, space));
    // Has to be called before each item, because every item puts the cursor back to the start of
    // the next line. An item wider than the view starts at the left edge instead of running out on
    // both sides.
    auto centred = [&](float item_width) { ImGui::SetCursorPosX(left + std::max(0.0f, (width - item_width) / 2.0f)); };
    const FontId glyph_font{FontFamily::Proportional, 32.0f};
    centred(text_size(glyph_font, kEmptyGlyph).x);
    themed_label(glyph_font, palette::kStrongBorder, kEmptyGlyph);
    const FontId label_font{FontFamily::Proportional, 12.5f};
    centred(text_size(label_font, "No file open").x);
    themed_label(label_font, palette::kMutedText, "No file open");
    ImGui::Dummy(ImVec2(0, 4));
    ButtonStyle style;
    style.label_font = {FontFamily::Proportional, 12.0f};
    style.icon_font = {FontFamily::Proportional, 14.0f};
    style.fill = palette::kHovered;
    style.hover_fill = palette::kHovered;
    style.border = palette::kStrongBorder;
    style.hover_border = palette::kStrongBorder;
    style.text = palette::kText;
    style.hover_text = palette::kText;
    style.height = 28;
    style.padding = 8;
    style.corner_radius = 3;
    // The width is worked out beforehand from the same fonts and padding the button is drawn with,
    // as the cursor must be placed before the button exists. The 5 is the gap between icon and
    // label.
    centred(styled_button_width(text_size(style.icon_font, kExplorerGlyph).x + 5.0f +
                                    text_size(style.label_font, "Open Explorer").x,
                                style.padding, 0.0f));
    if (styled_button(kExplorerGlyph, "Open Explorer", style, 0.0f).clicked) intents.show_side_tab(SidePanelTab::Explorer);
}

}  // namespace

namespace {

// The coding agent as the gutter's texts name it.
std::string agent_name(const App& app) {
    // A preference that matches no known agent falls back to a fixed name, so the tooltips always
    // have one to show.
    if (const AcpAgent* agent = find_acp_agent(app.prefs.coding_agent)) return std::string(agent->short_name);
    return "Claude";
}

// The text that hands a marker's problem to the agent.
std::string marker_prompt(const App& app, const GutterMarker& marker, const std::string& title) {
    // Warnings get their own text because the addon may be right and the warning due to the
    // simulation; the agent is then told not to edit. Errors use the shared fix prompt.
    if (!marker.is_error) {
        return fmt::format(
            "SKV's dev log has this warning for {}:{}. If the addon's code there is wrong (a misspelled API, a missing "
            "check, XML SKV doesn't read), fix it in the addon. If the addon is right and the warning is SKV's own gap "
            "(an API it doesn't simulate yet), say so and don't edit. Then reload with SKV's reload tool and check the "
            "dev log.\n\n```\n{}\n```",
            title, marker.line, unicode::trim(marker.message));
    }
    // The log's row adds how often the error occurred. If no row is found for the message, the
    // prompt is built from the marker itself with a count of one.
    if (const ErrorRow* error = find_error_row(app.dev_log.errors, marker.message)) {
        return build_fix_error_prompt(error->text, error->occurrences);
    }
    return build_fix_error_prompt(marker.message, 1);
}

// The unsaved-changes question of a waiting close; only its buttons end it.
void draw_close_question(const EditorState& state, PanelIntents& intents) {
    if (!state.pending_close) return;
    const std::size_t index = *state.pending_close;
    // The waiting index can outlive its tab. It is then cleared by a command, as the state is
    // const here, and no question is shown for this frame.
    if (index >= state.tabs.size()) {
        intents.window_command([](App&, WindowState& window) { window.editor.pending_close.reset(); });
        return;
    }
    constexpr const char* kPopup = "##skv_unsaved_close";
    // Opened again whenever it is found closed while the question still waits, so dismissing the
    // popup by other means doesn't answer it. OpenPopup and BeginPopupModal must run under the
    // same window and id stack, or ImGui takes the name for two different popups.
    if (!ImGui::IsPopupOpen(kPopup)) {
        ImGui::OpenPopup(kPopup);
        // The toolkit measures a modal in its first frame and shows it in
        // the next, which an idle window must draw without waiting for input.
        intents.redraw();
    }
    // EndPopup may be called only when this answers true, hence the plain return.
    if (!ImGui::BeginPopupModal(kPopup, nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                                     ImGuiWindowFlags_NoMove)) {
        return;
    }
    std::optional<UnsavedEditsChoice> choice;
    show_unsaved_edits_prompt(state.tabs[index].title, choice);
    if (choice) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    if (!choice) return;
    // Carries the path and not the index, so that the answer reaches the same tab even if the list
    // changed before the command runs.
    intents.window_command([choice = *choice, path = state.tabs[index].path](App& app, WindowState& window) {
        answer_tab_close_question(app, window.editor, path, choice);
    });
}

}  // namespace

void CodeViewPanel::draw(PanelContext& context) {
    const App& app = context.model;
    const EditorState& state = context.window.editor;
    PanelIntents& intents = context.intents;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 available = ImGui::GetContentRegionAvail();
    const float width = std::max(available.x, 1.0f);
    ImDrawList* painter = ImGui::GetWindowDrawList();

    painter->AddRectFilled(origin, ImVec2(origin.x + width, origin.y + kHeaderHeight), palette::kPanel.packed());
    painter->AddLine(ImVec2(origin.x, origin.y + kHeaderHeight - 0.5f),
                     ImVec2(origin.x + width, origin.y + kHeaderHeight - 0.5f), palette::kBorder.packed());
    const float buttons_width = draw_header_buttons(app.prefs, intents, origin, width);
    // The strip's width depends on the buttons already drawn, with a gap of 4 between them, so the
    // buttons have to come first.
    draw_tab_strip(state, intents, origin, ImVec2(std::max(1.0f, width - buttons_width - 4.0f), kHeaderHeight));
    ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y + kHeaderHeight));

    const EditorTab* tab = current_editor_tab(state);
    if (tab == nullptr) {
        // Without a tab the keyboard focus is dropped, so a file opened later takes keys only
        // after a click in its text or a jump to a line.
        focused_ = false;
        draw_empty_state(intents);
        draw_close_question(state, intents);
        return;
    }

    ImGuiIO& io = ImGui::GetIO();
    // Needs no focus in the text: Ctrl+S saves the current tab even while another field is being
    // typed in. The Ctrl+W below is stricter.
    if ((io.KeyCtrl || io.KeySuper) && key_pressed(GLFW_KEY_S)) {
        consume_key_press(GLFW_KEY_S);
        intents.window_command(
            [](App& model, WindowState& window) { save_current_tab(code_view_host(model), window.editor); });
    }
    // Ctrl+W closes the current tab, asking first when it is unsaved, as its
    // close button does; typed into another field, it stays that field's.
    if ((io.KeyCtrl || io.KeySuper) && !io.WantTextInput && key_pressed(GLFW_KEY_W)) {
        consume_key_press(GLFW_KEY_W);
        intents.window_command([](App&, WindowState& window) {
            // Checked when the command runs. While a close question waits, a second Ctrl+W doesn't
            // replace the tab it asks about.
            if (window.editor.current_tab && !window.editor.pending_close) {
                request_close_tab(window.editor, *window.editor.current_tab);
            }
        });
    }

    draw_breadcrumb(*tab, ImVec2(origin.x, origin.y + kHeaderHeight), width);

    // Caret, undo memory and colours are kept per path, so they are still there when the user
    // switches to another tab and back.
    const std::string key = utf8_of_path(tab->path);
    CodeEditorFile& file = files_[key];
    // last_text is the copy the keys edit. Typing sends the same text to the tab by command, so by
    // the next draw both should be equal again. A difference therefore means that the text was
    // changed elsewhere, and the tab's version wins. If the typing command were delayed past the
    // next draw, what was typed would be replaced here.
    if (!file.seen || file.last_text != tab->text) {
        if (file.seen) forget_history_for_new_text(tab->text, file.memory);
        file.last_text = tab->text;
        file.seen = true;
    }
    // A replaced text may be shorter than the old one. Caret and anchor are pulled back within it
    // before anything slices or counts with them.
    file.memory.cursor.caret = std::min(file.memory.cursor.caret, file.last_text.size());
    file.memory.cursor.anchor = std::min(file.memory.cursor.anchor, file.last_text.size());

    ImFont* font = font_of(kEditorFont);
    // One digit stands for all characters, which holds because the font is monospaced. Every
    // horizontal position in the text is a column times this width.
    const float char_width = font->CalcTextSizeA(kEditorFont.size, FLT_MAX, 0.0f, "0").x;
    // 12.5 * 1.25 is 15.625, rounded to 16, so rows start at whole steps from one another.
    const float row_height = std::round(kEditorFont.size * 1.25f);

    std::optional<std::uint64_t> goto_line = state.goto_line;
    // The request is kept in a local copy for the whole frame, since it is needed again for
    // scrolling, while the command clears it so that it runs once. The jump drops the selection
    // and the column remembered for moving up and down, and gives the text the keyboard.
    if (goto_line) {
        intents.window_command([](App&, WindowState& window) { window.editor.goto_line.reset(); });
        const std::size_t start = line_start_offset(file.last_text, *goto_line);
        file.memory.cursor = {start, start};
        file.memory.wanted_column.reset();
        close_typing(file.memory);
        focused_ = true;
    }

    float body_top = origin.y + kHeaderHeight + kBreadcrumbHeight;
    if (tab->read_only_reason) body_top += draw_read_only_strip(*tab->read_only_reason, ImVec2(origin.x, body_top), width);
    const ImVec2 body_min(origin.x, body_top);
    const ImVec2 body_size(width, std::max(1.0f, origin.y + available.y - body_min.y));
    ImGui::SetCursorScreenPos(body_min);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, palette::kDeepest.packed());

    // Keys first, so the frame draws what they typed.
    std::string& text = file.last_text;
    bool text_changed = false;
    bool caret_moved = false;
    const std::vector<std::size_t> starts_before = line_starts_of(text);
    // One row less than fit, so a page step keeps a row of the old view: a body 480 high has 30
    // rows and moves by 29. It is at least 1, so the page keys still work in a very low view.
    const std::int64_t page_rows = std::max<std::int64_t>(1, static_cast<std::int64_t>(body_size.y / row_height) - 1);
    if (focused_ && !context.window.key_strokes.empty()) {
        const KeyOutcome outcome = read_editor_keys(context.window.key_strokes, text, file.memory, page_rows,
                                                    tab->read_only_reason.has_value());
        text_changed = outcome.text_changed;
        caret_moved = outcome.caret_moved;
    }
    if (text_changed) {
        // Finds the tab by path when the command runs; the pointer and the index of this frame may
        // no longer fit the list by then.
        intents.window_command([path = tab->path, edited = text](App&, WindowState& window) {
            for (EditorTab& open : window.editor.tabs) {
                if (open.path == path) open.text = edited;
            }
        });
    }
    // The runs are offsets into exactly this text, so they have to be renewed after an edit and
    // before painting. An unchanged text keeps its colours from the frame before.
    if (!file.colours || file.colours->text != text) file.colours = highlight_source(text, tab->language);

    const std::vector<std::size_t> starts = text_changed ? line_starts_of(text) : starts_before;
    const std::size_t line_count = starts.size();
    std::size_t widest = 0;
    // All lines are measured, not just the visible ones, because the sideways scroll range must
    // cover the longest line anywhere in the file.
    for (std::size_t line = 0; line < line_count; ++line) {
        const std::string_view content(text.data() + starts[line], line_end_of(text, starts, line) - starts[line]);
        widest = std::max(widest, visual_column(content, content.size()));
    }
    const float content_width = std::max(static_cast<float>(widest) * char_width + kMarginLeft + kMarginRight + 8.0f, body_size.x);
    const float content_height = static_cast<float>(line_count) * row_height + kMarginTop + kMarginBottom;

    // Applies to the next window begun, so it must come directly before BeginChild.
    ImGui::SetNextWindowContentSize(ImVec2(content_width, content_height));
    // The id comes from the file's path, which makes ImGui keep a separate scroll position for
    // each file.
    ImGui::BeginChild(ImGui::GetID(key.c_str()), body_size, false, ImGuiWindowFlags_HorizontalScrollbar);
    // The colour and padding were pushed for the child alone. They are popped as soon as it has
    // begun, so tooltips and popups opened inside it keep their usual look.
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
    if (goto_line) {
        const std::uint64_t rows_above = *goto_line > 4 ? *goto_line - 4 : 0;
        ImGui::SetScrollY(static_cast<float>(rows_above) * row_height);
        // The line's start, its first column, comes into view.
        ImGui::SetScrollX(0.0f);
    }
    ImDrawList* body = ImGui::GetWindowDrawList();
    const ImVec2 content_origin = ImGui::GetCursorScreenPos();
    // Taken from the window and not from the content, whose origin moves with the scrolling. This
    // is what keeps the gutter in place sideways while text_left moves.
    const float gutter_left = ImGui::GetWindowPos().x;
    const float gutter_right = gutter_left + kGutterWidth;
    const float text_left = content_origin.x + kMarginLeft;
    const float text_top = content_origin.y + kMarginTop;

    // One invisible item covers the whole content. It gives the scroll area its item and tells
    // whether the pointer is over the text; rows, markers and bars are worked out from the
    // pointer's position.
    ImGui::InvisibleButton("skv_code_editor", ImVec2(content_width, content_height));
    const bool hovered = ImGui::IsItemHovered();
    // Asked after the keys, so the markers already follow what was typed in this frame.
    const std::vector<GutterMarker>& markers = markers_for(app, state, *tab, text);
    // The markers' squares, centred 10 into the gutter on their rows.
    auto marker_centre = [&](const GutterMarker& marker) {
        return ImVec2(gutter_left + 10.0f, text_top + (static_cast<float>(marker.line) - 0.5f) * row_height);
    };
    auto marker_under = [&](ImVec2 pointer) -> const GutterMarker* {
        for (const GutterMarker& marker : markers) {
            if (marker.line == 0 || marker.line > line_count) continue;
            const ImVec2 centre = marker_centre(marker);
            if (std::fabs(pointer.x - centre.x) <= 7.0f && std::fabs(pointer.y - centre.y) <= 7.0f) return &marker;
        }
        return nullptr;
    };
    // Holds a copy, unlike hovered_marker, which points into the cached list.
    std::optional<GutterMarker> clicked_marker;
    const GutterMarker* hovered_marker = hovered ? marker_under(io.MousePos) : nullptr;
    // The caret's place nearest the pointer, or with `under` the character
    // the pointer is over (which a word selection takes).
    auto offset_at_pointer = [&](ImVec2 pointer, bool under = false) {
        // The row is clamped, so a drag above the text goes on in the first line and one below it
        // in the last. The upper bound is valid because there is at least one line.
        const float row = std::floor((pointer.y - text_top) / row_height);
        const std::size_t line = static_cast<std::size_t>(std::clamp(row, 0.0f, static_cast<float>(line_count - 1)));
        const std::string_view content(text.data() + starts[line], line_end_of(text, starts, line) - starts[line]);
        // The gutter covers the columns scrolled under it.
        const float column = std::max(0.0f, (std::max(pointer.x, gutter_right) - text_left) / char_width);
        return starts[line] + offset_at_visual_column(content, column, under);
    };
    // A click on a marker is taken by it alone: the caret, the keyboard focus and the selection
    // stay as they are, and no drag begins.
    if (ImGui::IsMouseClicked(0) && hovered_marker != nullptr) {
        clicked_marker = *hovered_marker;
    } else if (ImGui::IsMouseClicked(0)) {
        // Any other click settles the focus, so one outside the text takes the keyboard away from
        // it.
        focused_ = hovered;
        if (hovered) {
            // Clicks in quick succession on one spot count up: the second
            // takes the word, the third the line, a fourth starts over.
            const int clicks = ImGui::GetMouseClickedCount(0);
            // The remainder turns the count into a cycle: 1 gives characters, 2 a word, 3 a line,
            // 4 characters again, 5 a word.
            const SelectionUnit unit = clicks % 3 == 2   ? SelectionUnit::Word
                                       : clicks % 3 == 0 ? SelectionUnit::Line
                                                         : SelectionUnit::Character;
            const std::size_t offset = offset_at_pointer(io.MousePos, unit != SelectionUnit::Character);
            if (unit == SelectionUnit::Character && io.KeyShift) {
                // Shift+click keeps the old anchor as an empty starting range, so the selection
                // reaches from there to the clicked place. Without Shift the range is the clicked
                // unit itself, and a drag by word or line grows from that whole unit.
                drag_origin_ = {file.memory.cursor.anchor, file.memory.cursor.anchor};
            } else {
                drag_origin_ = unit_range_at(text, offset, unit);
            }
            drag_unit_ = unit;
            drag_selection(text, file.memory, drag_origin_, offset, unit);
            close_typing(file.memory);
            dragging_ = true;
            caret_moved = true;
        }
    }
    // The frame of the press is left out, as the block above has already applied it. Hovering
    // isn't asked for, so a drag goes on when the pointer leaves the view.
    if (dragging_ && ImGui::IsMouseDown(0) && !ImGui::IsMouseClicked(0)) {
        const TextCursor before = file.memory.cursor;
        drag_selection(text, file.memory, drag_origin_,
                       offset_at_pointer(io.MousePos, drag_unit_ != SelectionUnit::Character), drag_unit_);
        caret_moved = caret_moved || file.memory.cursor != before;
    }
    if (!ImGui::IsMouseDown(0)) dragging_ = false;

    // Keys and mouse are done by here. The painting and the report at the end use this copy, so
    // they agree on one caret and selection.
    const TextCursor cursor = file.memory.cursor;
    const std::size_t caret_line = line_of_offset(starts, cursor.caret);
    const float scroll_y = ImGui::GetScrollY();
    const float view_height = ImGui::GetWindowHeight();
    // With the view scrolled by 100, (100 - 6) / 16 gives row 5 as the first. A view 480 high then
    // ends at 5 + 30 + 2 = 37, where the extra two cover rows cut off at the top and bottom.
    // Scrolled past the last line, first_row is beyond last_row and the loops draw nothing.
    const std::size_t first_row =
        static_cast<std::size_t>(std::max(0.0f, std::floor((scroll_y - kMarginTop) / row_height)));
    const std::size_t last_row = std::min(line_count, first_row + static_cast<std::size_t>(view_height / row_height) + 2);
    auto row_top = [&](std::size_t line) { return text_top + static_cast<float>(line) * row_height; };
    // The offset must not lie before the line's start, or the subtraction would wrap around. Both
    // callers pass offsets that belong to the line.
    auto x_of = [&](std::size_t line, std::size_t offset) {
        const std::string_view content(text.data() + starts[line], line_end_of(text, starts, line) - starts[line]);
        return text_left + static_cast<float>(visual_column(content, offset - starts[line])) * char_width;
    };

    // Row highlights span the view, gutter included, wherever it scrolled.
    const float view_right = gutter_left + ImGui::GetWindowWidth();
    // What is drawn later lies on top: error bands first, then the caret's row, the selection, the
    // text and the caret line.
    for (const GutterMarker& marker : markers) {
        if (!marker.is_error || marker.line == 0 || marker.line > line_count) continue;
        const float top = row_top(static_cast<std::size_t>(marker.line - 1));
        body->AddRectFilled(ImVec2(gutter_left, top), ImVec2(view_right, top + row_height), rgb(0xE5574F, 20).packed());
    }
    body->AddRectFilled(ImVec2(gutter_left, row_top(caret_line)), ImVec2(view_right, row_top(caret_line) + row_height),
                        rgb(0xECE6DA, 11).packed());
    // Text scrolled to the left would otherwise run under the line numbers. The clip ends before
    // the gutter is painted, because its parts lie outside this area.
    body->PushClipRect(ImVec2(gutter_right, body->GetClipRectMin().y), body->GetClipRectMax(), true);
    for (std::size_t line = first_row; line < last_row; ++line) {
        const std::size_t begin = starts[line];
        const std::size_t end = line_end_of(text, starts, line);
        // A selection that starts at the line's end still counts, so a selected line break shows.
        // One that ends at the line's very start does not, so no sliver appears on the row below.
        if (cursor.has_selection() && cursor.begin() <= end && cursor.end() > begin) {
            const float from = x_of(line, std::max(cursor.begin(), begin));
            float to = x_of(line, std::min(cursor.end(), end));
            // One more character width stands for the selected line break, which also makes empty
            // lines visible. In "ab\ncd" with 1 to 4 selected, the first row is marked from column
            // 1 to 3 and the second from 0 to 1.
            if (cursor.end() > end) to += char_width;
            body->AddRectFilled(ImVec2(from, row_top(line)), ImVec2(to, row_top(line) + row_height),
                                palette::kSelection.packed());
        }
        const float text_y = row_top(line) + (row_height - kEditorFont.size) / 2.0f;
        paint_line(body, font, ImVec2(text_left, text_y), char_width, text, begin, end, file.colours->runs);
    }
    if (focused_) {
        const float caret_x = x_of(caret_line, cursor.caret);
        body->AddLine(ImVec2(caret_x, row_top(caret_line)), ImVec2(caret_x, row_top(caret_line) + row_height),
                      palette::kText.packed(), 1.5f);
    }
    body->PopClipRect();
    for (std::size_t line = first_row; line < last_row; ++line) {
        const std::string number = std::to_string(line + 1);
        const ImVec2 number_size = text_size(kLineNumberFont, number);
        // Aligned to the right at 44, so numbers of different length line up and stay clear of the
        // bars at 52.
        paint_text(body, ImVec2(gutter_left + 44.0f - number_size.x, row_top(line) + (row_height - number_size.y) / 2.0f),
                   kLineNumberFont, line == caret_line ? palette::kText : palette::kFaintText, number);
    }
    // The agent's added lines show only while the buffer is the file on disk.
    const AgentEdit* agent_edit = nullptr;
    if (app.agent && !tab_is_unsaved(*tab)) {
        for (const AgentEdit& edit : app.agent->edits) {
            if (paths_equal(edit.path, tab->path)) {
                agent_edit = &edit;
                break;
            }
        }
    }
    if (agent_edit != nullptr) {
        // An edit with no original is compared with an empty text.
        const std::string original = agent_edit->original.value_or(std::string());
        // The comparison of lines is repeated only when one of its two texts changed, not on each
        // frame.
        if (file.agent_original != original || file.agent_text != text) {
            file.agent_lines = added_line_numbers(original, text);
            file.agent_original = original;
            file.agent_text = text;
        }
        for (std::uint64_t line : file.agent_lines) {
            if (line == 0 || line > line_count) continue;
            const float top = row_top(static_cast<std::size_t>(line - 1));
            body->AddRectFilled(ImVec2(gutter_left + 52.0f, top), ImVec2(gutter_left + 55.0f, top + row_height),
                                palette::kSuccess.packed());
            const ImVec2 pointer = io.MousePos;
            // The sensitive area reaches 2 beyond the bar on both sides, as a bar 3 wide is hard
            // to hit.
            if (hovered && pointer.x >= gutter_left + 50.0f && pointer.x <= gutter_left + 57.0f &&
                pointer.y >= top && pointer.y < top + row_height) {
                ImGui::SetTooltip("%s", fmt::format("Changed by {}: the Agent panel lists the change", agent_name(app)).c_str());
            }
        }
    }
    const FontId marker_font{FontFamily::PhosphorFill, 11.0f};
    for (const GutterMarker& marker : markers) {
        if (marker.line == 0 || marker.line > line_count) continue;
        const ImVec2 centre = marker_centre(marker);
        const char* glyph = marker.is_error ? "\xEE\x93\xB8" : "\xEE\x93\xA0";
        const ImVec2 glyph_size = text_size(marker_font, glyph);
        paint_text(body, ImVec2(centre.x - glyph_size.x / 2.0f, centre.y - glyph_size.y / 2.0f), marker_font,
                   marker.is_error ? palette::kError : palette::kWarning, glyph);
        // Comparing addresses works because the pointer was taken from this same list earlier in
        // the frame and the cache hasn't been refilled since.
        if (hovered_marker == &marker) {
            ImGui::SetTooltip("%s", fmt::format("{}\n\nClick to send it to {} in the Agent panel, to fix", marker.message,
                                                agent_name(app)).c_str());
        }
    }
    // Follows the caret only when it moved, so the user can scroll away from it freely. A jump to
    // a line has set its own scroll position above, which this must not override.
    if (caret_moved && !goto_line) {
        const float caret_top = row_top(caret_line) - content_origin.y;
        if (caret_top < scroll_y) ImGui::SetScrollY(caret_top);
        // The scrollbar's height is taken off because the bar covers the bottom of the view. With
        // a view of 480 and a bar of 14, row 30 lies at 486 and ends at 502, which is past 466, so
        // an unscrolled view moves to 36.
        if (caret_top + row_height > scroll_y + view_height - ImGui::GetStyle().ScrollbarSize) {
            ImGui::SetScrollY(caret_top + row_height - view_height + ImGui::GetStyle().ScrollbarSize);
        }
        const float caret_x = x_of(caret_line, cursor.caret) - content_origin.x;
        const float scroll_x = ImGui::GetScrollX();
        const float view_width = ImGui::GetWindowWidth();
        // Keeps the left margin free as well; otherwise a caret just inside the view would be
        // hidden behind the gutter.
        if (caret_x - kMarginLeft < scroll_x) ImGui::SetScrollX(std::max(0.0f, caret_x - kMarginLeft));
        if (caret_x + kMarginRight > scroll_x + view_width) ImGui::SetScrollX(caret_x + kMarginRight - view_width);
    }
    ImGui::EndChild();

    if (clicked_marker) {
        // Opens the agent's tab and puts the prompt into its message box. The text is built here,
        // from the log as this frame saw it, and not when the command runs.
        intents.show_side_tab(SidePanelTab::Agent);
        intents.window_command([text = marker_prompt(app, *clicked_marker, tab->title)](App&, WindowState& window) {
            window.agent_message_box.replace(text);
        });
    }

    const LineColumn position = line_column_of(text, cursor.caret);
    std::optional<EditorSelection> selection;
    if (cursor.has_selection()) {
        // The state takes the selection in characters, while the cursor counts bytes, so both ends
        // are converted.
        selection = EditorSelection{tab->path, char_count_before(text, cursor.begin()), char_count_before(text, cursor.end())};
    }
    // The members are compared only when both sides have a selection: if just one has, the first
    // test is already true and the rest is skipped.
    const bool selection_differs =
        selection.has_value() != state.selection.has_value() ||
        (selection && (selection->path != state.selection->path || selection->start != state.selection->start ||
                       selection->end != state.selection->end));
    // Sent only on a difference, so a frame in which nothing moved queues no command.
    if (position.line != state.cursor_line || position.column != state.cursor_column || selection_differs) {
        intents.window_command([position, selection](App&, WindowState& window) {
            window.editor.cursor_line = position.line;
            window.editor.cursor_column = position.column;
            window.editor.selection = selection;
        });
    }

    // Drawn after EndChild, in the panel's own window as in the branch without a tab, so the popup
    // has the same id in both.
    draw_close_question(state, intents);
}

std::unique_ptr<Panel> make_code_view_panel(App&) { return std::make_unique<CodeViewPanel>(); }

void answer_tab_close_question(App& app, EditorState& editor, const fs::path& path, UnsavedEditsChoice choice) {
    // The question is settled by any answer, even Cancel or a tab that is gone, so it isn't asked
    // again by itself.
    editor.pending_close.reset();
    auto tab = std::find_if(editor.tabs.begin(), editor.tabs.end(), [&](const EditorTab& t) { return t.path == path; });
    if (tab == editor.tabs.end() || choice == UnsavedEditsChoice::Cancel) return;
    const auto closing = static_cast<std::size_t>(tab - editor.tabs.begin());
    if (choice == UnsavedEditsChoice::Save) {
        // Saving works on the current tab, so the tab to close is made current first. If the write
        // fails it stays current, and the user sees the tab that could not be saved.
        editor.current_tab = closing;
        // A failed write keeps the tab, so its edits are not lost.
        if (!save_current_tab(code_view_host(app), editor)) return;
    }
    close_tab(editor, closing);
}

void answer_window_close_question(App& app, EditorState& editor, UnsavedEditsChoice choice) {
    editor.window_close_asked = false;
    if (choice == UnsavedEditsChoice::Cancel) return;
    if (choice == UnsavedEditsChoice::Save) {
        const std::optional<std::size_t> current = editor.current_tab;
        bool all_saved = true;
        for (std::size_t i = 0; i < editor.tabs.size(); ++i) {
            if (!tab_is_unsaved(editor.tabs[i])) continue;
            editor.current_tab = i;
            // The save stands before the && on purpose: the other way round, one failure would
            // skip the saving of all tabs after it.
            all_saved = save_current_tab(code_view_host(app), editor) && all_saved;
        }
        // The loop borrowed current_tab to save each file; the user's own tab comes back even when
        // a write failed.
        editor.current_tab = current;
        if (!all_saved) return;
    }
    // Reached when all unsaved tabs were written, or when the user chose not to save. Until then
    // the window isn't cleared for closing.
    editor.window_close_confirmed = true;
}

WindowCloseQuestionText window_close_question_text(const EditorState& editor) {
    WindowCloseQuestionText question;
    for (const EditorTab& tab : editor.tabs) {
        if (tab_is_unsaved(tab)) question.listed.push_back(tab.title);
    }
    // One unsaved file is named in the question itself and needs no list. With three, the subject
    // is "3 files" and the titles are listed below it.
    if (question.listed.size() == 1) {
        question.subject = std::move(question.listed.front());
        question.listed.clear();
    } else {
        question.subject = fmt::format("{} files", question.listed.size());
    }
    return question;
}

namespace {

// The question before the window closes over unsaved tabs: Save writes them
// all (a failed write keeps the window open), Don't save closes anyway.
class WindowCloseQuestion final : public Panel {
public:
    WindowCloseQuestion() { look_.place = PanelPlace::Floating; }
    const PanelLook& look() const override { return look_; }

    void draw(PanelContext& context) override {
        const EditorState& state = context.window.editor;
        // Whether the question shows is kept in the editor state and not in the panel. The popup
        // is opened again on each frame it is missing until an answer clears the flag.
        if (!state.window_close_asked) return;
        // Made anew each frame, so the names follow the tabs if their state changes while the
        // question is open.
        const WindowCloseQuestionText question = window_close_question_text(state);
        constexpr const char* kPopup = "##skv_unsaved_window_close";
        if (!ImGui::IsPopupOpen(kPopup)) ImGui::OpenPopup(kPopup);
        if (!ImGui::BeginPopupModal(kPopup, nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                                         ImGuiWindowFlags_NoMove)) {
            return;
        }
        std::optional<UnsavedEditsChoice> choice;
        show_unsaved_edits_prompt(question.subject, choice, question.listed);
        if (choice) ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        if (!choice) return;
        context.intents.window_command([choice = *choice](App& app, WindowState& window) {
            answer_window_close_question(app, window.editor, choice);
        });
    }

private:
    PanelLook look_;
};

}  // namespace

std::unique_ptr<Panel> make_window_close_question_panel(App&) { return std::make_unique<WindowCloseQuestion>(); }

}  // namespace skv
