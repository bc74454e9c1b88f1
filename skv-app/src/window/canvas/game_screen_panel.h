#pragma once
// The centre view's game screen as a panel: it owns the view of the
// simulated monitor and everything the screen keeps between repaints
// (pointer and key input, text, glyphs, the layout's measurer). Others read
// where it laid the frames out last; the window hands it its GPU side.

#include <memory>
#include <optional>

#include "canvas/canvas_view.h"
#include "panel/panel.h"
#include "panel/panel_registry.h"
#include "skv/frame_engine/font_store.h"
#include "skv/lua/world/world_store.h"

namespace skv {

struct GameScreenState;

class GameScreenPanel final : public Panel {
public:
    // The view starts from the settings' stored one; the fonts are the Lua
    // world's, which layout measures text with for the life of the window.
    // Without them (a model without a world) the screen draws nothing.
    GameScreenPanel(const std::optional<CanvasView>& stored_view, std::optional<lua::RwStore<FontStore>> fonts);
    ~GameScreenPanel() override;

    const PanelLook& look() const override { return look_; }
    void draw(PanelContext& context) override;
    void on_event(const AppEvent& event, const App& model) override;

    CanvasState& view() { return view_; }
    const CanvasState& view() const { return view_; }
    // None without the world's fonts.
    GameScreenState* screen() { return screen_.get(); }

private:
    PanelLook look_;
    CanvasState view_;
    std::unique_ptr<GameScreenState> screen_;
};

// Where the registry's game screen laid the frames out on its last repaint;
// none without a game screen.
const LayoutResult* shown_layout_of(const PanelRegistry& panels);

}  // namespace skv
