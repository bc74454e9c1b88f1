/*
 * Draws the first-run wizard each frame: a step list on the left of a card, the current step on
 * the right. SetupWizardPanel::draw clears the shown record, places the card, then runs the
 * sidebar before the content, so a click on a step row already decides which page is drawn in that
 * frame. The functions from shown_label to framed_block are building blocks for the step pages;
 * they hand clicks back to the caller and leave the step alone. Much is painted straight to the
 * draw list, which takes no layout space, so buttons and dummies reserve the room.
 */
#include "setup/setup_wizard.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "setup/setup_parts.h"
#include "shell/hosted_pieces.h"
#include "theme/shell_paint.h"
#include "skv/app/model/app.h"
#include "theme/icons.h"

namespace skv {

namespace setup {

namespace {

constexpr Rgba kGridDot = rgb(0x211F1B);
constexpr float kGridSpacing = 22;
// Taken off the window's whole width and height, not off each side, so a centred card keeps at
// least 16 clear all round.
constexpr float kCardInset = 32;
constexpr Vec2 kCardMaxSize{860, 500};
constexpr float kSidebarWidth = 240;
constexpr float kNavHeight = 34;

ImVec2 iv(Vec2 v) { return {v.x, v.y}; }

// The height of text wrapped at a width.
float wrapped_height(FontId font, std::string_view text, float width) {
    // The toolkit reads a wrap width of 0 as no wrapping, so the width is kept at 1 or more;
    // paint_wrapped applies the same floor, which keeps measured and painted heights equal.
    return shell::font_of(font)
        ->CalcTextSizeA(font.size, FLT_MAX, std::max(width, 1.0f), text.data(), text.data() + text.size())
        .y;
}

void paint_wrapped(ImDrawList* painter, ImVec2 at, FontId font, Rgba colour, std::string_view text, float width) {
    painter->AddText(shell::font_of(font), font.size, at, colour.packed(), text.data(), text.data() + text.size(),
                     std::max(width, 1.0f));
}

void paint_centred(ImDrawList* painter, ImVec2 centre, FontId font, Rgba colour, std::string_view text) {
    const ImVec2 size = shell::text_size(font, text);
    shell::paint_text(painter, {centre.x - size.x / 2, centre.y - size.y / 2}, font, colour, text);
}

void draw_setup_brand(ImDrawList* painter, ImVec2 at) {
    const ImVec2 centre{at.x + 13, at.y + 13};
    painter->AddCircle(centre, 12, palette::kAccent.packed(), 0, 2.0f);
    painter->AddCircle(centre, 5.25f, palette::kAccent.packed(), 0, 1.5f);
    const TextJob name = styled_text_job("Skarvel", {FontFamily::SairaBold, 15}, palette::kText, 0.08f);
    const Vec2 size = text_job_size(name);
    // The product's name keeps its letter case: only its spacing is styled.
    TextJob shown = name;
    for (TextSection& section : shown.sections) section.text = "Skarvel";
    paint_text_job(painter, {at.x + 26 + 8, at.y + (26 - size.y) / 2}, shown);
}

// One row of the step list; answers whether it was clicked.
bool setup_step_row(WizardUi& ui, unsigned index, bool current, bool done, float width) {
    constexpr float kMargin = 10;
    constexpr FontId kTitle{FontFamily::PlexSansMedium, 13};
    constexpr FontId kNumber{FontFamily::PlexMonoSemibold, 11};
    const SetupStepTitle& step = kSetupSteps[index];
    const float text_height = kTitle.size + 2 + kBodySmall.size;
    // The bubble needs 22 and the two text lines may need more, so the taller one sets the row
    // height; with the margins it is never under 42.
    const float height = 2 * kMargin + std::max(22.0f, text_height);
    const ImVec2 min = ImGui::GetCursorScreenPos();
    ImGui::PushID(static_cast<int>(index));
    const bool clicked = ImGui::InvisibleButton("##step", ImVec2(std::max(width, 1.0f), height));
    ImGui::PopID();
    // Rows ahead of the current step are recorded as enabled too: they take the click, and
    // step_after_row_click then leaves the step as it is.
    ui.shown.control(std::string(step.title), {{min.x, min.y}, {min.x + width, min.y + height}}, true);

    ImDrawList* painter = ImGui::GetWindowDrawList();
    if (current) painter->AddRectFilled(min, ImVec2(min.x + width, min.y + height), kCardFill.packed(), 4);
    const ImVec2 bubble{min.x + kMargin + 11, min.y + kMargin + 11};
    const std::string number = std::to_string(index + 1);
    if (done) {
        painter->AddCircleFilled(bubble, 10.5f, palette::kAccent.packed());
        painter->AddCircle(bubble, 10.5f, palette::kAccent.packed());
        paint_centred(painter, bubble, {FontFamily::Proportional, 11}, palette::kOnAccent, kIconCheck);
    } else if (current) {
        painter->AddCircleFilled(bubble, 10.5f, rgb(0xE8743B, 36).packed());
        painter->AddCircle(bubble, 10.5f, palette::kAccent.packed());
        paint_centred(painter, bubble, kNumber, palette::kAccentHovered, number);
    } else {
        painter->AddCircle(bubble, 10.5f, palette::kStrongBorder.packed());
        paint_centred(painter, bubble, kNumber, palette::kFaintText, number);
    }
    const float text_x = min.x + kMargin + 22 + ImGui::GetStyle().ItemSpacing.x;
    shell::paint_text(painter, {text_x, min.y + kMargin}, kTitle,
                      current || done ? palette::kText : palette::kMutedText, step.title);
    shell::paint_text(painter, {text_x, min.y + kMargin + kTitle.size + 2}, kBodySmall, palette::kFaintText,
                      step.subtitle);
    // Painting adds no toolkit item, so the button above is still the last item here, and also for
    // draw_sidebar when it reads the row's bottom.
    if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    return clicked;
}

void draw_sidebar(WizardUi& ui, Rect card) {
    ImDrawList* painter = ImGui::GetWindowDrawList();
    painter->AddRectFilled(iv(card.min), ImVec2(card.min.x + kSidebarWidth, card.max.y), palette::kSurface.packed(), 6,
                           ImDrawFlags_RoundCornersLeft);
    painter->AddLine(ImVec2(card.min.x + kSidebarWidth + 0.5f, card.min.y),
                     ImVec2(card.min.x + kSidebarWidth + 0.5f, card.max.y), kCardBorder.packed());

    const Rect inner{{card.min.x + 20, card.min.y + 24}, {card.min.x + kSidebarWidth - 20, card.max.y - 24}};
    draw_setup_brand(painter, iv(inner.min));
    float row_top = inner.min.y + 26 + 24;
    for (unsigned i = 0; i < kSetupStepCount; ++i) {
        ImGui::SetCursorScreenPos(ImVec2(inner.min.x, row_top));
        // A click takes effect at once: the rows after it are drawn with
        // the new step.
        if (setup_step_row(ui, i, i == ui.state.step, i < ui.state.step, inner.width())) {
            // With step 3 showing, a click on row 1 sets the step to 1; row 1 itself was already
            // drawn as done, while rows 2 and 3 are drawn as still ahead.
            ui.state.step = step_after_row_click(ui.state.step, i);
        }
        row_top = ImGui::GetItemRectMax().y;
    }
    constexpr std::string_view kNote =
        "Zero proprietary assets. Textures, fonts, and API docs are read from your local install at runtime \u2014 "
        "nothing is copied or redistributed.";
    // The note is anchored to the bottom of the sidebar, so its wrapped height has to be known
    // before its top can be placed.
    const float note_height = wrapped_height(kBodySmall, kNote, inner.width());
    paint_wrapped(painter, ImVec2(inner.min.x, inner.max.y - note_height), kBodySmall, palette::kFaintText, kNote,
                  inner.width());
    ui.shown.text(std::string(kNote));
}

void draw_step(WizardUi& ui) {
    // The default case draws step 3, and any higher value would land there too, so a further step
    // needs a case of its own.
    switch (ui.state.step) {
    case 0: show_client_step(ui); break;
    case 1: show_companion_step(ui); break;
    case 2: show_workspace_step(ui); break;
    default: show_seed_step(ui); break;
    }
}

void draw_content(WizardUi& ui) {
    const Rect& content = ui.content;
    ImGui::SetCursorScreenPos(iv(content.min));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 14));
    constexpr ImGuiWindowFlags kFlags =
        ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoBackground;
    // A child size of 0 or less is relative to the space left, hence the floor of 1. In a window
    // 332 wide the card is 300 and the content 300 - 273 - 32 = -5, which becomes 1.
    if (ImGui::BeginChild("##setup_step", ImVec2(std::max(content.width(), 1.0f), std::max(content.height(), 1.0f)),
                          false, kFlags)) {
        draw_step(ui);
    }
    ImGui::EndChild();
    ImGui::PopStyleVar(2);
}

}  // namespace

// Records the text, then draws it as a toolkit item, so unlike painted text it moves the cursor.
// The window's font scale brings the loaded face to the size asked for: 11 from a face of 22 gives
// 0.5.
void shown_label(WizardUi& ui, FontId font, Rgba colour, std::string_view text, bool wrap) {
    ui.shown.text(std::string(text));
    ImFont* face = shell::font_of(font);
    ImGui::PushFont(face);
    ImGui::SetWindowFontScale(font.size / face->FontSize);
    ImGui::PushStyleColor(ImGuiCol_Text, colour.packed());
    // The wrap position is counted from the window's left edge while wrap_right is a screen
    // position, hence the subtraction. With no wrap_right set, 0 wraps at the right edge of the
    // content region.
    if (wrap) ImGui::PushTextWrapPos(ui.wrap_right ? *ui.wrap_right - ImGui::GetWindowPos().x : 0.0f);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    if (wrap) ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    // The font scale belongs to the window and has no stack to pop, so it is set back by hand;
    // otherwise later widgets in the window would keep it.
    ImGui::SetWindowFontScale(1.0f);
    ImGui::PopFont();
}

// Index counts from 0 and the label from 1, so index 0 reads "Step 1 of 4". The gap of 6 also
// applies below the header, since the group ends before the style is popped.
void setup_step_header(WizardUi& ui, unsigned index, std::string_view title, std::string_view text) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 6));
    ImGui::BeginGroup();
    const std::string step = fmt::format("Step {} of {}", index + 1, kSetupStepCount);
    TextJob job = styled_text_job(step, {FontFamily::SairaSemibold, 11}, palette::kAccent, 0.1f);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    paint_text_job(ImGui::GetWindowDrawList(), {at.x, at.y}, job);
    ImGui::Dummy(iv(text_job_size(job)));
    ui.shown.text(step);
    shown_label(ui, {FontFamily::PlexSansSemibold, 22}, palette::kText, title, false);
    shown_label(ui, text_style_font(ThemeTextStyle::Body), palette::kMutedText, text);
    ImGui::EndGroup();
    ImGui::PopStyleVar();
}

// Edits text in place through the field and returns true only in a frame where Browse is clicked;
// choosing a path is left to the caller. The caption also serves as the id, so two fields in the
// same id scope need different captions.
bool setup_path_field(WizardUi& ui, std::string_view caption, std::string& text, std::string_view hint) {
    constexpr float kHeight = 34;
    shown_label(ui, kBodySmall, palette::kMutedText, caption, false);
    // 96 is kept for the gap and the button: 555 available gives a field of 459. Below 216 the
    // field stays at 120.
    const float width = std::max(ImGui::GetContentRegionAvail().x - 96, 120.0f);
    ImGui::PushID(caption.data(), caption.data() + caption.size());
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    const ImVec2 field_min = ImGui::GetCursorScreenPos();
    if (ImGui::BeginChild("##field", ImVec2(width, kHeight), false,
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground)) {
        const float edit_height = ImGui::GetFontSize() + 10;
        ImGui::SetCursorPosY(std::max((kHeight - edit_height) / 2, 0.0f));
        themed_text_edit(text, hint);
    }
    ImGui::EndChild();
    ImGui::PopStyleVar();
    ui.shown.control(std::string(caption), {{field_min.x, field_min.y}, {field_min.x + width, field_min.y + kHeight}},
                     true);
    ImGui::SameLine();
    ButtonStyle browse;
    browse.label_font = kBody12;
    browse.icon_font = kBody12;
    browse.fill = browse.hover_fill = palette::kHovered;
    browse.border = browse.hover_border = palette::kStrongBorder;
    browse.text = browse.hover_text = palette::kText;
    browse.height = kHeight;
    browse.padding = 14;
    browse.corner_radius = 3;
    const Response response = styled_button("", "Browse\u2026", browse, 0);
    ImGui::PopID();
    ui.shown.control("Browse\u2026", response.rect, true);
    return response.clicked;
}

// Returns the left click, then the right one. The bar is placed from the bottom of the content
// area and not from the cursor, so the length of a page doesn't move it.
std::pair<bool, bool> setup_nav_bar(WizardUi& ui, std::string_view left, std::string_view right, bool right_enabled) {
    const Rect& content = ui.content;
    const float top = content.max.y - kNavHeight;
    ImDrawList* painter = ImGui::GetWindowDrawList();

    const ImVec2 left_size = shell::text_size(kBody12, left);
    ImGui::SetCursorScreenPos(ImVec2(content.min.x, top + (kNavHeight - left_size.y) / 2));
    ImGui::PushID("##nav_left");
    const bool left_clicked = ImGui::InvisibleButton("##left", ImVec2(std::max(left_size.x, 1.0f), left_size.y));
    ImGui::PopID();
    if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    shell::paint_text(painter, ImGui::GetItemRectMin(), kBody12, palette::kMutedText, left);
    ui.shown.control(std::string(left),
                     {{ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y},
                      {ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y}},
                     true);

    ButtonStyle look = primary_button_style();
    look.height = kNavHeight;
    look.padding = 18;
    look.label_font = {FontFamily::PlexSansSemibold, 13};
    if (!right_enabled) {
        // The toolkit's disabled alpha doesn't reach colours painted
        // directly, so a disabled button fades its own.
        for (Rgba* colour : {&look.fill, &look.hover_fill, &look.text, &look.hover_text}) colour->a = 102;
    }
    // The button is right-aligned, so its width must be known before it is drawn, and worked out
    // from the font and padding in look, or its right edge would miss the content's edge.
    const float width = styled_button_width(shell::text_size(look.label_font, right).x, look.padding, NAN);
    ImGui::SetCursorScreenPos(ImVec2(content.max.x - width, top));
    const Response button = shell::enabled_button(right_enabled, "", right, look, 0);
    ui.shown.control(std::string(right), button.rect, right_enabled);
    return {left_clicked, button.clicked && right_enabled};
}

// Returns whether the card was clicked and never changes the selection: selected comes from the
// caller, who has to act on the click. The title doubles as the id, so cards in one id scope need
// different titles.
bool setup_option_card(WizardUi& ui, bool selected, bool enabled, std::string_view title, std::string_view text) {
    constexpr float kMargin = 14;
    constexpr FontId kTitle{FontFamily::PlexSansMedium, 13};
    const ImVec2 min = ImGui::GetCursorScreenPos();
    // The floor of 68 leaves the text 68 - 14 - 40 = 14 wide, so the wrap width stays positive in
    // a very narrow panel.
    const float width = std::max(ImGui::GetContentRegionAvail().x, 2 * kMargin + 40);
    const float text_x = min.x + kMargin + 16 + 10;
    const float text_width = min.x + width - kMargin - text_x;
    // The button needs its height before any text is painted, so the text is measured first, with
    // the font and width that paint_wrapped uses below.
    const float height = 2 * kMargin + std::max(16.0f, kTitle.size + 3 + wrapped_height(kBody12, text, text_width));

    ImGui::PushID(title.data(), title.data() + title.size());
    bool clicked = false;
    if (enabled) {
        clicked = ImGui::InvisibleButton("##card", ImVec2(width, height));
        if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    } else {
        // A disabled card senses nothing, so it can never report a click.
        ImGui::Dummy(ImVec2(width, height));
    }
    ImGui::PopID();
    ui.shown.control(std::string(title), {{min.x, min.y}, {min.x + width, min.y + height}}, enabled);
    ui.shown.text(std::string(text));

    ImDrawList* painter = ImGui::GetWindowDrawList();
    painter->AddRectFilled(min, ImVec2(min.x + width, min.y + height), kCardFill.packed(), 4);
    painter->AddRect(min, ImVec2(min.x + width, min.y + height),
                     (selected ? palette::kAccent : kCardBorder).packed(), 4);
    const ImVec2 radio{min.x + kMargin + 8, min.y + kMargin + 8};
    painter->AddCircle(radio, 7, (selected ? palette::kAccent : palette::kStrongBorder).packed(), 0, 1.5f);
    if (selected) painter->AddCircleFilled(radio, 4, palette::kAccent.packed());
    shell::paint_text(painter, {text_x, min.y + kMargin}, kTitle, enabled ? palette::kText : palette::kFaintText,
                      title);
    paint_wrapped(painter, {text_x, min.y + kMargin + kTitle.size + 3}, kBody12, palette::kMutedText, text,
                  text_width);
    return clicked;
}

void framed_block(WizardUi& ui, float margin, float rounding, const std::function<void()>& contents) {
    // The frame's height is known only once the contents are laid out, so
    // they go on the upper channel and the frame under them afterwards.
    ImDrawList* painter = ImGui::GetWindowDrawList();
    // The toolkit allows one split of a draw list at a time, so contents must not open another
    // framed_block in the same window.
    painter->ChannelsSplit(2);
    painter->ChannelsSetCurrent(1);
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const float width = std::max(ImGui::GetContentRegionAvail().x, 2 * margin + 1);
    ImGui::SetCursorScreenPos(ImVec2(min.x + margin, min.y + margin));
    ImGui::BeginGroup();
    // The bottom is left open because the height isn't known yet; the rectangle is intersected
    // with the current clip, so the window's own bounds still hold.
    ImGui::PushClipRect(min, ImVec2(min.x + width - margin, FLT_MAX), true);
    // At least 1, thanks to the floor on width: a margin of 14 gives 29 - 28. The toolkit would
    // read 0 or less as a different kind of width.
    ImGui::PushItemWidth(width - 2 * margin);
    // A group doesn't narrow the content region, so shown_label needs this edge to wrap inside the
    // frame. The former value comes back afterwards, or later labels would wrap here too.
    const std::optional<float> outer_wrap = ui.wrap_right;
    ui.wrap_right = min.x + width - margin;
    contents();
    ui.wrap_right = outer_wrap;
    ImGui::PopItemWidth();
    ImGui::PopClipRect();
    ImGui::EndGroup();
    const ImVec2 max{min.x + width, ImGui::GetItemRectMax().y + margin};
    painter->ChannelsSetCurrent(0);
    painter->AddRectFilled(min, max, kCardFill.packed(), rounding);
    painter->AddRect(min, max, kCardBorder.packed(), rounding);
    painter->ChannelsMerge();
    // The group covered only the contents, so the cursor returns to the corner and a dummy claims
    // the whole frame, margins included; the next item starts below the border.
    ImGui::SetCursorScreenPos(min);
    ImGui::Dummy(ImVec2(width, max.y - min.y));
}

}  // namespace setup

// At step 2 a click on row 0 gives 0, while a click on row 3 gives 2 again.
unsigned step_after_row_click(unsigned current, unsigned clicked) { return clicked <= current ? clicked : current; }

// 800 by 600 gives 768 by 500. There is no lower bound: a window 20 wide gives -12, and a caller
// has to test for that as draw does.
Vec2 setup_card_size(Vec2 window) {
    return {std::min(window.x - setup::kCardInset, setup::kCardMaxSize.x),
            std::min(window.y - setup::kCardInset, setup::kCardMaxSize.y)};
}

SetupWizardPanel::SetupWizardPanel() { look_.place = PanelPlace::Wizard; }

void SetupWizardPanel::draw(PanelContext& context) {
    // Cleared before the early return below, so a window too small for the card reports nothing
    // shown instead of the previous frame's items.
    shown_.clear();
    const PanelRect& area = context.area;
    ImDrawList* painter = ImGui::GetWindowDrawList();
    const Rect panel{{area.min.x, area.min.y}, {area.max.x, area.max.y}};
    paint_dot_grid(painter, panel, panel.min, setup::kGridSpacing, setup::kGridDot);

    const Vec2 size = setup_card_size({area.width(), area.height()});
    // Written as a negated test so that a size that is not a number is refused too.
    if (!(size.x > 0 && size.y > 0)) return;
    const Vec2 card_min{area.min.x + (area.width() - size.x) / 2, area.min.y + (area.height() - size.y) / 2};
    const Rect card{card_min, {card_min.x + size.x, card_min.y + size.y}};
    painter->AddRectFilled(setup::iv(card.min), setup::iv(card.max), palette::kPanel.packed(), 6);
    painter->AddRect(setup::iv(card.min), setup::iv(card.max), setup::kCardBorder.packed(), 6);

    constexpr float kContentInset = 32;
    constexpr float kContentTop = 28;
    // The content begins after the sidebar, its 1 wide divider and an inset: a card of 860 leaves
    // 860 - 273 - 32 = 555 across, and a height of 500 leaves 444.
    setup::WizardUi ui{context, state_, shown_,
                       {{card.min.x + setup::kSidebarWidth + 1 + kContentInset, card.min.y + kContentTop},
                        {card.max.x - kContentInset, card.max.y - kContentTop}}};
    setup::draw_sidebar(ui, card);
    setup::draw_content(ui);
}

std::unique_ptr<Panel> make_setup_wizard_panel(App&) { return std::make_unique<SetupWizardPanel>(); }

}  // namespace skv
