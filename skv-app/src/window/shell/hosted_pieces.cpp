/*
 * Draws small pieces of panels and dialogs: buttons, result details, tracebacks, a slider row and
 * a few text rows. They draw at the toolkit's cursor and hold no state of their own, so what lasts
 * between frames, such as an opened traceback or a scroll position, is kept by the toolkit under
 * the ids pushed here. Splitting and limiting text is done apart from drawing, in
 * traceback_display_lines and check_result_error_lines, whose lines the drawing functions then
 * walk.
 */
#include "shell/hosted_pieces.h"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdint>

#include "platform/file_explorer.h"
#include "skv/app/package/package_check.h"
#include "skv/app/package/package_records.h"
#include "skv/app/report/run_report.h"
#include "skv/core/ascii_text.h"
#include "skv/core/utf8_path.h"
#include "theme/button_looks.h"
#include "theme/icons.h"
#include "theme/label_elide.h"
#include "theme/shell_paint.h"

namespace skv::shell {

namespace {

constexpr float kOverrideChipWidth = 70;
constexpr std::size_t kShownLoadErrors = 5;
constexpr std::size_t kShownFailures = 10;
constexpr float kDetailBoxHeight = 140;
constexpr Rgba kTracebackText = rgb(0xCFC8BB);
constexpr float kConsoleRowHeight = 20;
constexpr float kCrashPlaceLead = 8;

// A disabled scope dims what it holds and lets no input reach it.
class EnabledScope {
public:
    explicit EnabledScope(bool enabled) : enabled_(enabled) {
        if (!enabled_) ImGui::BeginDisabled();
    }
    ~EnabledScope() {
        if (!enabled_) ImGui::EndDisabled();
    }
    // A copy would end the disabled scope twice.
    EnabledScope(const EnabledScope&) = delete;
    EnabledScope& operator=(const EnabledScope&) = delete;

private:
    // Remembers the state given at the start, so the end call is made exactly when the begin call
    // was.
    bool enabled_;
};

// Only pushes: each caller has to pop one style variable after its group.
void item_spacing_y(float spacing) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, spacing));
}

}  // namespace

Response enabled_button(bool enabled, std::string_view icon, std::string_view label, const ButtonStyle& look,
                        float min_width) {
    const EnabledScope scope(enabled);
    Response response = styled_button(icon, label, look, min_width);
    // Only the click is dropped; the hover and rectangle still describe the button.
    if (!enabled) response.clicked = false;
    return response;
}

std::string rerun_failed_label(std::uint64_t failed) { return fmt::format("Re-run failed ({})", failed); }

void player_identity_grid(bool enabled, const std::function<void()>& contents) {
    const EnabledScope scope(enabled);
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(5, 3));
    // EndTable belongs only to a table that began, unlike a child window's end call, while the
    // style is popped in both cases.
    if (ImGui::BeginTable("skv_player_identity_grid", 2)) {
        contents();
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
}

Response override_chip(const ButtonStyle& look) { return styled_button("", "Override", look, kOverrideChipWidth); }

void percent_label(std::uint8_t value) {
    themed_label({FontFamily::Monospace, 11.5f}, palette::kText, fmt::format("{}%", value));
}

void console_visible_rows(float x, float y, const std::vector<std::size_t>& visible, std::size_t first,
                          std::size_t last, const std::function<void(std::size_t entry)>& paint_row) {
    // The range runs over positions in visible, with last left out, and y is the top of position
    // 0. With a spacing of 4 the pitch is 24, so position 10 lies 240 below y.
    const float pitch = kConsoleRowHeight + ImGui::GetStyle().ItemSpacing.y;
    // The list may be shorter than the range asked for; a first past its end then draws nothing.
    last = std::min(last, visible.size());
    for (std::size_t i = first; i < last; ++i) {
        ImGui::SetCursorScreenPos(ImVec2(x, y + static_cast<float>(i) * pitch));
        // The id follows the entry and not its position, so a row keeps its toolkit state when it
        // moves within visible.
        ImGui::PushID(static_cast<int>(visible[i]));
        paint_row(visible[i]);
        ImGui::PopID();
    }
}

void crash_frame_header(std::string_view function_name, std::string_view place, bool place_opens,
                        std::string_view note) {
    item_spacing_y(1);
    ImGui::BeginGroup();
    const FontId line_font{FontFamily::Monospace, 12};
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const std::string name = elide_text_to_width(function_name, width, line_font);
    const float name_width = text_size(line_font, name).x;
    const float place_width = width - name_width - kCrashPlaceLead;
    // An unchanged length is taken to mean the name fits whole; only then is the place shown, in
    // what is left. With a width of 300 and a name of 180 that is 112.
    const std::string shown_place =
        place_width > 0 && name.size() == function_name.size() ? elide_text_to_width(place, place_width, line_font)
                                                               : std::string();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImDrawList* painter = ImGui::GetWindowDrawList();
    paint_text(painter, at, line_font, palette::kText, name);
    if (!shown_place.empty()) {
        paint_text(painter, ImVec2(at.x + name_width + kCrashPlaceLead, at.y), line_font,
                   place_opens ? palette::kAccent : palette::kFaintText, shown_place);
    }
    ImGui::Dummy(ImVec2(width, line_font.size + 2));
    if (!note.empty()) themed_label({FontFamily::Proportional, 11.0f}, palette::kFaintText, note, true);
    ImGui::EndGroup();
    ImGui::PopStyleVar();
}

std::vector<std::string> traceback_display_lines(std::string_view traceback) {
    std::vector<std::string> lines;
    while (!traceback.empty()) {
        const std::size_t end = traceback.find('\n');
        // Trimmed before the tests below, so that an indented header or a line of blanks is
        // skipped as well.
        const std::string_view line = ascii::trim(traceback.substr(0, end));
        // The last line may lack a newline. Adding 1 to npos would wrap to 0 and return the same
        // text again, so the loop would not end.
        traceback = end == std::string_view::npos ? std::string_view() : traceback.substr(end + 1);
        if (line.empty() || line == "stack traceback:") continue;
        lines.emplace_back(line);
    }
    return lines;
}

void traceback_lines(std::string_view traceback) {
    for (const std::string& line : traceback_display_lines(traceback)) {
        themed_label({FontFamily::Monospace, 10.5f}, kTracebackText, line, true);
    }
}

void test_result_details(const TestResult& result) {
    item_spacing_y(2);
    ImGui::BeginGroup();
    themed_label(text_style_font(ThemeTextStyle::Body), palette::kText, result.name, true);
    if (result.message.value)
        themed_label({FontFamily::Monospace, 11.0f}, palette::kError, *result.message.value, true);
    if (result.traceback) {
        // Each result opens and closes on its own.
        ImGui::PushID("skv_test_trace");
        // The address is the id, so the open state follows this one object; a caller that passes a
        // fresh copy each frame would lose it.
        ImGui::PushID(&result);
        ImGui::PushStyleColor(ImGuiCol_Text, palette::kMutedText.packed());
        ImGui::PushFont(font_of({FontFamily::Proportional, 11.0f}));
        const bool open = ImGui::TreeNodeEx("Stack traceback", ImGuiTreeNodeFlags_None);
        ImGui::PopFont();
        ImGui::PopStyleColor();
        // TreePop is due only for an open node, while both ids are popped either way.
        if (open) {
            traceback_lines(*result.traceback);
            ImGui::TreePop();
        }
        ImGui::PopID();
        ImGui::PopID();
    }
    ImGui::EndGroup();
    ImGui::PopStyleVar();
}

std::vector<std::string> check_result_error_lines(const ClientCheckResult& result) {
    std::vector<std::string> lines;
    // Load errors come first and each kind has its own limit: 7 load errors and 3 failures give 5
    // + 3 = 8 lines, and 15 is the most there can be.
    const std::size_t errors = std::min(result.load_errors.size(), kShownLoadErrors);
    lines.insert(lines.end(), result.load_errors.begin(), result.load_errors.begin() + static_cast<long>(errors));
    const std::size_t failures = std::min(result.failures.size(), kShownFailures);
    for (std::size_t i = 0; i < failures; ++i) {
        lines.push_back(result.failures[i].first + ": " + result.failures[i].second);
    }
    return lines;
}

void check_result_details(std::string_view status, Rgba state_colour, const CheckTarget& target,
                          const ClientCheckResult* result) {
    item_spacing_y(2);
    ImGui::BeginGroup();
    themed_label(text_style_font(ThemeTextStyle::Body), palette::kText, target.label + " " + target.build, true);
    themed_label({FontFamily::Proportional, 11.5f}, state_colour, status, true);
    if (result != nullptr) {
        for (const std::string& line : check_result_error_lines(*result)) {
            themed_label({FontFamily::Monospace, 10.5f}, palette::kError, line, true);
        }
        if (result->report) {
            const Response shown = styled_button(icons::kFolderOpen, "Show report", subtle_button_style(), 0);
            // The path goes in as an argument because a percent sign in it would otherwise be read
            // as formatting.
            if (shown.hovered) ImGui::SetTooltip("%s", result->report->c_str());
            if (shown.clicked) platform::show_file_in_file_manager(path_from_utf8(*result->report));
        }
    }
    ImGui::EndGroup();
    ImGui::PopStyleVar();
}

void check_result_card(std::string_view icon, Rgba state_colour, std::string_view status, const CheckTarget& target,
                       const ClientCheckResult* result) {
    themed_label({FontFamily::PhosphorFill, 14.0f}, state_colour, icon);
    ImGui::SameLine();
    // The details are one group, so after SameLine each of their lines starts to the right of the
    // icon.
    check_result_details(status, state_colour, target, result);
}

void notice_text_column(std::string_view title, std::string_view body) {
    ImGui::BeginGroup();
    themed_label({FontFamily::PlexSansSemibold, 13.0f}, palette::kText, title, true);
    themed_label({FontFamily::Proportional, 11.5f}, palette::kMutedText, body, true);
    ImGui::EndGroup();
}

Response percentage_slider_row(std::string_view title, std::string_view subtitle, std::uint8_t& value,
                               std::uint8_t lowest, std::uint8_t highest) {
    // std::clamp needs its bounds in order, so reversed ones are swapped first.
    if (lowest > highest) std::swap(lowest, highest);
    ImGui::PushID(title.data(), title.data() + title.size());
    const float row_height = ImGui::GetFrameHeight();
    const ImVec2 row = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    const FontId title_font{FontFamily::Proportional, 12.0f};
    const FontId subtitle_font{FontFamily::Monospace, 10.5f};
    const FontId value_font{FontFamily::Monospace, 11.5f};
    // Taken before the slider runs, so a drag reaches this text in the next frame.
    const std::string value_text = fmt::format("{}%", value);

    ImDrawList* painter = ImGui::GetWindowDrawList();
    const ImVec2 title_size = text_size(title_font, title);
    paint_text(painter, {row.x, row.y + (row_height - title_size.y) / 2}, title_font, palette::kMutedText, title);
    const float gap = ImGui::GetStyle().ItemSpacing.x;
    // With a width of 300, a title of 80, a value of 30 and gaps of 8, the subtitle may take 300 -
    // 30 - 8 - 88 = 174.
    const float subtitle_x = row.x + title_size.x + gap;
    const ImVec2 value_size = text_size(value_font, value_text);
    // A narrow panel cuts the event text short of the value rather than
    // running it into the value.
    const std::string shown_subtitle =
        elide_text_to_width(subtitle, row.x + width - value_size.x - gap - subtitle_x, subtitle_font);
    paint_text(painter, {subtitle_x, row.y + (row_height - text_size(subtitle_font, subtitle).y) / 2}, subtitle_font,
               palette::kFaintText, shown_subtitle);
    paint_text(painter, {row.x + width - value_size.x, row.y + (row_height - value_size.y) / 2}, value_font,
               palette::kText, value_text);
    ImGui::Dummy(ImVec2(std::max(width, 1.0f), row_height));

    // The result is written back every frame, so 120 in a range of 0 to 100 becomes 100 even
    // without a drag.
    int number = std::clamp<int>(value, lowest, highest);
    ImGui::SetNextItemWidth(std::max(width, 1.0f));
    Response response;
    response.changed = ImGui::SliderInt("##skv_percent", &number, lowest, highest, "", ImGuiSliderFlags_AlwaysClamp);
    response.hovered = ImGui::IsItemHovered();
    response.rect = {{ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y},
                     {ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y}};
    // The slider already keeps to the range; the byte takes only 0..255.
    value = static_cast<std::uint8_t>(std::clamp(std::clamp(number, int{lowest}, int{highest}), 0, 255));
    ImGui::PopID();
    return response;
}

void permission_request_detail(std::string_view detail, std::uint64_t request_key) {
    if (!detail.empty()) {
        // The number is only turned into an id and never followed as a pointer; each request thus
        // gets its own scroll position.
        ImGui::PushID(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(request_key)));
        const float wrapped = text_size({FontFamily::Monospace, 10.5f}, detail).y;
        // A text height of 60 with a padding of 8 gives 76; anything past 140 is held at 140 and
        // scrolls.
        const float height = std::min(kDetailBoxHeight, wrapped + 2 * ImGui::GetStyle().WindowPadding.y);
        if (ImGui::BeginChild("##skv_permission_detail", ImVec2(0, height), false)) {
            themed_label({FontFamily::Monospace, 10.5f}, palette::kMutedText, detail, true);
        }
        ImGui::EndChild();
        ImGui::PopID();
    }
    vertical_space(4);
}

float workspace_folder_line(std::string_view folder, float available_width) {
    // 260 is kept free on the line: 900 gives 640, while anything under 340 stays at 80.
    const float width = std::max(available_width - 260, 80.0f);
    constexpr float kLineHeight = 30;
    const FontId font{FontFamily::Monospace, 11.0f};
    const ImVec2 start = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(ImVec2(start.x, start.y + (kLineHeight - font.size) / 2));
    truncated_label(font, palette::kFaintText, folder, width);
    // The label sits (30 - 11) / 2 = 9.5 down, so the cursor goes back and a dummy claims the full
    // line; the returned width tells the caller how much was used.
    ImGui::SetCursorScreenPos(start);
    ImGui::Dummy(ImVec2(width, kLineHeight));
    return width;
}

}  // namespace skv::shell
