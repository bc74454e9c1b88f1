/*
 * Draws the theme's buttons, switches, segmented controls, headings, labels and text field with
 * the toolkit, and adds a dot grid and a popup toggle. Most text goes through a TextJob, whose
 * sections are measured by one function and painted by another; the two must step through letters
 * alike or centring drifts. Buttons and switches first place an invisible button for input, read
 * its hover state and rectangle, then paint over that rectangle if it is visible. Segmented
 * controls work out a width per segment and share one drawing routine built on styled_button.
 * Measuring text already needs a current toolkit context, since the font comes from it.
 */
#include "theme/themed_widgets.h"
#include "theme/label_elide.h"

#include <imgui.h>
// For the toolkit's UTF-8 decoder, so text is measured as it draws it.
#include <imgui_internal.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cmath>

namespace skv {

namespace {

constexpr float kSegmentRowHeight = 30;   // the frame of a segmented control, border and margin included
constexpr float kSegmentFrameInset = 3;   // margin 2 inside a 1-point border
constexpr float kSegmentGap = 2;
constexpr float kSegmentPadding = 9;
// What a segment narrowed to fit its row keeps of its padding on each side.
constexpr float kLeastSegmentPadding = 3;
// Upper bound of 1,048,576 dots; a grid with more is not painted at all.
constexpr std::size_t kMaxGridDots = std::size_t{1} << 20;
constexpr std::size_t kDotsPerBatch = 8192;  // 4 vertices each, inside 16-bit indices

ImVec2 iv(Vec2 v) { return ImVec2(v.x, v.y); }
Vec2 vv(ImVec2 v) { return {v.x, v.y}; }

// Falls back to the toolkit's current font when the theme has none for the id. Callers scale by
// the wanted size over the font's own, so the text comes out at the right size either way.
ImFont* font_for(FontId id) {
    ImFont* font = theme_font(id);
    return font != nullptr ? font : ImGui::GetFont();
}

Rect last_item_rect() { return {vv(ImGui::GetItemRectMin()), vv(ImGui::GetItemRectMax())}; }

// Adds up the letters' advances as paint_section does, so a change to one needs the same change in
// the other. The height is the font size, whatever the glyphs' own heights.
Vec2 section_size(const TextSection& section) {
    ImFont* font = font_for(section.font);
    // Fonts are baked at a few sizes and the nearest is taken: one baked at 12 and asked for at
    // 11.5 is scaled by about 0.96.
    const float scale = section.font.size / font->FontSize;
    float width = 0;
    std::size_t letters = 0;
    const char* s = section.text.data();
    const char* end = s + section.text.size();
    while (s < end) {
        unsigned int c = 0;
        s += ImTextCharFromUtf8(&c, s, end);
        width += font->GetCharAdvance(static_cast<ImWchar>(c <= 0xFFFF ? c : 0xFFFD)) * scale;
        ++letters;
    }
    // Spacing stands between letters only: four letters at 1.5 add 4.5. The test also keeps
    // `letters - 1` from wrapping round when the text is empty.
    if (letters > 1) width += section.letter_spacing * static_cast<float>(letters - 1);
    return {width + section.leading_space, section.font.size};
}

void paint_section(ImDrawList* painter, Vec2 at, const TextSection& section, ImU32 colour) {
    ImFont* font = font_for(section.font);
    at.x += section.leading_space;
    const char* s = section.text.data();
    const char* end = s + section.text.size();
    // Without extra spacing the toolkit draws the text in one call; the loop below is only for
    // spaced letters.
    if (section.letter_spacing == 0) {
        painter->AddText(font, section.font.size, iv(at), colour, s, end);
        return;
    }
    // The toolkit puts each text it draws on a whole point, which a zoom
    // makes several pixels: letters drawn one at a time would stand at
    // uneven gaps ("Skarv el"). Each glyph is placed on the nearest pixel of
    // its exact position instead.
    const float scale = section.font.size / font->FontSize;
    const float pixels = ImGui::GetIO().DisplayFramebufferScale.x > 0 ? ImGui::GetIO().DisplayFramebufferScale.x : 1.0f;
    // At 2 pixels per point, 10.3 becomes 20.6 pixels, rounds to 21 and comes back as 10.5.
    const auto on_pixel = [pixels](float value) { return std::round(value * pixels) / pixels; };
    const float top = on_pixel(at.y);
    // The quads below take their texture coordinates from the font's atlas, so that texture must
    // be current until they are written. The pop after the loop has to match.
    painter->PushTextureID(font->ContainerAtlas->TexID);
    while (s < end) {
        unsigned int c = 0;
        s += ImTextCharFromUtf8(&c, s, end);
        const ImWchar letter = static_cast<ImWchar>(c <= 0xFFFF ? c : 0xFFFD);
        // Letters without a visible glyph, such as a space, paint nothing but still move the
        // position on.
        if (const ImFontGlyph* glyph = font->FindGlyph(letter); glyph != nullptr && glyph->Visible) {
            const float left = on_pixel(at.x);
            painter->PrimReserve(6, 4);
            painter->PrimRectUV(ImVec2(left + glyph->X0 * scale, top + glyph->Y0 * scale),
                                ImVec2(left + glyph->X1 * scale, top + glyph->Y1 * scale), ImVec2(glyph->U0, glyph->V0),
                                ImVec2(glyph->U1, glyph->V1), colour);
        }
        // The exact position moves on, not the rounded one, so rounding never adds up along the
        // word.
        at.x += font->GetCharAdvance(letter) * scale + section.letter_spacing;
    }
    painter->PopTextureID();
}

// The corners move in by half a point so that the line keeps within the rectangle. A fully
// transparent colour means no border.
void paint_inside_border(ImDrawList* painter, Rect rect, Rgba colour, float rounding) {
    if (colour.a == 0) return;
    painter->AddRect(ImVec2(rect.min.x + 0.5f, rect.min.y + 0.5f), ImVec2(rect.max.x - 0.5f, rect.max.y - 0.5f),
                     colour.packed(), rounding, 0, 1.0f);
}

void show_hand_when_hovered(bool hovered) {
    if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
}

// Lets a text field edit a std::string of any length. The toolkit calls it when the text's length
// changes; resizing may move the string's storage, so the toolkit must be given the new address
// before it writes on.
int resize_string(ImGuiInputTextCallbackData* data) {
    if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
        auto* text = static_cast<std::string*>(data->UserData);
        text->resize(static_cast<std::size_t>(data->BufTextLen));
        data->Buf = text->data();
    }
    return 0;
}

// A selected segment has the same fill hovered or not, so only the others react to the pointer.
// The height is the row less its frame: 30 - 2 * 3 = 24.
ButtonStyle segment_style(bool selected, FontId label_font, FontId icon_font) {
    ButtonStyle style;
    style.label_font = label_font;
    style.icon_font = icon_font;
    style.fill = selected ? palette::kBorder : palette::kTransparent;
    style.hover_fill = selected ? palette::kBorder : palette::kHovered;
    style.text = selected ? palette::kText : palette::kMutedText;
    style.hover_text = palette::kText;
    style.height = kSegmentRowHeight - 2 * kSegmentFrameInset;
    style.padding = kSegmentPadding;
    style.corner_radius = 3;
    return style;
}

// Draws the frame and one button per segment, and writes the clicked index to `selected`. `widths`
// must hold an entry for each segment, since it is indexed without a check. Three widths of 40
// make a frame of 6 + 120 + 4 = 130.
Response draw_segments(const std::vector<Segment>& segments, std::optional<std::size_t>& selected, FontId label_font,
                       FontId icon_font, const std::vector<float>& widths) {
    Response response;
    ImDrawList* painter = ImGui::GetWindowDrawList();
    const ImVec2 start = ImGui::GetCursorScreenPos();
    float total = 2 * kSegmentFrameInset;
    for (float w : widths) total += w;
    // With no segments, `size() - 1` would wrap round to a huge number.
    if (!widths.empty()) total += kSegmentGap * static_cast<float>(widths.size() - 1);

    const Rect frame{vv(start), {start.x + total, start.y + kSegmentRowHeight}};
    painter->AddRectFilled(iv(frame.min), iv(frame.max), palette::kDeepest.packed(), 4);
    paint_inside_border(painter, frame, palette::kBorder, 4);

    // The address of the caller's selection keeps two controls with the same labels apart; the
    // index below does so for equal segments within one.
    ImGui::PushID(&selected);
    float x = start.x + kSegmentFrameInset;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const Segment& segment = segments[i];
        ImGui::SetCursorScreenPos(ImVec2(x, start.y + kSegmentFrameInset));
        ImGui::PushID(static_cast<int>(i));
        // The width given is the segment's, its padding included: a
        // segment narrowed to fit its row keeps less of it.
        ButtonStyle style = segment_style(selected == i, label_font, icon_font);
        // styled_button takes the larger of its natural and its least width. Content of 40 with
        // padding 9 is naturally 58, so a segment narrowed to 46 would spring back to 58 if the
        // padding stayed.
        style.padding = 0;
        const Response clicked = styled_button(segment.icon, segment.label, style, widths[i]);
        ImGui::PopID();
        if (clicked.hovered && !segment.tooltip.empty()) ImGui::SetTooltip("%s", segment.tooltip.c_str());
        response.hovered = response.hovered || clicked.hovered;
        if (clicked.clicked) {
            response.clicked = true;
            // A click on the segment already selected is reported as clicked but not as changed.
            response.changed = response.changed || selected != i;
            selected = i;
        }
        x += widths[i] + kSegmentGap;
    }
    ImGui::PopID();
    // The buttons left the cursor inside the frame. Going back to the start and taking the whole
    // frame as one item lets the caller's next widget follow the control.
    ImGui::SetCursorScreenPos(start);
    ImGui::Dummy(ImVec2(std::max(total, 1.0f), kSegmentRowHeight));
    response.rect = frame;
    return response;
}

// The width of each segment with its full padding: content of 40 gives 58.
std::vector<float> natural_segment_widths(const std::vector<Segment>& segments, FontId label_font, FontId icon_font) {
    std::vector<float> widths;
    for (const Segment& segment : segments) {
        const Vec2 content = text_job_size(icon_label_job(segment.icon, icon_font, segment.label, label_font, {}));
        widths.push_back(content.x + 2 * kSegmentPadding);
    }
    return widths;
}

}  // namespace

void themed_label(FontId font, Rgba colour, std::string_view text, bool wrap) {
    ImFont* face = theme_font(font);
    if (face == nullptr) face = ImGui::GetFont();
    ImGui::PushFont(face);
    // The face comes at the size it was baked at, and the window scale makes up the difference: 12
    // drawn at 12.5 is a scale of about 1.04.
    ImGui::SetWindowFontScale(font.size / face->FontSize);
    ImGui::PushStyleColor(ImGuiCol_Text, colour.packed());
    // A wrap the caller set holds: a tooltip sizes itself to its text, so
    // wrapping at its own edge would wrap after every character.
    const bool wrap_at_edge = wrap && ImGui::GetCurrentWindow()->DC.TextWrapPos < 0.0f;
    // A position of 0 wraps at the end of the window's content region; the test above reads a
    // negative one as no wrap set.
    if (wrap_at_edge) ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    if (wrap_at_edge) ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    ImGui::SetWindowFontScale(1.0f);
    ImGui::PopFont();
}

// A drag field that turns into a text field on a plain click. It works on the item just drawn, so
// nothing may be placed between the drag and the tests after it.
bool drag_or_type_scalar(const char* id, int type, void* value, float speed, const void* min, const void* max,
                         const char* format, int flags) {
    // Read before the field is drawn: a text field being left also counts as deactivated, and must
    // not open again at once.
    const bool typing = ImGui::TempInputIsActive(ImGui::GetID(id));
    const bool changed = ImGui::DragScalar(id, type, value, speed, min, max, format, flags);
    // Released where it was pressed: a click, not a drag.
    const float threshold = ImGui::GetIO().MouseDragThreshold;
    // The toolkit keeps the furthest distance squared, so the threshold is squared too: one of 6
    // is compared as 36.
    if (!typing && ImGui::IsItemDeactivated() && ImGui::IsMouseReleased(ImGuiMouseButton_Left) &&
        ImGui::GetIO().MouseDragMaxDistanceSqr[ImGuiMouseButton_Left] < threshold * threshold) {
        // An offset of -1 means the item just drawn. Given keyboard focus, a drag field becomes a
        // text field.
        ImGui::SetKeyboardFocusHere(-1);
    }
    return changed;
}

ButtonStyle primary_button_style() {
    ButtonStyle style;
    style.label_font = {FontFamily::PlexSansSemibold, 12.5f};
    style.icon_font = {FontFamily::PhosphorFill, 14.0f};
    style.fill = palette::kAccent;
    style.hover_fill = palette::kAccentHovered;
    style.text = palette::kOnAccent;
    style.hover_text = palette::kOnAccent;
    style.height = 28;
    style.padding = 11;
    style.corner_radius = 4;
    return style;
}

// An empty icon or label adds no section, so a job may have none and then measures 0 by 0. The 5
// points between the two are there only when both are; styled_button_within counts on the same 5.
TextJob icon_label_job(std::string_view icon, FontId icon_font, std::string_view label, FontId label_font,
                       Rgba colour) {
    TextJob job;
    if (!icon.empty()) job.sections.push_back({std::string(icon), icon_font, colour, 0, 0});
    if (!label.empty()) job.sections.push_back({std::string(label), label_font, colour, 0, icon.empty() ? 0.0f : 5.0f});
    return job;
}

// Converts to UTF-16, upper-cases there and converts back. On a failure that ICU reports in a
// checked step, the text is returned as it came.
std::string to_upper_text(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t wide_length = 0;
    // One unit per byte is enough, since no UTF-8 sequence becomes more UTF-16 units than it has
    // bytes; the extra one is for the terminator.
    std::u16string wide(text.size() + 1, u'\0');
    u_strFromUTF8WithSub(wide.data(), static_cast<int32_t>(wide.size()), &wide_length, text.data(),
                         static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) return std::string(text);
    wide.resize(static_cast<std::size_t>(wide_length));
    // Upper-casing may lengthen the text (ß becomes SS); ask for the size first.
    status = U_ZERO_ERROR;
    // Asking with no buffer gives the length but leaves an overflow error in `status`. ICU
    // functions do nothing when handed a failed status, so it is reset before the real call.
    const int32_t upper_length = u_strToUpper(nullptr, 0, wide.data(), wide_length, "", &status);
    std::u16string upper(static_cast<std::size_t>(upper_length) + 1, u'\0');
    status = U_ZERO_ERROR;
    u_strToUpper(upper.data(), upper_length + 1, wide.data(), wide_length, "", &status);
    if (U_FAILURE(status)) return std::string(text);
    status = U_ZERO_ERROR;
    int32_t out_length = 0;
    // The same two steps for UTF-8: the first call only measures, the second writes.
    u_strToUTF8(nullptr, 0, &out_length, upper.data(), upper_length, &status);
    std::string out(static_cast<std::size_t>(out_length) + 1, '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), out_length + 1, nullptr, upper.data(), upper_length, &status);
    if (U_FAILURE(status)) return std::string(text);
    // Drops the room kept for the terminator, so the string's size is that of the text.
    out.resize(static_cast<std::size_t>(out_length));
    return out;
}

TextJob styled_text_job(std::string_view text, FontId font, Rgba colour, float letter_spacing_factor) {
    TextJob job;
    job.sections.push_back({to_upper_text(text), font, colour, font.size * letter_spacing_factor, 0});
    return job;
}

// Sections stand side by side, so widths add up while the tallest gives the height: an icon of 14
// beside a label of 12.5 is 14 high.
Vec2 text_job_size(const TextJob& job) {
    Vec2 size;
    for (const TextSection& section : job.sections) {
        const Vec2 s = section_size(section);
        size.x += s.x;
        size.y = std::max(size.y, s.y);
    }
    return size;
}

// A colour given here replaces that of every section, which is how a button recolours icon and
// label together on hover.
void paint_text_job(ImDrawList* painter, Vec2 at, const TextJob& job, std::optional<Rgba> colour) {
    const float height = text_job_size(job).y;
    for (const TextSection& section : job.sections) {
        const Vec2 size = section_size(section);
        // Sections of different sizes share one centre line.
        paint_section(painter, {at.x, at.y + (height - size.y) / 2}, section, (colour ? *colour : section.colour).packed());
        at.x += size.x;
    }
}

// NaN stands for no least width. With content of 40 and padding 11 the natural width is 62; a
// least width of 80 wins, one of 50 changes nothing.
float styled_button_width(float content_width, float padding, float min_width) {
    const float natural = content_width + 2 * padding;
    return std::isnan(min_width) ? natural : std::max(min_width, natural);
}

// Must agree with the width styled_button works out, since callers use it to decide whether the
// button fits.
float styled_button_natural_width(std::string_view icon, std::string_view label, const ButtonStyle& style,
                                  float min_width) {
    const Vec2 content = text_job_size(icon_label_job(icon, style.icon_font, label, style.label_font, style.text));
    return std::max(styled_button_width(content.x, style.padding, min_width), 1.0f);
}

Response styled_button_within(std::string_view icon, std::string_view label, const ButtonStyle& style) {
    // Rounded down, so a fraction of a point never counts as room.
    const float room = std::floor(ImGui::GetContentRegionAvail().x);
    if (styled_button_natural_width(icon, label, style) <= room) return styled_button(icon, label, style, 0);
    // What the icon, the padding and the 5 points after the icon leave the label.
    const float label_room = room - styled_button_natural_width(icon, "", style) - (icon.empty() ? 0.0f : 5.0f);
    // In a room of 100, an icon 14 wide with padding 11 takes 36 and the space after it 5, which
    // leaves the label 59. The button's id is made from this shortened label, not the full one.
    const std::string shown = elide_text_to_width(label, label_room, style.label_font);
    const Response response = styled_button(icon, shown, style, 0);
    // The full label is shown only on this path, where it was shortened. A string_view need not
    // end in a zero byte, so its length is passed along.
    if (response.hovered) ImGui::SetTooltip("%.*s", static_cast<int>(label.size()), label.data());
    return response;
}

// The room can only be read from where the item would stand, so the cursor moves up beside the
// last item first and goes on to a new line if the width doesn't fit. The answer says which of the
// two happened.
bool same_line_if_room(float width) {
    ImGui::SameLine();
    if (ImGui::GetContentRegionAvail().x >= width) return true;
    ImGui::NewLine();
    return false;
}

// Right-aligns the next item in the current row. With the cursor at 100 and the row's end at 300,
// a width of 80 starts at 220; one of 250 would start at 50, over what is already there, and goes
// to a new line instead.
bool same_line_at_right(float width, float right) {
    ImGui::SameLine();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // The row's end is where the rest of the row ends: inside a group, a
    // table cell or a scrolled window alike, and short of a scroll bar.
    const float end = std::isnan(right) ? at.x + ImGui::GetContentRegionAvail().x : right;
    if (end - width >= at.x) {
        ImGui::SetCursorScreenPos(ImVec2(end - width, at.y));
        return true;
    }
    ImGui::NewLine();
    return false;
}

Response styled_button(std::string_view icon, std::string_view label, const ButtonStyle& style, float min_width) {
    const TextJob job = icon_label_job(icon, style.icon_font, label, style.label_font, style.text);
    const Vec2 content = text_job_size(job);
    // The toolkit doesn't accept an invisible button without a size, so both sides are at least 1.
    const float width = std::max(styled_button_width(content.x, style.padding, min_width), 1.0f);
    const float height = std::max(style.height, 1.0f);

    // The id comes from icon and label alone. Two buttons alike in one id scope would clash, so
    // the caller wraps them in PushID, as draw_segments does.
    const std::string id = "##" + std::string(icon) + "|" + std::string(label);
    Response response;
    response.clicked = ImGui::InvisibleButton(id.c_str(), ImVec2(width, height));
    response.hovered = ImGui::IsItemHovered();
    response.rect = last_item_rect();
    show_hand_when_hovered(response.hovered);

    // Only the painting is skipped for a button scrolled out of view; its response is still filled
    // in.
    if (ImGui::IsItemVisible()) {
        // The button paints its own colours, so it fades them by the
        // style's opacity itself: a disabled button looks disabled.
        const float opacity = std::clamp(ImGui::GetStyle().Alpha, 0.0f, 1.0f);
        const auto seen = [opacity](Rgba colour) {
            // At an opacity of 0.5 an alpha of 255 becomes 128. The lambda gets a copy, so the
            // style itself keeps its colours.
            colour.a = static_cast<std::uint8_t>(std::lround(colour.a * opacity));
            return colour;
        };
        ImDrawList* painter = ImGui::GetWindowDrawList();
        const Rect& r = response.rect;
        const float rounding = static_cast<float>(style.corner_radius);
        const Rgba fill = seen(response.hovered ? style.hover_fill : style.fill);
        if (fill.a != 0) painter->AddRectFilled(iv(r.min), iv(r.max), fill.packed(), rounding);
        paint_inside_border(painter, r, seen(response.hovered ? style.hover_border : style.border), rounding);
        // Centred from the measured content. In a button narrower than its content, the overhang
        // is the same on both sides.
        const Vec2 at{r.min.x + (r.width() - content.x) / 2, r.min.y + (r.height() - content.y) / 2};
        paint_text_job(painter, at, job, seen(response.hovered ? style.hover_text : style.text));
    }
    return response;
}

// Takes the label's space first and paints into it afterwards. The response carries only hover and
// rectangle; a label is never clicked.
Response section_label(std::string_view text) {
    const TextJob job = styled_text_job(text, {FontFamily::SairaSemibold, 11.5f}, palette::kMutedText, 0.1f);
    const Vec2 size = text_job_size(job);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(std::max(size.x, 1.0f), std::max(size.y, 1.0f)));
    Response response;
    response.hovered = ImGui::IsItemHovered();
    response.rect = last_item_rect();
    if (ImGui::IsItemVisible()) paint_text_job(ImGui::GetWindowDrawList(), vv(at), job);
    return response;
}

bool section_heading(std::string_view caption, std::string_view icon, std::string_view tooltip) {
    constexpr float kRowHeight = 36;
    ImDrawList* painter = ImGui::GetWindowDrawList();
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    // The whole row is reserved before anything is drawn in it, and the cursor after it is kept.
    // The button is then placed inside the row by hand, and the kept cursor puts the next item
    // below the row.
    ImGui::Dummy(ImVec2(width, kRowHeight));
    const ImVec2 after = ImGui::GetCursorScreenPos();
    const Rect row{vv(start), {start.x + width, start.y + kRowHeight}};
    const float centre_y = (row.min.y + row.max.y) / 2;

    // Half a point up from the row's end, so the 1-point line lies inside the row.
    painter->AddLine(ImVec2(row.min.x, row.max.y - 0.5f), ImVec2(row.max.x, row.max.y - 0.5f), palette::kBorder.packed(),
                     1.0f);
    const TextJob job = styled_text_job(caption, {FontFamily::SairaSemibold, 11.5f}, palette::kMutedText, 0.1f);
    paint_text_job(painter, {row.min.x + 12, centre_y - text_job_size(job).y / 2}, job);

    ButtonStyle style;
    style.label_font = {FontFamily::Proportional, 12.0f};
    style.icon_font = {FontFamily::Proportional, 14.0f};
    style.fill = palette::kTransparent;
    style.hover_fill = palette::kHovered;
    style.text = palette::kMutedText;
    style.hover_text = palette::kText;
    style.height = 24;
    style.padding = 0;
    style.corner_radius = 3;
    ImGui::SetCursorScreenPos(ImVec2(row.max.x - 20 - 12, centre_y - 12));
    // With an empty label the button's id rests on the icon, so headings with the same icon need
    // an id scope each.
    const Response button = styled_button(icon, "", style, 24);
    if (button.hovered && !tooltip.empty()) ImGui::SetTooltip("%.*s", static_cast<int>(tooltip.size()), tooltip.data());
    ImGui::SetCursorScreenPos(after);
    return button.clicked;
}

namespace {

constexpr float kTrackWidth = 30, kTrackHeight = 16, kLabelGap = 8;

// An empty label gives a job without sections, which measures 0 by 0.
TextJob checkbox_label_job(std::string_view label) {
    TextJob job;
    if (!label.empty()) job.sections.push_back({std::string(label), text_style_font(ThemeTextStyle::Body), palette::kText, 0, 0});
    return job;
}

}  // namespace

// Without a label there is no gap either, just the track. A label of 50 gives 30 + 8 + 50 = 88,
// the same width styled_checkbox makes clickable.
float styled_checkbox_width(std::string_view label) {
    return label.empty() ? kTrackWidth : kTrackWidth + kLabelGap + text_job_size(checkbox_label_job(label)).x;
}

Response styled_checkbox(bool& value, std::string_view label) {
    const TextJob job = checkbox_label_job(label);
    const Vec2 label_size = text_job_size(job);
    const float width = styled_checkbox_width(label);
    // At least 18, which leaves the 16-point track a point above and below.
    const float height = std::max(label_size.y, 18.0f);

    // The value is often a copy on the stack, at one address for every
    // switch of a list: the label keeps their ids apart.
    ImGui::PushID(&value);
    Response response;
    response.clicked = ImGui::InvisibleButton(("##switch" + std::string(label)).c_str(), ImVec2(width, height));
    ImGui::PopID();
    response.hovered = ImGui::IsItemHovered();
    response.rect = last_item_rect();
    show_hand_when_hovered(response.hovered);
    // The value flips before the painting, so the switch shows its new state in the very frame of
    // the click.
    if (response.clicked) {
        value = !value;
        response.changed = true;
    }
    if (ImGui::IsItemVisible()) {
        ImDrawList* painter = ImGui::GetWindowDrawList();
        const Rect& r = response.rect;
        const float centre_y = (r.min.y + r.max.y) / 2;
        const ImVec2 track_min(r.min.x, centre_y - kTrackHeight / 2);
        const ImVec2 track_max(r.min.x + kTrackWidth, centre_y + kTrackHeight / 2);
        painter->AddRectFilled(track_min, track_max, (value ? palette::kAccent : palette::kStrongBorder).packed(),
                               kTrackHeight / 2);
        // The knob's centre is 8 from the track's end and its radius is 6, which leaves a rim of 2
        // points.
        const float knob_x = value ? track_max.x - 8 : track_min.x + 8;
        painter->AddCircleFilled(ImVec2(knob_x, centre_y), 6, palette::kText.packed());
        if (!label.empty()) paint_text_job(painter, {track_max.x + kLabelGap, centre_y - label_size.y / 2}, job);
    }
    return response;
}

// The id rests on the address of `value` alone, with no label to help. Squares whose values are
// copies at one address need an id scope each from the caller.
Response checkbox_square(bool& value) {
    constexpr float kSide = 14;
    ImGui::PushID(&value);
    Response response;
    response.clicked = ImGui::InvisibleButton("##square", ImVec2(kSide, kSide));
    ImGui::PopID();
    response.hovered = ImGui::IsItemHovered();
    response.rect = last_item_rect();
    show_hand_when_hovered(response.hovered);
    if (response.clicked) {
        value = !value;
        response.changed = true;
    }
    if (ImGui::IsItemVisible()) {
        ImDrawList* painter = ImGui::GetWindowDrawList();
        const Rect& r = response.rect;
        if (value) {
            painter->AddRectFilled(iv(r.min), iv(r.max), palette::kAccent.packed(), 3);
            TextJob check;
            check.sections.push_back({std::string(kIconCheck), {FontFamily::Proportional, 11.0f}, palette::kOnAccent, 0, 0});
            // Glyph widths differ from the font size, so the tick is centred by its measured size.
            const Vec2 size = text_job_size(check);
            paint_text_job(painter, {r.min.x + (kSide - size.x) / 2, r.min.y + (kSide - size.y) / 2}, check);
        } else {
            painter->AddRectFilled(iv(r.min), iv(r.max), palette::kFaint.packed(), 3);
            paint_inside_border(painter, r, palette::kStrongBorder, 3);
        }
    }
    return response;
}

// Shares a row out among its segments: equal widths if every natural width fits an equal share,
// otherwise natural widths with the spare room split evenly. It never goes below a natural width
// when shares are unequal, so narrowing is left to narrowed_segment_widths.
std::vector<float> fill_segment_widths(const std::vector<float>& natural_widths, float available_width) {
    if (natural_widths.empty()) return {};
    const float n = static_cast<float>(natural_widths.size());
    // What is left for the segments once gaps and frame are taken off: three segments in 310 leave
    // 310 - (4 + 6) = 300.
    const float space = std::max(0.0f, available_width - (kSegmentGap * (n - 1) + 2 * kSegmentFrameInset));
    const float share = space / n;
    float sum = 0;
    bool all_fit = true;
    for (float w : natural_widths) {
        sum += w;
        all_fit = all_fit && w <= share;
    }
    std::vector<float> widths;
    // With 300 of space, widths 40, 60 and 80 all fit the share of 100 and become 100 each. With
    // 40, 60 and 140 the last doesn't, so each gets a third of the spare 60: 60, 80 and 160.
    const float extra = std::max(0.0f, (space - sum) / n);
    for (float w : natural_widths) widths.push_back(all_fit ? share : w + extra);
    return widths;
}

Response segmented_control_fill(const std::vector<Segment>& segments, std::optional<std::size_t>& selected,
                                FontId label_font, FontId icon_font) {
    const std::vector<float> natural = natural_segment_widths(segments, label_font, icon_font);
    const float available = ImGui::GetContentRegionAvail().x;
    // A row too narrow for the segments' natural widths narrows them as
    // segments within a row are narrowed, rather than run past its end.
    std::vector<float> narrowed = narrowed_segment_widths(natural, available);
    // Widths that came back changed mean the row was too narrow, and they are used as they are.
    // Unchanged ones are stretched to fill the row.
    return draw_segments(segments, selected, label_font, icon_font,
                         narrowed != natural ? std::move(narrowed) : fill_segment_widths(natural, available));
}

Response segmented_control(const std::vector<Segment>& segments, std::optional<std::size_t>& selected,
                           FontId label_font, FontId icon_font, float segment_width) {
    std::vector<float> widths = natural_segment_widths(segments, label_font, icon_font);
    // Takes the padding off and has styled_button_width add it again, so `segment_width` works as
    // a least width for the whole segment, and NaN leaves the natural one.
    for (float& w : widths) w = styled_button_width(w - 2 * kSegmentPadding, kSegmentPadding, segment_width);
    return draw_segments(segments, selected, label_font, icon_font, widths);
}

// Takes padding from segments until the row fits, and returns the natural widths when it already
// does. The label's own room is not cut for segments with full padding, so a very narrow row may
// still be overrun.
std::vector<float> narrowed_segment_widths(const std::vector<float>& natural_widths, float available_width) {
    if (natural_widths.empty()) return {};
    const float n = static_cast<float>(natural_widths.size());
    const float space = std::max(0.0f, available_width - (kSegmentGap * (n - 1) + 2 * kSegmentFrameInset));
    float sum = 0;
    for (float w : natural_widths) sum += w;
    // An unbounded or undefined width gives nothing to narrow to, so the natural widths stand.
    if (!std::isfinite(space) || sum <= space) return natural_widths;
    // Each gives up the same part of its padding; one left with only the
    // least keeps it and the others give up more, until all fit or none
    // has padding left to give.
    std::vector<float> floors;
    for (float w : natural_widths) {
        // A segment may lose 6 on each side: 58 can go down to 46. For very small widths the floor
        // is 6, or the width itself if that is less: 10 stops at 6, and 4 stays at 4.
        floors.push_back(std::max(w - 2 * (kSegmentPadding - kLeastSegmentPadding), std::min(w, 2 * kLeastSegmentPadding)));
    }
    std::vector<float> widths = natural_widths;
    // Widths 50, 50 and 10 in a space of 90 are 20 too wide. The first round asks 6.67 of each;
    // the last has only 4 to give and stops at 6. The second round splits the remaining 2.67
    // between the other two, which end at 42, and 42 + 42 + 6 = 90.
    float excess = sum - space;
    // Each round either ends the excess or leaves one more at its floor.
    for (std::size_t round = 0; round <= widths.size() && excess > 0.0f; ++round) {
        std::size_t giving = 0;
        for (std::size_t i = 0; i < widths.size(); ++i) giving += widths[i] > floors[i] ? 1 : 0;
        // Everything is at its floor, and the row stays wider than its room.
        if (giving == 0) break;
        // Fixed for the whole round although `excess` falls inside it, so the segments are asked
        // for equal parts whatever their order.
        const float each = excess / static_cast<float>(giving);
        for (std::size_t i = 0; i < widths.size(); ++i) {
            if (widths[i] <= floors[i]) continue;
            if (widths[i] - floors[i] <= each) {
                excess -= widths[i] - floors[i];
                widths[i] = floors[i];
            } else {
                widths[i] -= each;
                excess -= each;
            }
        }
    }
    return widths;
}

// Like segmented_control_fill for a row that is too narrow, but spare room stays unused. `drawn`
// may be null; otherwise it receives the widths used, so that the caller can place things by them.
Response segmented_control_within(const std::vector<Segment>& segments, std::optional<std::size_t>& selected,
                                  FontId label_font, FontId icon_font, std::vector<float>* drawn) {
    const std::vector<float> widths =
        narrowed_segment_widths(natural_segment_widths(segments, label_font, icon_font), ImGui::GetContentRegionAvail().x);
    if (drawn != nullptr) *drawn = widths;
    return draw_segments(segments, selected, label_font, icon_font, widths);
}

// A single-line field editing `text` in place. The id is the string's address, so the string must
// stay where it is while it is being edited.
Response themed_text_edit(std::string& text, std::string_view hint, float height) {
    // The toolkit wants a zero-terminated hint, which a string_view doesn't promise.
    const std::string hint_text(hint);
    ImGui::PushID(&text);
    // A field is its font size plus padding above and below: a height of 28 with a font of 16
    // needs 6. Without a height the padding is 5.
    const float padding = height > 0 ? std::max(0.0f, (height - ImGui::GetFontSize()) / 2) : 5.0f;
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(8, padding));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
    ImGui::PushStyleColor(ImGuiCol_FrameBg, palette::kDeepest.packed());
    // A width the caller set for the field stands; without one it fills the row.
    if ((ImGui::GetCurrentContext()->NextItemData.Flags & ImGuiNextItemDataFlags_HasWidth) == 0) {
        // The smallest negative width reaches to the right edge of the content region; 0 would
        // mean the default width.
        ImGui::SetNextItemWidth(-FLT_MIN);
    }
    Response response;
    // The buffer is the string's whole capacity and its terminator, so typing within it needs no
    // new storage. Longer text goes through resize_string.
    response.changed = ImGui::InputTextWithHint("##edit", hint_text.c_str(), text.data(), text.capacity() + 1,
                                                ImGuiInputTextFlags_CallbackResize, resize_string, &text);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(2);
    ImGui::PopID();
    response.hovered = ImGui::IsItemHovered();
    response.rect = last_item_rect();
    return response;
}

// Paints the grid points that lie inside both the rectangle and the clip, and answers how many.
// `origin` fixes the grid's phase and may be far outside the rectangle, so a scrolled view passes
// a moved origin and the dots move along.
std::size_t paint_dot_grid(ImDrawList* painter, Rect rect, Vec2 origin, float spacing, Rgba colour) {
    // Written as a negated comparison so that a spacing of NaN is turned away as well as one below
    // 4.
    if (!(spacing >= 4) || rect.empty() || !std::isfinite(origin.x) || !std::isfinite(origin.y)) return 0;
    // Dots outside the painter's clip would never show: leave them out, which
    // also bounds the work for a huge rectangle.
    const ImVec2 clip_min = painter->GetClipRectMin();
    const ImVec2 clip_max = painter->GetClipRectMax();
    rect.min = {std::max(rect.min.x, clip_min.x), std::max(rect.min.y, clip_min.y)};
    rect.max = {std::min(rect.max.x, clip_max.x), std::min(rect.max.y, clip_max.y)};
    if (rect.width() < 0 || rect.height() < 0) return 0;

    const double step = spacing;
    // The first and last grid indices inside the rectangle. With the origin at 10, a step of 20
    // and a rectangle from 25 to 95, they are 1 and 4, which puts dots at 30, 50, 70 and 90.
    const double i0 = std::ceil((rect.min.x - origin.x) / step), i1 = std::floor((rect.max.x - origin.x) / step);
    const double j0 = std::ceil((rect.min.y - origin.y) / step), j1 = std::floor((rect.max.y - origin.y) / step);
    if (i1 < i0 || j1 < j0) return 0;
    const double columns = i1 - i0 + 1, rows = j1 - j0 + 1;
    // Without a renderer that takes vertex offsets, one draw list holds at
    // most 65,536 vertices; a grid that doesn't fit is left out whole.
    std::size_t room = kMaxGridDots;
    if ((painter->Flags & ImDrawListFlags_AllowVtxOffset) == 0) {
        // Each dot takes 4 vertices: with 1,000 already used, (65,535 - 1,000) / 4 leaves room for
        // 16,133 dots.
        room = painter->_VtxCurrentIdx >= 0xFFFF ? 0 : (0xFFFF - painter->_VtxCurrentIdx) / 4;
    }
    // Compared as doubles, before the casts below: only counts known to be small are turned into
    // integers.
    if (columns * rows > static_cast<double>(room)) return 0;

    const ImU32 packed = colour.packed();
    // Counted in whole rows and columns: far from the origin, adding one to
    // a grid index held in a double no longer changes it.
    const auto column_count = static_cast<std::size_t>(columns);
    const auto row_count = static_cast<std::size_t>(rows);
    const std::size_t total = column_count * row_count;
    std::size_t painted = 0;
    std::size_t reserved = 0;
    for (std::size_t row = 0; row < row_count; ++row) {
        const float y = static_cast<float>(origin.y + (j0 + static_cast<double>(row)) * step);
        for (std::size_t column = 0; column < column_count; ++column) {
            if (reserved == 0) {
                // Reserved space must be filled exactly, so the last batch is cut to what remains:
                // 20,000 dots go as 8,192, 8,192 and 3,616. Smaller batches also let the toolkit
                // start a new vertex offset between them where that is allowed.
                reserved = std::min(kDotsPerBatch, total - painted);
                painter->PrimReserve(static_cast<int>(reserved * 6), static_cast<int>(reserved * 4));
            }
            const float x = static_cast<float>(origin.x + (i0 + static_cast<double>(column)) * step);
            // A dot is a square of 1.5 points centred on its grid point.
            painter->PrimRect(ImVec2(x - 0.75f, y - 0.75f), ImVec2(x + 0.75f, y + 0.75f), packed);
            --reserved;
            ++painted;
        }
    }
    return painted;
}

// A click on the popup's own button closes it when open and opens it when
// closed. The toolkit already closes an open popup when the button is
// pressed (a press outside it), so whether it was open is taken from the
// frame before the press.
void toggle_popup_on_click(const char* id, bool clicked) {
    // The flags live in the current window's storage under ids from the current scope, so
    // remember_popup_state must be called in the same window and id scope. This function must
    // directly follow the button, as the activation test below reads the last item.
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID open_last_frame = ImGui::GetID((std::string(id) + "_open").c_str());
    const ImGuiID open_at_press = ImGui::GetID((std::string(id) + "_open_at_press").c_str());
    // The press is the moment that counts: by the release, the popup is already closed and the
    // remembered state of last frame says so too.
    if (ImGui::IsItemActivated()) storage->SetBool(open_at_press, storage->GetBool(open_last_frame));
    if (clicked) {
        // If the popup was open at the press and has closed since, nothing is left to do but not
        // to open it again. If it is still open, closing to level 0 closes the whole popup stack.
        if (storage->GetBool(open_at_press) || ImGui::IsPopupOpen(id)) {
            if (ImGui::IsPopupOpen(id)) ImGui::ClosePopupToLevel(0, true);
        } else {
            ImGui::OpenPopup(id);
        }
        // Cleared once used, so the answer of one press can't decide a later click.
        storage->SetBool(open_at_press, false);
    }
}

// Stores whether the popup is open now, for the next frame's press. Call it every frame, after
// toggle_popup_on_click: called before it, it would overwrite last frame's state with the already
// closed one.
void remember_popup_state(const char* id) {
    ImGui::GetStateStorage()->SetBool(ImGui::GetID((std::string(id) + "_open").c_str()), ImGui::IsPopupOpen(id));
}

}  // namespace skv
