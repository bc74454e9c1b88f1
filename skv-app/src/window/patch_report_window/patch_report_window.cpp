/*
 * Lets a person pick two clients, builds the report of what changed between them on a worker
 * thread, then lists, filters and exports it. Each draw() first takes a finished run through
 * poll(), then draws the pickers and the report, and acts on the pressed buttons last. The worker
 * answers through a channel: start_run() keeps the receiving end, whose presence marks a run as
 * under way, and poll() drops it once a result is in. What the window draws is also noted in a
 * ShownItems, emptied at the start of each frame.
 */
#include "patch_report_window/patch_report_window.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>

#include "common/cli_support.h"
#include "panel/window_state.h"
#include "platform/detached_thread.h"
#include "skv/addon_loader/addon_discovery.h"
#include "skv/app/common/ui_wake.h"
#include "skv/app/model/app.h"
#include "skv/app/model/reload_actions.h"
#include "skv/app/patch_report/patch_report_writers.h"
#include "skv/app/report/report_helpers.h"
#include "skv/app/settings/record_files.h"
#include "skv/casc/install_discovery.h"
#include "skv/core/unicode_text.h"
#include "skv/core/utf8_path.h"
#include "theme/button_looks.h"
#include "theme/themed_widgets.h"

namespace skv {

namespace {

// The toolkit makes the window's id from the part after ### alone, so the words before it can
// change and it is still the same window.
constexpr const char* kPatchReportTitle = "Patch impact report###skv_patch_report";
// The keys a run is given, in the order the pickers list them; people see client_display_name() of
// each.
constexpr const char* kPatchReportClients[] = {"retail", "ptr", "xptr", "beta", "forever"};
constexpr std::string_view kPatchArrow = "\xEE\x81\xAC";  // U+E06C
// Orders both the counts line and the sections below it. A kind left out here would appear in
// neither, though its changes would still be in the total.
constexpr ApiKind kPatchKinds[] = {ApiKind::Function, ApiKind::Event, ApiKind::Enum, ApiKind::Structure,
                                   ApiKind::Constant};

constexpr FontId kPatchText{FontFamily::Proportional, 12.0f};
constexpr FontId kPatchSmall{FontFamily::Proportional, 11.0f};
constexpr FontId kPatchSection{FontFamily::PlexSansSemibold, 12.5f};

// The toolkit's disabled look doesn't reach the colours a styled button
// paints itself, so a button that takes no click fades its own.
ButtonStyle faded(ButtonStyle look) {
    for (Rgba* colour : {&look.fill, &look.hover_fill, &look.border, &look.hover_border, &look.text, &look.hover_text}) {
        // The product is worked out as an int, so it can't overflow the byte: an alpha of 255
        // gives 510 / 5 = 102.
        colour->a = static_cast<std::uint8_t>(colour->a * 2 / 5);
    }
    return look;
}

// A label the window keeps a record of, as a person reads it.
void shown_label(ShownItems& shown, FontId font, Rgba colour, std::string text, bool wrap = false) {
    // Drawn before it is recorded, because the record takes the string over.
    themed_label(font, colour, text, wrap);
    shown.text(std::move(text));
}

// Writes the choice straight into `key`. A key that isn't in the list still shows as the combo's
// text and stays until another is picked.
void client_picker(const char* label, const char* id, std::string& key) {
    themed_label(kPatchText, palette::kMutedText, label);
    ImGui::SameLine(0, 6);
    ImGui::SetNextItemWidth(150);
    if (ImGui::BeginCombo(id, client_display_name(key).c_str())) {
        for (const char* client : kPatchReportClients) {
            if (ImGui::Selectable(client_display_name(client).c_str(), key == client)) key = client;
        }
        ImGui::EndCombo();
    }
}

// Draws one change on one line: a coloured word for its kind, then the name. A rename shows the
// old name, the arrow and the new one; a Changed entry shows its name and then, fainter, the
// values before and after.
void change_row(ShownItems& shown, const ApiChange& change) {
    using Kind = ApiChangeType::Kind;
    const Kind kind = change.change.kind;
    const char* word = kind == Kind::Added ? "Added" : kind == Kind::Removed ? "Removed" : kind == Kind::Renamed ? "Renamed" : "Changed";
    shown_label(shown, {FontFamily::Proportional, 11.5f}, change_colour(kind), word);
    ImGui::SameLine(0, 6);
    if (kind == Kind::Renamed) {
        shown_label(shown, kPatchSmall, palette::kText,
                    fmt::format("{} {} {}", change.change.from, kPatchArrow, change.name));
    } else if (kind == Kind::Changed) {
        shown_label(shown, kPatchSmall, palette::kText, change.name);
        ImGui::SameLine(0, 8);
        shown_label(shown, {FontFamily::Proportional, 10.5f}, palette::kFaintText,
                    fmt::format("{}  {}  {}", change.change.before, kPatchArrow, change.change.after));
    } else {
        shown_label(shown, kPatchSmall, palette::kText, change.name);
    }
}

std::string strip_backticks(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c != '`') out += c;
    }
    return out;
}

// Draws a finished report and only tells the caller which export button was pressed. `report` is a
// reference into `state.result`, so nothing in here may replace or reset that result.
void report_view(PatchReportState& state, ShownItems& shown, const PatchReport& report, bool& export_markdown,
                 bool& export_json) {
    shown_label(shown, {FontFamily::Proportional, 11.5f}, palette::kText,
                fmt::format("{} {}  {}  {} {}", report.from.label, report.from.version, kPatchArrow, report.to.label,
                            report.to.version));
    // Counts changes, not places: a change the addon uses on three lines adds one.
    const std::size_t affecting = static_cast<std::size_t>(std::count_if(
        report.changes.begin(), report.changes.end(), [](const ApiChange& change) { return !change.uses.empty(); }));
    const FontId summary_font{FontFamily::PlexSansSemibold, 13.0f};
    if (report.addon) {
        shown_label(shown, summary_font, affecting > 0 ? palette::kWarning : palette::kText,
                    fmt::format("{} changes. {} of them affect {}.", report.changes.size(), affecting, *report.addon));
    } else {
        shown_label(shown, summary_font, palette::kText,
                    fmt::format("{} changes. Open a workspace addon to see which affect it.", report.changes.size()));
    }
    const std::vector<std::string> counts = kind_counts_text(report);
    if (!counts.empty()) {
        std::string joined;
        // The separator goes before every piece but the first, as in "12 functions · 3 events".
        for (const std::string& piece : counts) joined += (joined.empty() ? "" : " \xC2\xB7 ") + piece;
        shown_label(shown, {FontFamily::Proportional, 11.5f}, palette::kFaintText, joined);
    }
    ImGui::Dummy(ImVec2(0, 4));
    ButtonStyle secondary = secondary_button_style();
    secondary.height = 24;
    // Markdown is drawn first, so the SameLine before the JSON button puts it to the right. Each
    // pass writes its own flag, set only in the frame of the click.
    for (const bool json : {false, true}) {
        const char* label = json ? "Export JSON" : "Export Markdown";
        if (json) ImGui::SameLine(0, 6);
        const Response pressed = styled_button("\xEE\x88\x8C", label, secondary, 0);  // U+E20C
        shown.control(label, pressed.rect, true);
        (json ? export_json : export_markdown) = pressed.clicked;
    }
    ImGui::SameLine(0, 8);
    ImGui::SetNextItemWidth(160);
    themed_text_edit(state.filter, "Filter by name");
    // Holds the outcome of the last export until the next export or run, so the message stays up
    // while the filter is edited.
    if (state.saved) {
        if (const auto* error = std::get_if<std::string>(&*state.saved)) {
            shown_label(shown, kPatchText, palette::kError, "Couldn't save: " + *error, true);
        } else {
            shown_label(shown, {FontFamily::Proportional, 10.5f}, palette::kSuccess,
                        "Saved " + utf8_of_path(std::get<std::filesystem::path>(*state.saved)));
        }
    }

    // Lowered once per frame here, since change_matches_filter() lowers only the change's names
    // and expects the filter ready.
    const std::string filter = unicode::to_lower_full(state.filter);
    // The child window scrolls by itself, which keeps the summary, export buttons and filter above
    // in view. Its EndChild is due whatever BeginChild answers.
    ImGui::BeginChild("##skv_patch_report_list");
    if (report.addon) {
        ImGui::PushID("patch_report_uses");
        // The header's id comes from its whole text, count included, within the pushed scope. A
        // report with another count therefore gets a new header, which starts open.
        if (ImGui::CollapsingHeader(fmt::format("What {} uses ({})", *report.addon, affecting).c_str(),
                                    ImGuiTreeNodeFlags_DefaultOpen)) {
            // Goes by the count before filtering, so a filter that hides every row leaves the
            // section empty without this note.
            if (affecting == 0) shown_label(shown, kPatchText, palette::kFaintText, "Nothing it uses changed.");
            for (const ApiChange& change : report.changes) {
                if (change.uses.empty() || !change_matches_filter(change, filter)) continue;
                change_row(shown, change);
                if (!change.through.empty()) {
                    std::string names;
                    for (const std::string& name : change.through) names += (names.empty() ? "" : ", ") + name;
                    shown_label(shown, {FontFamily::Proportional, 10.5f}, palette::kFaintText, "    through " + names);
                }
                for (const ApiUse& use : change.uses) {
                    shown_label(shown, {FontFamily::Proportional, 10.5f}, palette::kMutedText,
                                fmt::format("    {}:{}", use.file, use.line));
                }
            }
        }
        ImGui::PopID();
    }
    for (const ApiKind kind : kPatchKinds) {
        // The section's count ignores the filter too: with 12 functions and a filter that matches
        // 2, the header says 12 and lists 2.
        const auto count = std::count_if(report.changes.begin(), report.changes.end(),
                                         [kind](const ApiChange& change) { return change.kind == kind; });
        if (count == 0) continue;
        ImGui::PushID("patch_report_kind");
        ImGui::PushID(static_cast<int>(kind));
        // These sections start closed, unlike the addon's uses above.
        if (ImGui::CollapsingHeader(fmt::format("{} ({})", api_kind_section_title(kind), count).c_str())) {
            for (const ApiChange& change : report.changes) {
                if (change.kind == kind && change_matches_filter(change, filter)) change_row(shown, change);
            }
        }
        ImGui::PopID();
        ImGui::PopID();
    }
    if (!report.failures.empty()) {
        if (ImGui::CollapsingHeader(fmt::format("Doc files not read ({})", report.failures.size()).c_str())) {
            for (const std::string& failure : report.failures) {
                // Drawn without shown_label(), so these lines, like the notes below, are not in
                // what shown() answers.
                themed_label({FontFamily::Proportional, 10.5f}, palette::kFaintText, failure, true);
            }
        }
    }
    ImGui::Dummy(ImVec2(0, 4));
    for (const std::string_view note : kPatchReportNotes) themed_label(kPatchSmall, palette::kFaintText, strip_backticks(note), true);
    ImGui::EndChild();
}

}  // namespace

// Finds the filter anywhere in the name, whatever its case. A rename from "OldName" to "NewName"
// is found by "old" as well as "new"; for other kinds the old name is not looked at.
bool change_matches_filter(const ApiChange& change, std::string_view lowered_filter) {
    if (lowered_filter.empty()) return true;
    if (unicode::to_lower_full(change.name).find(lowered_filter) != std::string::npos) return true;
    return change.change.kind == ApiChangeType::Kind::Renamed &&
           unicode::to_lower_full(change.change.from).find(lowered_filter) != std::string::npos;
}

std::vector<std::string> kind_counts_text(const PatchReport& report) {
    std::vector<std::string> pieces;
    for (const ApiKind kind : kPatchKinds) {
        const auto count = std::count_if(report.changes.begin(), report.changes.end(),
                                         [kind](const ApiChange& change) { return change.kind == kind; });
        // A kind without changes gives no piece, so a report with no changes gives an empty list
        // and report_view() leaves the line out.
        if (count > 0) pieces.push_back(fmt::format("{} {}", count, unicode::to_lower_full(api_kind_section_title(kind))));
    }
    return pieces;
}

PatchReportPanel::PatchReportPanel(PatchReportBuilder build, FileShower show)
    : build_(std::move(build)), show_(std::move(show)) {
    look_.place = PanelPlace::Floating;
}

void PatchReportPanel::poll() {
    if (!state_.receiver) return;
    // Asks without waiting, as this runs in every frame. While the worker is still busy neither
    // branch below applies and the receiver stays for the next look.
    ChannelProbe<PatchReportOutcome> probe = state_.receiver->try_recv();
    if (probe.state == ChannelState::Value) {
        state_.result = std::move(*probe.value);
        // Dropping the receiver is what ends the run for running() and lets Run be pressed again.
        state_.receiver.reset();
    } else if (probe.state == ChannelState::Closed) {
        // Closed without a value means the sender went away unused, as when the build threw.
        state_.result = std::string(kPatchReportStopped);
        state_.receiver.reset();
    }
}

// Clears the last result and starts the worker. draw() calls it only while no run is under way; a
// call during one replaces the receiver, and the older run's outcome is then never taken.
void PatchReportPanel::start_run(const std::string& install_path, std::optional<PatchReportAddon> addon) {
    auto [sender, receiver] = make_channel<PatchReportOutcome>();
    state_.result.reset();
    state_.saved.reset();
    // When no thread starts, the sender goes with the work, and the receiver
    // below finds the channel closed at the next look.
    platform::start_detached_work([build = build_, install_path, from = state_.from, to = state_.to,
                                   addon = std::move(addon), sender = std::move(sender)]() mutable {
        try {
            auto built = build(install_path, from, to, std::move(addon));
            if (built) {
                sender.send(PatchReportOutcome(std::move(*built)));
            } else {
                sender.send(PatchReportOutcome(built.error().text()));
            }
        } catch (...) {
            // The dropped sender tells the window the run stopped.
        }
        { [[maybe_unused]] const ChannelSender<PatchReportOutcome> gone = std::move(sender); }
        wake_ui();
    });
    state_.receiver = std::move(receiver);
    // When no thread started, this look already turns the run into the stopped message, so
    // running() is false again on return.
    poll();
}

// Does nothing, and keeps the last export's message, when there is no result or the result is an
// error text.
void PatchReportPanel::export_report(const std::filesystem::path& data_folder, bool json) {
    const PatchReport* report = state_.result ? std::get_if<PatchReport>(&*state_.result) : nullptr;
    if (report == nullptr) return;
    const std::filesystem::path path =
        data_folder / "exports" / patch_report_file_name(*report, unix_seconds_now(), json ? "json" : "md");
    const std::string text = json ? write_patch_report_json(*report) : write_patch_report_markdown(*report);
    if (auto written = write_file_atomically(path, text); !written) {
        // A failed write returns here, so the file manager is only asked to show a file that was
        // written.
        state_.saved = written.error().text();
        return;
    }
    state_.saved = path;
    show_(path);
}

void PatchReportPanel::draw(PanelContext& context) {
    // Comes before the check for a closed window, so a run that ends while the window is closed is
    // still taken.
    poll();
    // Also before that check, so a closed window reports no texts or controls left from its last
    // frame.
    shown_.clear();
    const App& model = context.model;
    if (!context.window.patch_report_open) return;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // The width leaves 64 free within limits: a display 500 wide gives 436, one 300 wide gives the
    // least, 240, and one 1920 wide the most, 620. It applies only at the window's first use;
    // after that a person's own size stays.
    ImGui::SetNextWindowSize(ImVec2(std::clamp(display.x - 64, 240.0f, 620.0f), 520), ImGuiCond_FirstUseEver);
    bool open = true;
    if (ImGui::Begin(kPatchReportTitle, &open, ImGuiWindowFlags_NoSavedSettings)) {
        themed_label(kPatchText, palette::kFaintText,
                     "Compares two installed clients' API documentation and lists what changed, with what the "
                     "workspace addon uses first.",
                     true);
        ImGui::Dummy(ImVec2(0, 4));
        client_picker("From", "##patch_report_from", state_.from);
        ImGui::SameLine(0, 10);
        client_picker("To", "##patch_report_to", state_.to);
        ImGui::SameLine(0, 10);
        // Worked out after both pickers, so a choice made in this frame already counts. It is
        // const because BeginDisabled and EndDisabled below must both go by the same value to stay
        // paired.
        const bool can_run = !state_.receiver && state_.from != state_.to;
        if (!can_run) ImGui::BeginDisabled();
        const char* run_label = state_.receiver ? "Reading both clients\xE2\x80\xA6" : "Run";
        const ButtonStyle run_look = can_run ? primary_button_style() : faded(primary_button_style());
        const Response run_button = styled_button("", run_label, run_look, 0);
        const bool run = run_button.clicked;
        // Recorded with the label it shows now, so during a run the control is found under the
        // reading text and not under "Run".
        shown_.control(run_label, run_button.rect, can_run);
        if (!can_run) ImGui::EndDisabled();
        if (state_.from == state_.to) {
            ImGui::SameLine(0, 8);
            shown_label(shown_, {FontFamily::Proportional, 11.5f}, palette::kFaintText, "Pick two different clients");
        }
        ImGui::Dummy(ImVec2(0, 6));
        if (state_.receiver) {
            shown_label(shown_, kPatchText, palette::kFaintText,
                        "Opening each client's game files and reading its API documentation\xE2\x80\xA6");
        }
        bool export_markdown = false;
        bool export_json = false;
        if (state_.result) {
            if (const auto* error = std::get_if<std::string>(&*state_.result)) {
                shown_label(shown_, kPatchText, palette::kError, *error, true);
            } else {
                report_view(state_, shown_, std::get<PatchReport>(*state_.result), export_markdown, export_json);
            }
        }
        // Waits until the report is drawn, because start_run() resets the result that
        // report_view() reads by reference.
        if (run && can_run) {
            std::optional<PatchReportAddon> addon;
            // Without a load, or without a workspace addon in it, the run goes ahead with no
            // addon, and the summary then suggests opening one.
            const AddonEntry* entry = model.load ? first_workspace_addon(model) : nullptr;
            if (entry) addon = PatchReportAddon{entry->name, entry->folder};
            start_run(model.install_path, std::move(addon));
        }
        // One of the two flags is set here, so a false `export_json` means Markdown.
        if (export_markdown || export_json) export_report(model.data_dir, export_json);
    }
    // Due even when Begin answers false, as it does for a collapsed window.
    ImGui::End();
    // Closing changes only this flag. The run, the result and the filter stay in `state_` and are
    // there when the window opens again.
    if (!open) context.intents.window_command([](App&, WindowState& window) { window.patch_report_open = false; });
}

std::unique_ptr<Panel> make_patch_report_window_panel(App&) { return std::make_unique<PatchReportPanel>(); }

}  // namespace skv
