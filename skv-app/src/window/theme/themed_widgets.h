#pragma once
// The window's own buttons, switches, segmented controls, text edits,
// captions and panel headings. Each is an immediate-mode function: called
// every frame with the current value, it paints with the theme's fonts and
// palette and returns the toolkit's response; none keeps state of its own.

#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/app/common/geometry.h"
#include "theme/theme.h"

struct ImDrawList;

namespace skv {

struct Response {
    bool clicked = false;
    bool hovered = false;
    bool changed = false;
    Rect rect;
};

struct ButtonStyle {
    FontId label_font;
    FontId icon_font;
    Rgba fill, hover_fill;
    // Fully transparent: no visible border.
    Rgba border = palette::kTransparent, hover_border = palette::kTransparent;
    Rgba text, hover_text;
    float height = 24;
    float padding = 8;
    int corner_radius = 3;
};

ButtonStyle primary_button_style();

// One line of text in sections, each with its font, colour and extra
// spacing between letters; it never wraps.
struct TextSection {
    std::string text;
    FontId font;
    Rgba colour;
    float letter_spacing = 0;
    float leading_space = 0;
};

struct TextJob {
    std::vector<TextSection> sections;
};

// The icon in the icon font, then the label 5 points after it; both in `colour`.
TextJob icon_label_job(std::string_view icon, FontId icon_font, std::string_view label, FontId label_font,
                       Rgba colour);
// The text upper-cased with extra spacing of font size times the factor between letters.
TextJob styled_text_job(std::string_view text, FontId font, Rgba colour, float letter_spacing_factor);
// The job's size in points; the height is that of its tallest section.
Vec2 text_job_size(const TextJob& job);
// Paints the job with its top left at `at`; a colour overrides the sections' own.
void paint_text_job(ImDrawList* painter, Vec2 at, const TextJob& job, std::optional<Rgba> colour = std::nullopt);

// The upper-cased text, by the Unicode rules.
std::string to_upper_text(std::string_view text);

Response styled_button(std::string_view icon, std::string_view label, const ButtonStyle& style, float min_width);
// The button's width: the minimum (a NaN counts as none) or the content plus padding on both sides.
float styled_button_width(float content_width, float padding, float min_width);

// The width `styled_button` gives a button of that icon, label and style.
float styled_button_natural_width(std::string_view icon, std::string_view label, const ButtonStyle& style,
                                  float min_width = 0);

// A `styled_button` no wider than the rest of the row: a label that would
// run past it is cut with "…" (`elide_text_to_width`) and says itself whole
// on hover.
Response styled_button_within(std::string_view icon, std::string_view label, const ButtonStyle& style);

// Puts the next item, `width` wide, beside the last one when the rest of
// the row holds it, else at the start of the next line. True when beside.
bool same_line_if_room(float width);
// Puts the next item, `width` wide, on the last item's line with its right
// edge at `right` (a screen position; NaN for the row's end) when it fits
// there clear of the last item, else at the start of the next line. True
// when on the same line.
bool same_line_at_right(float width, float right = std::numeric_limits<float>::quiet_NaN());

// A text in the font at exactly its size and in the colour, wrapped at the
// window's edge when asked.
void themed_label(FontId font, Rgba colour, std::string_view text, bool wrap = false);

Response section_label(std::string_view text);
// A side panel's title row with an icon button at its right; true when the button was clicked.
bool section_heading(std::string_view caption, std::string_view icon, std::string_view tooltip);
Response styled_checkbox(bool& value, std::string_view label);
// The width `styled_checkbox` takes for that label.
float styled_checkbox_width(std::string_view label);
Response checkbox_square(bool& value);

struct Segment {
    std::string label;
    std::string icon;
    std::string tooltip;
};

// Segments share the available width when each fits in an equal share;
// otherwise each takes its natural width plus an equal part of what is left.
std::vector<float> fill_segment_widths(const std::vector<float>& natural_widths, float available_width);

// Segments too wide for the row even at their natural widths are narrowed
// as `narrowed_segment_widths` says.
Response segmented_control_fill(const std::vector<Segment>& segments, std::optional<std::size_t>& selected,
                                FontId label_font, FontId icon_font);
// Every segment gets `segment_width` as its minimum; 0 lets each take its natural width.
Response segmented_control(const std::vector<Segment>& segments, std::optional<std::size_t>& selected,
                           FontId label_font, FontId icon_font, float segment_width);
// Segments of natural widths within `available_width` (with the control's
// gaps and inset): as they are where they fit, else each narrowed by the
// same amount, but never below its label and a little padding on each side.
std::vector<float> narrowed_segment_widths(const std::vector<float>& natural_widths, float available_width);
// Each segment at its natural width, narrowed to fit the rest of the row as
// narrowed_segment_widths says; the widths drawn go to `drawn` when given.
Response segmented_control_within(const std::vector<Segment>& segments, std::optional<std::size_t>& selected,
                                  FontId label_font, FontId icon_font, std::vector<float>* drawn = nullptr);

// A text field the width set for the next item, else the rest of the row;
// `height` points high when given, else the font's height and its margin.
Response themed_text_edit(std::string& text, std::string_view hint, float height = 0);

// A number field that drags as the toolkit's drag field does, and that a
// click without a drag opens for typing, as a text field would (the
// toolkit's own asks for a double-click or Ctrl+click).
// `type` and `flags` are the toolkit's ImGuiDataType and ImGuiSliderFlags.
bool drag_or_type_scalar(const char* id, int type, void* value, float speed, const void* min, const void* max,
                         const char* format, int flags = 0);

// Dots 1.5 points wide on the grid through `origin` with `spacing`, inside
// `rect` (edges included) and the painter's clip; nothing below spacing 4.
// Returns how many dots it painted.
std::size_t paint_dot_grid(ImDrawList* painter, Rect rect, Vec2 origin, float spacing, Rgba colour);

// Glyphs of the Phosphor icon font used by the widgets.
inline constexpr std::string_view kIconCheck = "\xEE\x86\x82";  // U+E182

// A popup opened from its own button: a click closes it when it was open
// and opens it when closed. Call the first right after the button, the
// second after the popup's drawing, every frame.
void toggle_popup_on_click(const char* id, bool clicked);
void remember_popup_state(const char* id);

}  // namespace skv
