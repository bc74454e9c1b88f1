#include "frame_loop/window_panel_list.h"

#include <memory>
#include <type_traits>

#include "skv/app/model/app.h"
#include "skv/app/model/reload_actions.h"
#include "skv/app/model/workspace_actions.h"
#include "shell/workspace_dialog.h"

// Every panel, one line each. A panel's file defines its maker,
// `std::unique_ptr<Panel> make_<name>_panel(App&)`; the line below declares
// and calls it. Side tabs show on the activity bar in this order.
#define SKV_WINDOW_PANELS(PANEL) \
    PANEL(top_bar)               \
    PANEL(explorer_tab)          \
    PANEL(workspace_tab)         \
    PANEL(frame_tree_tab)        \
    PANEL(scenarios_tab)         \
    PANEL(players_tab)           \
    PANEL(tests_tab)             \
    PANEL(saved_tab)             \
    PANEL(release_tab)           \
    PANEL(agent_tab)             \
    PANEL(settings_tab)          \
    PANEL(inspector)             \
    PANEL(game_screen)           \
    PANEL(workspace_dialog)      \
    PANEL(status_bar)            \
    PANEL(console_tab)           \
    PANEL(errors_tab)            \
    PANEL(comms_tab)             \
    PANEL(conflicts_tab)         \
    PANEL(profiler_tab)          \
    PANEL(update_notice)         \
    PANEL(update_dialogs)        \
    PANEL(setup_wizard)          \
    PANEL(code_view)             \
    PANEL(window_close_question) \
    PANEL(problem_report_dialog) \
    PANEL(patch_report_window)   \
    PANEL(companion_prompts)

namespace skv {

#define SKV_DECLARE_PANEL(name) std::unique_ptr<Panel> make_##name##_panel(App& app);
SKV_WINDOW_PANELS(SKV_DECLARE_PANEL)
#undef SKV_DECLARE_PANEL

PanelRegistry make_window_panels(App& app) {
    PanelRegistry panels;
    panels.window().attach(app);
#define SKV_ADD_PANEL(name) panels.add(make_##name##_panel(app));
    SKV_WINDOW_PANELS(SKV_ADD_PANEL)
#undef SKV_ADD_PANEL
    return panels;
}

namespace {

template <class>
inline constexpr bool kUnhandledIntent = false;

void apply(App& app, WindowState& window, PanelIntent& intent) {
    std::visit(
        [&app, &window](auto& request) {
            using Request = std::decay_t<decltype(request)>;
            if constexpr (std::is_same_v<Request, ShowSideTab>) {
                app.prefs.activity = request.tab;
                app.prefs.side_panel_open = true;
            } else if constexpr (std::is_same_v<Request, CloseSidePanel>) {
                app.prefs.side_panel_open = false;
            } else if constexpr (std::is_same_v<Request, ShowDockTab>) {
                app.prefs.active_bottom_tab = request.tab;
                app.prefs.bottom_dock_open = true;
            } else if constexpr (std::is_same_v<Request, SelectFrame>) {
                select_frame(app, window, request.name);
            } else if constexpr (std::is_same_v<Request, OpenWorkspaceDialog>) {
                // The dialog's panel learns of it before the next frame draws.
                app.events.record(WorkspaceDialogAsked{request.mode, std::move(request.folder)});
            } else if constexpr (std::is_same_v<Request, OpenPatchReport>) {
                window.patch_report_open = true;
            } else if constexpr (std::is_same_v<Request, RequestReload>) {
                if (app.world) request_reload(app, std::move(request.reason));
            } else if constexpr (std::is_same_v<Request, LogLine>) {
                push_dev_log(app, std::move(request.category), std::move(request.text));
            } else if constexpr (std::is_same_v<Request, EditPrefs>) {
                if (request.edit) request.edit(app.prefs);
            } else if constexpr (std::is_same_v<Request, ModelCommand>) {
                if (request.run) request.run(app);
            } else if constexpr (std::is_same_v<Request, WindowCommand>) {
                if (request.run) request.run(app, window);
            } else if constexpr (std::is_same_v<Request, OpenWorkspace>) {
                open_workspace(app, request.path, request.watch, request.seed);
            } else if constexpr (std::is_same_v<Request, TellPanels>) {
                app.events.record(std::move(request.event));
            } else if constexpr (std::is_same_v<Request, PumpWorld>) {
                if (app.world) pump_vm(app);
            } else if constexpr (std::is_same_v<Request, Redraw>) {
                // The frame loop asks for the next frame; nothing changes here.
            } else {
                static_assert(kUnhandledIntent<Request>, "every intent is applied");
            }
        },
        intent);
}

}  // namespace

void apply_panel_intents(App& app, WindowState& window, std::vector<PanelIntent> intents) {
    for (PanelIntent& intent : intents) apply(app, window, intent);
}

}  // namespace skv
