#include "theme/theme.h"

#include <imgui.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

namespace skv {

namespace {

// Latin with its extensions, Greek, Cyrillic, punctuation, currency, arrows,
// mathematical operators, box drawing and shapes: what the Plex and Saira
// faces cover and the panels write. Missing glyphs are simply not baked.
// U+FFFD stands where an addon printed bytes that aren't UTF-8; without it
// the toolkit would draw its fallback '?', which reads as a real character.
constexpr ImWchar kTextRanges[] = {
    0x0020, 0x024F, 0x0370, 0x03FF, 0x0400, 0x04FF, 0x2000, 0x206F, 0x20A0, 0x20CF,
    0x2100, 0x214F, 0x2190, 0x21FF, 0x2200, 0x22FF, 0x2500, 0x257F, 0x25A0, 0x25FF, 0xFFFD, 0xFFFD, 0,
};
// Phosphor keeps its icons in the private use area.
constexpr ImWchar kIconRanges[] = {0xE000, 0xF8FF, 0};

ImVec4 to_vec4(Rgba c) { return ImVec4(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f); }

std::string font_config_name(FontFamily family, float size) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s@%g", std::string(font_family_name(family)).c_str(), size);
    return buffer;
}

void add_family_font(ImFontAtlas& atlas, const FontDefinitions& definitions, const FontFamilyDefinition& family,
                     float size) {
    const std::string name = font_config_name(family.family, size);
    bool first = true;
    for (std::string_view face : family.faces) {
        std::span<const unsigned char> bytes = font_face_bytes(font_face_file(definitions, face));
        if (bytes.empty()) continue;
        const bool icons = face.starts_with("phosphor");
        ImFontConfig config;
        config.FontDataOwnedByAtlas = false;
        config.MergeMode = !first;
        // One copy per glyph, snapped to whole pixels: with a copy of the icon
        // set per font, sub-pixel copies would double the atlas past 2048 x 2048.
        config.OversampleH = 1;
        config.OversampleV = 1;
        config.PixelSnapH = true;
        std::snprintf(config.Name, sizeof config.Name, "%s", name.c_str());
        // The rasteriser only reads the bytes; the atlas doesn't own them.
        atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(bytes.data()), static_cast<int>(bytes.size()), size,
                                   &config, icons ? kIconRanges : kTextRanges);
        first = false;
    }
    if (family.toolkit_default) {
        ImFontConfig config;
        config.MergeMode = !first;
        config.SizePixels = size;
        std::snprintf(config.Name, sizeof config.Name, "%s", name.c_str());
        atlas.AddFontDefault(&config);
    }
}

}  // namespace

void add_theme_fonts(ImFontAtlas& atlas) {
    atlas.Clear();
    const FontDefinitions definitions = font_definitions();
    for (const FontFamilyDefinition& family : definitions.families) {
        for (float size : family.sizes) add_family_font(atlas, definitions, family, size);
    }
}

void setup_theme(ImGuiContext* context) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(context);
    ImGuiIO& io = ImGui::GetIO();

    if (io.Fonts->ConfigData.empty()) add_theme_fonts(*io.Fonts);
    io.FontDefault = theme_font(text_style_font(ThemeTextStyle::Body));

    ImGuiStyle style;
    ImGui::StyleColorsDark(&style);
    style.ItemSpacing = ImVec2(6, 6);
    style.FramePadding = ImVec2(8, 3);
    style.WindowRounding = 6;
    style.WindowBorderSize = 1;
    style.ChildRounding = 3;
    style.PopupRounding = 4;
    style.PopupBorderSize = 1;
    style.FrameRounding = 3;
    style.FrameBorderSize = 1;
    style.GrabRounding = 3;
    style.TabRounding = 3;
    style.ScrollbarRounding = 3;

    ImVec4* c = style.Colors;
    c[ImGuiCol_Text] = to_vec4(palette::kText);
    c[ImGuiCol_TextDisabled] = to_vec4(palette::kMutedText);
    c[ImGuiCol_WindowBg] = to_vec4(palette::kPanel);
    c[ImGuiCol_ChildBg] = to_vec4(palette::kPanel);
    c[ImGuiCol_PopupBg] = to_vec4(palette::kPanel);
    // One border colour serves windows and widgets alike; the widgets' own
    // border is the one seen most.
    c[ImGuiCol_Border] = to_vec4(palette::kBorder);
    c[ImGuiCol_BorderShadow] = to_vec4(palette::kTransparent);
    c[ImGuiCol_FrameBg] = to_vec4(palette::kFaint);
    c[ImGuiCol_FrameBgHovered] = to_vec4(palette::kHovered);
    c[ImGuiCol_FrameBgActive] = to_vec4(palette::kBorder);
    c[ImGuiCol_TitleBg] = to_vec4(palette::kPanel);
    c[ImGuiCol_TitleBgActive] = to_vec4(palette::kPanel);
    c[ImGuiCol_TitleBgCollapsed] = to_vec4(palette::kPanel);
    c[ImGuiCol_MenuBarBg] = to_vec4(palette::kPanel);
    c[ImGuiCol_ScrollbarBg] = to_vec4(palette::kDeepest);
    c[ImGuiCol_ScrollbarGrab] = to_vec4(palette::kBorder);
    c[ImGuiCol_ScrollbarGrabHovered] = to_vec4(palette::kStrongBorder);
    c[ImGuiCol_ScrollbarGrabActive] = to_vec4(palette::kStrongBorder);
    c[ImGuiCol_CheckMark] = to_vec4(palette::kAccent);
    c[ImGuiCol_SliderGrab] = to_vec4(palette::kAccent);
    c[ImGuiCol_SliderGrabActive] = to_vec4(palette::kAccentHovered);
    c[ImGuiCol_Button] = to_vec4(palette::kFaint);
    c[ImGuiCol_ButtonHovered] = to_vec4(palette::kHovered);
    c[ImGuiCol_ButtonActive] = to_vec4(palette::kBorder);
    c[ImGuiCol_Header] = to_vec4(palette::kHovered);
    c[ImGuiCol_HeaderHovered] = to_vec4(palette::kHovered);
    c[ImGuiCol_HeaderActive] = to_vec4(palette::kBorder);
    c[ImGuiCol_Separator] = to_vec4(palette::kBorder);
    c[ImGuiCol_SeparatorHovered] = to_vec4(palette::kStrongBorder);
    c[ImGuiCol_SeparatorActive] = to_vec4(palette::kAccent);
    c[ImGuiCol_ResizeGrip] = to_vec4(palette::kBorder);
    c[ImGuiCol_ResizeGripHovered] = to_vec4(palette::kStrongBorder);
    c[ImGuiCol_ResizeGripActive] = to_vec4(palette::kAccent);
    c[ImGuiCol_Tab] = to_vec4(palette::kFaint);
    c[ImGuiCol_TabHovered] = to_vec4(palette::kHovered);
    c[ImGuiCol_TabActive] = to_vec4(palette::kBorder);
    c[ImGuiCol_TabUnfocused] = to_vec4(palette::kFaint);
    c[ImGuiCol_TabUnfocusedActive] = to_vec4(palette::kHovered);
    c[ImGuiCol_TableHeaderBg] = to_vec4(palette::kFaint);
    c[ImGuiCol_TableBorderStrong] = to_vec4(palette::kStrongBorder);
    c[ImGuiCol_TableBorderLight] = to_vec4(palette::kBorder);
    c[ImGuiCol_TableRowBg] = to_vec4(palette::kTransparent);
    c[ImGuiCol_TableRowBgAlt] = to_vec4(palette::kFaint);
    c[ImGuiCol_TextSelectedBg] = to_vec4(palette::kSelection);
    c[ImGuiCol_DragDropTarget] = to_vec4(palette::kAccent);
    c[ImGuiCol_NavHighlight] = to_vec4(palette::kAccent);
    ImGui::GetStyle() = style;

    ImGui::SetCurrentContext(previous);
}

ImFont* theme_font(FontId id) {
    if (ImGui::GetCurrentContext() == nullptr) return nullptr;
    const std::string prefix = std::string(font_family_name(id.family)) + "@";
    // The atlas's configurations name their fonts before the atlas is built,
    // when the fonts themselves don't know their configuration yet.
    ImFont* best = nullptr;
    float best_distance = 0;
    for (const ImFontConfig& config : ImGui::GetIO().Fonts->ConfigData) {
        if (config.MergeMode || config.DstFont == nullptr || !std::string_view(config.Name).starts_with(prefix)) continue;
        const float distance = std::fabs(config.SizePixels - id.size);
        if (best == nullptr || distance < best_distance) {
            best = config.DstFont;
            best_distance = distance;
        }
    }
    return best;
}

}  // namespace skv
