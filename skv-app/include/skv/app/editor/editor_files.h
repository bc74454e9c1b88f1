#pragma once
// What opens, saves, closes and re-reads the code view's tabs. Everything
// runs on the UI thread; file errors become dev-log lines.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "skv/app/editor/editor_state.h"
#include "skv/app/settings/settings_enums.h"
#include "skv/core/result.h"

namespace skv {

struct DevLog;

// What the code view's files reach beyond its tabs: the dev log that takes
// their failures and saves, the centre view that shows the code view when a
// file opens, the workspace folder (UTF-8) that titles and given paths are
// taken relative to, and the hot reload a save asks for.
struct CodeViewHost {
    DevLog& dev_log;
    CenterView& center_view;
    const std::string& workspace_path;
    std::function<void(std::string reason)> request_reload;
};

// Files the code view opens: valid UTF-8 and at most this many bytes.
inline constexpr std::uintmax_t kMaxEditorFileBytes = std::uintmax_t{4} << 20;

// The file's text, or why it isn't one the code view opens.
Result<std::string, std::string> read_editor_file(const std::filesystem::path& path);

// Makes the file the current tab, opening it when no tab holds it. A file
// the game loads but the code view doesn't edit (not UTF-8, or too large)
// opens read-only, decoded as the game shows its text; a file that can't be
// read at all is logged. Shows the code view when only the game screen
// shows.
void open_file_in_editor(const CodeViewHost& host, EditorState& state, const std::filesystem::path& path);

// Opens a file and, with a line, asks the code view to show that line.
// Answers whether the current tab now shows the file, and if so whether it
// holds unsaved edits.
std::optional<bool> show_file_line_in_code_view(const CodeViewHost& host, EditorState& state,
                                                const std::filesystem::path& path, std::optional<std::uint64_t> line);

// Writes the current tab's buffer to its file, byte for byte, and asks for
// one hot reload; a read-only tab is never written. Answers whether it was
// written.
bool save_current_tab(const CodeViewHost& host, EditorState& state);

// Closes the tab, or asks the unsaved-changes question first.
void request_close_tab(EditorState& state, std::size_t index);
// Closes the tab without asking.
void close_tab(EditorState& state, std::size_t index);

// Follows an outside change of the file: a tab without unsaved edits takes
// the new text, one with unsaved edits is marked changed on disk.
void check_file_changed_on_disk(EditorState& state, const std::filesystem::path& path);

}  // namespace skv
