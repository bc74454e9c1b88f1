#pragma once
// The Settings tab's sections, each drawn in its place by the tab.

#include <string>
#include <string_view>

#include "side_tabs/settings_tab/settings_tab.h"
#include "theme/themed_widgets.h"

namespace skv::settings_tab {

struct SettingsUi {
    PanelContext& context;
    SettingsTabState& state;
    ShownItems& shown;
};

inline constexpr FontId kSettingsBody{FontFamily::Proportional, 12.5f};

// Every section opens with 12 points of space, its heading and 4 more.
void section_start(SettingsUi& ui, std::string_view heading);
// Wrapped text at the body size in the faint colour.
void hint(SettingsUi& ui, std::string_view text);
void coloured(SettingsUi& ui, float size, Rgba colour, std::string_view text);
void strong(SettingsUi& ui, float size, std::string_view text);
// A button the record of the frame keeps, by its label; disabled ones
// never report a click.
Response button(SettingsUi& ui, std::string_view icon, std::string_view label, const ButtonStyle& look,
                bool enabled = true, float min_width = 0);
ButtonStyle settings_secondary(float height, float padding);
// Where the last item was drawn.
Rect last_item_rect();
// The last item's hover text while the pointer is over it; the record of
// the frame keeps it as "hover {text}".
void hover_text(SettingsUi& ui, const std::string& text);
Response checkbox(SettingsUi& ui, bool& value, std::string_view label);
// A checkbox over one of the prefs' switches, with its hover text; the
// prefs edit is asked for when it changes, and then it answers true (the
// prefs hold the new value from the next frame on).
bool pref_checkbox(SettingsUi& ui, bool UserPrefs::*field, std::string_view label, const char* hover = nullptr);
// The row that picks a folder: a browse button with its hover text, then a
// field that shows the App's `chosen` path and edits it by the `choose`
// command (nothing applies that until a rescan, so a rescan never takes
// back what was typed). True when the browse button was clicked.
bool folder_field(SettingsUi& ui, const std::string& chosen, void (*choose)(App&, const std::string&),
                  const char* hover, const char* placeholder);

void companion_section(SettingsUi& ui);
void game_ui_section(SettingsUi& ui);
void workspace_section(SettingsUi& ui);
void coding_agents_section(SettingsUi& ui);

}  // namespace skv::settings_tab
