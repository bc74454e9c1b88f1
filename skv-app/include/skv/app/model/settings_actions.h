#pragma once
// The Settings tab's, the setup wizard's and the coding-agent settings'
// commands on the App: the install and workspace chosen, the game screen's
// display while the UI scale is dragged, the game data cache, update
// checks, the Game UI switches and Edit Mode layouts, the coding agent and
// how Claude connects, and the wizard's finish.

#include <cstdint>
#include <string>

#include "skv/core/edit_mode.h"

namespace skv {

struct App;
struct DisplaySettings;
enum class KeyProvider;
enum class UpdateChannel;

namespace lua {
class World;
}

// The typed or picked folders only: a rescan takes them up later, so what
// is typed is never taken back by one.
void choose_install_path(App& app, const std::string& path);
void choose_workspace_path(App& app, const std::string& path);

// A picked install folder is taken at once: once a world runs, the folders
// are rescanned for it.
void take_picked_install_folder(App& app, const std::string& path);

// Leaving the wizard's workspace step rescans only when the chosen
// workspace is not the one loaded.
void rescan_for_chosen_workspace(App& app);

// The import from the client's WTF folder or a clean start for the
// workspace addon's SavedVariables; then setup is complete and a running
// world reloads.
void finish_setup(App& app, bool seed_from_wtf);

// Gives the world a display the settings don't take: the UI scale being
// dragged, which only the game screen follows until the drag ends.
void show_display_in_world(App& app, const DisplaySettings& display);

// Rebuilds the mounted client's game data cache; a cache that is gone is
// then read again from the install. Nothing while the client is no longer
// the mounted one.
void recache_game_data(App& app, const std::string& client);

// A new channel closes the update prompt, which offered the old one's update.
void choose_update_channel(App& app, UpdateChannel channel);
void set_update_checks_automatic(App& app, bool automatic);
// A check asked for by hand; logged when it starts.
void check_for_updates_now(App& app);

// The setting, and the running world's error frame with it.
void set_blizzard_error_frame_shown(App& app, bool shown);

// A stored layout's name; for the three presets the game's LAYOUT_STYLE_*
// text when the world holds one; else "Layout {index}".
std::string lookup_edit_mode_layout_name(const EditModeState& state, lua::World* world, std::int32_t index);

// Asks the running world's Edit Mode to make the layout active, and logs it
// when Edit Mode takes it.
void set_active_edit_mode_layout(App& app, std::int32_t index);

// The layouts with an imported one added at `index`, which the running
// world's Edit Mode then takes as a new active layout.
void add_imported_edit_mode_layout(App& app, const EditModeState& layouts, std::int32_t index, const std::string& name,
                                   bool character_only);

// Switches the specialization slot, as the game does on a spec change.
void set_edit_mode_spec(App& app, std::uint64_t slot);

// The coding agent the Agent panel runs, kept in the settings.
void choose_coding_agent(App& app, const std::string& id);

// Claude Code connects by the developer's own sign-in or by an API key;
// switching ends the running session.
void set_claude_uses_api_key(App& app, bool use_api_key);

// What the API-key part of the Claude settings asked for in a frame: a key
// saved in or removed from the system keyring, and the provider and its
// regions when they changed.
struct ClaudeKeyChange {
    KeyProvider provider;
    bool save_key = false;
    std::string typed_key;
    bool remove_key = false;
    bool settings_changed = false;
    std::string bedrock_region;
    std::string vertex_region;
    std::string vertex_project;
};
void change_claude_key_settings(App& app, const ClaudeKeyChange& change);

// A terminal where the chosen agent signs in; the agent is looked for again
// when the window next takes focus.
void open_agent_sign_in_terminal(App& app);

}  // namespace skv
