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


constexpr float kItemSpacing = 10.0f;
constexpr float kMinStatusWidth = 140.0f;
constexpr std::size_t kAnchorErrorsListed = 20;
constexpr std::size_t kReloadLabelWidth = 22;
constexpr float kSystemsListHeight = 460.0f;

// Icons of the theme's icon font, as UTF-8.
constexpr std::string_view kIconAnchors = "\xEE\x97\x98";   // U+E5D8
constexpr std::string_view kIconFit = "\xEE\x87\x90";       // U+E1D0
constexpr std::string_view kIconMore = "\xEE\x87\xBE";      // U+E1FE
constexpr std::string_view kIconLog = "\xEE\x83\xB2";       // U+E0F2

constexpr const char* kSystemsPopup = "skv_canvas_systems_menu";
constexpr const char* kMorePopup = "skv_canvas_more_menu";

constexpr const char* kPlayAnimationGroups =
    "local n = 0 for _, ag in ipairs(__SKV_ANIM_GROUPS) do ag:Play() n = n + 1 end return n";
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
    if (response.hovered) ImGui::SetTooltip("%s", text);
}

void same_line() { ImGui::SameLine(0.0f, kItemSpacing); }

// What is left of the row beside the control before.
float width_beside_last_item() {
    const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
    return right - (ImGui::GetItemRectMax().x + kItemSpacing);
}

// Beside the control before, or at the start of a new row when a control
// that wide does not fit in what is left of this one.
void same_line_or_wrap(float width) {
    if (width <= width_beside_last_item()) same_line();
}

// The width `styled_button` gives the button.
float button_width(std::string_view icon, std::string_view label, const ButtonStyle& style) {
    const Vec2 content = text_job_size(icon_label_job(icon, style.icon_font, label, style.label_font, style.text));
    return std::max(styled_button_width(content.x, style.padding, 0.0f), 1.0f);
}

Response menu_item_button(std::string_view icon, std::string_view label) {
    ButtonStyle style = subtle_button_style();
    style.height = 24.0f;
    style.text = palette::kText;
    return styled_button(icon, label, style, ImGui::GetContentRegionAvail().x);
}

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
    ImGui::Dummy({std::max(width, 1.0f), 22.0f});
    const bool hovered = ImGui::IsItemHovered();
    const ImVec2 max = {min.x + width, min.y + 22.0f};
    ImDrawList* painter = ImGui::GetWindowDrawList();
    painter->AddRectFilled(min, max, palette::kDeepest.packed(), 3.0f);
    painter->AddRect(min, max, palette::kBorder.packed(), 3.0f);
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
    const std::string shown = text ? elide_text_to_width(*text, std::floor(right - (min.x + 7.0f)), FontId{FontFamily::Monospace, 11.0f}) : "hover a frame";
    const float text_height = ImGui::CalcTextSize(shown.c_str()).y;
    painter->PushClipRect({min.x + 7.0f, min.y}, {right, max.y}, true);
    painter->AddText({min.x + 7.0f, min.y + (22.0f - text_height) / 2.0f}, colour.packed(), shown.c_str());
    painter->PopClipRect();
    ImGui::PopFont();
    if (hovered) {
        if (auto hover = canvas_status_hover(text, state.show_anchors, errors)) {
            ImGui::SetTooltip("%s", hover->c_str());
        }
    }
}

void show_systems_popup(PanelContext& context, float button_width) {
    EditModeRequests requests;
    ImGui::SetNextWindowSizeConstraints({std::max(button_width, 400.0f), 0.0f}, {400.0f, FLT_MAX});
    if (!ImGui::BeginPopup(kSystemsPopup)) return;
    std::optional<lua::EditModeSystems> systems = context.world ? lua::edit_mode_systems(*context.world) : std::nullopt;
    if (!systems) {
        themed_label({FontFamily::Proportional, 11.5f}, palette::kFaintText, "Blizzard's Edit Mode hasn't loaded its layouts.");
    } else {
        std::stable_sort(systems->systems.begin(), systems->systems.end(),
                         [](const auto& a, const auto& b) { return a.name < b.name; });
        themed_label({FontFamily::Proportional, 11.5f}, palette::kMutedText, "Layout: " + systems->layout_name);
        std::optional<std::string> reason;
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
        const float height = storage->GetFloat(rows_height, 24.0f * static_cast<float>(systems->systems.size()));
        ImGui::BeginChild("##systems", {0.0f, std::clamp(height, 1.0f, kSystemsListHeight)});
        show_edit_mode_system_rows(systems->systems, reason.has_value(), requests);
        const float drawn = ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y;
        ImGui::EndChild();
        storage->SetFloat(rows_height, drawn);
    }
    ImGui::EndPopup();
    perform_edit_mode_requests(context, requests);
}

void show_canvas_more_menu(PanelContext& context, float button_width) {
    ImGui::SetNextWindowSizeConstraints({std::max(button_width, 240.0f), 0.0f}, {FLT_MAX, FLT_MAX});
    if (!ImGui::BeginPopup(kMorePopup)) return;
    lua::World* world = context.world;
    LiveWorld& live = *context.live;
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
        DisplaySettings next = context.model.prefs.display;
        next.ui_scale = pixel_perfect_scale(next.physical_height);
        apply_display_settings(context, next);
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

}  // namespace

std::string reload_label(std::uint64_t vm_generation, double vm_reload_ms) {
    const std::string text =
        vm_generation >= 2 ? fmt::format("last reload {:.1f} ms", vm_reload_ms) : std::string("no reload yet");
    return fmt::format("{:>{}}", text, kReloadLabelWidth);
}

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

StatusStripPlace status_strip_place(float available, float full, float remembered_right) {
    if (available < kMinStatusWidth) available = full;
    const float beside = std::floor(available - remembered_right - kItemSpacing);
    if (beside >= kMinStatusWidth) return {beside, false};
    return {std::floor(available), true};
}

std::vector<std::string> more_menu_labels(std::size_t settings_categories) {
    std::vector<std::string> labels = {"Play AnimationGroups", "Call an unimplemented API", "Emit C_SKV.Log()"};
    if (settings_categories > 0) labels.emplace_back("Open addon settings");
    labels.emplace_back("Pixel-perfect UI scale");
    return labels;
}

void play_animation_groups(PanelContext& context) {
    if (context.world == nullptr) return;
    LiveWorld& live = *context.live;
    auto played = lua::run_lua_text(context.world->vm(), kPlayAnimationGroups, "SKV_Toolbar", 1);
    if (!played) {
        live.log(kLuaErrorLine, "Playing the AnimationGroups failed: " + played.error().text());
    } else {
        const JsonValue& n = played->front();
        const double count = n.is_number() ? n.as_number() : 0.0;
        live.log(kEngineLine, fmt::format("Started {} AnimationGroup(s).", count));
    }
    live.pump();
}

void open_addon_settings(PanelContext& context, const std::string& category) {
    if (context.world == nullptr) return;
    LiveWorld& live = *context.live;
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

Response systems_menu_button(bool enabled) {
    ImGui::BeginDisabled(!enabled);
    const Response response = styled_button(icons::kStack, "Systems", toggle_style(false), 0.0f);
    ImGui::EndDisabled();
    Response shown = response;
    shown.hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled);
    if (!enabled) shown.clicked = false;
    return shown;
}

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
        if (ImGui::Selectable(row.name.c_str(), false, 0, ImGui::CalcTextSize(row.name.c_str())) && row.frame) {
            requests.inspect = *row.frame;
        }
        ImGui::PopFont();
        if (ImGui::IsItemHovered()) {
            ImGui::SetTooltip("%s", row.shown ? "Shown. Click to inspect it" : "Hidden. Click to inspect it");
        }
        if (row.bar_enabled) {
            ImGui::SameLine(std::max(ImGui::GetContentRegionMax().x - 20.0f, 0.0f));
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
                const bool selected = row.visibility->value && *row.visibility->value == option.value;
                ButtonStyle style = toggle_style(selected);
                style.height = 20.0f;
                style.label_font = {FontFamily::Proportional, 11.0f};
                // The line wraps: an option that no longer fits beside the
                // one before starts the next line, under the indent.
                const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
                if (button_width("", option.text, style) <= right - (ImGui::GetItemRectMax().x + 4.0f)) {
                    ImGui::SameLine(0.0f, 4.0f);
                }
                ImGui::PushID(static_cast<int>(option.value));
                if (styled_button("", option.text, style, 0.0f).clicked && !selected && !locked) {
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

void perform_edit_mode_requests(PanelContext& context, const EditModeRequests& requests) {
    lua::World* world = context.world;
    if (world != nullptr && requests.bar_toggle) {
        const EditModeBarToggle& toggle = *requests.bar_toggle;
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

void draw_canvas_toolbar(PanelContext& context, CanvasToolbarState& state) {
    const float ppp = ImGui::GetIO().DisplayFramebufferScale.x > 0.0f ? ImGui::GetIO().DisplayFramebufferScale.x : 1.0f;
    lua::World* world = context.world;
    const DisplaySettings metrics = world ? world->get_display_metrics() : context.model.prefs.display;
    const float full = ImGui::GetContentRegionAvail().x;
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {kItemSpacing, 6.0f});

    show_resolution_picker(context, state.view, state.recorded_display, "skv_resolution", ppp);
    same_line();
    show_ui_scale_picker(context, state.ui_scale_edit, metrics);
    same_line_or_wrap(1.0f);
    const ImVec2 divider = ImGui::GetCursorScreenPos();
    ImGui::Dummy({1.0f, 16.0f});
    ImGui::GetWindowDrawList()->AddRectFilled(divider, {divider.x + 1.0f, divider.y + 16.0f},
                                              palette::kBorder.packed());

    const ButtonStyle inspect_style = toggle_style(state.inspect_mode);
    same_line_or_wrap(button_width(icons::kCrosshairSimple, "Inspect", inspect_style));
    Response inspect = styled_button(icons::kCrosshairSimple, "Inspect", inspect_style, 0.0f);
    tooltip_on_hover(inspect, "/fstack: hover a frame to see what's under the cursor, click it to inspect it (F12)");
    if (inspect.clicked) {
        const bool picking = state.inspect_mode = !state.inspect_mode;
        context.intents.window_command([picking](App&, WindowState& window) { window.frame_picker = picking; });
    }
    const ButtonStyle anchors_style = toggle_style(state.show_anchors);
    same_line_or_wrap(button_width(kIconAnchors, "Anchors", anchors_style));
    Response anchors = styled_button(kIconAnchors, "Anchors", anchors_style, 0.0f);
    tooltip_on_hover(anchors, "Draw each frame's SetPoint anchor");
    if (anchors.clicked) {
        const bool shown = state.show_anchors = !state.show_anchors;
        context.intents.edit_prefs([shown](UserPrefs& prefs) { prefs.show_setpoint_anchors = shown; });
    }
    const bool blizzard_ui = world && world->blizzard_ui();
    const bool edit_mode = world && lua::is_edit_mode_active(*world);
    const ButtonStyle edit_style = toggle_style(edit_mode);
    same_line_or_wrap(button_width(icons::kFrameCorners, "Edit Mode", edit_style));
    Response edit = styled_button(icons::kFrameCorners, "Edit Mode", edit_style, 0.0f);
    tooltip_on_hover(edit, blizzard_ui ? "Blizzard's own Edit Mode, with the layouts read from the install's WTF folder"
                                       : "Edit Mode (EditMode.Enter / EditMode.Exit for addons); Blizzard's own Edit "
                                         "Mode needs Blizzard's UI loaded");
    if (edit.clicked && world) {
        lua::toggle_edit_mode(*world);
        context.live->pump();
    }
    same_line_or_wrap(button_width(icons::kStack, "Systems", toggle_style(false)));
    const Response systems = systems_menu_button(blizzard_ui);
    tooltip_on_hover(systems, blizzard_ui ? "Show and hide Edit Mode's systems: action bars 2-8, and each system's Bar "
                                            "Visible or Visibility setting"
                                          : "Needs Blizzard's UI loaded (Settings > Game UI)");
    toggle_popup_on_click(kSystemsPopup, systems.clicked);
    ImGui::SetNextWindowPos({systems.rect.min.x, systems.rect.max.y});
    show_systems_popup(context, systems.rect.width());
    remember_popup_state(kSystemsPopup);

    // The right part's width is known only once drawn: last frame's
    // reserves its room.
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID right_id = ImGui::GetID("skv_canvas_toolbar_right");
    const float remembered = storage->GetFloat(right_id, 0.0f);
    float available = width_beside_last_item();
    if (available < kMinStatusWidth) {
        available = full;
    } else {
        same_line();
    }
    const StatusStripPlace place = status_strip_place(available, full, remembered);
    show_canvas_status(state, place.width);
    if (place.right_part_wraps) {
        // The space alone, without the spacing after it, so that the right
        // part ends at the new row's right edge.
        const float space = std::round(std::max(std::floor(full - remembered), 0.0f) * 32.0f) / 32.0f;
        ImGui::Dummy({space, 1.0f});
        ImGui::SameLine(0.0f, 0.0f);
    } else {
        same_line();
    }

    const float label_left = ImGui::GetCursorScreenPos().x;
    const std::string reload = world ? reload_label(world->vm_generation(), world->vm_reload_ms()) : reload_label(0, 0);
    themed_label({FontFamily::Monospace, 11.0f}, palette::kFaintText, reload);
    same_line();
    {
        const FrameBox zoom({.fill = palette::kDeepest,
                             .stroke = palette::kBorder,
                             .rounding = 4.0f,
                             .left = 2.0f,
                             .right = 2.0f,
                             .top = 2.0f,
                             .bottom = 2.0f});
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {2.0f, 2.0f});
        show_zoom_buttons(state.view);
        ImGui::PopStyleVar();
    }
    same_line();
    const DisplayPixels pixels = display_pixels(metrics.physical_width, metrics.physical_height);
    Response fit = styled_button(kIconFit, "Fit", flat_style(), 0.0f);
    tooltip_on_hover(fit, "Fit the game screen into the canvas");
    if (fit.clicked) fit_command(state.view, pixels, ppp);
    same_line();
    Response actual = styled_button("", "1:1", flat_style(), 0.0f);
    tooltip_on_hover(actual, "Actual pixels (1 game px = 1 screen px)");
    if (actual.clicked) actual_pixels_command(state.view, pixels, ppp);
    same_line();
    const Response more = styled_button(kIconMore, "", more_style(), 26.0f);
    tooltip_on_hover(more, "More: debug actions");
    toggle_popup_on_click(kMorePopup, more.clicked);
    ImGui::SetNextWindowPos({more.rect.min.x, more.rect.max.y});
    show_canvas_more_menu(context, more.rect.width());
    remember_popup_state(kMorePopup);
    storage->SetFloat(right_id, std::max(more.rect.max.x - label_left, 0.0f));
    ImGui::PopStyleVar();
}

}  // namespace skv
