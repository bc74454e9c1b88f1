#pragma once
// The drawing pieces the update notice and the update's dialogs share: the
// colours of their tones, their three button styles, the step rows, the
// heading of one version's notes and the card that lists release notes.
// They draw what the updater decided (update_prompts.h) and report clicks;
// none changes the update's state.

#include <imgui.h>

#include <optional>
#include <string>
#include <vector>

#include "dock/update_notice.h"
#include "theme/themed_widgets.h"
#include "skv/app/update/update_prompts.h"

namespace skv::update_notices {

Rgba tone_colour(UpdateTone tone);
std::string icon_text(char32_t code_point);

ButtonStyle update_button_style(UpdateButtonStyle style, float height);

// One row of the updater's buttons, left to right; the action of the one
// clicked in this frame.
template <class Action>
std::optional<Action> update_button_row(const std::vector<UpdateButton<Action>>& buttons, float height) {
    std::optional<Action> clicked;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const UpdateButton<Action>& button = buttons[i];
        if (i > 0) ImGui::SameLine(0, 6);
        ImGui::PushID(static_cast<int>(i));
        const std::string icon = button.icon ? icon_text(*button.icon) : std::string();
        const Response response = styled_button(icon, button.label, update_button_style(button.style, height), 0);
        if (response.hovered && !button.hover.empty()) {
            ImGui::SetTooltip("%.*s", static_cast<int>(button.hover.size()), button.hover.data());
        }
        if (response.clicked) clicked = button.action;
        ImGui::PopID();
    }
    return clicked;
}

// The icon-only close button at the end of a card's row.
bool close_icon_button(float height);

void update_step_row(const UpdateStepRow& row);
void release_notes_entry_heading(const ReleaseNotes& notes);

// A sunken card around a scroll area no taller than `max_height`, holding
// release notes. Each version's notes are parsed once and kept while the
// list stays the same; the area is as tall as the notes were last frame.
class ReleaseNotesCard {
public:
    // Answers whether the look is still settling: a changed height shows in
    // the next frame, and the dialog around it fits it in the one after.
    bool draw(const std::vector<ReleaseNotes>& notes, float max_height);

private:
    std::vector<ReleaseNotes> key_;
    std::vector<dock::ReleaseNotesEntry> entries_;
    bool built_ = false;
    float content_height_ = 0;
    int frames_to_settle_ = 0;
};

void progress_line(float fraction, float width, float height);

}  // namespace skv::update_notices
