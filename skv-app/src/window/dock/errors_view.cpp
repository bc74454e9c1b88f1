/*
 * Draws the dock's Errors tab: the list at the left, the picked row's stack and variables at the
 * right. errors_view settles the selection against the log and the crash, then draws the list
 * before the detail, so a click shows its stack in the same frame. The detail has three sources:
 * the crash's captured frames, an error's captured frames, or the traceback split out of the
 * error's text. ErrorsState carries the selection, picked frames, fold and copied rows between
 * frames, while clicks leave as ErrorsRequests. Small helpers decide which frames are the host's
 * and which file a location names.
 */
#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "dock/dock_glyphs.h"
#include "theme/dock_paint.h"
#include "dock/dock_views.h"
#include "theme/styled_text.h"
#include "shell/hosted_pieces.h"
#include "theme/shell_paint.h"
#include "skv/app/editor/gutter_markers.h"
#include "skv/core/utf8_path.h"

namespace skv::dock {

namespace {

constexpr FontId kIconFont{FontFamily::Proportional, 12};

CardLook row_look(bool selected, ImVec2 margin, float rounding) {
    CardLook look;
    // The toolkit blends straight alpha: the accent keeps its colour and
    // only its alpha drops, so the picked row stands out from the others.
    const auto accent = [](std::uint8_t alpha) {
        return Rgba{palette::kAccent.r, palette::kAccent.g, palette::kAccent.b, alpha};
    };
    look.fill = selected ? accent(38) : palette::kTransparent;
    look.outline = selected ? accent(200) : palette::kBorder;
    look.rounding = rounding;
    look.margin_min = margin;
    look.margin_max = margin;
    return look;
}

// A card of the list: the title with its icon, the subtitle under it.
bool list_row(const char* id, std::string_view title, std::string_view subtitle, bool selected) {
    // The card is laid out first and its rectangle made clickable afterwards, as its size is known
    // only then. The height must stay the same from row to row: errors_view's clipper measures one
    // row and places the others by it.
    const ImRect rect = card(row_look(selected, {8, 5}, 3), [&] {
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4, 1));
        show_styled_runs({{glyph(0xE4F8) + " ", kIconFont, palette::kError},
                          {drawable_text(title), {FontFamily::Monospace, 11.5f}, palette::kError}});
        themed_label({FontFamily::Monospace, 10.5f}, palette::kFaintText, subtitle);
        ImGui::PopStyleVar();
    });
    return clicked_rect(id, rect.Min, rect.Max);
}

void message_row(std::string_view message) {
    show_styled_runs({{glyph(0xE4F8) + " ", {FontFamily::Proportional, 13}, palette::kError},
                      {drawable_text(message), {FontFamily::Monospace, 12}, palette::kError}});
}

void small_heading(std::string_view text) {
    const TextJob job = styled_text_job(text, {FontFamily::SairaSemibold, 10.5f}, palette::kFaintText, 0.1f);
    const Vec2 size = text_job_size(job);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    paint_text_job(ImGui::GetWindowDrawList(), {at.x, at.y}, job);
    // The text is painted straight onto the draw list, which does not move ImGui's cursor. The
    // dummy item takes up the same space, or the next item would be drawn over the heading.
    ImGui::Dummy(ImVec2(size.x, size.y));
}

// One frame of a traceback; a frame whose location names a Lua file opens
// the code view at it when clicked.
void traceback_frame_row(std::size_t n, const TracebackLine& line, ErrorsRequests& requests) {
    // An empty result decides three things below: the location is drawn faint rather than in the
    // accent, the row takes no click, and it has no tooltip.
    const std::vector<ErrorLocation> locations = find_error_locations(line.location);
    CardLook look;
    look.fill = palette::kTransparent;
    look.outline = palette::kTransparent;
    look.margin_min = {2, 1};
    look.margin_max = {2, 1};
    const ImRect rect = card(look, [&] {
        show_styled_runs({{fmt::format("#{}", n), {FontFamily::Monospace, 11}, palette::kFaintText},
                          {"  ", {FontFamily::Monospace, 11}, palette::kFaintText},
                          {drawable_text(line.function), {FontFamily::Monospace, 12}, palette::kText},
                          {"  ", {FontFamily::Monospace, 12}, palette::kText},
                          {drawable_text(line.location), {FontFamily::Monospace, 11.5f},
                           locations.empty() ? palette::kFaintText : palette::kAccent}});
    });
    if (locations.empty()) return;
    // The rows share one widget name, so the frame's number tells them apart. It is the position
    // in the whole traceback, which keeps the ids distinct between addon rows and unfolded host
    // rows.
    ImGui::PushID(static_cast<int>(n));
    if (clicked_rect("##skv_traceback_frame", rect.Min, rect.Max)) requests.open_location = locations.front();
    ImGui::PopID();
    if (ImGui::IsMouseHoveringRect(rect.Min, rect.Max)) {
        ImGui::SetTooltip("Open %s:%llu in the code view", locations.front().path.c_str(),
                          static_cast<unsigned long long>(locations.front().line));
    }
}

// The addon's frames first, in their order; the host's own frames fold
// away behind one row, as they say nothing about the addon's code.
void stack_traceback_view(ErrorsState& state, std::string_view text, ErrorsRequests& requests) {
    const SplitLuaError split = split_stack_traceback(text);
    message_row(split.message);
    if (!split.traceback) {
        themed_label({FontFamily::Proportional, 12.5f}, palette::kFaintText, "No stack traceback was recorded.");
        return;
    }
    shell::vertical_space(6);
    small_heading("Stack traceback");
    // Positions are kept rather than lines, so a host frame still shows its place in the full
    // traceback once unfolded. With frames 0 and 3 the host's and 1 and 2 the addon's, the rows
    // read #1 and #2, and the button offers "Show 2 frames of SKV's own".
    std::vector<std::size_t> host_frames;
    for (std::size_t n = 0; n < split.traceback->size(); ++n) {
        const TracebackLine& line = (*split.traceback)[n];
        if (is_host_traceback_line(line)) {
            host_frames.push_back(n);
        } else {
            traceback_frame_row(n, line, requests);
        }
    }
    if (host_frames.empty()) return;
    const std::string fold = fmt::format("{} {} frame{} of SKV's own", state.host_frames_shown ? "Hide" : "Show",
                                         host_frames.size(), host_frames.size() == 1 ? "" : "s");
    const Response toggle = styled_button("", fold, secondary_look(11), 0);
    // Flipped before the test below, so the frames appear or vanish in the frame of the click; the
    // button's own wording, already drawn, follows in the next one.
    if (toggle.clicked) state.host_frames_shown = !state.host_frames_shown;
    if (!state.host_frames_shown) return;
    for (std::size_t n : host_frames) traceback_frame_row(n, (*split.traceback)[n], requests);
}

// Changes A to Z alone, byte for byte, and leaves the bytes of other UTF-8 characters as they are.
// The length stays the same, so an offset found in the lowered copy also holds in the original
// text; workspace_file_of_location depends on that.
std::string lower_ascii_of(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// Draws one variable as a line: its kind in a fixed column, then name, value and type. The tinted
// background, the red value and the "cause" mark all follow is_nil, so they appear together.
void variable_row(const lua::CapturedVariable& variable, bool upvalue) {
    CardLook look;
    look.fill = variable.is_nil ? scaled(palette::kError, 10) : palette::kTransparent;
    look.rounding = 2;
    look.margin_min = {6, 2};
    look.margin_max = {6, 2};
    card(look, [&] {
        const ImVec2 at = ImGui::GetCursorScreenPos();
        const FontId kind_font{FontFamily::Monospace, 11.5f};
        // Centres the smaller kind label in the 16-point line: at size 11.5 it starts (16 - 11.5)
        // / 2 = 2.25 points down.
        shell::paint_text(ImGui::GetWindowDrawList(), ImVec2(at.x, at.y + (16 - kind_font.size) / 2), kind_font,
                          upvalue ? kUpvalueColour : kLocalColour, upvalue ? "upvalue" : "local");
        // Reserves a fixed 58 points for the painted label, so the names line up whether it reads
        // "local" or "upvalue".
        ImGui::Dummy(ImVec2(58, 16));
        ImGui::SameLine(0, 0);
        ImGui::BeginGroup();
        std::string kind = "  " + drawable_text(variable.type);
        if (variable.is_nil) kind += "  \xE2\x86\x90 cause";
        show_styled_runs({{drawable_text(variable.name) + " = ", {FontFamily::Monospace, 12}, palette::kText},
                          {drawable_text(variable.value), {FontFamily::Monospace, 12},
                           variable.is_nil ? palette::kError : kCodeText},
                          {std::move(kind), {FontFamily::Monospace, 11}, palette::kFaintText}},
                         0, 16);
        ImGui::EndGroup();
    });
}

// One frame of a captured stack; a click picks it and, when it names an
// addon's file, opens the code view at its line.
void captured_frame_card(const lua::CapturedFrame& frame, std::size_t position, bool selected,
                         std::optional<std::size_t>& picked, ErrorsRequests& requests) {
    // Looked up once for the header, the click and the tooltip, so a frame drawn as having a
    // location is also the one that opens it.
    const std::optional<ErrorLocation> location = location_of_frame(frame);
    // Two numbers are in play: `position` is the index in the frames vector and serves the widget
    // id and the selection, while frame.index is just the number printed on the card.
    ImGui::PushID(static_cast<int>(position));
    CardLook look = row_look(selected, {10, 5}, 3);
    if (!selected) look.fill = palette::kFaint;
    const ImRect rect = card(look, [&] {
        themed_label({FontFamily::Monospace, 11}, palette::kFaintText, fmt::format("#{}", frame.index));
        ImGui::SameLine();
        std::string place = frame.line > 0 ? fmt::format("{}:{}", drawable_text(frame.source), frame.line)
                                           : drawable_text(frame.source);
        // A line of the bootstrap's one chunk says little: its file and line say where to look.
        if (!frame.bootstrap_place.empty()) place += "  \xC2\xB7 " + drawable_text(frame.bootstrap_place);
        shell::crash_frame_header(drawable_text(frame.function_name), place, location.has_value(),
                                  drawable_text(frame.context));
    });
    if (clicked_rect("##skv_captured_frame", rect.Min, rect.Max)) {
        // `picked` is written on a click and otherwise left alone, so the caller passes it in
        // empty and can use one variable for a whole run of cards.
        picked = position;
        if (location) requests.open_location = *location;
    }
    if (location && ImGui::IsMouseHoveringRect(rect.Min, rect.Max)) {
        ImGui::SetTooltip("Show this frame's locals and open %s:%llu in the code view", location->path.c_str(),
                          static_cast<unsigned long long>(location->line));
    }
    ImGui::PopID();
}

// Lists the frame's locals, then its upvalues, under a heading with the frame's printed number.
// The "No locals" line appears when both lists are empty; a frame with upvalues alone still lists
// those.
void frame_variables(const lua::CapturedFrame& frame) {
    shell::vertical_space(8);
    small_heading(fmt::format("Locals & upvalues \xC2\xB7 frame #{}", frame.index));
    if (frame.locals.empty() && frame.upvalues.empty()) {
        themed_label({FontFamily::Proportional, 12.5f}, palette::kFaintText, "No locals in this frame.");
        return;
    }
    // The counter runs on from the locals into the upvalues instead of starting again, so a local
    // and an upvalue at the same place in their lists get different ids.
    int id = 0;
    for (const auto* list : {&frame.locals, &frame.upvalues}) {
        for (const lua::CapturedVariable& variable : *list) {
            ImGui::PushID(id++);
            variable_row(variable, list == &frame.upvalues);
            ImGui::PopID();
        }
    }
}

// Draws the captured crash: its message if it has one, its frames in order with the host's not
// folded away, then the variables of the frame at state.crash_frame.
void crash_detail(ErrorsState& state, const lua::CapturedCrash& crash, ErrorsRequests& requests) {
    if (crash.error_message) message_row(*crash.error_message);
    themed_label({FontFamily::Proportional, 12.5f}, palette::kFaintText,
                 "Stack captured at crash \xC2\xB7 select a frame to see its locals");
    shell::vertical_space(2);
    std::optional<std::size_t> picked;
    for (std::size_t i = 0; i < crash.frames.size(); ++i) {
        captured_frame_card(crash.frames[i], i, state.crash_frame == i, picked, requests);
    }
    // Taken over after the loop, so the variables below belong to the clicked frame at once, while
    // the cards, already drawn, move their highlight in the next frame.
    if (picked) state.crash_frame = *picked;
    // A crash with no frames, or with fewer than the remembered index, ends here without variables
    // rather than reading past the end.
    if (state.crash_frame >= crash.frames.size()) return;
    frame_variables(crash.frames[state.crash_frame]);
}

// A script error whose stack the world captured where it was raised: the
// addon's frames first, in their order, the host's folded away behind one
// row, and the picked frame's locals and upvalues.
void captured_error_detail(ErrorsState& state, std::string_view text, const std::vector<lua::CapturedFrame>& frames,
                           ErrorsRequests& requests) {
    message_row(split_stack_traceback(text).message);
    themed_label({FontFamily::Proportional, 12.5f}, palette::kFaintText,
                 "Stack captured where the error was raised \xC2\xB7 select a frame to see its locals");
    shell::vertical_space(2);
    // Without a usable pick the choice falls on the first frame that is not the host's, or on
    // frame 0 when they are all its own. This default is not stored, so state.error_frame stays
    // empty until a click. For own flags {true, false, false, true} it is frame 1.
    std::optional<std::size_t> shown = state.error_frame;
    if (!shown || *shown >= frames.size()) {
        const auto addon = std::find_if(frames.begin(), frames.end(), [](const lua::CapturedFrame& f) { return !f.own; });
        shown = addon == frames.end() ? 0 : static_cast<std::size_t>(addon - frames.begin());
    }
    std::optional<std::size_t> picked;
    std::size_t host_frames = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].own) {
            ++host_frames;
            continue;
        }
        captured_frame_card(frames[i], i, *shown == i, picked, requests);
    }
    if (host_frames > 0) {
        const std::string fold = fmt::format("{} {} frame{} of SKV's own", state.host_frames_shown ? "Hide" : "Show",
                                             host_frames, host_frames == 1 ? "" : "s");
        const Response toggle = styled_button("", fold, secondary_look(11), 0);
        if (toggle.clicked) state.host_frames_shown = !state.host_frames_shown;
        if (state.host_frames_shown) {
            for (std::size_t i = 0; i < frames.size(); ++i) {
                // Drawn with the same vector index as the addon's cards, so a pick among the
                // unfolded host frames means the same thing in state.error_frame.
                if (frames[i].own) captured_frame_card(frames[i], i, *shown == i, picked, requests);
            }
        }
    }
    if (picked) {
        state.error_frame = picked;
        shown = picked;
    }
    // Guards an empty stack, for which the default above is still 0.
    if (*shown < frames.size()) frame_variables(frames[*shown]);
}

}  // namespace

// A line with no location counts as the host's too, as it gives nothing to open.
// stack_traceback_view folds away whatever this answers true for.
bool is_host_traceback_line(const TracebackLine& line) {
    const std::string_view location = line.location;
    if (location.empty() || location.starts_with("[C]") || location.starts_with("(tail call)") ||
        location.starts_with("(...")) {
        return true;
    }
    // The host's chunks are named "SKV_…", as "[string \"SKV_Bootstrap.lua\"]" or bare.
    const std::string_view chunk = location.starts_with("[string \"") ? location.substr(9) : location;
    // The nine characters of [string " are cut off first, so [string "SKV_Bootstrap.lua"] is
    // tested as SKV_Bootstrap.lua"]. The test looks at the start of the name, so an addon file
    // with SKV_ further in is not taken for the host's.
    return chunk.starts_with("SKV_") || chunk.starts_with("@SKV_");
}

std::optional<ErrorLocation> location_of_frame(const lua::CapturedFrame& frame) {
    // The program's own snippets ("SKV_SampleCrash.lua") are no file of the workspace.
    if (frame.own || frame.line <= 0 || frame.source.starts_with("SKV_")) return std::nullopt;
    // Lowered for the extension test alone, so "Core.LUA" passes and the returned location keeps
    // the source's own spelling.
    const std::string lower = lower_ascii_of(frame.source);
    if (!lower.ends_with(".lua") && !lower.ends_with(".xml")) return std::nullopt;
    // The cast to unsigned cannot wrap, as lines of zero and below were turned away above.
    return ErrorLocation{frame.source, static_cast<std::uint64_t>(frame.line)};
}

std::filesystem::path workspace_file_of_location(std::string_view location, const std::filesystem::path& workspace) {
    std::string path(location);
    constexpr std::string_view kAddOns = "interface/addons/";
    // Found without regard to case, but cut from the original spelling:
    // "Interface/AddOns/MyAddon/Core.lua" loses 17 characters and becomes "MyAddon/Core.lua".
    if (lower_ascii_of(path).starts_with(kAddOns)) path.erase(0, kAddOns.size());
    const std::string folder = lower_ascii_of(workspace_folder_name(workspace));
    // An empty folder name must skip this step: the prefix to look for would be a bare "/", and
    // the search would match "//".
    if (!folder.empty()) {
        const std::string lower = lower_ascii_of(path);
        if (lower.starts_with(folder + "/")) {
            // In a workspace folder named MyAddon, "MyAddon/Core.lua" loses 7 + 1 characters and
            // leaves "Core.lua".
            path.erase(0, folder.size() + 1);
        } else if (const std::size_t inside = lower.find("/" + folder + "/"); inside != std::string::npos) {
            // Covers a location with something else before the folder: in "src/MyAddon/Core.lua"
            // the match is at 3, so 3 + 7 + 2 = 12 characters go, both slashes included. A
            // location without the folder's name is joined to the workspace as it stands.
            path.erase(0, inside + folder.size() + 2);
        }
    }
    return workspace / path_from_utf8(path);
}

ErrorsRequests errors_view(ErrorsState& state, const DevLog& log, const lua::CapturedCrash* crash,
                           std::string_view agent_name, bool crash_from_earlier_load) {
    ErrorsRequests requests;
    const std::vector<const ErrorRow*> errors = error_rows_newest_first(log.errors);
    // Must come before any drawing: the selected error may have left the log since the last frame,
    // or the crash may be gone. A selection changed here is not reported in requests.picked, which
    // a click alone fills.
    state.selection = settle_errors_selection(state.selection, errors, crash != nullptr);
    if (std::holds_alternative<std::monostate>(state.selection.value)) {
        card({palette::kTransparent, palette::kTransparent, 0, {12, 10}, {12, 10}}, [] {
            themed_label({FontFamily::Proportional, 12.5f}, palette::kFaintText,
                         "No script errors. Errors in addon code show here with their stack, and a captured crash "
                         "with its locals.",
                         true);
        });
        return requests;
    }
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const ImVec2 available = ImGui::GetContentRegionAvail();
    // The list takes two fifths of the width, rounded to a whole point. At 1000 points it is 400
    // wide, the divider is drawn at 400.5 and the detail starts at 401 with 599 points.
    const float left = std::round(available.x * 0.4f);
    // Frame picks and the fold belong to the stack that was showing, so they are cleared along
    // with the selection; an old index would otherwise point into another stack. The state gets
    // its copy before `picked` is moved into the request.
    const auto pick = [&](ErrorsSelection picked) {
        state.selection = picked;
        state.crash_frame = 0;
        state.error_frame.reset();
        state.host_frames_shown = false;
        requests.picked = std::move(picked);
    };

    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8, 6));
    if (ImGui::BeginChild("##skv_errors_list", ImVec2(left, available.y), false, ImGuiWindowFlags_AlwaysUseWindowPadding)) {
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4, 4));
        // Blizzard's UI raises hundreds of distinct errors on an install
        // without its strings: only the rows in view are drawn. They are all
        // one height, which the clipper takes from the first.
        const std::size_t first_error = crash != nullptr ? 1 : 0;
        // The values that force a fresh list at once when they change. The dropped count is among
        // them because a full list can lose one row and gain another with its size unchanged.
        const std::array<std::uint64_t, 4> taken_from{errors.size(), log.errors.dropped, log.errors.run_started_at,
                                                      crash_from_earlier_load ? 1u : 0u};
        const double now = ImGui::GetTime();
        // A clock behind the last taking also renews the list; otherwise it would stand still
        // until the time caught up again.
        if (!state.rows_taken_at || state.rows_taken_from != taken_from || now < *state.rows_taken_at ||
            now - *state.rows_taken_at >= SteadyReadings::kRefreshSeconds) {
            state.shown_rows.clear();
            // The texts are copied because the rows outlive this call, while the log's own rows
            // may change or go before the next taking. Until then a row's count and time can lag
            // behind the detail, which reads the log directly.
            for (const ErrorRow* error : errors) {
                state.shown_rows.push_back(
                    {error->first_line, error_row_subtitle(*error, is_from_earlier_run(*error, log.errors))});
            }
            state.rows_taken_at = now;
            state.rows_taken_from = taken_from;
        }
        ImGuiListClipper clipper;
        clipper.Begin(static_cast<int>(first_error + state.shown_rows.size()));
        while (clipper.Step()) {
            for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
                if (static_cast<std::size_t>(row) < first_error) {
                    const bool selected = std::holds_alternative<ErrorsSelection::Crash>(state.selection.value);
                    if (list_row("##skv_crash_row", crash->error_message.value_or("Captured stack"),
                                 crash_row_subtitle(crash_from_earlier_load, crash->blizzard), selected)) {
                        pick({ErrorsSelection::Crash{}});
                    }
                    continue;
                }
                const ErrorsState::ShownRow& error = state.shown_rows[static_cast<std::size_t>(row) - first_error];
                ImGui::PushID(row);
                // The first line is the error's key, the same one find_error_row looks up for the
                // detail. A selected crash holds another alternative of the variant, so it matches
                // no error row.
                const ErrorsSelection mine{ErrorsSelection::Group{error.first_line}};
                if (list_row("##skv_group_row", error.first_line, error.subtitle, state.selection == mine)) {
                    pick(mine);
                }
                ImGui::PopID();
            }
        }
        if (log.errors.dropped > 0) {
            themed_label({FontFamily::Proportional, 11.5f}, palette::kFaintText,
                         fmt::format("{} older errors were dropped; the list keeps the {} seen last.",
                                     log.errors.dropped, kErrorRowsCap),
                         true);
        }
        ImGui::PopStyleVar();
    }
    // Outside the if because ImGui wants EndChild even when BeginChild answers false. The padding
    // pushed before the child is popped after it, and the spacing pushed inside is popped inside.
    ImGui::EndChild();
    ImGui::PopStyleVar();
    ImGui::GetWindowDrawList()->AddLine(ImVec2(start.x + left + 0.5f, start.y),
                                        ImVec2(start.x + left + 0.5f, start.y + available.y), palette::kBorder.packed());
    // EndChild leaves the cursor below the list, so it is set by hand to the top of the column
    // right of the divider.
    ImGui::SetCursorScreenPos(ImVec2(start.x + left + 1, start.y));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(12, 8));
    // Kept at one point or more, as ImGui reads a child width of zero as the remaining room and a
    // negative one as a distance from the right edge.
    if (ImGui::BeginChild("##skv_errors_detail", ImVec2(std::max(available.x - left - 1, 1.0f), available.y), false,
                          ImGuiWindowFlags_AlwaysUseWindowPadding)) {
        const std::string agent(agent_name);
        const Response fix = styled_button(glyph(0xE16C), "Fix with " + agent, secondary_look(12), 0);
        if (fix.hovered) {
            ImGui::SetTooltip("Sends this error to %s in the Agent panel, to find its cause in the addon and fix it",
                              agent.c_str());
        }
        requests.fix = fix.clicked;
        ImGui::SameLine();
        const Response report = styled_button(glyph(0xE5F4), "Report this", secondary_look(12), 0);
        if (report.hovered) ImGui::SetTooltip("Start a problem report with this error picked");
        // Reads the selection after the list was drawn, so it agrees with a pick made in the same
        // frame.
        if (report.clicked) requests.report = state.selection;
        shell::vertical_space(4);
        if (const auto* group = std::get_if<ErrorsSelection::Group>(&state.selection.value)) {
            if (const ErrorRow* error = find_error_row(log.errors, group->key)) {
                // Captured frames are preferred because they carry variables and the text does
                // not. An empty capture goes to the text as well, so captured_error_detail gets at
                // least one frame.
                if (error->frames && !error->frames->empty()) {
                    captured_error_detail(state, error->text, *error->frames, requests);
                } else {
                    stack_traceback_view(state, error->text, requests);
                }
            }
        } else if (crash != nullptr) {
            crash_detail(state, *crash, requests);
        }
    }
    ImGui::EndChild();
    ImGui::PopStyleVar();
    return requests;
}

}  // namespace skv::dock
