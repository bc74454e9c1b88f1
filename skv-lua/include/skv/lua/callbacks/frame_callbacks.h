#pragma once
// The native functions that give the bootstrap's frame API the host's view
// of the screen and of laid-out geometry: __host_display (screen and UI
// size), __host_region_rect (where a frame lies on screen) and
// __host_text_metrics (how big a font string's text is).
//
// Rectangles are not taken from the frame store: each call lays the asked
// frame out afresh from the live Lua frame tables, with the frame engine's
// own pass, so the answer reflects every change made up to the call, even
// before the bridge has copied anything into the store.

struct lua_State;

namespace skv {
struct DisplaySettings;
}

namespace skv::lua {

struct WorldStores;

struct UiSize {
    double width = 0.0;
    double height = 0.0;
};

// UI height = 768 / max(scale, 0.01), a scale that is not a number counting
// as 0.01; width = height times the screen's aspect, a side of 0 counting as 1.
UiSize ui_size_of(const DisplaySettings& display);

// Registers, in this order, __host_display, __host_region_rect and
// __host_text_metrics; each holds handles to the display-metrics store and
// the font cache.
void register_frame_callbacks(lua_State* L, const WorldStores& stores);

}  // namespace skv::lua
