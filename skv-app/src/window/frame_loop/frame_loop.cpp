#include "frame_loop/frame_loop.h"

#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string_view>

#include "agent_requests/agent_requests.h"
#include "canvas/game_screen.h"
#include "canvas/game_screen_panel.h"
#include "canvas/window_input.h"
#include "frame_loop/frame_windows.h"
#include "frame_loop/job_results.h"
#include "frame_loop/main_layout.h"
#include "frame_loop/window_panel_list.h"
#include "panel/window_state.h"
#include "platform/installer_process.h"
#include "platform/window_keys.h"
#include "shell/workspace_dialog.h"
#include "shell/workspace_dialog_parts.h"
#include "skv/app/agent/agent.h"
#include "skv/app/devlog/crash_state.h"
#include "skv/app/editor/editor_files.h"
#include "skv/app/loading/loading.h"
#include "skv/app/loading/workspace_reload_rule.h"
#include "skv/app/model/app.h"
#include "skv/app/model/app_commands.h"
#include "skv/app/model/install_actions.h"
#include "skv/app/model/reload_actions.h"
#include "skv/app/model/simulation_actions.h"
#include "skv/app/model/update_host.h"
#include "skv/app/update/update_handover.h"
#include "skv/lua/world/simulation_tick.h"
#include "skv/lua/world/world.h"
#include "skv/lua/world/world_operations.h"

namespace skv {

namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

// A job that runs keeps the window drawing at this cadence.
constexpr double kJobRepaintSeconds = 0.1;
// Timed frames never come sooner than one frame interval plus this.
constexpr double kFrameSlackSeconds = 0.033;
// One slow frame advances a world that runs every tick by at most this.
constexpr double kMaxTickSeconds = 1.0;
// A world that runs every tick gets its frames one frame interval plus
// the slack apart while someone works in the window. Behind other windows
// it ticks at the slower rate a game client keeps in the background, and
// minimized slower still: its handlers run as before, each given the
// longer time since the last.
constexpr double kBackgroundTickSeconds = 0.2;
constexpr double kMinimizedTickSeconds = 0.5;
constexpr float kZoomStep = 0.1f;
// The top bar's combat pill pulses; it needs frames even when nothing else
// changes.
constexpr double kCombatPulseSeconds = 0.05;

constexpr std::string_view kActivityMounting = "mounting the install (on a background thread) and drawing a frame";
constexpr std::string_view kActivityLoading = "loading addons";
constexpr std::string_view kActivityDrawing = "drawing a frame";

// Once a frame: open tabs follow the disk whether or not a change reloads.
void follow_workspace_watcher(App& app, EditorState& documents) {
    if (!app.workspace_watcher) return;
    WorkspaceChanges changes = take_workspace_changes(app.workspace_watcher->receiver, documents.recent_own_saves,
                                                      app.prefs.auto_watch_workspace, SteadyClock::now());
    for (const fs::path& path : changes.changed) check_file_changed_on_disk(documents, path);
    if (changes.reload_reason) request_reload(app, std::move(*changes.reload_reason));
}

// The agent's file tools refuse files with unsaved edits in the code view.
void publish_unsaved_tabs(App& app, const EditorState& documents) {
    if (!app.agent) return;
    std::vector<fs::path>& unsaved = app.agent->unsaved_files;
    unsaved.clear();
    for (const EditorTab& tab : documents.tabs) {
        if (tab_is_unsaved(tab)) unsaved.push_back(tab.path);
    }
}

// The updater's workers, its automatic hand-over and the installer's
// watch; the updater never reaches into the App, so it gets what the
// hand-over needs of it.
void poll_updater(App& app, WindowShell& shell) {
    UpdatePoll poll = poll_update(app.update, update_handover_host(app));
    for (UpdateLogLine& line : poll.lines) push_dev_log(app, std::move(line.category), std::move(line.text));
    if (poll.repaint_soon) shell.request_repaint_after(kJobRepaintSeconds);
    if (poll.close_window) shell.request_close();
}

// The agents' requests against the last drawn frame's game screen.
void serve_tool_listener(App& app, const PanelRegistry& panels, WindowShell& shell) {
    WindowState& window = panels.window();
    AgentScreenView screen;
    screen.toolkit = ImGui::GetCurrentContext();
    screen.now = shell.input_time();
    const float ppp = ImGui::GetIO().DisplayFramebufferScale.x;
    if (std::isfinite(ppp) && ppp > 0.0f) screen.pixels_per_point = ppp;
    const GameScreenPanel* game_screen = panels.find<GameScreenPanel>();
    if (game_screen != nullptr && app.prefs.center_view != CenterView::Code && game_screen->view().visible_rect_valid) {
        const Rect& rect = game_screen->view().visible_rect;
        screen.game_screen_view_rect = CropRect{rect.min.x, rect.min.y, rect.max.x, rect.max.y};
    }
    const AgentRequestsFrame frame = serve_agent_requests(app, window, screen);
    if (frame.repaint_now) shell.request_repaint();
    if (frame.repaint_after) shell.request_repaint_after(*frame.repaint_after);
}

void record_crash_activity(const App& app) {
    if (app.install.mount_job) {
        set_crash_activity(kActivityMounting);
    } else if (app.load->job) {
        set_crash_activity(kActivityLoading);
    } else {
        set_crash_activity(kActivityDrawing);
    }
    set_crash_client(app.mounted_target);
}

// Steps the running load for at most one frame's budget (at least one
// step); the world's clock stands still meanwhile.
void step_running_load(App& app, WindowShell& shell) {
    step_load_for_frame(app, kLoadFrameBudget);
    // The frame that finishes the load is the first to draw its result, and
    // what it draws before the game screen is a frame behind (the toolbar's
    // zoom precedes the view's first fit): a finished load asks for one more
    // frame like a running one.
    shell.request_repaint();
    app.last_frame_time = shell.input_time();
}

void advance_simulation(App& app, WindowShell& shell) {
    const double now = shell.input_time();
    double delta = 0.0;
    if (app.last_frame_time && now - *app.last_frame_time > 0.0) delta = now - *app.last_frame_time;
    app.last_frame_time = now;
    // Without work on every tick the window sleeps until the next timer, so
    // the world must catch up the whole gap.
    if (app.scheduled_work.every_tick) delta = std::min(delta, kMaxTickSeconds);
    lua::tick_simulation(*app.world, delta, app.world_state().simulation_clock_speed, false);
    // The garbage the handlers leave is collected as it comes.
    app.world->collect_garbage_while_idle();
    pump_vm(app);

    if (app.messages.pending_addon_messages.empty()) return;
    auto [due, waiting] =
        deliver_due_addon_messages(std::move(app.messages.pending_addon_messages), app.world->simulated_time());
    app.messages.pending_addon_messages = std::move(waiting);
    for (const PendingAddonMessage& message : due) {
        inject_addon_message(app, message.prefix, message.text, message.channel, message.sender, message.target);
    }
}

bool key_pressed(int key) { return ImGui::IsKeyPressed(key); }

// Takes a key press away from the widgets drawn after this point.
void consume_key_press(int key) {
    ImGuiIO& io = ImGui::GetIO();
    io.KeysDown[key] = false;
    io.KeysDownDuration[key] = -1.0f;
}

// A step from the zoom the window shows.
void step_zoom(App& app, float step, const WindowState& window) {
    app.prefs.ui_zoom_factor = zoom_after_step(app.prefs.ui_zoom_factor, step, window.drawn_zoom, window.largest_zoom);
}

void read_hotkeys(App& app, WindowState& window) {
    const ImGuiIO& io = ImGui::GetIO();
    // The full reload is tested first so that one frame never also starts
    // the hot reload.
    if (io.KeyCtrl && io.KeyShift && key_pressed(window_keys::kR)) {
        reload_ui(app);
    } else if (io.KeyCtrl && !io.KeyShift && key_pressed(window_keys::kR)) {
        request_reload(app, "Hotkey (Ctrl+R)");
    }
    if (key_pressed(window_keys::kF12)) window.toggle_frame_picker();
    if (zoom_in_hotkey_pressed(*ImGui::GetCurrentContext())) step_zoom(app, kZoomStep, window);
    if (io.KeyCtrl && (key_pressed(window_keys::kMinus) || key_pressed(window_keys::kKeypadSubtract))) {
        step_zoom(app, -kZoomStep, window);
    }
}

void draw_window(App& app, const PanelRegistry& panels, PanelIntents& intents, WindowShell& shell) {
    if (app.prefs.setup_complete && ImGui::GetIO().KeyCtrl && key_pressed(window_keys::kO)) {
        consume_key_press(window_keys::kO);
        // Opened at once, so the dialog shows in this same frame.
        if (auto* dialog = panels.find<WorkspaceDialogPanel>()) dialog->open(app, WorkspaceDialogMode::OpenFolder);
    }
    layout_main_window(app, panels, intents);
    if (app.prefs.setup_complete) show_frame_windows(app, panels, intents, shell);
    if (app.saved_variables.close_write_error) show_close_write_error(app);
}

// The wait from the end of one ticking frame to the next: a frame interval
// and the slack, so that the handlers' frames leave the processor time
// between them, or the longer waits of a window not in use.
double ticking_frame_wait(const WindowShell& shell) {
    const double wait = shell.predicted_frame_interval() + kFrameSlackSeconds;
    if (shell.window_minimized()) return std::max(wait, kMinimizedTickSeconds);
    if (!shell.window_focused()) return std::max(wait, kBackgroundTickSeconds);
    return wait;
}

// Asks for the frame at which the world next has something to do: an idle
// window sleeps until the next timer or due addon message.
void schedule_next_frame(App& app, WindowShell& shell) {
    if (app.prefs.setup_complete && app.world_state().in_combat_lockdown) {
        shell.request_repaint_after(kCombatPulseSeconds);
    }
    app.scheduled_work = lua::run_scheduled_work(*app.world);
    const SimulationClockSpeed speed = app.world_state().simulation_clock_speed;
    if (speed == SimulationClockSpeed::Paused) return;
    const double interval = shell.predicted_frame_interval();
    if (app.scheduled_work.every_tick) {
        shell.request_tick_after(ticking_frame_wait(shell));
        return;
    }
    std::optional<double> wait = app.scheduled_work.next_due;
    if (auto message_wait = next_addon_message_wait(app.messages.pending_addon_messages, app.world->simulated_time())) {
        wait = wait ? std::min(*wait, *message_wait) : *message_wait;
    }
    if (!wait) return;
    const double game_seconds_per_second = speed == SimulationClockSpeed::Quarter ? 0.25 : 1.0;
    const double real_wait = std::max(0.0, *wait / game_seconds_per_second);
    if (!std::isfinite(real_wait)) return;
    shell.request_tick_after(interval + std::max(real_wait, kFrameSlackSeconds));
}

// What a tick may change that the window shows beside the frames: the
// log's rows, the chat, the addon messages and the panels' news.
struct TickNews {
    std::optional<lua::FramePictureStamp> frames;
    std::uint64_t log_revision = 0;
    std::size_t chat_lines = 0;
    // A chat line that replaces the oldest at the cap leaves the count.
    std::optional<std::string> last_chat_line;
    std::size_t comms = 0;
    std::size_t events = 0;
    bool operator==(const TickNews&) const = default;
};

TickNews tick_news(App& app) {
    const std::vector<ChatLine>& chat = app.messages.chat_lines;
    return {lua::frame_picture_stamp(*app.world), app.dev_log.revision, chat.size(),
            chat.empty() ? std::nullopt : std::optional(chat.back().text),
            app.messages.comms_log.size() + app.messages.comms_dropped_count, app.events.pending().size()};
}

void update_frame(App& app, PanelRegistry& panels, WindowShell& shell, bool world_ticked);

}  // namespace

TickOutcome tick_without_drawing(App& app, WindowShell& shell) {
    if (app.load->job || app.install.mount_job || !app.world) return TickOutcome::NotTicked;
    const TickNews before = tick_news(app);
    if (!before.frames) return TickOutcome::NotTicked;
    advance_simulation(app, shell);
    schedule_next_frame(app, shell);
    const TickNews after = tick_news(app);
    if (after == before) return TickOutcome::Unseen;
    const bool only_logged = after.frames == before.frames && after.chat_lines == before.chat_lines &&
                             after.last_chat_line == before.last_chat_line && after.events == before.events;
    return only_logged ? TickOutcome::Logged : TickOutcome::Seen;
}

void update(App& app, PanelRegistry& panels, WindowShell& shell) { update_frame(app, panels, shell, false); }

void update_after_tick(App& app, PanelRegistry& panels, WindowShell& shell) { update_frame(app, panels, shell, true); }

namespace {

void update_frame(App& app, PanelRegistry& panels, WindowShell& shell, bool world_ticked) {
    shell.set_zoom_factor(app.prefs.ui_zoom_factor);
    save_app_prefs(app);

    WindowState& window = panels.window();
    window.drawn_zoom = shell.drawn_zoom();
    window.largest_zoom = shell.largest_zoom();
    follow_workspace_watcher(app, window.editor);
    publish_unsaved_tabs(app, window.editor);
    apply_package_job_results(app, window.package, shell);
    poll_agent_jobs(app, shell);
    poll_updater(app, shell);
    serve_tool_listener(app, panels, shell);
    record_crash_activity(app);
    const bool mounting = app.install.mount_job.has_value();
    if (poll_mount(app)) {
        shell.request_repaint_after(kJobRepaintSeconds);
    } else if (mounting) {
        // The mount ended in this frame: its result (or its failure) is drawn
        // on the next one even when no input comes.
        shell.request_repaint();
    }

    if (app.load->job) {
        step_running_load(app, shell);
    } else if (!world_ticked) {
        advance_simulation(app, shell);
    }

    read_hotkeys(app, window);
    // What happened between frames (a tool call, a worker's result) and in
    // this frame's polling (a mount applied, a load finished) reaches every
    // panel before any of them draws.
    panels.deliver(app.events.take(), app);
    PanelIntents intents;
    // A folder dialog that closed since the last frame answers its Browse
    // before the panels draw.
    deliver_folder_answer(app, window, intents);
    draw_window(app, panels, intents, shell);
    std::vector<PanelIntent> asked = intents.take();
    // What a panel asked for shows in the next frame, which must not wait
    // for more input.
    if (std::any_of(asked.begin(), asked.end(),
                    [](const PanelIntent& intent) { return !std::holds_alternative<PumpWorld>(intent); })) {
        shell.request_repaint();
    }
    apply_panel_intents(app, window, std::move(asked));
    // What happened in this frame reaches the panels before the next draws.
    panels.deliver(app.events.take(), app);
    GameScreenPanel* game_screen = panels.find<GameScreenPanel>();
    if (GameScreenState* screen = game_screen ? game_screen->screen() : nullptr; screen && screen->repaint_after) {
        shell.request_repaint_after(*screen->repaint_after);
        screen->repaint_after.reset();
    }
    schedule_next_frame(app, shell);
}

}  // namespace

float zoom_after_step(float zoom, float step, float drawn, float largest) {
    // Where the window is too small for the stored zoom, a step in would
    // change nothing that shows and a step out goes from what is drawn,
    // landing on a twentieth as the presets do.
    const bool held_back = drawn > 0 && drawn < zoom - 0.005f;
    if (held_back && step > 0) return zoom;
    const float from = held_back ? std::round(drawn * 20.0f) / 20.0f : zoom;
    float to = std::clamp(from + step, kMinUiZoom, kMaxUiZoom);
    if (step > 0 && largest > 0 && std::isfinite(largest)) {
        // A step in stops at the largest zoom the window draws, to the
        // whole percent below it, and never takes the zoom back.
        to = std::max(std::min(to, std::floor(largest * 100.0f) / 100.0f), zoom);
    }
    // Steps of a tenth in single precision drift (1.05 - 0.1 is 0.9499999):
    // the zoom is kept to the whole percent it stands for, as the file and
    // the presets give it, unless the step changed nothing.
    if (to == zoom) return zoom;
    return std::round(to * 100.0f) / 100.0f;
}

}  // namespace skv
