#pragma once
// Choosing and opening the workspace, and the code view's line requests
// that come with it.

#include <cstdint>
#include <string>
#include <string_view>

namespace skv {

struct App;
struct EditorState;

// A folder picked in the folder browser: it becomes the chosen folder and,
// when there is a world to load it into, the workspace at once.
void choose_workspace_folder(App& app, std::string folder);

// Asks the code view to show a line of its current tab, showing the code
// view when only the game screen shows.
void go_to_line_in_current_tab(App& app, EditorState& documents, std::uint64_t line);

// Makes the folder the workspace: rescans, restarts the watcher, mounts
// again when the install changed and requests a reload; seeding copies the
// addon's SavedVariables from the client's WTF folder first. Never fails;
// the folder need not exist. The OpenWorkspace intent runs it.
void open_workspace(App& app, std::string_view path_text, bool watch, bool seed);

}  // namespace skv
