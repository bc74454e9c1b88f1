#pragma once
// The window's panels, and how the frame loop applies what they asked for.

#include <string>
#include <vector>

#include "skv/app/panel/panel_registry.h"

namespace skv {

// One of each panel of the window, in the order their buttons show.
PanelRegistry make_window_panels(App& app);

// Applies the intents in the order they were recorded.
void apply_panel_intents(App& app, std::vector<PanelIntent> intents);

// The App's side of its Lua world, as the panels that drive the world get it.
class AppLiveWorld final : public LiveWorld {
public:
    explicit AppLiveWorld(App& app) : app_(app) {}
    FrameLayoutDag& frames() override;
    EngineWorldState* world_state() override;
    TextureLibrary* textures() override;
    void pump() override;
    void log(DevLogCategory category, std::string text) override;

private:
    App& app_;
};

}  // namespace skv
