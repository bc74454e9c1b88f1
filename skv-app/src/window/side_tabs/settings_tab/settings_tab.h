#pragma once
// The Settings side tab: one column of sections that edit the settings the
// first-run setup chose and everything around them (interface zoom, the
// install and its game-data caches, the companion addon, the Blizzard UI
// and Edit Mode layouts, the workspace and coding agents, the setup, the
// updates and the key bindings). It acts on a click in the frame of it.

#include <optional>
#include <string>
#include <vector>

#include "panel/panel.h"
#include "panel/shown_items.h"
#include "skv/casc/game_data_cache.h"
#include "side_tabs/agent_tab/coding_agent_settings.h"

namespace skv {

// The Edit Mode import form; never saved.
struct EditModeImportForm {
    std::string share_text;
    std::string name_text;
    bool character_only = false;
    std::optional<std::string> error;
};

struct SettingsTabState {
    // The game-data cache folders as last listed; none lists them again.
    std::optional<std::vector<GameCacheEntry>> game_caches;
    // The client whose companion file differences show.
    std::optional<std::string> companion_diff_client;
    EditModeImportForm import_form;
    std::string simulate_key_text;
    CodingAgentSettingsState coding_agent;
    // The UI scale field's text while it is edited.
    std::optional<std::string> ui_scale_edit;
};

// The interface zoom presets and the one a zoom selects: the preset of its
// whole percent.
inline constexpr float kZoomPresets[] = {1.0f, 1.15f, 1.2f, 1.35f, 1.5f};
std::string zoom_preset_label(float preset);
std::optional<std::size_t> zoom_preset_of(float zoom);
// Under the presets while a window too small for the stored zoom draws at less.
std::string zoom_held_back_note(float stored, float drawn);

// A cache folder's detail: "{version or no readable cache} · {MB} MB[ · mounted]".
std::string game_cache_detail(const GameCacheEntry& entry, bool mounted);

class SettingsTabPanel final : public Panel {
public:
    SettingsTabPanel();

    const PanelLook& look() const override { return look_; }
    void draw(PanelContext& context) override;
    void on_event(const AppEvent& event, const App& model) override;

    SettingsTabState& state() { return state_; }
    const ShownItems& shown() const { return shown_; }

private:
    PanelLook look_;
    SettingsTabState state_;
    ShownItems shown_;
};

}  // namespace skv
