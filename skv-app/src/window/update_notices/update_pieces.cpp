/*
 * Turns the updater's tones, button styles, step rows and release notes into ImGui items in the
 * caller's current window, and hands clicks back as return values. The free functions keep nothing
 * between frames. ReleaseNotesCard does: it holds the parsed entries and the last measured height,
 * so a new list can take several frames to settle, and the caller has to keep asking for frames
 * while draw answers true.
 */
#include "update_notices/update_pieces.h"

#include <algorithm>

#include "theme/shell_paint.h"
#include "skv/app/common/palette.h"
#include "skv/core/unicode_text.h"
#include "theme/button_looks.h"
#include "theme/dialog_frames.h"

namespace skv::update_notices {

Rgba tone_colour(UpdateTone tone) {
    switch (tone) {
        case UpdateTone::Text: return palette::kText;
        case UpdateTone::Muted: return palette::kMutedText;
        case UpdateTone::Faint: return palette::kFaintText;
        case UpdateTone::Accent: return palette::kAccent;
        case UpdateTone::Success: return palette::kSuccess;
        case UpdateTone::Warning: return palette::kWarning;
        case UpdateTone::Error: return palette::kError;
    }
    // Reached only by a value outside the listed tones, which then reads as plain text.
    return palette::kText;
}

// An icon is drawn as ordinary text, so its code point becomes a one-character string.
std::string icon_text(char32_t code_point) {
    std::string out;
    unicode::append_code_point(out, code_point);
    return out;
}

ButtonStyle update_button_style(UpdateButtonStyle style, float height) {
    ButtonStyle look;
    switch (style) {
        case UpdateButtonStyle::Primary: look = primary_button_style(); break;
        case UpdateButtonStyle::Secondary: look = secondary_button_style(); break;
        case UpdateButtonStyle::Quiet: look = quiet_button_style(); break;
    }
    // Set after the switch, because each case replaces the whole look.
    look.height = height;
    return look;
}

bool close_icon_button(float height) {
    ButtonStyle look = subtle_button_style();
    look.height = height;
    look.icon_font = {FontFamily::Proportional, 14.0f};
    const Response response = styled_button(icon_text(update_icons::kClose), "", look, height);
    if (response.hovered) ImGui::SetTooltip("Close");
    return response.clicked;
}

void update_step_row(const UpdateStepRow& row) {
    ImGui::BeginGroup();
    const ImVec2 cell = ImGui::GetCursorScreenPos();
    const std::string icon = icon_text(row.icon);
    const FontId icon_font{FontFamily::Proportional, 15.0f};
    const ImVec2 size = shell::text_size(icon_font, icon);
    // The icon is centred in an 18 by 18 cell, so titles line up whatever the glyph's width: one
    // 14 wide starts 2 in.
    ImGui::SetCursorScreenPos(ImVec2(cell.x + (18 - size.x) / 2, cell.y + (18 - size.y) / 2));
    themed_label(icon_font, tone_colour(row.icon_tone), icon);
    // The label moved the cursor, so the text is placed from the saved cell corner, 26 to its
    // right.
    ImGui::SetCursorScreenPos(ImVec2(cell.x + 18 + 8, cell.y));
    ImGui::BeginGroup();
    const FontFamily face =
        row.state == UpdateStepState::Current ? FontFamily::PlexSansSemibold : FontFamily::Proportional;
    themed_label({face, 12.5f}, tone_colour(row.title_tone), row.title);
    if (!row.detail.empty()) themed_label({FontFamily::Proportional, 11.5f}, palette::kFaintText, row.detail);
    ImGui::EndGroup();
    ImGui::EndGroup();
}

void release_notes_entry_heading(const ReleaseNotes& notes) {
    themed_label({FontFamily::PlexSansSemibold, 14.0f}, palette::kText, "SKV " + notes.version);
    if (notes.released.empty()) return;
    ImGui::SameLine(0, 8);
    themed_label({FontFamily::Monospace, 11.0f}, palette::kFaintText, notes.released);
}

bool ReleaseNotesCard::draw(const std::vector<ReleaseNotes>& notes, float max_height) {
    // Entries are parsed again only when the list differs from the kept copy. `built_` covers a
    // first draw with an empty list, which would equal the initial key.
    if (!built_ || notes != key_) {
        key_ = notes;
        entries_.clear();
        for (const ReleaseNotes& one : notes) entries_.push_back(dock::release_notes_entry(one));
        built_ = true;
        content_height_ = 0;
    }
    FrameBox card({palette::kSurface, palette::kTransparent, 3, 10, 10, 10, 10, true});
    // Until the notes were measured once the area takes the whole height.
    const float height = content_height_ > 0 ? std::min(content_height_, max_height) : max_height;
    if (ImGui::BeginChild("##release_notes", ImVec2(0, height), false, ImGuiWindowFlags_NoBackground)) {
        const float top = ImGui::GetCursorPosY();
        dock::release_notes_list(entries_, [](const dock::ReleaseNotesEntry& entry) {
            release_notes_entry_heading(entry.notes);
        });
        // The cursor's travel covers the whole list, including what is scrolled out of view.
        content_height_ = ImGui::GetCursorPosY() - top;
    }
    ImGui::EndChild();
    // With a limit of 340 and notes 200 tall, the first frame uses 340, measures 200 and answers
    // true; the second uses 200 and answers true; the third answers false. Notes 900 tall are
    // capped at 340 from the start and need no settling.
    if (std::min(content_height_, max_height) != height) frames_to_settle_ = 2;
    if (frames_to_settle_ == 0) return false;
    --frames_to_settle_;
    return true;
}

void progress_line(float fraction, float width, float height) {
    ImGui::PushStyleColor(ImGuiCol_PlotHistogram, palette::kAccent.packed());
    ImGui::PushStyleColor(ImGuiCol_FrameBg, palette::kFaint.packed());
    // The empty overlay text replaces the percentage ImGui would print on the bar.
    ImGui::ProgressBar(fraction, ImVec2(width, height), "");
    ImGui::PopStyleColor(2);
}

}  // namespace skv::update_notices
