#pragma once
// The window's panels for an App over headless toolkit frames: one frame of
// their layout, then what they asked for applied and the events delivered,
// as the frame loop does.

#include "headless_gui.h"
#include "frame_loop/main_layout.h"
#include "frame_loop/window_panel_list.h"
#include "skv/app/model/app.h"
#include "panel/panel_registry.h"

#include <cfloat>

namespace skv::test {

// A pointer outside every window.
inline const ImVec2 kNoPointer{-FLT_MAX, -FLT_MAX};

class WindowPanels {
public:
    explicit WindowPanels(App& app) : app_(app), panels_(make_window_panels(app)) {}

    // Call between a frame's begin and end.
    void layout() {
        PanelIntents intents;
        layout_main_window(app_, panels_, intents);
        apply(intents);
    }

    // One whole headless frame of the layout with the pointer at `pointer`
    // and the left button held or not.
    void frame(ImVec2 pointer = kNoPointer, bool pressed = false) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = pointer;
        io.MouseDown[0] = pressed;
        HeadlessGui::begin_frame();
        layout();
        HeadlessGui::end_frame();
    }

    // Applies what was asked for, then hands the events that caused to the
    // panels.
    void apply(PanelIntents& intents) {
        apply_panel_intents(app_, panels_.window(), intents.take());
        panels_.deliver(app_.events.take(), app_);
    }

    PanelRegistry& registry() { return panels_; }
    WindowState& window() { return panels_.window(); }

private:
    App& app_;
    PanelRegistry panels_;
};

// A panel's context over an App as the window gives it to the panels that
// drive the Lua world; `apply` applies what the panel asked for, as the
// frame loop does after drawing.
class ModelContext {
public:
    explicit ModelContext(App& app, const LayoutResult* shown_layout = nullptr)
        : ModelContext(app, std::make_unique<WindowState>(), nullptr, shown_layout) {}
    // Over a window state that outlives the context, as the window's does
    // from frame to frame.
    ModelContext(App& app, WindowState& window, const LayoutResult* shown_layout = nullptr)
        : ModelContext(app, nullptr, &window, shown_layout) {}

    PanelContext& operator*() { return context_; }
    PanelIntents& intents() { return intents_; }
    WindowState& window() { return window_; }
    void apply() { apply_panel_intents(app_, window_, intents_.take()); }

private:
    ModelContext(App& app, std::unique_ptr<WindowState> own, WindowState* given, const LayoutResult* shown_layout)
        : app_(app),
          own_window_(std::move(own)),
          window_(given != nullptr ? *given : *own_window_),
          live_(app),
          context_{app, window_, app.world.get(), intents_, {}, &live_, shown_layout} {
        window_.attach(app);
    }

    App& app_;
    std::unique_ptr<WindowState> own_window_;
    WindowState& window_;
    ModelLiveWorld live_;
    PanelIntents intents_;
    PanelContext context_;
};

}  // namespace skv::test
