#pragma once
// The code view's open files: one tab per file with its buffer and the text
// last read from or written to disk, and the view's requests and cursor
// position that the status bar, the Explorer and the agent tools read.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "skv/app/editor/source_highlight.h"
#include "skv/app/loading/workspace_reload_rule.h"

namespace skv {

struct EditorTab {
    std::filesystem::path path;
    // The path below the workspace folder with "/" separators, or the whole
    // path for a file outside it.
    std::string title;
    // The buffer, edited in place by the code view.
    std::string text;
    std::string saved_text;
    // The file changed on disk while the tab held unsaved edits.
    bool changed_on_disk = false;
    SourceLanguage language = SourceLanguage::Plain;
    // Why the code view shows the file without letting it be edited (it
    // isn't UTF-8 or is too large to edit, yet the game loads it); none for
    // a file it edits.
    std::optional<std::string> read_only_reason;
};

// A tab is unsaved while its buffer differs from the file's text, byte for
// byte: typing a change and typing it back makes it saved again.
inline bool tab_is_unsaved(const EditorTab& tab) { return tab.text != tab.saved_text; }

// The selected range of the current tab in character offsets, start first.
struct EditorSelection {
    std::filesystem::path path;
    std::size_t start = 0;
    std::size_t end = 0;
};

struct EditorState {
    std::optional<std::size_t> current_tab;
    // A request to put the cursor on that 1-based line and scroll to it.
    std::optional<std::uint64_t> goto_line;
    // The tab whose close waits for the unsaved-changes question.
    std::optional<std::size_t> pending_close;
    std::vector<EditorTab> tabs;
    std::optional<EditorSelection> selection;
    std::uint64_t cursor_line = 1;
    std::uint64_t cursor_column = 1;
    // Closing the window with unsaved tabs waits for the question while
    // `window_close_asked` holds; an answer that lets it close sets
    // `window_close_confirmed`.
    bool window_close_asked = false;
    bool window_close_confirmed = false;
    // The dev log's mark when the addons' code last began to run again (a
    // load or a reload): the gutter marks the lines of the errors logged
    // since, so a fixed error leaves its line at the reload.
    std::uint64_t errors_from = 0;
    // The code view's own recent writes, which it adds as it saves and the
    // workspace watcher's rule prunes.
    std::vector<OwnSave> recent_own_saves;
};

// Whether any tab holds unsaved edits, and how many do.
bool any_unsaved_tab(const EditorState& state);
std::size_t unsaved_tab_count(const EditorState& state);

// The current tab, when the index names one.
EditorTab* current_editor_tab(EditorState& state);
const EditorTab* current_editor_tab(const EditorState& state);

}  // namespace skv
