/*
 * Lays out and paints the bar along the window's top edge. It reads the application model through
 * a const reference, so it hands changes to that model on as intents. `top_bar` has one group laid
 * from the left edge and one from the right, and the x at which each ends bounds the room of the
 * centre group. The groups take their `BarCursor` by value, so moving one doesn't disturb another.
 * Two widths kept in ImGui's state storage link the frames: one places the centre group, the other
 * decides whether the bar is drawn compact.
 */
#include "shell/top_bar.h"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "canvas/window_input.h"
#include "platform/file_explorer.h"
#include "theme/shell_paint.h"
#include "skv/addon_loader/addon_discovery.h"
#include "skv/app/agent/agent_guide.h"
#include "skv/app/devlog/devlog.h"
#include "skv/app/loading/loading.h"
#include "skv/app/model/app_views.h"
#include "skv/app/model/app.h"
#include "skv/app/model/reload_actions.h"
#include "skv/app/model/simulation_actions.h"
#include "panel/panel.h"
#include "skv/app/report/problem_report.h"
#include "skv/app/model/test_run_actions.h"
#include "shell/workspace_dialog.h"
#include "skv/lua/load/login_sequence.h"
#include "skv/lua/world/world.h"
#include "theme/icons.h"
#include "theme/button_looks.h"

namespace skv::shell {

namespace {

// Also the width of the buttons that show an icon alone, which makes them square.
constexpr float kBarButtonHeight = 28;
constexpr float kLeftGap = 10;
constexpr float kRightGap = 2;
constexpr float kCentreGap = 6;
// The least gap between the left group and the centre group. `top_bar` counts it twice, once for
// each side, when it works out the width a full bar needs.
constexpr float kCentreMinOffset = 16;
constexpr const char* kWorkspaceMenu = "skv_workspace_menu";
constexpr const char* kHelpMenu = "skv_help_menu";
// Keys into the window's state storage. `ImGui::GetID` hashes them with the current ID stack, so a
// value is found again only from the same window and stack level.
constexpr const char* kActionsWidthKey = "skv_top_actions_width";
constexpr const char* kFullWidthKey = "skv_top_full_width";
constexpr std::string_view kDiscordInvite = "https://discord.gg/skarvel";

constexpr std::string_view kCaretDown = "\xEE\x84\xB6";
constexpr std::string_view kColumns = "\xEE\x95\x86";
constexpr std::string_view kCode = "\xEE\x86\xBC";
constexpr std::string_view kLightning = "\xEE\x8B\x9E";
constexpr std::string_view kPause = "\xEE\x8E\x9E";
constexpr std::string_view kSkipForward = "\xEE\x96\xA6";
constexpr std::string_view kSquareHalf = "\xEE\x91\xA2";
constexpr std::string_view kSquareHalfBottom = "\xEE\xAC\x96";
constexpr std::string_view kSidebarSimple = "\xEE\xB0\xA4";
constexpr std::string_view kQuestion = "\xEE\x8F\xA8";
constexpr std::string_view kBug = "\xEE\x97\xB4";
constexpr std::string_view kDiscordLogo = "\xEE\x98\x9A";

// The pill's text is measured and painted with this one font; with two different ones the pill's
// width would no longer fit its text.
constexpr FontId kPillFont{FontFamily::PlexSansMedium, 12.0f};

// Starts from the subtle button style and replaces the fields named here; whatever else that style
// sets stays in force for the bar's buttons.
ButtonStyle bar_look(FontId label, FontId icon, Rgba border, Rgba hover_border, Rgba text, float padding) {
    ButtonStyle style = subtle_button_style();
    style.label_font = label;
    style.icon_font = icon;
    style.border = border;
    style.hover_border = hover_border;
    style.text = text;
    style.height = kBarButtonHeight;
    style.padding = padding;
    return style;
}

ButtonStyle plain_look() {
    return bar_look({FontFamily::PlexSansMedium, 12.5f}, {FontFamily::Proportional, 14.0f}, palette::kTransparent,
                    palette::kTransparent, palette::kText, 8);
}

ButtonStyle outline_look() {
    return bar_look({FontFamily::PlexSansMedium, 12.5f}, {FontFamily::Proportional, 14.0f}, palette::kBorder,
                    palette::kStrongBorder, palette::kText, 10);
}

// No padding, because the callers give the button a fixed width. `shown` changes only the icon's
// colour, so Help, which has no on or off state, passes false and gets the faint one.
ButtonStyle icon_toggle_look(bool shown) {
    return bar_look({FontFamily::Proportional, 12.0f}, {FontFamily::Proportional, 17.0f}, palette::kTransparent,
                    palette::kTransparent, shown ? palette::kText : palette::kFaintText, 0);
}

// The text goes in as a `%.*s` argument: a string_view need not end in a zero byte, and a percent
// sign in the text must not be read as a format.
void tooltip(const Response& response, std::string_view text) {
    if (response.hovered) ImGui::SetTooltip("%.*s", static_cast<int>(text.size()), text.data());
}

// Lays a group's items along the bar, each centred on the bar's middle line.
class BarCursor {
public:
    // `x` is the group's starting edge: the left end of its first item, or the right end when the
    // group is laid right to left.
    BarCursor(float x, float centre_y) : x_(x), centre_y_(centre_y) {}

    // Places an item of that height at the cursor (left to right).
    void place(float height) const { ImGui::SetCursorScreenPos(ImVec2(x_, centre_y_ - height / 2)); }
    // Places an item of that size so that it ends at the cursor (right to left).
    void place_before(float width, float height) const {
        ImGui::SetCursorScreenPos(ImVec2(x_ - width, centre_y_ - height / 2));
    }
    // Placing an item doesn't move the cursor. After each item the caller sets it to that item's
    // measured edge plus or minus a gap.
    void set(float x) { x_ = x; }
    float x() const { return x_; }
    float centre_y() const { return centre_y_; }

private:
    float x_;
    float centre_y_;
};

// Painted straight into the draw list, so ImGui's layout doesn't know of it; callers step over its
// one point of width themselves.
void divider(ImDrawList* painter, float x, float centre_y) {
    painter->AddRectFilled(ImVec2(x, centre_y - 9), ImVec2(x + 1, centre_y + 9), palette::kBorder.packed());
}

// The popup hangs from the button's lower edge, aligned with its left edge,
// and moves left as far as it must to end inside the window. Its width is
// the one it had on the frame before: a popup opens hidden for a frame in
// which it measures itself.
bool begin_hanging_popup(const char* id, const Rect& button) {
    ImVec2 at(button.min.x, button.max.y);
    // This is the name ImGui itself gives a popup's window, so it has to match ImGui's own format.
    // The id is hashed here at the same ID stack level as in `BeginPopup` below; otherwise the
    // lookup would miss the window.
    const std::string window_name = fmt::format("##Popup_{:08x}", ImGui::GetID(id));
    if (const ImGuiWindow* popup = ImGui::FindWindowByName(window_name.c_str())) {
        // With a display 1000 wide, a popup 380 wide and a button at 700, the popup starts at 620.
        // One wider than the display starts at 0 and runs over on the right.
        at.x = std::max(0.0f, std::min(at.x, ImGui::GetIO().DisplaySize.x - popup->Size.x));
    }
    // Applies to the next window begun. While the popup is closed, `BeginPopup` drops the position
    // and returns false, and the caller must then not call `EndPopup`.
    ImGui::SetNextWindowPos(at);
    return ImGui::BeginPopup(id, ImGuiWindowFlags_NoMove);
}

// The content width at which the popup, padding included, is as wide as its button: 104 for a
// button of 120 and a padding of 8. It can be negative for a small button, so the menus take the
// larger of it and a fixed width.
float popup_min_width(const Rect& button) { return button.width() - 2 * ImGui::GetStyle().WindowPadding.x; }

// The workspace popup's entries. The list of recent workspaces and the new
// addon entry join it with the workspace menu module; until then it offers
// the folder dialog, as Ctrl+O does.
void workspace_menu_entries(const App& app, PanelIntents& intents, float min_width) {
    // An item without height that holds the popup's content at 380 points or more.
    ImGui::Dummy(ImVec2(std::max(min_width, 380.0f), 0));
    show_workspace_menu(app, intents);
}

// Returns the right edge of the view switch, from which `top_bar` works out where the centre group
// may start.
float left_group(const App& app, PanelIntents& intents, BarCursor cursor, bool compact) {
    ImDrawList* painter = ImGui::GetWindowDrawList();
    cursor.place(20);
    // Read before the `Dummy`, which moves ImGui's cursor on; the mark is then painted over the
    // room the `Dummy` took.
    const ImVec2 brand = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(20, 20));
    paint_brand_mark(painter, brand);
    cursor.set(brand.x + 20 + kLeftGap);

    // A narrow bar keeps the mark and leaves the name's room to the actions.
    if (!compact) {
        const TextJob name = styled_text_job("Skarvel", {FontFamily::SairaBold, 13.5f}, palette::kText, 0.08f);
        const Vec2 name_size = text_job_size(name);
        cursor.place(name_size.y);
        paint_text_job(painter, {cursor.x(), cursor.centre_y() - name_size.y / 2}, name);
        ImGui::Dummy(ImVec2(std::max(name_size.x, 1.0f), name_size.y));
        cursor.set(cursor.x() + name_size.x + kLeftGap);
    }

    divider(painter, cursor.x(), cursor.centre_y());
    cursor.set(cursor.x() + 1 + kLeftGap);

    // Null both when nothing is loaded and when the load has no workspace addon; the button then
    // reads "No workspace".
    const AddonEntry* addon = app.load ? first_workspace_addon(app) : nullptr;
    const std::string label =
        (addon != nullptr ? addon->name : std::string("No workspace")) + "  " + std::string(kCaretDown);
    cursor.place(kBarButtonHeight);
    const Response workspace = styled_button(icons::kFolderSimple, label, plain_look(), 0);
    tooltip(workspace, "The workspace: the addon you're developing");
    // This call, the popup and `remember_popup_state` share one id and run in this order on every
    // frame, clicked or not.
    toggle_popup_on_click(kWorkspaceMenu, workspace.clicked);
    if (begin_hanging_popup(kWorkspaceMenu, workspace.rect)) {
        workspace_menu_entries(app, intents, popup_min_width(workspace.rect));
        ImGui::EndPopup();
    }
    remember_popup_state(kWorkspaceMenu);
    cursor.set(workspace.rect.max.x + kLeftGap);

    divider(painter, cursor.x(), cursor.centre_y());
    cursor.set(cursor.x() + 1 + kLeftGap);

    // The order must match the values of `CenterView`: the segment's index is cast from the
    // preference and back to it below.
    std::vector<Segment> views{
        {"Game UI", std::string(icons::kFrameCorners), "The game screen"},
        {"Split", std::string(kColumns), "Code beside the game screen"},
        {"Code", std::string(kCode), "The workspace's code"},
    };
    if (compact) {
        for (Segment& segment : views) {
            // The label goes into the tooltip before it is cleared, giving for example "Split:
            // Code beside the game screen".
            segment.tooltip = segment.label + ": " + segment.tooltip;
            segment.label.clear();
        }
    }
    // Passed to the control as the current choice and read back after a click as the new one.
    std::optional<std::size_t> view = static_cast<std::size_t>(app.prefs.center_view);
    cursor.place(30);
    const Response switched =
        segmented_control(views, view, {FontFamily::Proportional, 12.0f}, {FontFamily::Proportional, 14.0f}, 0);
    if (switched.clicked && view) {
        // The choice is captured by value, so the edit doesn't depend on this function's locals
        // when it runs.
        intents.edit_prefs([chosen = static_cast<CenterView>(*view)](UserPrefs& prefs) { prefs.center_view = chosen; });
    }
    return switched.rect.max.x;
}

// An invisible button takes the clicks and the pill is painted by hand over its rectangle. Returns
// the pill's left edge, which is also where the whole right group begins.
float combat_pill(const App& app, PanelIntents& intents, BarCursor cursor, bool compact) {
    // Without a load there is no world state to ask, and the pill shows "Out of combat".
    const bool in_combat = app.load && app.load->world_state.in_combat_lockdown;
    const std::string_view text = in_combat ? "In combat" : "Out of combat";
    const ImVec2 text_extent = text_size(kPillFont, text);
    // A narrow bar keeps the pill's dot; its text moves to the tooltip.
    const float width = compact ? 29.0f : text_extent.x + 22 + 15;
    // The full width leaves 26 points before the text, where the dot stands, and 11 after it. The
    // compact width of 29 puts the dot, centred at 14.5, in the middle.
    cursor.place_before(width, kBarButtonHeight);
    const bool clicked = ImGui::InvisibleButton("##skv_combat_pill", ImVec2(width, kBarButtonHeight));
    const bool hovered = ImGui::IsItemHovered();
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    if (hovered) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        if (compact) {
            ImGui::SetTooltip("%.*s: toggle combat lockdown (PLAYER_REGEN_DISABLED / PLAYER_REGEN_ENABLED)",
                              static_cast<int>(text.size()), text.data());
        } else {
            ImGui::SetTooltip("Toggle combat lockdown (PLAYER_REGEN_DISABLED / PLAYER_REGEN_ENABLED)");
        }
    }

    ImDrawList* painter = ImGui::GetWindowDrawList();
    const float centre_y = (min.y + max.y) / 2;
    if (in_combat) {
        painter->AddRectFilled(min, max, Rgba{27, 10, 9, 31}.packed(), 14);
        painter->AddRect(ImVec2(min.x + 0.5f, min.y + 0.5f), ImVec2(max.x - 0.5f, max.y - 0.5f),
                         combat_outline_colour(ImGui::GetTime()).packed(), 14);
    } else {
        painter->AddRect(ImVec2(min.x + 0.5f, min.y + 0.5f), ImVec2(max.x - 0.5f, max.y - 0.5f),
                         palette::kBorder.packed(), 14);
    }
    painter->AddCircleFilled(ImVec2(min.x + 14.5f, centre_y), 3.5f,
                             (in_combat ? palette::kError : palette::kSuccess).packed());
    if (!compact) {
        paint_text(painter, {min.x + 26, centre_y - text_extent.y / 2}, kPillFont,
                   in_combat ? rgb(0xF07A72) : palette::kMutedText, text);
    }
    // Without a Lua world the pill is still drawn and hovered, but a click does nothing.
    if (clicked && app.world) intents.command(toggle_combat_lockdown);
    return min.x;
}

// Works from the right edge inwards, so what is submitted first stands furthest right. Returns the
// left edge of the last item, the combat pill.
float right_group(const App& app, PanelIntents& intents, BarCursor cursor, bool compact) {
    struct Toggle {
        std::string_view icon;
        std::string_view hover;
        bool UserPrefs::*field;
    };
    // Listed from the right edge inwards: the Inspector toggle is the outermost. The member
    // pointer lets one loop both read and flip each preference.
    static constexpr Toggle kToggles[] = {
        {kSquareHalf, "Inspector", &UserPrefs::inspector_open},
        {kSquareHalfBottom, "Bottom dock", &UserPrefs::bottom_dock_open},
        {kSidebarSimple, "Side panel", &UserPrefs::side_panel_open},
    };
    for (const Toggle& toggle : kToggles) {
        cursor.place_before(kBarButtonHeight, kBarButtonHeight);
        const bool shown = app.prefs.*toggle.field;
        const Response pressed = styled_button(toggle.icon, "", icon_toggle_look(shown), kBarButtonHeight);
        tooltip(pressed, toggle.hover);
        if (pressed.clicked) {
            // Flips the value found when the edit is applied, not the one this frame was drawn
            // with.
            intents.edit_prefs([field = toggle.field](UserPrefs& prefs) { prefs.*field = !(prefs.*field); });
        }
        cursor.set(pressed.rect.min.x - kRightGap);
    }

    cursor.place_before(kBarButtonHeight, kBarButtonHeight);
    const Response help = styled_button(kQuestion, "", icon_toggle_look(false), kBarButtonHeight);
    tooltip(help, "Help");
    toggle_popup_on_click(kHelpMenu, help.clicked);
    // Set inside the popup but acted on only after the popup has ended and its state is
    // remembered.
    bool report_chosen = false;
    if (begin_hanging_popup(kHelpMenu, help.rect)) {
        show_help_menu(popup_min_width(help.rect), report_chosen);
        ImGui::EndPopup();
    }
    remember_popup_state(kHelpMenu);
    // The problem report's dialog takes the window's picture first; asking
    // for it starts the report with nothing picked. Without a window to take
    // it, the dialog opens when its wait for the picture runs out.
    if (report_chosen) {
        // In the Code view no picture is requested at all, because `&&` stops before the call.
        const bool picture = app.prefs.center_view != CenterView::Code &&
                             request_window_screenshot(*ImGui::GetCurrentContext(), std::string(kReportScreenshotTag));
        // `current_report_opening` runs here, as the capture is made, so the report describes the
        // moment of the click; `report_sources` runs later, on the model the command is given.
        intents.command([opening = current_report_opening(picture)](App& model) {
            open_problem_report(model.problem_report, report_sources(model), ReportSource{}, opening);
        });
    }
    // The extra 10 points set the pill apart from the icon buttons, which stand only 2 apart.
    cursor.set(help.rect.min.x - kRightGap - 10);

    return combat_pill(app, intents, cursor, compact);
}

}  // namespace

std::string_view pause_segment_hover(SimulationClockSpeed speed) {
    if (speed == SimulationClockSpeed::Paused) {
        return "Paused: OnUpdate and timers resume at 1\xC3\x97 or \xC2\xBC\xC3\x97, or step one frame";
    }
    return "Pause OnUpdate and timers";
}

namespace {

// Shows the clock's speed as read from the model on each frame, and sends a click on as a command.
// The switch below relies on the order of the segments.
void clock_control(const App& app, PanelIntents& intents) {
    const SimulationClockSpeed speed =
        app.load ? app.load->world_state.simulation_clock_speed : SimulationClockSpeed::Normal;
    const std::vector<Segment> segments{
        {"1\xC3\x97", "", "OnUpdate and timers at normal speed"},
        {"\xC2\xBC\xC3\x97", "", "Quarter speed"},
        {"", std::string(kPause), std::string(pause_segment_hover(speed))},
        {"", std::string(kSkipForward), "Step one frame (16.6 ms)"},
    };
    // Only the three speeds can be preselected. Step, index 3, is an action and not a state, so
    // the next frame shows the clock's real speed again.
    std::optional<std::size_t> selected = speed == SimulationClockSpeed::Normal    ? 0
                                          : speed == SimulationClockSpeed::Quarter ? 1
                                                                                   : 2;
    const Response clicked =
        segmented_control(segments, selected, {FontFamily::Monospace, 11.5f}, {FontFamily::PhosphorFill, 13.0f}, 30);
    // Without a world the click is dropped here; `centre_group` makes its own check for its
    // buttons.
    if (!clicked.clicked || !selected || !app.world) return;
    switch (*selected) {
        case 0: intents.command([](App& model) { set_clock_speed(model, SimulationClockSpeed::Normal, "1x"); }); break;
        case 1:
            intents.command([](App& model) { set_clock_speed(model, SimulationClockSpeed::Quarter, "0.25x"); });
            break;
        case 2:
            // Always sets Paused, and never toggles back; the clock resumes through one of the
            // first two segments.
            intents.command([](App& model) { set_clock_speed(model, SimulationClockSpeed::Paused, "paused"); });
            break;
        default: intents.command(step_single_frame); break;
    }
}

// Returns the group's width, not its right edge, because `top_bar` centres the next frame's group
// with it.
float centre_group(const App& app, PanelIntents& intents, BarCursor cursor, bool compact) {
    ImDrawList* painter = ImGui::GetWindowDrawList();
    cursor.place(kBarButtonHeight);
    const float start = cursor.x();

    // A narrow bar shows the actions as icons and names them in their tooltips.
    const auto label = [compact](std::string_view text) { return compact ? std::string_view() : text; };
    const auto hover = [compact](std::string_view name, std::string_view text) {
        return compact ? fmt::format("{}: {}", name, text) : std::string(text);
    };
    // An icon alone gets the fixed square width; a button with a label passes 0 instead.
    const Response hot = styled_button(kLightning, label("Hot reload"), primary_button_style(), compact ? kBarButtonHeight : 0);
    tooltip(hot, hover("Hot reload", "Rebuild the Lua VM and reload the addons, keeping the world state (Ctrl+R)"));
    cursor.set(hot.rect.max.x + kCentreGap);
    cursor.place(kBarButtonHeight);
    const Response full = styled_button(icons::kArrowClockwise, label("/reload"), outline_look(), compact ? kBarButtonHeight : 0);
    tooltip(full, hover("/reload", "Full /reload: flush SavedVariables to disk, then reload (Ctrl+Shift+R)"));
    cursor.set(full.rect.max.x + kCentreGap);
    cursor.place(kBarButtonHeight);
    const Response tests = styled_button(icons::kFlask, label("Run tests"), outline_look(), compact ? kBarButtonHeight : 0);
    tooltip(tests, hover("Run tests", "Run the workspace addon's C_SKV.RegisterTest tests"));
    cursor.set(tests.rect.max.x + 4);

    divider(painter, cursor.x(), cursor.centre_y());
    cursor.set(cursor.x() + 1 + 4);
    cursor.place(30);
    clock_control(app, intents);
    // Reads the last item submitted, so nothing may be submitted between the clock control and
    // this line, or the group's width would be measured wrongly.
    const float end = ImGui::GetItemRectMax().x;

    // The actions act on the Lua world, which a bare application object
    // (before its start-up) does not have yet.
    if (!app.world) return end - start;
    if (hot.clicked) intents.reload(std::string(kHotReloadButtonReason));
    if (full.clicked) intents.command(reload_ui);
    if (tests.clicked) {
        intents.command(run_tests_in_app);
        intents.show_side_tab(SidePanelTab::Tests);
    }
    return end - start;
}

}  // namespace

// The absolute sine repeats every 0.8 seconds. At t = 0 the opacity is 0.35 and the result is (80,
// 30, 28, 89); at t = 0.4 it is 0.65 and gives (149, 57, 51, 166). All four channels are scaled by
// the same opacity, which is what premultiplied means.
Rgba combat_outline_colour(double t) {
    const double a = std::min(1.0, 0.35 + 0.3 * std::abs(std::sin(2 * std::numbers::pi * t / 1.6)));
    const auto channel = [a](double value) {
        return static_cast<std::uint8_t>(std::clamp(std::round(value * a), 0.0, 255.0));
    };
    return {channel(229), channel(87), channel(79), channel(255)};
}

// Takes the full content width, so the popup must have set its minimum width first. The caller
// acts on the response; nothing is closed or run here.
Response menu_item(std::string_view icon, std::string_view label) {
    ButtonStyle style = bar_look({FontFamily::Proportional, 12.0f}, {FontFamily::Proportional, 14.0f},
                                 palette::kTransparent, palette::kTransparent, palette::kText, 8);
    style.height = 24;
    return styled_button(icon, label, style, ImGui::GetContentRegionAvail().x);
}

// Fills a box of 20 by 20 points from `min`: the outer ring's radius of 9 plus half its stroke of
// 2 reaches exactly 10. `left_group` reserves that same size.
void paint_brand_mark(ImDrawList* painter, ImVec2 min) {
    const ImVec2 centre{min.x + 10, min.y + 10};
    painter->AddCircle(centre, 9, palette::kAccent.packed(), 0, 2.0f);
    painter->AddCircle(centre, 3.25f, palette::kAccent.packed(), 0, 1.5f);
}

void show_help_menu(float min_width, bool& report_chosen) {
    ImGui::Dummy(ImVec2(std::max(min_width, 220.0f), 0));
    const Response report = menu_item(kBug, "Report a problem\xE2\x80\xA6");
    tooltip(report, "Build a report to post in the Discord server's bug channel");
    // Never reset to false here, so the caller has to start it as false on each frame.
    if (report.clicked) report_chosen = true;
    if (menu_item(icons::kFileText, "Documentation").clicked) platform::open_in_browser(kSiteDocsUrl);
    if (menu_item(kDiscordLogo, "Discord server").clicked) platform::open_in_browser(kDiscordInvite);
    // Any click in the menu closes it, an entry's included.
    if (ImGui::IsMouseReleased(ImGuiMouseButton_Left) && ImGui::IsWindowHovered()) ImGui::CloseCurrentPopup();
}

void top_bar(const App& app, PanelIntents& intents, const PanelRect& area) {
    const float centre_y = (area.min.y + area.max.y) / 2;
    ImGui::PushClipRect(area.min, area.max, true);
    // On a narrow window the centre group runs on under the right group:
    // the side groups are painted over it, and being submitted first they
    // also take the pointer where the two overlap.
    ImDrawList* painter = ImGui::GetWindowDrawList();
    // Merging draws channel 0 first, so the centre group goes there and the side groups into
    // channel 1. Popups opened in between are windows with draw lists of their own and aren't
    // touched by the split.
    painter->ChannelsSplit(2);
    painter->ChannelsSetCurrent(1);
    // The bar turns compact while the width its groups took when last drawn
    // in full does not fit; that width is kept from full frames only, so the
    // choice does not flip from one frame to the next.
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID full_width_key = ImGui::GetID(kFullWidthKey);
    // With nothing stored yet the default of 0 gives a full bar, which then gets measured. If the
    // full width is 1000, a bar of 900 is compact and one of 1000 is full again.
    const bool compact = storage->GetFloat(full_width_key, 0.0f) > area.max.x - area.min.x;
    const float left_end = left_group(app, intents, BarCursor(area.min.x, centre_y), compact);
    const float right_start = right_group(app, intents, BarCursor(area.max.x, centre_y), compact);
    painter->ChannelsSetCurrent(0);

    // Placed from the width it used last frame, so the bar is laid out once.
    // It starts on a whole point: its items snap to whole points, so from a
    // start with a fraction the group measures a point more or less, starts
    // half a point away on the next frame, and the bar never settles.
    const ImGuiID width_key = ImGui::GetID(kActionsWidthKey);
    const float last_width = storage->GetFloat(width_key, 0.0f);
    // With the left group ending at 400, the right one starting at 1000 and a last width of 300,
    // the group starts at 550, leaving 150 on both sides. At a last width of 580 centring would
    // give 410, so the minimum of 416 wins.
    const float x0 = std::round(std::max((left_end + right_start - last_width) / 2, left_end + kCentreMinOffset));
    // Reaches past the right group's start when the centre group is wider than its gap, so that it
    // runs on underneath instead of being cut off there.
    ImGui::PushClipRect(ImVec2(x0, area.min.y), ImVec2(std::max(right_start, x0 + last_width), area.max.y), true);
    const float centre_width = centre_group(app, intents, BarCursor(x0, centre_y), compact);
    // Stored in compact frames too, so for one frame after a change between compact and full the
    // group is placed by the other layout's width.
    storage->SetFloat(width_key, centre_width);
    if (!compact) {
        // For a left group of 400, a centre of 300 and a right group of 200 this stores 932, with
        // 16 points of gap on either side of the centre.
        storage->SetFloat(full_width_key,
                          (left_end - area.min.x) + 2 * kCentreMinOffset + centre_width + (area.max.x - right_start));
    }
    ImGui::PopClipRect();
    painter->ChannelsMerge();
    ImGui::PopClipRect();
}

}  // namespace skv::shell

namespace skv {

// The place is the only part of the look set here; the rest keeps its defaults.
TopBarPanel::TopBarPanel() { look_.place = PanelPlace::TopBar; }

void TopBarPanel::draw(PanelContext& context) { shell::top_bar(context.model, context.intents, context.area); }

// The application object goes unused: the panel gets the model anew from its context each time it
// draws.
std::unique_ptr<Panel> make_top_bar_panel(App&) { return std::make_unique<TopBarPanel>(); }

}  // namespace skv
