/*
 * Builds and draws the bottom dock and the status bar. show_bottom_dock collects the dock-tab
 * panels and their badges into a tab strip, turns clicks on the strip into intents, and then draws
 * the body of the active panel. Panels see the App as const, so changes to it leave as commands or
 * preference edits on context.intents. The strip edits the Console's search and the Comms
 * direction in place, which is why both panels expose their state. The Errors badge and the status
 * bar count errors through the same helpers, so the two figures agree.
 */
#include "dock/dock_panels.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>

#include "canvas/window_input.h"
#include "dock/dock_glyphs.h"
#include "skv/addon_loader/load_stage_label.h"
#include "skv/app/agent/agent_context.h"
#include "skv/app/agent/agent_context_items.h"
#include "skv/app/editor/editor_files.h"
#include "side_tabs/agent_tab/agent_sending.h"
#include "skv/app/loading/loading.h"
#include "skv/app/model/app_views.h"
#include "skv/app/model/app.h"
#include "panel/window_state.h"
#include "skv/app/model/simulation_actions.h"
#include "skv/app/model/update_host.h"
#include "skv/lua/world/world.h"
#include "skv/core/utf8_path.h"
#include "skv/lua/world/world_operations.h"
#include "skv/core/utf8_path.h"

namespace skv::dock {

namespace {

// Shared by the dock panels so that each one carries its BottomTab in dock_tab. show_bottom_dock
// leaves out a panel whose look has none.
PanelLook dock_tab_look(BottomTab tab, std::string_view title, std::string_view icon) {
    PanelLook look;
    look.place = PanelPlace::DockTab;
    look.title = title;
    look.icon = icon;
    look.dock_tab = tab;
    look.scrolls_itself = true;
    return look;
}

// The world holds a captured crash once a debug chunk has failed in it.
const lua::CapturedCrash* captured_crash(lua::World* world) {
    // Null means there is nothing to show, either because there is no world or because its crash
    // record is blank. A crash with frames but no message still counts, and so does a message
    // without frames. The pointer leads into what the world holds, so it is fetched again at each
    // use and not kept between frames.
    if (world == nullptr) return nullptr;
    const lua::CapturedCrash& crash = world->last_crash();
    return crash.error_message || !crash.frames.empty() ? &crash : nullptr;
}

// Whether the world's captured crash came before the addons' code last
// began to run again.
bool crash_from_earlier_load(const lua::World* world, const DevLog& log) {
    // The world's tally of captured crashes is compared with what the error log noted. Without a
    // world there is no crash to be old, so the answer is false.
    return world != nullptr && is_crash_from_earlier_run(world->crashes_captured(), log.errors);
}

// The captured crash's message, empty when it has none, for the count;
// nothing without a crash or for one of an earlier load, which the count
// leaves out as it does the errors of one.
std::optional<std::string_view> crash_message(lua::World* world, const DevLog& log) {
    // The two kinds of nothing differ for listed_error_count: nullopt adds no row, while an empty
    // view is a crash without a message, which adds a row because it can't be matched to a logged
    // error. The view points into the world's own string and lasts no longer than that.
    const lua::CapturedCrash* crash = captured_crash(world);
    if (crash == nullptr || crash_from_earlier_load(world, log)) return std::nullopt;
    return crash->error_message ? std::string_view(*crash->error_message) : std::string_view();
}

// What "Fix with" hands the agent for the selection: the captured crash, or
// the group's latest message with its count. Nothing when the selection
// names neither.
std::optional<std::string> fix_prompt(const ErrorsSelection& selected, const App& model, lua::World* world) {
    if (std::holds_alternative<ErrorsSelection::Crash>(selected.value)) {
        if (world == nullptr) return std::nullopt;
        const lua::CapturedCrash& crash = world->last_crash();
        return build_fix_crash_prompt(crash.error_message, crash.frames);
    }
    // An empty selection holds neither a crash nor a group, so it ends here with no prompt.
    const auto* group = std::get_if<ErrorsSelection::Group>(&selected.value);
    if (group == nullptr) return std::nullopt;
    // The selection keeps only the group's key, so the row is looked up again. If the log no
    // longer has it, for example after a clear, there is nothing to hand over.
    const ErrorRow* error = find_error_row(model.dev_log.errors, group->key);
    if (error == nullptr) return std::nullopt;
    std::string prompt = build_fix_error_prompt(error->text, error->occurrences);
    if (!error->frames) return prompt;
    // Frames flagged as own are left out. When that leaves none, the prompt goes without the
    // section, since a heading with nothing under it would tell the agent nothing.
    std::vector<lua::CapturedFrame> addon_frames;
    for (const lua::CapturedFrame& frame : *error->frames) {
        if (!frame.own) addon_frames.push_back(frame);
    }
    if (addon_frames.empty()) return prompt;
    return prompt + "\n\nThe addon's frames where it was raised, with their locals and upvalues:\n\n" +
           format_crash_locals(std::nullopt, addon_frames);
}

// A body in a scroll area with inner margins, for the tables.
template <class Draw>
void margined_scroll(const char* id, ImVec2 margin, Draw&& draw) {
    // A child window without a border ignores WindowPadding unless AlwaysUseWindowPadding is set,
    // so the pushed margin and the flag need each other. ImGui wants EndChild even when BeginChild
    // returned false, so only the drawing depends on its result. The margin stays pushed while
    // draw runs, so padded windows opened inside it get the same margin.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, margin);
    if (ImGui::BeginChild(id, ImVec2(0, 0), false, ImGuiWindowFlags_AlwaysUseWindowPadding)) draw();
    ImGui::EndChild();
    ImGui::PopStyleVar();
}

// The log tab. Its state holds the search text, while the filter mode and the Blizzard switch live
// in the preferences, so the rows depend on both. The badge counts those rows through a cache
// because it is asked for without a draw of the body.
class ConsolePanel final : public DockTabPanel {
public:
    ConsolePanel() : look_(dock_tab_look(BottomTab::DevLogConsole, "Console", glyphs_[0])) {}

    const PanelLook& look() const override { return look_; }
    // The rows the list shows under the filter, the Blizzard switch and the
    // search.
    std::optional<std::string> badge(const App& model) const override {
        // An empty list still gives the badge "0", unlike Errors and Conflicts, which drop their
        // badge at zero.
        return std::to_string(shown_rows(model).size());
    }
    BadgeStyle badge_style(const App&) const override { return BadgeStyle::Neutral; }

    void draw(PanelContext& context) override {
        const App& model = context.model;
        // Static, so that both arms of the choice below are lvalues and the reference binds to a
        // map that outlives the call, with no copy made for the frame.
        static const std::map<std::string, std::string> kNoOverrides;
        const auto& overrides = model.load ? model.load->world_state.api_stub_overrides : kNoOverrides;
        ConsoleRequests requests = console_view(state_, model.dev_log, model.prefs.dev_log_filter_mode,
                                                model.prefs.show_blizzard_log, overrides);
        // Without a load there is no world state to hold the override, so the request is dropped
        // along with its log line.
        if (requests.save_override && model.load) {
            // The line has to be built first, because the capture below moves the strings out of
            // the request.
            std::string saved_line = override_saved_line(requests.save_override->api, requests.save_override->text);
            context.intents.command([save = std::move(*requests.save_override)](App& app) {
                set_api_stub_override(app, save.api, save.text);
            });
            context.intents.log(kWorkspaceLine, std::move(saved_line));
        }
        if (requests.command) {
            // The lambda is mutable because it moves its captured line onward, so the command is
            // good for a single run.
            context.intents.command([line = std::move(*requests.command)](App& app) mutable {
                dispatch_slash_command(app, std::move(line));
            });
        }
    }

    void tool_clicked(DockTool tool, PanelContext& context) override {
        if (tool == DockTool::ClearConsole) context.intents.command([](App& app) { clear_dev_log(app.dev_log); });
        if (tool == DockTool::ExportLog) {
            // The clipboard is the toolkit's, so the export runs here as the
            // tool is clicked; only its line waits for the model. It holds
            // the whole log, as its line says, not only the rows shown.
            const DevLogExport exported = export_dev_log_file(context.model.dev_log, context.model.data_dir);
            ImGui::SetClipboardText(exported.text.c_str());
            context.intents.log(kWorkspaceLine, exported.log_line());
        }
    }

    ConsoleState& state() { return state_; }

private:
    // The badge asks at every frame: the rows are picked again only when
    // the log or what picks them changed.
    struct ShownRows {
        std::uint64_t revision = 0;
        DevLogFilterMode mode = DevLogFilterMode::All;
        bool show_blizzard_log = false;
        std::string search_key;
        std::vector<std::size_t> rows;
        // A fresh cache looks just like a log at revision 0 under the default filter with no
        // search. This flag forces the first fill, without which such a log's entries would be
        // missed.
        bool valid = false;
    };

    // Const because badge() is, hence the mutable cache behind it. The returned reference points
    // into that cache and its contents change when a later call refills it.
    const std::vector<std::size_t>& shown_rows(const App& model) const {
        const DevLog& log = model.dev_log;
        // The normalised key is compared, not the raw text. Going from "Error" to " error " gives
        // the same key, "error", and so keeps the cached rows.
        std::string search_key = console_search_key(state_.search);
        ShownRows& cached = shown_rows_;
        // The log's contents are not compared, only its revision, so a change to the log that
        // leaves the revision alone would keep showing the old rows. Anything new that
        // console_rows comes to depend on has to join this test and the assignments below.
        if (!cached.valid || cached.revision != log.revision || cached.mode != model.prefs.dev_log_filter_mode ||
            cached.show_blizzard_log != model.prefs.show_blizzard_log || cached.search_key != search_key) {
            cached.rows = console_rows(log, model.prefs.dev_log_filter_mode, model.prefs.show_blizzard_log, search_key);
            cached.revision = log.revision;
            cached.mode = model.prefs.dev_log_filter_mode;
            cached.show_blizzard_log = model.prefs.show_blizzard_log;
            cached.search_key = std::move(search_key);
            cached.valid = true;
        }
        return cached.rows;
    }

    // Has to stay declared before look_: members are initialised in declaration order, and the
    // constructor builds look_ from this string.
    std::string glyphs_[1] = {glyph(0xEAE8)};
    PanelLook look_;
    ConsoleState state_;
    mutable ShownRows shown_rows_;
};

// Lists the grouped errors and the world's captured crash. The selection in state_ names one of
// them, and the report and fix requests act on that selection. What it names can vanish between
// frames, so each use has to cope with a missing row or world.
class ErrorsPanel final : public DockTabPanel {
public:
    ErrorsPanel() : look_(dock_tab_look(BottomTab::StacktraceLocals, "Errors", icon_)) {}

    const PanelLook& look() const override { return look_; }
    // Each distinct error, however often it came, and a captured crash that
    // is none of them: the status bar's count.
    std::optional<std::string> badge(const App& model) const override {
        const std::uint64_t rows = listed_rows(model);
        // No badge at zero. show_bottom_dock then gives the tab a count of 0 and no badge style.
        if (rows == 0) return std::nullopt;
        return std::to_string(rows);
    }
    BadgeStyle badge_style(const App& model) const override {
        return listed_rows(model) > 0 ? BadgeStyle::Red : BadgeStyle::None;
    }

    void draw(PanelContext& context) override {
        const App& model = context.model;
        // The crash and its age are worked out from the world afresh for this frame, so a reload
        // shows at once that the crash belongs to an earlier load.
        const ErrorsRequests requests =
            errors_view(state_, model.dev_log, captured_crash(context.world), fix_agent_name(model.prefs.coding_agent),
                        crash_from_earlier_load(context.world, model.dev_log));
        // The picked row goes with the agent's next message, once more even
        // when it went before.
        if (requests.picked) {
            using agent_panel::ContextItem;
            // Begins as the crash, whose key is empty since the world holds a single last crash,
            // and is replaced when a group was picked. For an empty pick the item is built but not
            // sent.
            ContextItem item{ContextItem::Kind::Crash, "", std::nullopt};
            if (const auto* group = std::get_if<ErrorsSelection::Group>(&requests.picked->value))
                item = ContextItem{ContextItem::Kind::Error, group->key, std::nullopt};
            if (!std::holds_alternative<std::monostate>(requests.picked->value))
                context.intents.command(
                    [item = std::move(item)](App& app) { agent_panel::pin_context_item(app.agent.get(), item); });
        }
        if (requests.report) {
            // Keeps its default kind when nothing is selected, so a report can be opened without
            // an error behind it.
            ReportSource source;
            if (std::holds_alternative<ErrorsSelection::Crash>(state_.selection.value)) {
                source.kind = ReportSource::Kind::CrashPicked;
            } else if (const auto* group = std::get_if<ErrorsSelection::Group>(&state_.selection.value)) {
                source = {ReportSource::Kind::ErrorPicked, group->key};
            }
            // The order matters: in the code view the test stops before request_window_screenshot
            // is called, so no picture is asked for. Otherwise the flag carries whether the
            // request was accepted.
            const bool picture = model.prefs.center_view != CenterView::Code &&
                                 request_window_screenshot(*ImGui::GetCurrentContext(), std::string(kReportScreenshotTag));
            // The source and the opening are fixed at the click, while report_sources reads the
            // App when the command runs.
            context.intents.command([source, opening = current_report_opening(picture)](App& app) {
                open_problem_report(app.problem_report, report_sources(app), source, opening);
            });
        }
        if (requests.open_location) {
            // A window command, because the location opens in this window's editor. The location
            // is copied, and its path is resolved against the workspace that is set when the
            // command runs.
            context.intents.window_command([location = *requests.open_location](App& app, WindowState& window) {
                const std::filesystem::path file =
                    workspace_file_of_location(location.path, path_from_utf8(app.workspace_path));
                show_file_line_in_code_view(code_view_host(app), window.editor, file, location.line);
            });
        }
        if (!requests.fix) return;
        // The prompt is built here, while the world's crash and the log row are at hand, and
        // travels as a string of its own. The command then doesn't depend on either still being
        // there. A selection that names nothing yields no prompt and the click has no effect.
        if (std::optional<std::string> prompt = fix_prompt(state_.selection, model, context.world)) {
            context.intents.window_command([prompt = std::move(*prompt)](App& app, WindowState& window) {
                hand_text_to_agent(app, window, prompt);
            });
        }
    }

    void tool_clicked(DockTool tool, PanelContext& context) override {
        if (tool != DockTool::SampleCrash) return;
        // With the old selection gone, settle_errors_selection chooses the captured crash first,
        // so the new sample is what gets selected. The frame index goes back to 0 because it
        // counted frames of the earlier crash. This happens even without a world, where no sample
        // is run.
        state_.selection = {};
        state_.crash_frame = 0;
        if (context.world == nullptr) return;
        // The error is the point: the world keeps its captured stack.
        context.intents.command(
            [](App& app) { run_debug_chunk(app, kSampleCrashSource, std::string(kSampleCrashChunk)); });
        context.intents.log(kLuaErrorLine, std::string(kSampleCrashLine));
    }

    ErrorsState& state() { return state_; }

private:
    static std::uint64_t listed_rows(const App& model) {
        // Uses the App's world, since the badge is given no PanelContext. status_bar_inputs makes
        // the same call, and the two should be changed together or the tab and the status bar will
        // show different counts.
        return listed_error_count(model.dev_log, crash_message(model.world.get(), model.dev_log));
    }

    // Declared ahead of look_, which is initialised from it.
    std::string icon_ = glyph(0xE5F4);
    PanelLook look_;
    ErrorsState state_;
};

// Shows the addon message log and sends test messages into it. The direction filter in state_ is
// edited by the strip, and the badge follows it.
class CommsPanel final : public DockTabPanel {
public:
    CommsPanel() : look_(dock_tab_look(BottomTab::Comms, "Comms", icon_)) {}

    const PanelLook& look() const override { return look_; }
    // The rows the list shows under its direction filter.
    std::optional<std::string> badge(const App& model) const override {
        // Counts with the same test as comms_rows but builds no list of indices, as this runs for
        // the strip on each frame.
        return std::to_string(comms_row_count(model.messages.comms_log, state_.direction));
    }
    BadgeStyle badge_style(const App&) const override { return BadgeStyle::Neutral; }

    void draw(PanelContext& context) override {
        const App& model = context.model;
        // Without a world the list stays empty, and comms_send_request refuses an empty prefix.
        std::vector<std::string> prefixes;
        if (context.world != nullptr) prefixes = lua::list_addon_message_prefixes(*context.world);
        // These values serve until a load brings the simulated player and realm. They go into the
        // target of a whisper, as in "Player-" with no realm after it.
        std::string name = "Player";
        std::string realm;
        if (model.load) {
            name = model.load->world_state.player.name;
            realm = model.load->world_state.realm_name;
        }
        if (auto send = comms_view(state_, model.messages.comms_log, prefixes, name, realm)) {
            // The request is moved into the command, as the view's result is gone by the time the
            // command runs.
            context.intents.command([send = std::move(*send)](App& app) {
                inject_addon_message(app, send.prefix, send.text, send.channel, send.sender, send.target);
            });
        }
    }

    void tool_clicked(DockTool tool, PanelContext& context) override {
        if (tool != DockTool::ClearComms) return;
        context.intents.command(clear_comms_log);
    }

    CommsState& state() { return state_; }

private:
    std::string icon_ = glyph(0xE0F2);
    PanelLook look_;
    CommsState state_;
};

// Keeps no state of its own: the findings are read from the world at each call, so badge, colour
// and list come from the same records.
class ConflictsPanel final : public DockTabPanel {
public:
    ConflictsPanel() : look_(dock_tab_look(BottomTab::ConflictAuditor, "Conflicts", icon_)) {}

    const PanelLook& look() const override { return look_; }
    std::optional<std::string> badge(const App& model) const override {
        const std::size_t count = findings(model.world.get()).size();
        if (count == 0) return std::nullopt;
        return std::to_string(count);
    }
    BadgeStyle badge_style(const App& model) const override {
        return findings(model.world.get()).empty() ? BadgeStyle::None : BadgeStyle::Amber;
    }

    void draw(PanelContext& context) override {
        // The lambda captures by reference, which holds because margined_scroll runs it before
        // returning.
        margined_scroll("##skv_conflicts_area", ImVec2(12, 8), [&] { conflicts_view(findings(context.world)); });
    }

private:
    static const std::vector<ConflictRecord>& findings(lua::World* world) {
        // A static empty list lets the function return a reference with no world, where a
        // temporary would dangle.
        static const std::vector<ConflictRecord> kNone;
        return world != nullptr ? world->conflicts() : kNone;
    }

    std::string icon_ = glyph(0xE596);
    PanelLook look_;
};

// Draws a snapshot of the world's CPU samples, not the live figures, so the numbers stay readable.
// It has no badge of its own, and the tab shows none.
class ProfilerPanel final : public DockTabPanel {
public:
    ProfilerPanel() : look_(dock_tab_look(BottomTab::CpuEventProfiler, "Profiler", icon_)) {}

    const PanelLook& look() const override { return look_; }
    BadgeStyle badge_style(const App&) const override { return BadgeStyle::None; }

    void draw(PanelContext& context) override {
        // The figures move at every tick of a world whose handlers run every
        // tick: they are taken again at the steady readings' rate, and at
        // once when a row comes or goes or the world is another.
        const double now = ImGui::GetTime();
        // rows_ gets one row for each sample, so a differing count means that a handler was added
        // or removed since the snapshot.
        const std::size_t sampled = context.world != nullptr ? context.world->cpu_samples().samples().size() : 0;
        // The snapshot is taken on the first draw, after the interval has passed, and when the
        // world or the number of rows changes. A clock that reads earlier than the last snapshot
        // also triggers it, since the difference would otherwise stay negative and hold the old
        // rows until the clock caught up.
        if (!taken_at_ || now < *taken_at_ || now - *taken_at_ >= SteadyReadings::kRefreshSeconds ||
            taken_from_ != context.world || sampled != rows_.size()) {
            // Cleared before the world is tested, so losing the world empties the table instead of
            // leaving the last one's figures.
            rows_.clear();
            if (context.world != nullptr) {
                for (const auto& [name, sample] : context.world->cpu_samples().samples()) {
                    rows_.push_back({name, sample.calls, sample.total_ms, sample.peak_ms, sample.mem_delta_kb});
                }
            }
            taken_at_ = now;
            taken_from_ = context.world;
        }
        margined_scroll("##skv_profiler_area", ImVec2(12, 4), [&] {
            if (auto sort = profiler_view(rows_, context.model.prefs.profiler_sort)) {
                // The order is a preference, not panel state, so a header click goes out as an
                // edit and comes back through the model.
                context.intents.edit_prefs([sort = *sort](UserPrefs& prefs) { prefs.profiler_sort = sort; });
            }
        });
    }

    void tool_clicked(DockTool tool, PanelContext& context) override {
        if (tool == DockTool::ResetCpuUsage) {
            context.intents.command(reset_cpu_usage);
        }
        if (tool == DockTool::Benchmark) {
            context.intents.command(fire_benchmark_burst);
        }
    }

private:
    std::string icon_ = glyph(0xE628);
    PanelLook look_;
    std::vector<CpuProfileRow> rows_;
    std::optional<double> taken_at_;
    // Kept as a bare address for comparison and not dereferenced, so it does no harm when that
    // world has since been destroyed.
    const void* taken_from_ = nullptr;
};

// What the status bar tells of the self-update, by precedence.
UpdateView update_view(const UpdateState& state) {
    using Kind = UpdateView::Kind;
    // The first match wins, so a running download hides an older downloaded or available version,
    // and a handover hides the download it came from. The byte count is loaded atomically, so it
    // can be read while the download advances it.
    if (state.download) {
        return {Kind::Downloading, state.download->manifest.version, state.download->downloaded_bytes->load(),
                state.download->manifest.size};
    }
    if (state.handover) return {Kind::HandingOver, state.handover->version};
    if (state.downloaded) return {Kind::Downloaded, state.downloaded->manifest.version};
    if (state.available) return {Kind::Available, state.available->version};
    return {};
}

// Turns the frame's raw inputs into steady figures, draws the bar, and maps the one click it can
// report to an intent. It is a plain Panel and not a DockTabPanel, so the strip doesn't pick it
// up.
class StatusBarPanel final : public Panel {
public:
    StatusBarPanel() { look_.place = PanelPlace::StatusBar; }

    const PanelLook& look() const override { return look_; }

    void draw(PanelContext& context) override {
        StatusBarInputs inputs = status_bar_inputs(context.model, context.window.editor);
        // The number of ticks is this one plus those that passed without a draw: 3 undrawn ticks
        // give 4. The clamp comes before the cast because a negative int would turn into a huge
        // unsigned count.
        readings_.observe(ImGui::GetTime(), inputs.frame_delta_seconds, inputs.lua_memory_kb,
                          1 + static_cast<std::uint64_t>(std::max(context.window.ticks_not_drawn, 0)));
        // The steadied values replace the raw ones before the items are built. Doing it after
        // status_bar_items would put the jittering figures on the bar.
        inputs.frame_delta_seconds = readings_.frame_delta_seconds();
        inputs.lua_memory_kb = readings_.lua_memory_kb();
        const StatusClick clicked = status_bar_view(status_bar_items(inputs));
        PanelIntents& intents = context.intents;
        switch (clicked) {
            case StatusClick::None: break;
            case StatusClick::ToggleWatch:
                // The flip reads the preference when the edit is applied, not the value drawn this
                // frame, so two edits in a row undo each other.
                intents.edit_prefs([](UserPrefs& prefs) { prefs.auto_watch_workspace = !prefs.auto_watch_workspace; });
                break;
            case StatusClick::ShowErrors:
            case StatusClick::ShowWarnings: {
                // Both counts lead to the Console with the matching filter, not to the Errors tab,
                // as warnings are listed only in the log.
                const DevLogFilterMode mode =
                    clicked == StatusClick::ShowErrors ? DevLogFilterMode::ErrorsOnly : DevLogFilterMode::WarningsOnly;
                intents.edit_prefs([mode](UserPrefs& prefs) { prefs.dev_log_filter_mode = mode; });
                intents.show_dock_tab(BottomTab::DevLogConsole);
                break;
            }
            case StatusClick::ShowLoadout: intents.show_side_tab(SidePanelTab::Workspace); break;
            case StatusClick::ShowUpdate:
                intents.command(show_update_dialog);
                break;
            case StatusClick::ShowCompanionSettings: intents.show_side_tab(SidePanelTab::Settings); break;
        }
    }

private:
    PanelLook look_;
    SteadyReadings readings_;
};

}  // namespace

// Collects everything into one plain struct, so that the rules which turn it into items need no
// App. Fields whose source is absent, such as the loadout without a load, keep their defaults.
StatusBarInputs status_bar_inputs(const App& model, const EditorState& editor) {
    StatusBarInputs in;
    in.watcher_running = model.workspace_watcher.has_value();
    in.auto_watch_workspace = model.prefs.auto_watch_workspace;
    std::optional<std::string_view> mount_status;
    // The stage label gets the mount status only while a mount job runs. install_status below
    // takes it regardless, so a finished or failed mount can still be told.
    if (model.install.mount_job) mount_status = model.install.mount_status;
    std::optional<LoadProgress> progress;
    if (model.load && model.load->job) progress = load_progress(*model.load->job);
    // The progress is passed as a pointer so that null can mean no load job. With no label
    // returned, load_stage stays empty.
    if (const auto label = loading_stage_label(mount_status, progress ? &*progress : nullptr)) {
        in.load_stage = LoadStageView{label->title, label->detail, label->fraction};
    }
    in.install_status = model.install.mount_status;
    in.errors = listed_error_count(model.dev_log, crash_message(model.world.get(), model.dev_log));
    in.warnings = dev_log_addon_warnings(model.dev_log);
    // Counts as generation 1 while there is no world.
    in.vm_generation = model.world ? model.world->vm_generation() : 1;
    // Test results belong to the Lua world they ran in; a later load
    // makes them the earlier load's.
    if (model.test_run) {
        // The results travel with the generation they ran in, to be held against vm_generation
        // above. Results from generation 2 seen in generation 3 are an earlier load's.
        TestRunView tests{{}, model.test_run->generation};
        for (const TestResult& result : model.test_run->results) tests.passed.push_back(result.passed);
        in.tests = std::move(tests);
    }
    if (model.load) {
        const LoadoutOutcome& outcome = model.load->loadout_outcome;
        in.loadout = {outcome.label, !model.load->loadout_editor_extra.empty(), outcome.addons.size(), outcome.not_loading.size()};
        in.clock_speed = model.load->world_state.simulation_clock_speed;
        in.in_combat = model.load->world_state.in_combat_lockdown;
    }
    in.update = update_view(model.update);
    in.companion_permission = model.prefs.companion_permission;
    in.companion_clients = model.companion.manager.clients;
    in.frames = model.frames.size();
    if (model.world) {
        in.lua_memory_kb = model.world->vm_memory_kb();
        in.last_reload_ms = model.world->vm_reload_ms();
    }
    // The cursor position is given only when a tab is open and the centre isn't showing the game
    // alone, since there would be no code on screen for it to describe.
    if (const EditorTab* tab = current_editor_tab(editor);
        tab != nullptr && model.prefs.center_view != CenterView::GameUi) {
        in.code_position = CodePositionView{editor.cursor_line, editor.cursor_column,
                                            indentation_label(tab->text), std::string(source_language_name(tab->language))};
    }
    // The raw time of the last frame. StatusBarPanel smooths it before drawing.
    in.frame_delta_seconds = ImGui::GetIO().DeltaTime;
    return in;
}

void show_bottom_dock(PanelContext& context, const PanelRegistry& panels) {
    const App& model = context.model;
    DockHeaderInputs header;
    // The registry decides which tabs exist and in what order they appear. A panel in this place
    // that isn't a DockTabPanel, or that names no tab, is passed over, because the strip couldn't
    // ask its style or route a click to it.
    for (Panel* panel : panels.in_place(PanelPlace::DockTab)) {
        const auto* tab = dynamic_cast<DockTabPanel*>(panel);
        const PanelLook& look = panel->look();
        if (tab == nullptr || !look.dock_tab) continue;
        const std::optional<std::string> badge = panel->badge(model);
        std::uint64_t count = 0;
        // Badges are text, while the strip wants a number. "12" becomes 12, and a badge that
        // doesn't begin with digits becomes 0.
        if (badge) count = std::strtoull(badge->c_str(), nullptr, 10);
        header.tabs.push_back({*look.dock_tab, std::string(look.title), std::string(look.icon), count,
                               badge ? tab->badge_style(model) : BadgeStyle::None});
    }
    header.active = model.prefs.active_bottom_tab;
    // No panel here has FrameInspector as its tab, so a preference that names it opens the Console
    // instead. Without this the lookup below could find no panel and the body would be empty. The
    // preference itself is left as it was.
    if (header.active == BottomTab::FrameInspector) header.active = BottomTab::DevLogConsole;
    header.filter = model.prefs.dev_log_filter_mode;
    header.show_blizzard_log = model.prefs.show_blizzard_log;
    header.blizzard_rows = dev_log_blizzard_rows(model.dev_log);
    header.export_path = utf8_of_path(dev_log_export_path(model.data_dir));
    // dock_header edits the search and the direction through references. These locals take the
    // edits when the panel that owns the field isn't registered, and are then thrown away.
    std::string no_search;
    int no_direction = 0;
    auto* console = panels.find<ConsolePanel>();
    auto* comms = panels.find<CommsPanel>();
    const DockHeaderRequests requests = dock_header(header, console ? console->state().search : no_search,
                                                    comms ? comms->state().direction : no_direction);
    PanelIntents& intents = context.intents;
    // header.active was copied before the click, so this frame still draws the old tab's body and
    // the new one follows once the intent is applied.
    if (requests.tab) intents.show_dock_tab(*requests.tab);
    if (requests.filter) {
        intents.edit_prefs([mode = *requests.filter](UserPrefs& prefs) { prefs.dev_log_filter_mode = mode; });
    }
    if (requests.toggle_blizzard) {
        intents.edit_prefs([](UserPrefs& prefs) { prefs.show_blizzard_log = !prefs.show_blizzard_log; });
    }
    auto* active = dynamic_cast<DockTabPanel*>(panels.dock_tab(header.active));
    // Hiding belongs to the strip and is handled here, so it works even when no active panel is
    // found. An empty request compares unequal to HideDock and falls through.
    if (requests.tool == DockTool::HideDock) {
        intents.edit_prefs([](UserPrefs& prefs) { prefs.bottom_dock_open = false; });
    } else if (requests.tool && active != nullptr) {
        // The tool runs before the body is drawn, so a change to the panel's own state, such as
        // the sample crash clearing the selection, shows in this same frame.
        active->tool_clicked(*requests.tool, context);
    }
    // Leaves before the first push, which keeps ImGui's style stack balanced.
    if (active == nullptr) return;
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6, 6));
    // Zero padding is meant for the body's child window alone. BeginChild reads it as the window
    // opens, so it is popped at once in both branches and the panels' inner windows get the normal
    // padding. The item spacing stays in force until the body is done.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    if (ImGui::BeginChild("##skv_dock_body", ImVec2(0, 0), false)) {
        ImGui::PopStyleVar();
        active->draw(context);
    } else {
        ImGui::PopStyleVar();
    }
    ImGui::EndChild();
    ImGui::PopStyleVar();
}

}  // namespace skv::dock

namespace skv {

// The factories ignore the App because the panels keep no reference to it; they get the model anew
// through the context on each call.
std::unique_ptr<Panel> make_console_tab_panel(App&) { return std::make_unique<dock::ConsolePanel>(); }
std::unique_ptr<Panel> make_errors_tab_panel(App&) { return std::make_unique<dock::ErrorsPanel>(); }
std::unique_ptr<Panel> make_comms_tab_panel(App&) { return std::make_unique<dock::CommsPanel>(); }
std::unique_ptr<Panel> make_conflicts_tab_panel(App&) { return std::make_unique<dock::ConflictsPanel>(); }
std::unique_ptr<Panel> make_profiler_tab_panel(App&) { return std::make_unique<dock::ProfilerPanel>(); }
std::unique_ptr<Panel> make_status_bar_panel(App&) { return std::make_unique<dock::StatusBarPanel>(); }

}  // namespace skv
