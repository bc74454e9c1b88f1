#include "canvas/frame_details_panel.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "canvas/game_screen_lookups.h"
#include "dock/dock_views.h"
#include "skv/app/common/palette.h"
#include "skv/app/agent/acp.h"
#include "skv/app/agent/agent.h"
#include "skv/app/agent/agent_context.h"
#include "skv/app/common/texture_ref.h"
#include "skv/app/editor/editor_files.h"
#include "skv/app/editor/source_highlight.h"
#include "skv/app/model/app_views.h"
#include "skv/app/model/app.h"
#include "panel/window_state.h"
#include "panel/panel.h"
#include "theme/themed_widgets.h"
#include "theme/tooltips.h"
#include "skv/core/unicode_text.h"
#include "skv/core/utf8_path.h"
#include "skv/frame_engine/frame_store.h"
#include "skv/frame_engine/text_markup.h"
#include "skv/lua/world/world_operations.h"
#include "theme/icons.h"

namespace skv {

namespace {

constexpr Rgba kIdColour = palette::kAccentHovered;
constexpr Rgba kChipText = palette::kMutedText;
constexpr Rgba kChipFill = palette::kHovered;
constexpr Rgba kQuiet = palette::kFaintText;
constexpr Rgba kBright = palette::kText;
constexpr Rgba kSource = palette::kHyperlink;
constexpr Rgba kBody = rgb(0xCFC8BB);
constexpr Rgba kTexture = palette::kWarning;
constexpr Rgba kEventText = palette::kHyperlink;
// The chip fills are the premultiplied (11, 18, 21, 26) and (18, 16, 22, 26)
// written straight, as the toolkit blends.
constexpr Rgba kEventFill = {108, 177, 206, 26};
constexpr Rgba kScriptText = rgb(0xB7A0E0);
constexpr Rgba kScriptFill = {177, 157, 216, 26};

constexpr const char* kCloseIcon = "\xEE\x84\xAA";  // U+E12A
constexpr FrameStrata kStrataChoices[] = {FrameStrata::Background, FrameStrata::Low,    FrameStrata::Medium,
                                          FrameStrata::High,       FrameStrata::Dialog, FrameStrata::Fullscreen,
                                          FrameStrata::Tooltip};

ImU32 packed(Rgba colour) { return colour.packed(); }

// Pushes the theme's font for the scope when the theme is installed; the
// toolkit's default font stands in otherwise.
class FontScope {
public:
    explicit FontScope(FontId id) : font_(theme_font(id)) {
        if (font_) ImGui::PushFont(font_);
    }
    ~FontScope() {
        if (font_) ImGui::PopFont();
    }
    FontScope(const FontScope&) = delete;
    FontScope& operator=(const FontScope&) = delete;

private:
    ImFont* font_;
};

void text_in(FontId font, Rgba colour, std::string_view text) {
    const FontScope scope(font);
    ImGui::PushStyleColor(ImGuiCol_Text, packed(colour));
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopStyleColor();
}

FontId proportional(float size) { return {FontFamily::Proportional, size}; }

// A clickable label: true when it was clicked this frame.
bool link_label(FontId font, Rgba colour, std::string_view text, std::string_view hover) {
    text_in(font, colour, text);
    const bool hovered = ImGui::IsItemHovered();
    if (hovered && !hover.empty()) show_tooltip(hover);
    return hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left);
}

// A text on a rounded fill at the cursor, the item the size of the chip.
void chip(std::string_view text, FontId font, Rgba colour, Rgba fill, ImVec2 margin) {
    const FontScope scope(font);
    const ImVec2 size = ImGui::CalcTextSize(text.data(), text.data() + text.size());
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImVec2 outer = {size.x + 2 * margin.x, size.y + 2 * margin.y};
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->AddRectFilled(at, {at.x + outer.x, at.y + outer.y}, packed(fill), 3.0f);
    list->AddText({at.x + margin.x, at.y + margin.y}, packed(colour), text.data(), text.data() + text.size());
    ImGui::Dummy(outer);
}

// Chips in rows that wrap at the available width, 4 points apart.
void chip_row(const std::vector<std::string>& names, Rgba colour, Rgba fill) {
    if (names.empty()) {
        text_in(proportional(11.5f), kQuiet, "None");
        return;
    }
    const FontId font = proportional(11.0f);
    const ImVec2 margin = {6.0f, 2.0f};
    const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {4.0f, 4.0f});
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            const FontScope scope(font);
            const float width = ImGui::CalcTextSize(names[i].c_str()).x + 2 * margin.x;
            ImGui::SameLine();
            if (ImGui::GetCursorScreenPos().x + width > right) ImGui::NewLine();
        }
        chip(names[i], font, colour, fill, margin);
    }
    ImGui::PopStyleVar();
}

void section(std::string_view caption) {
    ImGui::Dummy({0.0f, 12.0f});
    section_label(caption);
    ImGui::Dummy({0.0f, 4.0f});
}

std::string agent_display_name(const App& app) {
    const AcpAgent* row = app.agent ? find_acp_agent(app.agent->agent_id) : nullptr;
    return row ? std::string(row->display_name) : std::string("Claude");
}

// Fields that share a row take equal parts of it; in a row too narrow for
// each to show `sample` whole, every field takes a line of its own.
class FieldRow {
public:
    FieldRow(int count, std::string_view sample) {
        const float spacing = ImGui::GetStyle().ItemSpacing.x;
        const float room = ImGui::GetContentRegionAvail().x;
        const float needed =
            ImGui::CalcTextSize(sample.data(), sample.data() + sample.size()).x + 2 * ImGui::GetStyle().FramePadding.x;
        width_ = (room - spacing * static_cast<float>(count - 1)) / static_cast<float>(count);
        stacked_ = width_ < needed;
        if (stacked_) width_ = room;
    }
    // Before each field.
    void next() {
        if (placed_++ > 0 && !stacked_) ImGui::SameLine();
        ImGui::SetNextItemWidth(width_);
    }

private:
    float width_ = 0;
    bool stacked_ = false;
    int placed_ = 0;
};

// Puts the next item beside the last one when `sample` fits whole in the
// rest of the line, else on a line of its own; sets its width to the room.
void beside_if_it_fits(std::string_view sample) {
    const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
    const float left = ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x;
    const float needed =
        ImGui::CalcTextSize(sample.data(), sample.data() + sample.size()).x + 2 * ImGui::GetStyle().FramePadding.x;
    if (right - left >= needed) ImGui::SameLine();
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x);
}

bool drag_float(const char* id, float& value, float speed, float min, float max, const char* format) {
    const ImGuiSliderFlags flags = min < max ? ImGuiSliderFlags_AlwaysClamp : ImGuiSliderFlags_None;
    return drag_or_type_scalar(id, ImGuiDataType_Float, &value, speed, min < max ? &min : nullptr,
                               min < max ? &max : nullptr, format, flags);
}

// WorldFrame is a root of the world's own, as UIParent is. The store files
// every root under UIParent, which its anchors name when they name nothing;
// the inspector shows the tree the frames were made in, where nothing holds
// the world.
constexpr std::string_view kWorldFrame = "WorldFrame";

const std::optional<std::string>& shown_parent(const FrameRecord& record) {
    static const std::optional<std::string> kNone;
    return record.name == kWorldFrame ? kNone : record.parent;
}

std::vector<const FrameRecord*> shown_children(const FrameLayoutDag& store, std::string_view name) {
    std::vector<const FrameRecord*> children = frame_children(store, name);
    std::erase_if(children, [](const FrameRecord* child) { return child->name == kWorldFrame; });
    return children;
}

// The header's lines; true when the ask button was clicked. A source that
// names a Lua or XML file and line is a link to it, as the Errors tab's are.
bool header(const App& app, const FrameRecord& record, std::optional<std::string>& pending,
            std::optional<ErrorLocation>& open_source) {
    text_in({FontFamily::PlexMonoMedium, 14.0f}, kIdColour, record.name);
    chip(frame_type_name(record.frame_type), proportional(11.0f), kChipText, kChipFill, {6.0f, 1.0f});
    if (const std::optional<std::string>& parent = shown_parent(record)) {
        ImGui::SameLine();
        text_in(proportional(11.5f), kQuiet, "in");
        ImGui::SameLine();
        if (link_label(proportional(11.5f), kBright, *parent, "Inspect the parent")) pending = *parent;
    }
    if (!record.source.empty()) {
        const std::vector<ErrorLocation> locations = find_error_locations(record.source);
        if (locations.empty()) {
            text_in(proportional(11.0f), kSource, record.source);
        } else if (link_label(proportional(11.0f), kSource, record.source,
                              fmt::format("Open {}:{} in the code view", locations.front().path,
                                          locations.front().line))) {
            open_source = locations.front();
        }
    }
    if (record.addon) text_in(proportional(11.5f), kQuiet, "Created by " + *record.addon);
    ButtonStyle style = primary_button_style();
    style.icon_font = proportional(14.0f);
    style.label_font = proportional(12.0f);
    style.height = 22.0f;
    const Response ask =
        styled_button(icons::kChatCircleDots, fmt::format("Ask {} about this frame", agent_display_name(app)), style, 0.0f);
    if (ask.hovered) {
        ImGui::SetTooltip("Puts what SKV knows about this frame in the Agent panel's message box, for your question");
    }
    if (record.text) text_in(proportional(11.0f), kBody, "\"" + strip_text_markup(*record.text) + "\"");
    if (record.texture) text_in(proportional(11.0f), kTexture, describe_texture_ref(*record.texture));
    return ask.clicked;
}

// The editable sections; true when a field changed.
bool edit_sections(const FrameRecord& record, InspectorEdit& edit) {
    bool changed = false;
    section("Visibility & stacking");
    changed |= styled_checkbox(edit.shown, "Shown").changed;
    ImGui::SameLine(0.0f, 6.0f);
    ImGui::SetNextItemWidth(96.0f);
    const std::string strata_name(frame_strata_name(edit.strata));
    if (ImGui::BeginCombo("##skv_inspector_strata", strata_name.c_str())) {
        for (FrameStrata choice : kStrataChoices) {
            const std::string name(frame_strata_name(choice));
            if (ImGui::Selectable(name.c_str(), choice == edit.strata) && choice != edit.strata) {
                edit.strata = choice;
                changed = true;
            }
        }
        ImGui::EndCombo();
    }
    beside_if_it_fits("Lvl 10000");
    const std::uint32_t level_min = 0;
    const std::uint32_t level_max = 4294967295u;
    changed |= drag_or_type_scalar("##level", ImGuiDataType_U32, &edit.level, 1.0f, &level_min, &level_max, "Lvl %u",
                                   ImGuiSliderFlags_AlwaysClamp);

    section("Size");
    FieldRow size_row(3, "W 1920.5");
    size_row.next();
    changed |= drag_float("##width", edit.width, 1.0f, 0.0f, 0.0f, "W %g");
    size_row.next();
    changed |= drag_float("##height", edit.height, 1.0f, 0.0f, 0.0f, "H %g");
    size_row.next();
    changed |= drag_float("##scale", edit.scale, 0.05f, kMinInspectorScale, kMaxInspectorScale, "× %.2f");

    section("SetPoint");
    if (record.anchors.empty()) {
        text_in(proportional(11.5f), kQuiet, "No anchors.");
        return changed;
    }
    for (const Anchor& anchor : record.anchors) text_in(proportional(11.0f), kBody, format_anchor(anchor));
    FieldRow offset_row(2, "x -1920.5");
    offset_row.next();
    changed |= drag_float("##x", edit.x, 1.0f, 0.0f, 0.0f, "x %g");
    offset_row.next();
    changed |= drag_float("##y", edit.y, 1.0f, 0.0f, 0.0f, "y %g");
    return changed;
}

void children_section(const FrameLayoutDag& store, const FrameRecord& record, std::optional<std::string>& pending) {
    section("Children");
    const std::vector<const FrameRecord*> children = shown_children(store, record.name);
    if (children.empty()) {
        text_in(proportional(11.5f), kQuiet, "None");
        return;
    }
    const std::vector<RegionRow> rows = inspector_region_rows(children);
    for (const RegionRow& row : rows) {
        if (link_label(proportional(11.5f), kBright, row.first + "  ", row.second)) pending = row.first;
    }
}

std::optional<ScreenRect> solved_rect_of(const LayoutResult& layout, std::string_view id) {
    const auto found = layout.rects.find(id);
    if (found == layout.rects.end()) return std::nullopt;
    const LayoutRect& r = found->second;
    return ScreenRect{r.left, r.top, r.width, r.height};
}

}  // namespace

InspectorEdit inspector_edit_of(const FrameLayoutDag& store, const FrameRecord& record, const LayoutResult& layout) {
    InspectorEdit edit;
    edit.shown = record.shown;
    // A texture or font string is stacked with the frame it belongs to, as
    // the canvas's hover tag says; its own copy of a level means nothing.
    const FrameRecord& owner = owning_frame(store, record);
    edit.strata = owner.strata;
    edit.level = owner.level;
    edit.width = record.width;
    edit.height = record.height;
    // A frame sized by its anchors has no size of its own: it measures what
    // the layout made of it.
    if (const auto solved = layout.rects.find(record.name); solved != layout.rects.end()) {
        const float scale = solved->second.scale != 0.0f ? solved->second.scale : 1.0f;
        if (record.width == 0.0f) edit.width = solved->second.width / scale;
        if (record.height == 0.0f) edit.height = solved->second.height / scale;
    }
    edit.scale = record.scale;
    // Plus 0: an offset of minus zero (a point placed on its target by
    // the game's XML) reads as 0, as the anchor's line does.
    if (!record.anchors.empty()) {
        edit.x = record.anchors.front().x + 0.0f;
        edit.y = record.anchors.front().y + 0.0f;
    }
    return edit;
}

InspectorEdit clamped_inspector_edit(InspectorEdit edit) {
    edit.scale = std::isnan(edit.scale) ? 1.0f : std::clamp(edit.scale, kMinInspectorScale, kMaxInspectorScale);
    return edit;
}

std::string solved_rect_text(const LayoutResult& layout, std::string_view frame_id) {
    const std::optional<ScreenRect> rect = solved_rect_of(layout, frame_id);
    if (!rect) return "Not on screen.";
    // Whole units, ties to even, as the default rounding mode rounds; adding
    // 0 makes a negative zero plain 0.
    auto whole = [](float value) { return std::nearbyint(value) + 0.0f; };
    return fmt::format("{:.0f}, {:.0f}   {:.0f} × {:.0f}", whole(rect->left), whole(rect->top), whole(rect->width),
                       whole(rect->height));
}

void send_frame_to_agent(PanelContext& context, const std::string& frame_id, const LayoutResult& last_layout) {
    const FrameLayoutDag& store = context.model.frames;
    const FrameRecord* record = store.find(frame_id);
    if (!record) return;
    std::optional<std::string> texture;
    if (record->texture) texture = describe_texture_ref(*record->texture);
    std::vector<std::string> children;
    for (const FrameRecord* child : shown_children(store, frame_id)) children.push_back(child->name);
    std::string description =
        describe_frame_for_agent(*record, solved_rect_of(last_layout, frame_id), texture, children);
    context.intents.show_side_tab(SidePanelTab::Agent);
    context.intents.window_command([description = std::move(description)](App&, WindowState& window) {
        window.agent_message_box.add(description);
    });
}

void show_frame_inspector(PanelContext& context, const LayoutResult& last_layout) {
    const App& app = context.model;
    if (section_heading("Inspector", kCloseIcon, "Close the inspector")) {
        context.intents.edit_prefs([](UserPrefs& prefs) { prefs.inspector_open = false; });
    }
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {12.0f, 8.0f});
    const bool body =
        ImGui::BeginChild("##inspector_body", {0.0f, 0.0f}, false, ImGuiWindowFlags_AlwaysUseWindowPadding);
    ImGui::PopStyleVar();
    if (!body) {
        ImGui::EndChild();
        return;
    }
    const FrameRecord* found = app.frames.find(context.window.selected_frame);
    if (!found) {
        ImGui::PushTextWrapPos(0.0f);
        text_in(proportional(11.5f), kQuiet,
                "Select a frame in the frame tree, or turn on Inspect (F12) and click one on the canvas.");
        ImGui::PopTextWrapPos();
        ImGui::EndChild();
        return;
    }
    // A copy: the actions below change the store.
    const FrameRecord record = *found;
    std::optional<std::string> pending;
    std::optional<ErrorLocation> open_source;
    const bool ask = header(app, record, pending, open_source);
    const InspectorEdit shown = inspector_edit_of(app.frames, record, last_layout);
    InspectorEdit edit = shown;
    const bool changed = edit_sections(record, edit);
    section("Solved rect");
    text_in(proportional(11.5f), kBright, solved_rect_text(last_layout, record.name));
    section("Events");
    chip_row(record.events, kEventText, kEventFill);
    section("Scripts");
    chip_row(record.scripts, kScriptText, kScriptFill);
    children_section(app.frames, record, pending);
    ImGui::EndChild();

    if (changed && context.world) {
        InspectorEdit e = clamped_inspector_edit(edit);
        // What was shown from the owning frame or the layout stays the
        // frame's own unless the developer changed it.
        if (e.strata == shown.strata && e.level == shown.level) {
            e.strata = record.strata;
            e.level = record.level;
        }
        if (e.width == shown.width) e.width = record.width;
        if (e.height == shown.height) e.height = record.height;
        lua::apply_inspector_edit(*context.world, record.name, e.width, e.height, e.scale,
                                  static_cast<std::uint8_t>(e.strata), e.level, e.shown, e.x, e.y,
                                  context.live->frames());
    }
    if (pending) context.intents.select_frame(*pending);
    if (ask) send_frame_to_agent(context, record.name, last_layout);
    if (open_source) {
        context.intents.window_command([location = std::move(*open_source)](App& model, WindowState& window) {
            const std::filesystem::path file =
                dock::workspace_file_of_location(location.path, path_from_utf8(model.workspace_path));
            show_file_line_in_code_view(code_view_host(model), window.editor, file, location.line);
        });
    }
}

}  // namespace skv

namespace skv {

namespace {

class InspectorPanel final : public Panel {
public:
    InspectorPanel() { look_.place = PanelPlace::Inspector; }

    const PanelLook& look() const override { return look_; }
    void draw(PanelContext& context) override {
        // Read where it lies: a copy would be every shown frame's rectangle,
        // every drawn frame.
        static const LayoutResult kNoLayout;
        show_frame_inspector(context, context.shown_layout != nullptr ? *context.shown_layout : kNoLayout);
    }

private:
    PanelLook look_;
};

}  // namespace

std::unique_ptr<Panel> make_inspector_panel(App&) { return std::make_unique<InspectorPanel>(); }

}  // namespace skv
