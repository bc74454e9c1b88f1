#pragma once
// The windows and dialogs that float above the main window's panels, drawn
// after them in a fixed order, each while an App field says so. A dialog's
// body only draws and answers; the frame carries the answer out here.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "problem_report_dialog/crash_prompt.h"

namespace skv {

struct App;
struct LootRollChoice;
class PanelIntents;
class PanelRegistry;
class WindowShell;
class WindowState;

namespace lua {
struct SettingsCategoryList;
}

// The Loot Roll window's title for a roll.
std::string loot_roll_window_title(std::uint32_t roll_id);

// Answers the waiting roll in the world with the choice and keeps it in the
// roll history, its label without the icon in front.
void apply_loot_roll_choice(App& app, const LootRollChoice& choice);

// The Loot Roll window's body: the roll and the three newest outcomes;
// answers the choice the developer picks.
std::optional<LootRollChoice> loot_roll_window_body(App& app);

inline constexpr const char* kAddonSettingsTitle = "\u2699\uFE0F AddOn Settings (Blizzard Settings panel stand-in)";

// The AddOn Settings window's lines: the active category (or "None"), then
// one per registered category with its canvas frame or "VerticalLayout".
std::vector<std::string> addon_settings_lines(const lua::SettingsCategoryList& categories);

// The AddOn Settings window's body: those lines, the first above a rule.
void addon_settings_body(App& app, const lua::SettingsCategoryList& categories);

// The crash dialog waits while the problem report is open or waiting for
// its screenshot, so that the two never stand on top of each other.
bool crash_dialog_shows(const App& app);

// Any answer settles the crash for good: the crash folder's files are
// marked handled and the App forgets the crash. Report opens a problem
// report around the crash file; AskAgent hands the crash file, redacted, to
// the coding agent in the Agent panel.
void apply_crash_dialog_answer(App& app, WindowState& window, CrashDialogAnswer answer);

// The crash dialog: shows the crash file's headline and answers once the
// user picks.
std::optional<CrashDialogAnswer> crash_dialog(App& app, const std::filesystem::path& crash_file);

// Says, while `close_write_error` is set, that closing the window could not
// write the SavedVariables; drawn also over the setup wizard.
void show_close_write_error(const App& app);

// The problem report's wait for the window's picture: the picture cropped
// to the game screen when it came, then the dialog opens (after 1 second
// without it); meanwhile the window draws again without waiting for input.
void follow_problem_report_screenshot(App& app, const PanelRegistry& panels, WindowShell& shell);

// Draws the floating windows and dialogs of this frame, in order, and
// applies their answers; the floating panels come last, and what they ask
// for is left in `intents`. Only once the first-run setup is complete.
void show_frame_windows(App& app, const PanelRegistry& panels, PanelIntents& intents, WindowShell& shell);

}  // namespace skv
