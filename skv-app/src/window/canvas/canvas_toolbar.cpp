/*
 * Lays out and draws the canvas's toolbar and carries out what its controls ask for. Each frame
 * draw_canvas_toolbar builds a ToolbarControls, measures the widths, lets fit_canvas_toolbar
 * choose what stays in the row and where, and draws that; the rest is drawn in the More menu by
 * the same draw method. Two groups can't be measured ahead, so their last drawn widths are kept in
 * the window's state storage and the layout follows a frame later. Edit Mode changes are gathered
 * in EditModeRequests while the popup is drawn and performed after it has ended.
 */
#include "canvas/canvas_toolbar.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "canvas/canvas_input.h"
#include "canvas/simulated_display.h"
#include "theme/button_looks.h"
#include "theme/dialog_frames.h"
#include "canvas/canvas_view.h"
#include "skv/app/model/app.h"
#include "panel/window_state.h"
#include "panel/panel.h"
#include "theme/label_elide.h"
#include "skv/app/common/palette.h"
#include "theme/themed_widgets.h"
#include "theme/tooltips.h"
#include "skv/core/name_rules.h"
#include "skv/frame_engine/frame_store.h"
#include "skv/lua/load/login_sequence.h"
#include "skv/lua/vm/lua_calls.h"
#include "skv/lua/vm/lua_snippet.h"
#include "skv/lua/world/ui_state_readers.h"
#include "skv/lua/world/world.h"
#include "skv/lua/world/world_operations.h"
#include "theme/icons.h"

namespace skv {

namespace {


// Both the gap the layout reckons with between controls and the horizontal item spacing pushed
// while they are drawn.
constexpr float kItemSpacing = 10.0f;
// The least the status strip is given; the layout stretches it over the room that is left.
constexpr float kMinStatusWidth = 140.0f;
constexpr std::size_t kAnchorErrorsListed = 20;
// In characters. The label is padded to it, so the monospace text keeps one width and the controls
// beside it don't shift after a reload.
constexpr std::size_t kReloadLabelWidth = 22;
constexpr float kSystemsListHeight = 460.0f;

// Icons of the theme's icon font, as UTF-8.
constexpr std::string_view kIconAnchors = "\xEE\x97\x98";   // U+E5D8
constexpr std::string_view kIconFit = "\xEE\x87\x90";       // U+E1D0
constexpr std::string_view kIconMore = "\xEE\x87\xBE";      // U+E1FE
constexpr std::string_view kIconLog = "\xEE\x83\xB2";       // U+E0F2

// Popup ids: toggling a popup, drawing it and remembering its state must all be given the same
// one.
constexpr const char* kSystemsPopup = "skv_canvas_systems_menu";
constexpr const char* kMorePopup = "skv_canvas_more_menu";

// Returns how many groups it started; play_animation_groups asks for that one result and logs it.
constexpr const char* kPlayAnimationGroups =
    "local n = 0 for _, ag in ipairs(__SKV_ANIM_GROUPS) do ag:Play() n = n + 1 end return n";
// The menu item's tooltip quotes this snippet, so the two change together.
constexpr const char* kEmitLog = "C_SKV.Log({ event = \"MANUAL_SNAPSHOT\", memoryKB = collectgarbage(\"count\") })";

// The toolbar's looks are the shell's: toggles off and flat buttons are its
// secondary and quiet buttons, the More button and menu rows its subtle one
// at the toolbar's height.
ButtonStyle toggle_style(bool on) {
    return on ? selected_button_style(secondary_button_style()) : secondary_button_style();
}

ButtonStyle flat_style() { return quiet_button_style(); }

ButtonStyle more_style() {
    ButtonStyle style = subtle_button_style();
    style.height = 24.0f;
    style.icon_font = {FontFamily::Proportional, 16.0f};
    style.padding = 0.0f;
    return style;
}

void tooltip_on_hover(const Response& response, const char* text) {
    if (response.hovered) show_tooltip(text);
}

// The width `styled_button` gives the button.
float button_width(std::string_view icon, std::string_view label, const ButtonStyle& style) {
    // Measured from the icon, label and style the button is drawn with; another style here would
    // make the fit reserve the wrong room for it.
    const Vec2 content = text_job_size(icon_label_job(icon, style.icon_font, label, style.label_font, style.text));
    return std::max(styled_button_width(content.x, style.padding, 0.0f), 1.0f);
}

Response menu_item_button(std::string_view icon, std::string_view label) {
    ButtonStyle style = subtle_button_style();
    style.height = 24.0f;
    style.text = palette::kText;
    return styled_button(icon, label, style, ImGui::GetContentRegionAvail().x);
}

// Draws the strip that names the frame under the pointer, with a count of dropped anchors at its
// right end while anchors are shown. In inspect mode the inspected frame's text wins over the
// frame hovered by the game's own input.
void show_canvas_status(const CanvasToolbarState& state, float width) {
    std::optional<std::string> text;
    Rgba colour = palette::kFaintText;
    if (state.input.inspect_hover) {
        text = *state.input.inspect_hover;
        colour = palette::kAccentHovered;
    } else if (state.input.hover_top) {
        text = *state.input.hover_top;
        colour = palette::kMutedText;
    }
    const ImVec2 min = ImGui::GetCursorScreenPos();
    // The Dummy reserves the strip's room and is the item the hover test applies to; the box,
    // badge and text are then painted over it at absolute positions.
    ImGui::Dummy({std::max(width, 1.0f), 22.0f});
    const bool hovered = ImGui::IsItemHovered();
    const ImVec2 max = {min.x + width, min.y + 22.0f};
    ImDrawList* painter = ImGui::GetWindowDrawList();
    painter->AddRectFilled(min, max, palette::kDeepest.packed(), 3.0f);
    painter->AddRect(min, max, palette::kBorder.packed(), 3.0f);
    // Where the text must end. A badge moves it left by its own width and 8 points of gap, so a
    // long name is shortened instead of running under the count.
    float right = max.x - 7.0f;
    const std::vector<AnchorError>& errors = state.view.last_layout.errors;
    const bool badge = state.show_anchors && !errors.empty();
    if (badge) {
        const std::string count = std::string(icons::kWarning) + " " + std::to_string(errors.size());
        ImGui::PushFont(theme_font({FontFamily::Proportional, 11.5f}));
        const ImVec2 size = ImGui::CalcTextSize(count.c_str());
        painter->AddText({right - size.x, min.y + (22.0f - size.y) / 2.0f}, palette::kWarning.packed(), count.c_str());
        ImGui::PopFont();
        right -= size.x + 8.0f;
    }
    ImGui::PushFont(theme_font({FontFamily::Monospace, 11.0f}));
    // Shortened to the room between the left inset and `right`: a strip 200 wide without a badge
    // leaves 200 - 7 - 7 = 186 points. The hint isn't shortened, so on a narrow strip the clip
    // below cuts it.
    const std::string shown = text ? elide_text_to_width(*text, std::floor(right - (min.x + 7.0f)), FontId{FontFamily::Monospace, 11.0f}) : "hover a frame";
    const float text_height = ImGui::CalcTextSize(shown.c_str()).y;
    painter->PushClipRect({min.x + 7.0f, min.y}, {right, max.y}, true);
    painter->AddText({min.x + 7.0f, min.y + (22.0f - text_height) / 2.0f}, colour.packed(), shown.c_str());
    painter->PopClipRect();
    ImGui::PopFont();
    if (hovered) {
        // The tooltip gets the full text, which the strip may have shortened.
        if (auto hover = canvas_status_hover(text, state.show_anchors, errors)) show_tooltip(*hover);
    }
}

// The toolkit closes a popup on a click outside it but not on Escape; the
// toolbar's popups close on either.
void close_popup_on_escape() {
    // Must run between BeginPopup and EndPopup, since CloseCurrentPopup acts on the popup being
    // drawn. `false` leaves key repeats out.
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) ImGui::CloseCurrentPopup();
}

// Draws the list of Edit Mode systems while its popup is open. The rows only note what was
// clicked; the requests are performed after EndPopup, so the world doesn't change while its
// systems are being drawn.
void show_systems_popup(PanelContext& context, float button_width) {
    EditModeRequests requests;
    ImGui::SetNextWindowSizeConstraints({std::max(button_width, 400.0f), 0.0f}, {400.0f, FLT_MAX});
    if (!ImGui::BeginPopup(kSystemsPopup)) return;
    close_popup_on_escape();
    // Read anew in each frame the popup is open, so the effect of a request shows in the next one.
    std::optional<lua::EditModeSystems> systems = context.world ? lua::edit_mode_systems(*context.world) : std::nullopt;
    if (!systems) {
        themed_label({FontFamily::Proportional, 11.5f}, palette::kFaintText, "Blizzard's Edit Mode hasn't loaded its layouts.");
    } else {
        // Stable, so systems of the same name keep the order the world listed them in.
        std::stable_sort(systems->systems.begin(), systems->systems.end(),
                         [](const auto& a, const auto& b) { return a.name < b.name; });
        themed_label({FontFamily::Proportional, 11.5f}, palette::kMutedText, "Layout: " + systems->layout_name);
        std::optional<std::string> reason;
        // Either reason locks the visibility options below; when both apply, the open Edit Mode is
        // the one named.
        if (systems->edit_mode_active) {
            reason = "Edit Mode is open: change the layout's settings there, or close it to change them here.";
        } else if (systems->preset) {
            reason = "This layout is a preset: copy it in Edit Mode to change its settings.";
        }
        if (reason) themed_label({FontFamily::Proportional, 11.5f}, palette::kWarning, *reason);
        ImGui::Dummy({0.0f, 4.0f});
        // As tall as the rows were when last drawn, up to 460 points: the
        // rows' height is known only once they are drawn.
        ImGuiStorage* storage = ImGui::GetStateStorage();
        const ImGuiID rows_height = ImGui::GetID("skv_systems_rows_height");
        // Until the rows have been drawn once, 24 points for each stand in for their height.
        const float height = storage->GetFloat(rows_height, 24.0f * static_cast<float>(systems->systems.size()));
        // At least 1, because the toolkit takes a child height of 0 as all the remaining room,
        // which an empty list would otherwise ask for.
        ImGui::BeginChild("##systems", {0.0f, std::clamp(height, 1.0f, kSystemsListHeight)});
        show_edit_mode_system_rows(systems->systems, reason.has_value(), requests);
        // After the last row the cursor stands one item spacing below it; without that spacing
        // this is the height of the rows alone.
        const float drawn = ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y;
        ImGui::EndChild();
        storage->SetFloat(rows_height, drawn);
    }
    ImGui::EndPopup();
    perform_edit_mode_requests(context, requests);
}

// The debug actions of the More menu, drawn inside its popup.
void show_canvas_more_menu(PanelContext& context) {
    lua::World* world = context.world;
    LiveWorld& live = *context.live;
    // For the actions whose outcome is a dev log line: the console is brought up so that the line
    // is in view.
    auto open_console = [&] { context.intents.show_dock_tab(BottomTab::DevLogConsole); };
    Response item = menu_item_button(icons::kSparkle, "Play AnimationGroups");
    tooltip_on_hover(item, "Calls :Play() on every AnimationGroup the addons created");
    if (item.clicked) {
        play_animation_groups(context);
        ImGui::CloseCurrentPopup();
    }
    item = menu_item_button(icons::kWarning, "Call an unimplemented API");
    tooltip_on_hover(item, "C_GuildInfo.GetGuildNewsInfo(1) through the noisy auto-stub");
    if (item.clicked && world != nullptr && live.world_state() != nullptr) {
        lua::VmLogRecord record = lua::probe_api_call(*world, *live.world_state(), "C_GuildInfo.GetGuildNewsInfo", "1",
                                                      "SKV_Console", format_utc_time_of_day());
        live.log(std::move(record.category), std::move(record.message));
        open_console();
        ImGui::CloseCurrentPopup();
    }
    item = menu_item_button(kIconLog, "Emit C_SKV.Log()");
    tooltip_on_hover(item,
                     "Runs C_SKV.Log({ event = \"MANUAL_SNAPSHOT\", memoryKB = collectgarbage(\"count\") }) in Lua");
    if (item.clicked && world != nullptr) {
        // Its error reaches the dev log through the world's own error report.
        (void)lua::run_lua_text(world->vm(), kEmitLog, "SKV_Toolbar");
        live.pump();
        open_console();
        ImGui::CloseCurrentPopup();
    }
    const lua::SettingsCategoryList categories =
        world != nullptr ? lua::list_settings_categories(*world) : lua::SettingsCategoryList{};
    // Only the first category is offered, and without one the item is left out.
    if (!categories.categories.empty()) {
        const std::string& first = categories.categories.front().name;
        item = menu_item_button(icons::kGearSix, "Open addon settings");
        const std::string tip = "Settings.OpenToCategory(" + first + ")";
        tooltip_on_hover(item, tip.c_str());
        if (item.clicked) {
            open_addon_settings(context, first);
            ImGui::CloseCurrentPopup();
        }
    }
    item = menu_item_button(icons::kFrameCorners, "Pixel-perfect UI scale");
    tooltip_on_hover(item, "768 / screen height: one UI unit per pixel");
    if (item.clicked) {
        // A copy of the saved settings in which only the scale changes, so the resolution is
        // passed on as it was.
        DisplaySettings next = context.model.prefs.display;
        next.ui_scale = pixel_perfect_scale(next.physical_height);
        apply_display_settings(context, next);
        ImGui::CloseCurrentPopup();
    }
}

}  // namespace

// Generation 1 has no reload behind it, so a time is shown from the second on. Both texts are
// right-aligned in 22 characters: "last reload 12.3 ms" has 19 and gets 3 blanks in front, "no
// reload yet" has 13 and gets 9.
std::string reload_label(std::uint64_t vm_generation, double vm_reload_ms) {
    const std::string text =
        vm_generation >= 2 ? fmt::format("last reload {:.1f} ms", vm_reload_ms) : std::string("no reload yet");
    return fmt::format("{:>{}}", text, kReloadLabelWidth);
}

// Joins the hovered frame's text and the list of dropped anchors with a blank line between them.
// Either may be absent, and with neither there is no tooltip. With 25 errors the heading says 25
// and the first 20 are listed.
std::optional<std::string> canvas_status_hover(const std::optional<std::string>& hovered_text, bool show_anchors,
                                               const std::vector<AnchorError>& errors) {
    std::optional<std::string> anchors;
    if (show_anchors && !errors.empty()) {
        anchors = fmt::format("{} anchors dropped:", errors.size());
        const std::size_t listed = std::min(errors.size(), kAnchorErrorsListed);
        for (std::size_t i = 0; i < listed; ++i) *anchors += "\n" + errors[i].text();
    }
    if (hovered_text && anchors) return *hovered_text + "\n\n" + *anchors;
    if (hovered_text) return hovered_text;
    return anchors;
}

namespace {

// Which control gives way next on a row too narrow for all: the readouts
// and what the Settings tab also holds first, Inspect (F12 reaches it too)
// last.
constexpr std::array<ToolbarItem, kToolbarItemCount - 1> kGiveWayOrder = {
    ToolbarItem::ReloadLabel, ToolbarItem::ActualPixels, ToolbarItem::UiScale, ToolbarItem::Systems,
    ToolbarItem::EditMode,    ToolbarItem::Status,       ToolbarItem::Anchors, ToolbarItem::Fit,
    ToolbarItem::Resolution,  ToolbarItem::Zoom,         ToolbarItem::Inspect,
};

// The enum's values index the width and shown arrays, and fit_canvas_toolbar turns an index back
// into an item, so the values must run from 0 without gaps.
std::size_t index_of(ToolbarItem item) { return static_cast<std::size_t>(item); }

struct ToolbarLayout {
    // In drawing order, row by row; draw_canvas_toolbar relies on it to tell when a new line
    // starts.
    std::vector<ToolbarPlace> places;
    // Carries the item it stands before, by which draw_canvas_toolbar knows when to draw it.
    std::optional<ToolbarPlace> divider;
    int rows = 1;
    // Every control within its row.
    bool fits = true;
};

// Places the shown controls: the left ones wrap from row to row like words, the status strip
// stretches, and the last group stands flush with the right edge. Nothing is dropped here. A
// control that can't fit is placed all the same and `fits` turns false, which tells the caller to
// hide one and lay out again.
ToolbarLayout lay_out_toolbar(const std::array<float, kToolbarItemCount>& widths,
                              const std::array<bool, kToolbarItemCount>& shown, float full) {
    ToolbarLayout laid;
    int row = 0;
    float x = 0;
    bool row_empty = true;
    const auto width_of = [&](ToolbarItem item) { return std::max(widths[index_of(item)], 0.0f); };
    const auto new_row = [&] {
        // An empty row is used as it is, so no row stays blank and the row count is right.
        if (row_empty) return;
        ++row;
        x = 0;
        row_empty = true;
    };
    const auto put = [&](ToolbarItem item, float width, float at) {
        // The hundredth of a point absorbs rounding where a control ends exactly at the edge, as
        // the last one of the right group does.
        if (at + width > full + 0.01f) laid.fits = false;
        laid.places.push_back({item, row, at, width});
        x = at + width;
        row_empty = false;
    };
    const auto flow = [&](ToolbarItem item) {
        const float width = width_of(item);
        // A control wider than the whole row still lands at the start of an empty one, where `put`
        // marks the layout as not fitting.
        if (!row_empty && x + kItemSpacing + width > full) new_row();
        put(item, width, row_empty ? 0.0f : x + kItemSpacing);
    };

    bool display_shown = false;
    for (ToolbarItem item : {ToolbarItem::Resolution, ToolbarItem::UiScale}) {
        if (!shown[index_of(item)]) continue;
        flow(item);
        display_shown = true;
    }
    bool first_toggle = true;
    for (ToolbarItem item : {ToolbarItem::Inspect, ToolbarItem::Anchors, ToolbarItem::EditMode, ToolbarItem::Systems}) {
        if (!shown[index_of(item)]) continue;
        // The divider parts the display's controls from the toggles: it
        // stands only between them, never alone at a row's start.
        if (first_toggle && display_shown && !row_empty) {
            const float at = x + kItemSpacing;
            // There must be room for the divider, the gap after it and the first toggle. With x at
            // 302 the divider stands at 312 and the toggle at 323. If the toggle would pass the
            // edge, no divider is set and x stays, so `flow` places the toggle as if there were
            // none.
            if (at + 1.0f + kItemSpacing + width_of(item) <= full) {
                laid.divider = ToolbarPlace{item, row, at, 1.0f};
                x = at + 1.0f;
            }
        }
        first_toggle = false;
        flow(item);
    }

    std::vector<ToolbarItem> right;
    // The group is placed as a block, so its width is summed first, with gaps between its controls
    // but not around them: 130, 100 and 40 make 290.
    float right_width = 0;
    for (ToolbarItem item : {ToolbarItem::ReloadLabel, ToolbarItem::Zoom, ToolbarItem::Fit, ToolbarItem::ActualPixels,
                             ToolbarItem::More}) {
        if (!shown[index_of(item)]) continue;
        right_width += (right.empty() ? 0.0f : kItemSpacing) + width_of(item);
        right.push_back(item);
    }
    const auto place_right = [&] {
        float at = full - right_width;
        // A negative start means the group is wider than the row.
        if (at < 0) laid.fits = false;
        for (ToolbarItem item : right) {
            put(item, width_of(item), at);
            at += width_of(item) + kItemSpacing;
        }
    };
    // What is left of the current row after the gap, or the whole width when nothing stands on it
    // yet.
    float available = row_empty ? full : full - (x + kItemSpacing);
    // In a row 1000 wide with x at 600, 390 are available. A right group of 200 leaves 390 - 200 -
    // 10 = 180 for the strip, enough for its least of 140, and all share the row. A group of 300
    // would leave 80, so the strip takes the 390 and the group goes to the next row.
    if (shown[index_of(ToolbarItem::Status)]) {
        const float least = width_of(ToolbarItem::Status);
        if (available < least) {
            new_row();
            available = full;
        }
        const float at = row_empty ? 0.0f : x + kItemSpacing;
        const float beside = std::floor(available - right_width - kItemSpacing);
        if (beside >= least) {
            put(ToolbarItem::Status, beside, at);
        } else {
            // The strip takes the rest of its row, the right part the next;
            // a row narrower than the strip's least has no room for it.
            if (std::floor(available) < least) laid.fits = false;
            put(ToolbarItem::Status, std::floor(available), at);
            new_row();
        }
    } else if (right_width > available) {
        // A group exactly as wide as the room left stays on the row: flush right, it then starts
        // one gap after the last control.
        new_row();
    }
    place_right();
    laid.rows = row + 1;
    return laid;
}

}  // namespace

// Chooses by trial layouts. The first loop hides controls in kGiveWayOrder until the rest holds;
// the second tries the hidden ones again from the other end. A narrow label hidden early may so
// return into the room that a wide control freed later. More isn't in the order and is therefore
// kept, even when the row is too narrow for it alone.
ToolbarFit fit_canvas_toolbar(const std::array<float, kToolbarItemCount>& widths, float full) {
    std::array<bool, kToolbarItemCount> shown;
    shown.fill(true);
    ToolbarLayout laid = lay_out_toolbar(widths, shown, full);
    const auto holds = [](const ToolbarLayout& layout) { return layout.fits && layout.rows <= kToolbarRows; };
    for (ToolbarItem item : kGiveWayOrder) {
        // Tested before anything is hidden, so a wide enough row loses nothing.
        if (holds(laid)) break;
        shown[index_of(item)] = false;
        laid = lay_out_toolbar(widths, shown, full);
    }
    // A control that gave way before one whose going made the room may fit
    // again: each is tried back, the last to give way first.
    for (auto it = kGiveWayOrder.rbegin(); it != kGiveWayOrder.rend(); ++it) {
        if (shown[index_of(*it)]) continue;
        // Kept only if the layout still holds with it; each one that returns leaves less room for
        // those tried after it.
        shown[index_of(*it)] = true;
        ToolbarLayout with = lay_out_toolbar(widths, shown, full);
        if (holds(with)) {
            laid = std::move(with);
        } else {
            shown[index_of(*it)] = false;
        }
    }
    ToolbarFit fit;
    fit.shown = std::move(laid.places);
    fit.divider = laid.divider;
    fit.rows = laid.rows;
    // The menu lists them in the enum's order, not in the order they gave way.
    for (std::size_t i = 0; i < kToolbarItemCount; ++i) {
        if (!shown[i]) fit.in_menu.push_back(static_cast<ToolbarItem>(i));
    }
    return fit;
}

// The labels show_canvas_more_menu draws, in the same order and under the same condition for the
// settings item; a change to either must be made in both.
std::vector<std::string> more_menu_labels(std::size_t settings_categories) {
    std::vector<std::string> labels = {"Play AnimationGroups", "Call an unimplemented API", "Emit C_SKV.Log()"};
    if (settings_categories > 0) labels.emplace_back("Open addon settings");
    labels.emplace_back("Pixel-perfect UI scale");
    return labels;
}

void play_animation_groups(PanelContext& context) {
    if (context.world == nullptr) return;
    LiveWorld& live = *context.live;
    // The 1 asks for the snippet's one result, which front() below relies on.
    auto played = lua::run_lua_text(context.world->vm(), kPlayAnimationGroups, "SKV_Toolbar", 1);
    if (!played) {
        live.log(kLuaErrorLine, "Playing the AnimationGroups failed: " + played.error().text());
    } else {
        const JsonValue& n = played->front();
        // A result that isn't a number is logged as 0.
        const double count = n.is_number() ? n.as_number() : 0.0;
        live.log(kEngineLine, fmt::format("Started {} AnimationGroup(s).", count));
    }
    // Pumped after a failure as well, since Lua may have started some groups before the error.
    live.pump();
}

void open_addon_settings(PanelContext& context, const std::string& category) {
    if (context.world == nullptr) return;
    LiveWorld& live = *context.live;
    // Only for the log: the call below passes the category as a value, so it needs no quoting
    // there.
    const std::string call = "Settings.OpenToCategory(" + lua::quote_lua_string(category) + ")";
    auto opened = lua::call_global(context.world->vm(), "Settings.OpenToCategory", {JsonValue(category)});
    context.intents.window_command([](App&, WindowState& window) { window.addon_settings_open = !window.addon_settings_open; });
    if (opened) {
        live.log(kEventLine, "Invoked " + call + ".");
    } else {
        live.log(kLuaErrorLine, call + " failed: " + opened.error().text());
    }
    live.pump();
}

// The button is drawn when disabled too and then still answers hover, so the caller's tooltip can
// say what is lacking.
Response systems_menu_button(bool enabled, float min_width) {
    ImGui::BeginDisabled(!enabled);
    const Response response = styled_button(icons::kStack, "Systems", toggle_style(false), min_width);
    ImGui::EndDisabled();
    Response shown = response;
    // Asked again with the flag, because the toolkit otherwise reports a disabled item as not
    // hovered.
    shown.hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled);
    if (!enabled) shown.clicked = false;
    return shown;
}

// Draws a dot for shown or hidden and the name, then what the system offers: a checkbox,
// visibility options, or a note when it has neither. Nothing is changed here. Clicks fill
// `requests`, which has one slot for each kind of request. `locked` holds back the visibility
// options only; the checkboxes and the names stay usable.
void show_edit_mode_system_rows(const std::vector<lua::EditModeSystemFrame>& systems, bool locked,
                                EditModeRequests& requests) {
    for (const lua::EditModeSystemFrame& row : systems) {
        ImGui::PushID(&row);
        const ImVec2 dot = ImGui::GetCursorScreenPos();
        ImGui::Dummy({7.0f, 20.0f});
        ImGui::GetWindowDrawList()->AddCircleFilled({dot.x + 3.5f, dot.y + 10.0f}, 3.5f,
                                                    (row.shown ? palette::kSuccess : palette::kStrongBorder).packed());
        ImGui::SameLine();
        ImGui::PushFont(theme_font({FontFamily::Proportional, 12.5f}));
        // Sized to the name, so the rest of the row isn't clickable; a system without a frame
        // ignores the click.
        if (ImGui::Selectable(row.name.c_str(), false, 0, ImGui::CalcTextSize(row.name.c_str())) && row.frame) {
            requests.inspect = *row.frame;
        }
        ImGui::PopFont();
        if (ImGui::IsItemHovered()) {
            ImGui::SetTooltip("%s", row.shown ? "Shown. Click to inspect it" : "Hidden. Click to inspect it");
        }
        if (row.bar_enabled) {
            ImGui::SameLine(std::max(ImGui::GetContentRegionMax().x - 20.0f, 0.0f));
            // A copy for the checkbox to flip: the row keeps the state read from the world, and
            // the request carries the wanted one.
            bool value = *row.bar_enabled;
            const Response box = checkbox_square(value);
            if (box.hovered) ImGui::SetTooltip("Settings > Action Bars");
            if (value != *row.bar_enabled) requests.bar_toggle = EditModeBarToggle{row.name, row.index, value};
        }
        if (row.visibility) {
            ImGui::Indent(15.0f);
            ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {4.0f, 4.0f});
            themed_label({FontFamily::Proportional, 11.5f}, palette::kFaintText, row.visibility->label);
            ImGui::BeginDisabled(locked);
            for (const lua::EditModeSettingOption& option : row.visibility->options) {
                // A setting without a value leaves every option unselected.
                const bool selected = row.visibility->value && *row.visibility->value == option.value;
                ButtonStyle style = toggle_style(selected);
                style.height = 20.0f;
                style.label_font = {FontFamily::Proportional, 11.0f};
                // The line wraps: an option that no longer fits beside the
                // one before starts the next line, under the indent.
                const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
                // The last item is the setting's label or the option before. With the right edge
                // at 400 and that item ending at 330, an option up to 66 wide stays on the line
                // and one of 70 wraps. `right` has to be taken before SameLine, while the cursor
                // is still at the line's start.
                if (button_width("", option.text, style) <= right - (ImGui::GetItemRectMax().x + 4.0f)) {
                    ImGui::SameLine(0.0f, 4.0f);
                }
                ImGui::PushID(static_cast<int>(option.value));
                // A click on the option already selected asks for nothing, so the layout isn't set
                // and saved for no change.
                if (styled_button("", option.text, style, 0.0f).clicked && !selected && !locked) {
                    // The whole row is copied with the wanted value in place of the current one,
                    // because perform_edit_mode_requests needs its system, index, setting and
                    // option texts.
                    lua::EditModeSystemFrame request = row;
                    request.visibility->value = option.value;
                    requests.setting = std::move(request);
                }
                ImGui::PopID();
            }
            ImGui::EndDisabled();
            ImGui::PopStyleVar();
            ImGui::Unindent(15.0f);
        } else if (!row.bar_enabled) {
            ImGui::Indent(15.0f);
            themed_label({FontFamily::Proportional, 11.5f}, palette::kFaintText, "Shown by the game");
            if (ImGui::IsItemHovered()) {
                ImGui::SetTooltip(
                    "No setting shows or hides it outside Edit Mode: the game does, by its own state. "
                    "Edit Mode's checkboxes show it while Edit Mode is open");
            }
            ImGui::Unindent(15.0f);
        }
        ImGui::Dummy({0.0f, 2.0f});
        ImGui::PopID();
    }
}

// Performs the bar toggle, then the setting, then the inspection; without a world only the
// inspection. Settings are expected from show_edit_mode_system_rows, which files none while the
// layout is locked.
void perform_edit_mode_requests(PanelContext& context, const EditModeRequests& requests) {
    lua::World* world = context.world;
    if (world != nullptr && requests.bar_toggle) {
        const EditModeBarToggle& toggle = *requests.bar_toggle;
        // A false result leaves out the log line, but the pump below still runs.
        if (lua::set_edit_mode_bar_enabled(*world, toggle.index, toggle.enabled)) {
            context.live->log(kEventLine, fmt::format("Turned {} {}, as Settings > Action Bars does.", toggle.name,
                                                      toggle.enabled ? "on" : "off"));
        }
        context.live->pump();
    }
    if (world != nullptr && requests.setting && requests.setting->visibility && requests.setting->visibility->value) {
        const lua::EditModeSystemFrame& row = *requests.setting;
        const lua::EditModeVisibilitySetting& visibility = *row.visibility;
        const std::int64_t value = *visibility.value;
        if (lua::set_edit_mode_system_setting(*world, row.system, row.index, visibility.setting, value)) {
            // Wanted only for the log line; the "?" stays when no option has the value.
            std::string option = "?";
            for (const lua::EditModeSettingOption& o : visibility.options) {
                if (o.value == value) {
                    option = o.text;
                    break;
                }
            }
            context.live->log(kEventLine, fmt::format("Set {}'s {} to {} in the active Edit Mode layout and saved it.",
                                                      row.name, visibility.label, option));
        }
        context.live->pump();
    }
    if (requests.inspect) context.intents.select_frame(*requests.inspect);
}

namespace {

// The controls of the row, drawn in the row or in the More menu; what
// each asks for is done at once.
class ToolbarControls {
public:
    // Built anew each frame, in the toolbar's own window. The display metrics, the Edit Mode state
    // and the reload label are read once, so measuring and drawing agree on them. The storage and
    // the two width ids must be taken here too: inside the menu's popup the same calls would
    // answer for the popup's window.
    ToolbarControls(PanelContext& context, CanvasToolbarState& state)
        : context_(context),
          state_(state),
          world_(context.world),
          ppp_(ImGui::GetIO().DisplayFramebufferScale.x > 0.0f ? ImGui::GetIO().DisplayFramebufferScale.x : 1.0f),
          metrics_(world_ ? world_->get_display_metrics() : context.model.prefs.display),
          blizzard_ui_(world_ && world_->blizzard_ui()),
          edit_mode_(world_ && lua::is_edit_mode_active(*world_)),
          reload_(world_ ? reload_label(world_->vm_generation(), world_->vm_reload_ms()) : reload_label(0, 0)),
          storage_(ImGui::GetStateStorage()),
          ui_scale_width_id_(ImGui::GetID("skv_canvas_toolbar_ui_scale_width")),
          zoom_width_id_(ImGui::GetID("skv_canvas_toolbar_zoom_width")) {}

    // The natural widths; the two groups' as they were last drawn.
    std::array<float, kToolbarItemCount> widths() const {
        // Each button is measured with the icon, label and style its own draw method uses, so a
        // change there must be made here as well. The status strip reports only its least width,
        // since the layout stretches it.
        std::array<float, kToolbarItemCount> widths{};
        const auto set = [&](ToolbarItem item, float width) { widths[static_cast<std::size_t>(item)] = width; };
        set(ToolbarItem::Resolution, kResolutionWidth);
        set(ToolbarItem::UiScale, storage_->GetFloat(ui_scale_width_id_, kUiScaleWidthGuess));
        set(ToolbarItem::Inspect, button_width(icons::kCrosshairSimple, "Inspect", toggle_style(state_.inspect_mode)));
        set(ToolbarItem::Anchors, button_width(kIconAnchors, "Anchors", toggle_style(state_.show_anchors)));
        set(ToolbarItem::EditMode, button_width(icons::kFrameCorners, "Edit Mode", toggle_style(edit_mode_)));
        set(ToolbarItem::Systems, button_width(icons::kStack, "Systems", toggle_style(false)));
        set(ToolbarItem::Status, kMinStatusWidth);
        const FontId label_font{FontFamily::Monospace, 11.0f};
        // The font the label is drawn in; 150 points stand in when there is none.
        ImFont* font = theme_font(label_font);
        set(ToolbarItem::ReloadLabel,
            font != nullptr ? font->CalcTextSizeA(label_font.size, FLT_MAX, 0.0f, reload_.c_str()).x : 150.0f);
        set(ToolbarItem::Zoom, storage_->GetFloat(zoom_width_id_, kZoomWidthGuess));
        set(ToolbarItem::Fit, button_width(kIconFit, "Fit", flat_style()));
        set(ToolbarItem::ActualPixels, button_width("", "1:1", flat_style()));
        set(ToolbarItem::More, std::max(button_width(kIconMore, "", more_style()), 26.0f));
        return widths;
    }

    // One control, `width` wide where it stretches (the status strip, and
    // every control in the menu).
    void draw(ToolbarItem item, float width, bool in_menu) {
        // Only the status strip and, in the menu, the buttons use `width`. In the row the buttons
        // pass 0 and keep their natural width, the one the fit was worked out with. The pickers,
        // the reload label and the zoom group aren't given it.
        switch (item) {
            case ToolbarItem::Resolution:
                show_resolution_picker(context_, state_.view, state_.recorded_display, "skv_resolution", ppp_);
                break;
            case ToolbarItem::UiScale:
                show_ui_scale_picker(context_, state_.ui_scale_edit, metrics_);
                remember_width(ui_scale_width_id_);
                break;
            case ToolbarItem::Inspect: inspect(width, in_menu); break;
            case ToolbarItem::Anchors: anchors(width, in_menu); break;
            case ToolbarItem::EditMode: edit_mode(width, in_menu); break;
            case ToolbarItem::Systems: systems(width, in_menu); break;
            case ToolbarItem::Status: show_canvas_status(state_, width); break;
            case ToolbarItem::ReloadLabel:
                themed_label({FontFamily::Monospace, 11.0f}, palette::kFaintText, reload_);
                break;
            case ToolbarItem::Zoom: zoom(); break;
            case ToolbarItem::Fit: fit(width, in_menu); break;
            case ToolbarItem::ActualPixels: actual_pixels(width, in_menu); break;
            case ToolbarItem::More: more(); break;
        }
    }

    // Call after the fit and before More is drawn, which reads the list for its tooltip and its
    // menu.
    void set_menu(std::vector<ToolbarItem> items) { menu_ = std::move(items); }

private:
    static constexpr float kResolutionWidth = 92.0f;
    // The two guesses serve until the group has been drawn once. If one is off, the row is laid
    // out with it in that frame and with the measured width in the next.
    static constexpr float kUiScaleWidthGuess = 200.0f;
    static constexpr float kZoomWidthGuess = 100.0f;
    static constexpr float kSameWidth = 0.01f;
    // The group just drawn, for the next frame's fit: kept in the row's
    // window, wherever it was drawn. A group measures its right edge less
    // its left, and where the fit places it from its own width (at the
    // end of the row) that difference can come out a bit in the last place
    // apart from one place to the next: kept as it came, it moved the
    // group by that bit every frame, and an idle window drew on and on. A
    // width that moved by less than a hundredth of a point is the same.
    void remember_width(ImGuiID id) const {
        const float measured = ImGui::GetItemRectSize().x;
        // The -1 for nothing kept yet is further from a real width than the tolerance, so the
        // first measurement is stored.
        const float kept = storage_->GetFloat(id, -1.0f);
        if (std::fabs(measured - kept) >= kSameWidth) storage_->SetFloat(id, measured);
    }

    // A click in the menu has done what it was for; the menu goes.
    static void close_menu_after(bool clicked, bool in_menu) {
        // The row's own controls pass false, since no popup is being drawn around them.
        if (clicked && in_menu) ImGui::CloseCurrentPopup();
    }

    void inspect(float width, bool in_menu) {
        const Response inspect = styled_button(icons::kCrosshairSimple, "Inspect", toggle_style(state_.inspect_mode),
                                               in_menu ? width : 0.0f);
        tooltip_on_hover(inspect,
                         "/fstack: hover a frame to see what's under the cursor, click it to inspect it (F12)");
        if (inspect.clicked) {
            // The window is handed the new value instead of being told to flip its own, so the two
            // can't end up opposite. The lambda holds a copy and doesn't depend on this object.
            const bool picking = state_.inspect_mode = !state_.inspect_mode;
            context_.intents.window_command([picking](App&, WindowState& window) { window.frame_picker = picking; });
        }
        close_menu_after(inspect.clicked, in_menu);
    }

    void anchors(float width, bool in_menu) {
        const Response anchors =
            styled_button(kIconAnchors, "Anchors", toggle_style(state_.show_anchors), in_menu ? width : 0.0f);
        tooltip_on_hover(anchors, "Draw each frame's SetPoint anchor");
        if (anchors.clicked) {
            // Changed at once for the canvas, while the preference is given the same value through
            // the intents.
            const bool shown = state_.show_anchors = !state_.show_anchors;
            context_.intents.edit_prefs([shown](UserPrefs& prefs) { prefs.show_setpoint_anchors = shown; });
        }
        close_menu_after(anchors.clicked, in_menu);
    }

    void edit_mode(float width, bool in_menu) {
        const Response edit =
            styled_button(icons::kFrameCorners, "Edit Mode", toggle_style(edit_mode_), in_menu ? width : 0.0f);
        tooltip_on_hover(edit, blizzard_ui_
                                   ? "Blizzard's own Edit Mode, with the layouts read from the install's WTF folder"
                                   : "Edit Mode (EditMode.Enter / EditMode.Exit for addons); Blizzard's own Edit "
                                     "Mode needs Blizzard's UI loaded");
        if (edit.clicked && world_) {
            // The button shows the new state from the next frame, when the constructor reads it
            // again.
            lua::toggle_edit_mode(*world_);
            context_.live->pump();
        }
        close_menu_after(edit.clicked, in_menu);
    }

    void systems(float width, bool in_menu) {
        // No close_menu_after in this one: opened from the menu, the systems popup lies on top of
        // it and would be closed along with it.
        const Response systems = systems_menu_button(blizzard_ui_, in_menu ? width : 0.0f);
        tooltip_on_hover(systems, blizzard_ui_ ? "Show and hide Edit Mode's systems: action bars 2-8, and each "
                                                 "system's Bar Visible or Visibility setting"
                                               : "Needs Blizzard's UI loaded (Settings > Game UI)");
        toggle_popup_on_click(kSystemsPopup, systems.clicked);
        // Applies to the next window begun, so it comes right before the popup and puts its corner
        // under the button's lower left.
        ImGui::SetNextWindowPos({systems.rect.min.x, systems.rect.max.y});
        show_systems_popup(context_, systems.rect.width());
        remember_popup_state(kSystemsPopup);
    }

    void zoom() {
        {
            // The enclosing block destroys the box before remember_width reads the last item's
            // size, so the width isn't taken while the box is still open.
            const FrameBox box({.fill = palette::kDeepest,
                                .stroke = palette::kBorder,
                                .rounding = 4.0f,
                                .left = 2.0f,
                                .right = 2.0f,
                                .top = 2.0f,
                                .bottom = 2.0f});
            ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {2.0f, 2.0f});
            show_zoom_buttons(state_.view);
            ImGui::PopStyleVar();
        }
        remember_width(zoom_width_id_);
    }

    DisplayPixels pixels() const { return display_pixels(metrics_.physical_width, metrics_.physical_height); }

    void fit(float width, bool in_menu) {
        const Response fit = styled_button(kIconFit, "Fit", flat_style(), in_menu ? width : 0.0f);
        tooltip_on_hover(fit, "Fit the game screen into the canvas");
        if (fit.clicked) fit_command(state_.view, pixels(), ppp_);
        close_menu_after(fit.clicked, in_menu);
    }

    void actual_pixels(float width, bool in_menu) {
        const Response actual = styled_button("", "1:1", flat_style(), in_menu ? width : 0.0f);
        tooltip_on_hover(actual, "Actual pixels (1 game px = 1 screen px)");
        if (actual.clicked) actual_pixels_command(state_.view, pixels(), ppp_);
        close_menu_after(actual.clicked, in_menu);
    }

    // The More button and its menu: the controls that gave way first, then
    // the debug actions.
    void more() {
        // widths() reports at least 26 for this button too; the two numbers must stay equal or the
        // fit reserves the wrong room.
        const Response more = styled_button(kIconMore, "", more_style(), 26.0f);
        tooltip_on_hover(more, menu_.empty() ? "More: debug actions"
                                             : "More: the controls that don't fit, and debug actions");
        toggle_popup_on_click(kMorePopup, more.clicked);
        ImGui::SetNextWindowPos({more.rect.min.x, more.rect.max.y});
        ImGui::SetNextWindowSizeConstraints({std::max(more.rect.width(), 240.0f), 0.0f}, {FLT_MAX, FLT_MAX});
        if (ImGui::BeginPopup(kMorePopup)) {
            close_popup_on_escape();
            if (!menu_.empty()) {
                ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {kItemSpacing, 6.0f});
                for (ToolbarItem item : menu_) {
                    ImGui::PushID(static_cast<int>(item));
                    // This calls draw from within draw, but one level deep only: the fit doesn't
                    // put More itself in the menu. The 240 matches the popup's least width and
                    // holds while its content region is still narrower.
                    draw(item, std::max(ImGui::GetContentRegionAvail().x, 240.0f), true);
                    ImGui::PopID();
                }
                ImGui::PopStyleVar();
                ImGui::Separator();
            }
            show_canvas_more_menu(context_);
            ImGui::EndPopup();
        }
        remember_popup_state(kMorePopup);
    }

    PanelContext& context_;
    CanvasToolbarState& state_;
    // Declared ahead of the fields whose initialisers read it, since members are initialised in
    // the order of declaration.
    lua::World* world_;
    float ppp_;
    DisplaySettings metrics_;
    bool blizzard_ui_;
    bool edit_mode_;
    std::string reload_;
    // The row window's storage: a group drawn in the menu still leaves its width where the next
    // frame's fit looks for it.
    ImGuiStorage* storage_;
    ImGuiID ui_scale_width_id_;
    ImGuiID zoom_width_id_;
    std::vector<ToolbarItem> menu_;
};

}  // namespace

void draw_canvas_toolbar(PanelContext& context, CanvasToolbarState& state) {
    ToolbarControls controls(context, state);
    const float full = std::floor(ImGui::GetContentRegionAvail().x);
    // The steps depend on each other: the controls give the widths, the widths give the fit, and
    // the menu must have its items before the loop draws More.
    const ToolbarFit fit = fit_canvas_toolbar(controls.widths(), full);
    controls.set_menu(fit.in_menu);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {kItemSpacing, 6.0f});
    // Places count from the row's start, so it is read before the first control moves the cursor.
    const float left = ImGui::GetCursorScreenPos().x;
    int row = 0;
    bool first = true;
    // Each control at the place the fit gave it: beside the one before on
    // its row, or first on the next.
    const auto go_to = [&](const ToolbarPlace& place) {
        // After a control the cursor is already on the next line, and SameLine takes it back up.
        // The x is then set outright, so a control that drew wider or narrower than measured
        // doesn't push the ones after it.
        if (!first && place.row == row) ImGui::SameLine(0.0f, 0.0f);
        row = place.row;
        first = false;
        ImGui::SetCursorScreenPos({left + place.x, ImGui::GetCursorScreenPos().y});
    };
    for (const ToolbarPlace& place : fit.shown) {
        // Drawn just before the toggle it belongs to. It goes through go_to as well, so the toggle
        // finds an item on its line to continue from.
        if (fit.divider && place.row == fit.divider->row && place.item == fit.divider->item) {
            go_to(*fit.divider);
            const ImVec2 at = ImGui::GetCursorScreenPos();
            ImGui::Dummy({1.0f, 16.0f});
            ImGui::GetWindowDrawList()->AddRectFilled(at, {at.x + 1.0f, at.y + 16.0f}, palette::kBorder.packed());
        }
        go_to(place);
        controls.draw(place.item, place.width, false);
    }
    ImGui::PopStyleVar();
}

}  // namespace skv
