/*
 * Draws a workspace file tree with the open editors above it and the current Lua file's functions
 * below it. On each draw the panel refreshes its file index, copies the stored set of expanded
 * folders, and lets small pure functions turn that set into the rows to paint. Clicks are first
 * noted in local variables and become intents once the lists are drawn, so the loops read
 * unchanged data. The set of expanded folders lives in the preferences, while the panel itself
 * keeps the index, the path it last revealed and a pending scroll. Rows and headings use fixed
 * ImGui ids, so the code that draws them in a loop must push an id of its own.
 */
#include "side_tabs/explorer_tab/explorer_tab.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <optional>

#include "code_view/language_look.h"
#include "panel/window_state.h"
#include "shell/side_panel.h"
#include "skv/app/agent/agent_file_rules.h"
#include "skv/app/editor/editor_files.h"
#include "skv/app/model/app_views.h"
#include "skv/app/model/app.h"
#include "skv/app/model/workspace_actions.h"
#include "skv/core/unicode_text.h"
#include "skv/core/utf8_path.h"
#include "theme/shell_paint.h"
#include "theme/themed_widgets.h"

namespace skv {

namespace {

namespace fs = std::filesystem;

// Lowers ASCII letters alone, so the bytes of a multi-byte UTF-8 character pass through unchanged
// and the length stays the same. Names that differ in the case of an accented letter therefore
// still count as different.
std::string explorer_lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// Tells whether the character at `at` can belong to a function name, and hands back its length in
// bytes. Dots and colons count, so "Frame.Sub:OnLoad" is read as one name. `at` must lie inside
// the text, and a broken sequence gets length 1 so that a caller's scan can still advance.
bool explorer_name_char(std::string_view text, std::size_t at, std::size_t& length) {
    const unicode::Utf8Sequence sequence = unicode::read_utf8_sequence(text, at);
    length = sequence.complete ? sequence.length : 1;
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (c < 0x80) return std::isalnum(c) != 0 || c == '.' || c == ':' || c == '_';
    // Any character beyond ASCII that is well formed counts as a letter.
    return sequence.well_formed();
}

}  // namespace

// Works in one pass and relies on the order of the entries: a folder must come directly before its
// descendants, and these must have a greater depth. `expanded` is matched by the exact spelling of
// `rel_path`.
VisibleTreeRows visible_tree_rows(const std::vector<FileIndexEntry>& entries, const std::set<std::string>& expanded,
                                  std::size_t limit) {
    VisibleTreeRows rows;
    std::optional<std::uint32_t> skip_deeper_than;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const FileIndexEntry& entry = entries[i];
        // While a collapsed folder is being skipped, anything deeper than it is hidden. With a
        // collapsed folder at depth 1, entries at depths 2 and 3 are passed over, and the next
        // entry at depth 1 or 0 ends the skip and is handled as usual.
        if (skip_deeper_than) {
            if (entry.depth > *skip_deeper_than) continue;
            skip_deeper_than.reset();
        }
        // The limit is tested after the skip, so `cut` means that a further visible entry exists.
        // With a limit of 2 and two visible entries followed by hidden ones, `cut` stays false.
        if (rows.indices.size() >= limit) {
            rows.cut = true;
            break;
        }
        rows.indices.push_back(i);
        // An expanded folder inside a collapsed one stays hidden with its contents, because the
        // skip passes over it before this test.
        if (entry.is_folder && !expanded.contains(entry.rel_path)) skip_deeper_than = entry.depth;
    }
    return rows;
}

bool reveal_in_tree(const std::vector<FileIndexEntry>& entries, std::set<std::string>& expanded,
                    std::string_view relative_path) {
    // Each slash ends the path of one ancestor: "Core/UI/Main.lua" gives "Core" and then
    // "Core/UI", while "Main.lua" gives none and leaves the set alone.
    bool changed = false;
    for (std::size_t slash = relative_path.find('/'); slash != std::string_view::npos;
         slash = relative_path.find('/', slash + 1)) {
        const std::string ancestor = explorer_lower(relative_path.substr(0, slash));
        for (const FileIndexEntry& entry : entries) {
            if (!entry.is_folder || explorer_lower(entry.rel_path) != ancestor) continue;
            // The index's own spelling is stored, since `visible_tree_rows` looks folders up by
            // exact text. The insertion stands to the left of `||` so that it still runs when an
            // outer folder has already set `changed`.
            changed = expanded.insert(entry.rel_path).second || changed;
            break;
        }
    }
    return changed;
}

std::optional<std::size_t> outline_entry_at(const std::vector<OutlineEntry>& outline, std::uint64_t cursor_line) {
    for (std::size_t i = 0; i < outline.size(); ++i) {
        if (cursor_line >= outline[i].line && (i + 1 == outline.size() || cursor_line < outline[i + 1].line)) return i;
    }
    return std::nullopt;
}

// Works line by line on the text without parsing Lua. It accepts "function Name(" and "local
// function Name(", with the name and the parenthesis on the keyword's line.
std::vector<OutlineEntry> find_lua_functions(const EditorTab& tab) {
    std::vector<OutlineEntry> outline;
    if (tab.language != SourceLanguage::Lua) return outline;
    std::uint64_t number = 0;
    std::size_t start = 0;
    // The end position itself is still a valid start, so the piece after a final line feed is
    // numbered too. Once no line feed is left, `start` becomes size + 1 and ends the loop: for
    // "a\nb" it takes the values 0, 2 and 4.
    while (start <= tab.text.size()) {
        const std::size_t line_feed = tab.text.find('\n', start);
        std::string_view line = std::string_view(tab.text).substr(
            start, line_feed == std::string::npos ? std::string::npos : line_feed - start);
        ++number;
        start = line_feed == std::string::npos ? tab.text.size() + 1 : line_feed + 1;
        if (line.ends_with('\r')) line.remove_suffix(1);
        const std::size_t keyword = line.find("function");
        if (keyword == std::string_view::npos) continue;
        const std::string_view before = unicode::trim(line.substr(0, keyword));
        // Other text before the keyword rules the line out, for instance "x = function(" or a line
        // that begins with a comment mark.
        if (!before.empty() && before != "local") continue;
        std::string_view rest = unicode::trim_start(line.substr(keyword + 8));
        std::size_t end = 0;
        std::size_t length = 1;
        while (end < rest.size() && explorer_name_char(rest, end, length)) end += length;
        // An anonymous function has no name after the keyword and gets no entry.
        if (end == 0) continue;
        const std::string_view name = rest.substr(0, end);
        rest = unicode::trim_start(rest.substr(end));
        if (!rest.starts_with("(")) continue;
        // The name was a view into the tab's text, so the entry takes a copy that outlives later
        // edits.
        outline.push_back({std::string(name), number});
    }
    return outline;
}

bool file_has_unsaved_changes(const std::vector<EditorTab>& tabs, const fs::path& path) {
    return std::any_of(tabs.begin(), tabs.end(),
                       [&](const EditorTab& tab) { return paths_equal(tab.path, path) && tab_is_unsaved(tab); });
}

namespace {

constexpr const char* kCollapsedFolderGlyph = "\xEE\x89\x8A";
constexpr const char* kExpandedFolderGlyph = "\xEE\x89\x96";
constexpr const char* kCollapseAllGlyph = "\xEE\x94\xB2";
constexpr const char* kFunctionGlyph = "\xEE\x87\x9A";
constexpr const char* kCaretRightGlyph = "\xEE\x84\xBA";
constexpr const char* kCaretDownGlyph = "\xEE\x84\xB6";
constexpr const char* kRowCloseGlyph = "\xEE\x93\xB6";
// `explorer_row` recognises this marker by its content and paints a dot for it; other markers are
// painted as text.
constexpr const char* kUnsavedMarker = "\xE2\x97\x8F";


// Passes both ends of the text to ImGui, so the view needs no terminating zero. A null `clip`
// leaves just the draw list's own clipping.
void explorer_text(ImDrawList* painter, ImVec2 at, FontId id, Rgba colour, std::string_view text,
                   const ImVec4* clip = nullptr) {
    painter->AddText(shell::font_of(id), id.size, at, colour.packed(), text.data(), text.data() + text.size(), 0.0f, clip);
}

// The kind decides the indent: folder rows carry a caret, file rows get a matching gap, and plain
// rows have neither.
enum class RowKind : std::uint8_t { Plain, File, CollapsedFolder, ExpandedFolder };

// What a row reports for the frame, with its corners in screen coordinates. `clicked` and
// `close_clicked` are not both true, because a click on the close button clears the former.
struct RowResponse {
    bool clicked = false;
    bool close_clicked = false;
    bool hovered = false;
    ImVec2 min;
    ImVec2 max;
};

// Lays the row out from left to right along a running `x`: caret, close button, icon, title,
// detail. The marker is set against the right edge. The ids of its buttons are constant, so
// callers must push an id that is unique among their rows.
RowResponse explorer_row(std::uint32_t depth, RowKind kind, const char* glyph, Rgba glyph_colour, std::string_view title,
                         std::optional<std::string_view> detail, std::optional<std::string_view> marker, bool selected,
                         bool closable) {
    constexpr float kRowHeight = 22.0f;
    RowResponse response;
    response.min = ImGui::GetCursorScreenPos();
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    response.max = ImVec2(response.min.x + width, response.min.y + kRowHeight);
    const float middle = response.min.y + kRowHeight / 2.0f;
    float x = response.min.x + 4.0f + 12.0f * static_cast<float>(depth);
    // This gap equals the width of a folder's caret, so icons of one depth line up. At depth 2 a
    // file's icon starts 4 + 24 + 12 = 40 from the left, and a folder's starts at 28 plus 12 for
    // the caret, which is 40 too.
    if (kind == RowKind::File) x += 12.0f;
    const bool caret = kind == RowKind::CollapsedFolder || kind == RowKind::ExpandedFolder;
    // Worked out before `x` moves on, because the button's hit area has to be registered ahead of
    // the painting. The caret's width is therefore added by hand.
    const ImVec2 close_centre(x + (caret ? 12.0f : 0.0f) + 8.0f, middle);
    // The close button lies on the row: it is registered first, so the
    // pointer over it belongs to it and not to the row beneath.
    bool close_hovered = false;
    if (closable) {
        ImGui::SetCursorScreenPos(ImVec2(close_centre.x - 8.0f, close_centre.y - 8.0f));
        response.close_clicked = ImGui::InvisibleButton("##explorer_close", ImVec2(16.0f, 16.0f));
        close_hovered = ImGui::IsItemHovered();
        // Back to the row's corner, so that the row's button covers the full width and the next
        // row follows directly beneath it.
        ImGui::SetCursorScreenPos(response.min);
    }
    response.clicked = ImGui::InvisibleButton("##explorer_row", ImVec2(width, kRowHeight));
    response.hovered = ImGui::IsItemHovered();
    ImDrawList* painter = ImGui::GetWindowDrawList();
    if (selected) {
        painter->AddRectFilled(response.min, response.max, rgb(0xE8743B, 26).packed(), 2.0f);
        painter->AddRect(response.min, response.max, rgb(0xE8743B, 102).packed(), 2.0f);
    } else if (response.hovered) {
        painter->AddRectFilled(response.min, response.max, palette::kFaint.packed(), 2.0f);
    }
    if (response.hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    if (caret) {
        const FontId caret_font{FontFamily::Proportional, 10.0f};
        const char* caret_glyph = kind == RowKind::CollapsedFolder ? kCaretRightGlyph : kCaretDownGlyph;
        const ImVec2 size = shell::text_size(caret_font, caret_glyph);
        explorer_text(painter, ImVec2(x + 5.0f - size.x / 2.0f, middle - size.y / 2.0f), caret_font,
                      palette::kFaintText, caret_glyph);
        x += 12.0f;
    }
    if (closable) {
        const ImVec2 centre = close_centre;
        if (close_hovered) {
            painter->AddRectFilled(ImVec2(centre.x - 8.0f, centre.y - 8.0f), ImVec2(centre.x + 8.0f, centre.y + 8.0f),
                                   palette::kBorder.packed(), 3.0f);
        }
        const FontId close_font{FontFamily::Proportional, 11.0f};
        const ImVec2 size = shell::text_size(close_font, kRowCloseGlyph);
        explorer_text(painter, ImVec2(centre.x - size.x / 2.0f, centre.y - size.y / 2.0f), close_font, palette::kMutedText,
                      kRowCloseGlyph);
        // Keeps a click on the close button from also opening the file of that row.
        if (response.close_clicked) response.clicked = false;
        x += 20.0f;
    }
    const FontId icon_font{FontFamily::Proportional, 13.0f};
    explorer_text(painter, ImVec2(x, middle - shell::text_size(icon_font, glyph).y / 2.0f), icon_font, glyph_colour, glyph);
    // A marker reserves 24 at the right, and title and detail are clipped there: in a row 200 wide
    // the text ends at 176. Without a marker it may run to the row's edge.
    const float text_right = response.max.x - (marker ? 24.0f : 0.0f);
    const ImVec4 clip(response.min.x, response.min.y, text_right, response.max.y);
    const FontId title_font{FontFamily::Proportional, 12.5f};
    const ImVec2 title_size = shell::text_size(title_font, title);
    explorer_text(painter, ImVec2(x + 18.0f, middle - title_size.y / 2.0f), title_font, palette::kText, title, &clip);
    if (detail) {
        const FontId detail_font{FontFamily::Proportional, 11.0f};
        explorer_text(painter, ImVec2(x + 18.0f + title_size.x + 6.0f, middle - shell::text_size(detail_font, *detail).y / 2.0f),
                      detail_font, palette::kFaintText, *detail, &clip);
    }
    // An absent marker compares unequal to the text and then fails the next test as well, so
    // nothing is painted.
    if (marker == std::string_view(kUnsavedMarker)) {
        // The monospace font has no "●": the dot is drawn as a shape.
        painter->AddCircleFilled(ImVec2(response.max.x - 9.0f, middle), 3.0f, palette::kWarning.packed());
    } else if (marker) {
        const FontId marker_font{FontFamily::Monospace, 10.5f};
        const ImVec2 size = shell::text_size(marker_font, *marker);
        explorer_text(painter, ImVec2(response.max.x - 6.0f - size.x, middle - size.y / 2.0f), marker_font,
                      palette::kWarning, *marker);
    }
    return response;
}

// A section's heading, with an optional count and action; answers whether
// the action was clicked.
bool explorer_section_header(std::string_view title, std::optional<std::string> count, const char* action_glyph,
                             const char* action_tooltip) {
    constexpr float kHeight = 24.0f;
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    // Reserves the whole line first; the heading, count and action are then placed on top of it.
    // Count and action share the right edge, and no caller in this tab passes both.
    ImGui::Dummy(ImVec2(width, kHeight));
    ImDrawList* painter = ImGui::GetWindowDrawList();
    const float middle = min.y + kHeight / 2.0f;
    const TextJob heading = styled_text_job(title, {FontFamily::SairaSemibold, 11.0f}, palette::kMutedText, 0.08f);
    paint_text_job(painter, Vec2{min.x + 2.0f, middle - text_job_size(heading).y / 2.0f}, heading);
    if (count) {
        const FontId count_font{FontFamily::Monospace, 10.5f};
        const ImVec2 size = shell::text_size(count_font, *count);
        explorer_text(painter, ImVec2(min.x + width - 4.0f - size.x, middle - size.y / 2.0f), count_font,
                      palette::kFaintText, *count);
    }
    if (action_glyph == nullptr) return false;
    const ImVec2 centre(min.x + width - 11.0f, middle);
    const ImVec2 resume = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(ImVec2(centre.x - 10.0f, centre.y - 10.0f));
    const bool clicked = ImGui::InvisibleButton("##explorer_action", ImVec2(20.0f, 20.0f));
    const bool hovered = ImGui::IsItemHovered();
    // Returns the cursor to below the heading, where the next row belongs, after the button was
    // placed by hand.
    ImGui::SetCursorScreenPos(resume);
    if (hovered) {
        painter->AddRectFilled(ImVec2(centre.x - 10.0f, centre.y - 10.0f), ImVec2(centre.x + 10.0f, centre.y + 10.0f),
                               palette::kFaint.packed(), 3.0f);
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        ImGui::SetTooltip("%s", action_tooltip);
    }
    const FontId glyph_font{FontFamily::Proportional, 13.0f};
    const ImVec2 size = shell::text_size(glyph_font, action_glyph);
    explorer_text(painter, ImVec2(centre.x - size.x / 2.0f, centre.y - size.y / 2.0f), glyph_font,
                  hovered ? palette::kText : palette::kMutedText, action_glyph);
    return clicked;
}

class ExplorerTabPanel final : public Panel {
public:
    ExplorerTabPanel()
        : look_(shell::side_tab_look(SidePanelTab::Explorer, "Explorer", "Explorer", "\xEE\x9C\x90")) {}  // files

    const PanelLook& look() const override { return look_; }

    // Reads the model and the editor state without changing them; what the user does goes out
    // through the intents. The steps depend on their order: the expanded set must be complete
    // before the rows are computed, and it is compared with the stored one after the clicks are
    // known.
    void draw(PanelContext& context) override {
        const App& app = context.model;
        PanelIntents& intents = context.intents;
        refresh_workspace_file_index(index_, app, intents);
        // Without a folder there is no index. This return comes before the style is pushed, so it
        // has nothing to pop.
        if (!index_) {
            ImGui::Dummy(ImVec2(0, 6));
            themed_label({FontFamily::Proportional, 12.5f}, palette::kFaintText,
                         "No workspace folder. Pick the addon you're developing with the workspace button in the top bar.",
                         true);
            return;
        }
        // Rows must touch so that the pointer finds no gap between them. The matching pop stands
        // after the outline.
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0.0f));
        const EditorState& editor = context.window.editor;
        std::optional<fs::path> to_open;
        std::optional<std::size_t> to_close;

        if (!editor.tabs.empty()) {
            explorer_section_header("Open editors", std::to_string(editor.tabs.size()), nullptr, nullptr);
            for (std::size_t i = 0; i < editor.tabs.size(); ++i) {
                const EditorTab& tab = editor.tabs[i];
                const LanguageLook kind = language_look(tab.language);
                const std::string name = unicode::utf8_lossy(utf8_of_path(tab.path.filename()));
                const std::size_t slash = tab.title.rfind('/');
                std::optional<std::string_view> detail;
                // The title serves as a path with slashes: "Core/UI/Main.lua" shows "Core/UI" as
                // the detail, and a title without a slash shows none.
                if (slash != std::string::npos) detail = std::string_view(tab.title).substr(0, slash);
                std::optional<std::string_view> marker;
                if (tab_is_unsaved(tab)) marker = kUnsavedMarker;
                ImGui::PushID(static_cast<int>(i));
                const RowResponse row = explorer_row(0, RowKind::Plain, kind.glyph, kind.colour, name, detail, marker,
                                                     editor.current_tab == i, true);
                ImGui::PopID();
                if (row.close_clicked) {
                    to_close = i;
                } else if (row.clicked) {
                    to_open = tab.path;
                }
            }
            ImGui::Dummy(ImVec2(0, 6));
        }

        const std::string& folder = index_->folder;
        // A working copy: collapsing, revealing and clicking change this set, and the preferences
        // are updated at the end if it differs from what they hold.
        std::set<std::string> expanded;
        if (auto stored = app.prefs.explorer_expanded.find(folder); stored != app.prefs.explorer_expanded.end()) {
            expanded = stored->second;
        }
        std::string heading = unicode::utf8_lossy(utf8_of_path(path_from_utf8(folder).filename()));
        // A path such as a drive's root has no last component, so the whole folder text is shown
        // instead.
        if (heading.empty()) heading = folder;
        ImGui::PushID("tree");
        // Clearing here, before the rows are computed, collapses the tree in this same frame. The
        // current file's folders close as well, because the reveal below runs when the file
        // changes.
        if (explorer_section_header(heading, std::nullopt, kCollapseAllGlyph, "Collapse all")) expanded.clear();
        const EditorTab* current = current_editor_tab(editor);
        if (current != nullptr) {
            // Revealing once per change of file lets the user collapse the folders above the
            // current file without having them spring open on the next frame.
            if (!revealed_ || !paths_equal(*revealed_, current->path)) {
                reveal_in_tree(index_->entries, expanded, current->title);
                scroll_to_revealed_ = true;
                revealed_ = current->path;
            }
        } else {
            // With no file open the memory is dropped, so opening the same file again reveals it
            // again.
            revealed_.reset();
        }
        const VisibleTreeRows rows = visible_tree_rows(index_->entries, expanded, kExplorerRowLimit);
        std::optional<std::string> clicked_folder;
        const std::string current_title = current != nullptr ? explorer_lower(current->title) : std::string();
        for (std::size_t index : rows.indices) {
            const FileIndexEntry& entry = index_->entries[index];
            // The id is the position in the index and not among the visible rows, so a row keeps
            // its id when a folder above it opens or closes.
            ImGui::PushID(static_cast<int>(index));
            RowResponse row;
            if (entry.is_folder) {
                const bool open = expanded.contains(entry.rel_path);
                row = explorer_row(entry.depth, open ? RowKind::ExpandedFolder : RowKind::CollapsedFolder,
                                   open ? kExpandedFolderGlyph : kCollapsedFolderGlyph, palette::kMutedText, entry.name,
                                   std::nullopt, std::nullopt, false, false);
                if (row.clicked) clicked_folder = entry.rel_path;
            } else {
                const LanguageLook kind = language_look(source_language_of(entry.path));
                std::optional<std::string_view> marker;
                if (file_has_unsaved_changes(editor.tabs, entry.path)) marker = "M";
                const bool selected = current != nullptr && explorer_lower(entry.rel_path) == current_title;
                row = explorer_row(entry.depth, RowKind::File, kind.glyph, kind.colour, entry.name, std::nullopt, marker,
                                   selected, false);
                // The scroll waits until the selected row is actually drawn, then happens once;
                // repeating it would fight the user's own scrolling.
                if (selected && scroll_to_revealed_) {
                    scroll_to_revealed_ = false;
                    ImGui::SetScrollHereY(0.5f);
                }
                if (row.clicked) to_open = entry.path;
            }
            if (row.hovered && !row.clicked) ImGui::SetTooltip("%s", utf8_of_path(entry.path).c_str());
            ImGui::PopID();
        }
        ImGui::PopID();
        // Two limits can shorten the list: the number of rows drawn and the size of the index
        // itself. The note on rows takes precedence when both apply.
        if (rows.cut) {
            ImGui::Dummy(ImVec2(0, 6));
            themed_label({FontFamily::Proportional, 12.5f}, palette::kFaintText,
                         fmt::format("Showing the first {} entries.", kExplorerRowLimit).c_str());
        } else if (index_->entries.size() >= kMaxFileIndexEntries) {
            ImGui::Dummy(ImVec2(0, 6));
            themed_label({FontFamily::Proportional, 12.5f}, palette::kFaintText,
                         fmt::format("Listing the first {} files and folders.", kMaxFileIndexEntries).c_str());
        }
        // Toggles the folder: `erase` returns 1 if it was expanded, which leaves it collapsed, and
        // 0 if it wasn't, in which case it is inserted.
        if (clicked_folder && !expanded.erase(*clicked_folder)) expanded.insert(*clicked_folder);
        const auto stored = app.prefs.explorer_expanded.find(folder);
        // No stored set and an empty set mean the same, so a folder whose tree was left closed
        // creates no entry. Comparing first also avoids a preference edit on each frame.
        const bool differs = stored == app.prefs.explorer_expanded.end() ? !expanded.empty() : stored->second != expanded;
        if (differs) {
            intents.edit_prefs([folder, expanded](UserPrefs& prefs) {
                if (expanded.empty()) {
                    prefs.explorer_expanded.erase(folder);
                } else {
                    prefs.explorer_expanded[folder] = expanded;
                }
            });
        }

        if (current != nullptr) {
            ImGui::Dummy(ImVec2(0, 6));
            explorer_section_header("Outline", std::nullopt, nullptr, nullptr);
            // Computed anew from the tab's text on each draw, so the outline follows edits that
            // aren't saved yet.
            const std::vector<OutlineEntry> outline = find_lua_functions(*current);
            if (outline.empty()) {
                ImGui::Dummy(ImVec2(0, 2));
                themed_label({FontFamily::Proportional, 12.5f}, palette::kFaintText, "No functions in this file");
            }
            ImGui::PushID("outline");
            const std::optional<std::size_t> around_cursor = outline_entry_at(outline, editor.cursor_line);
            for (std::size_t i = 0; i < outline.size(); ++i) {
                const OutlineEntry& entry = outline[i];
                // An empty optional equals no index, so no row is selected while the cursor stands
                // above the first function.
                const bool selected = around_cursor == i;
                const std::string line = std::to_string(entry.line);
                ImGui::PushID(static_cast<int>(i));
                const RowResponse row = explorer_row(1, RowKind::Plain, kFunctionGlyph, rgb(0xB7A0E0), entry.name,
                                                     std::nullopt, std::string_view(line), selected, false);
                ImGui::PopID();
                if (row.clicked) {
                    intents.window_command([line = entry.line](App& model, WindowState& window) {
                        go_to_line_in_current_tab(model, window.editor, line);
                    });
                }
            }
            ImGui::PopID();
        }
        ImGui::PopStyleVar();

        if (to_open) {
            // The path is copied into the command, which must not refer to this function's local
            // variables.
            intents.window_command([path = *to_open](App& model, WindowState& window) {
                open_file_in_editor(code_view_host(model), window.editor, path);
            });
        }
        if (to_close) {
            intents.window_command([index = *to_close](App&, WindowState& window) { request_close_tab(window.editor, index); });
        }
    }

private:
    PanelLook look_;
    // Empty while no workspace folder is set.
    std::optional<WorkspaceFileIndex> index_;
    // The file whose folders were last opened in the tree; a different current file triggers the
    // next reveal.
    std::optional<fs::path> revealed_;
    bool scroll_to_revealed_ = false;
};

}  // namespace

std::unique_ptr<Panel> make_explorer_tab_panel(App&) { return std::make_unique<ExplorerTabPanel>(); }

}  // namespace skv
