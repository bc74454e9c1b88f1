/*
 * Draws pieces for use inside dialogs: a card that fits its content, an update header, a prompt
 * about unsaved edits and a list item's text. They draw at the cursor of the toolkit window that
 * is open. Only show_dialog_frame carries anything from one frame to the next, the content's
 * height; the prompt hands its answer back through the caller's optional.
 */
#include "shell/dialog_pieces.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "theme/dialog_frames.h"
#include "skv/app/common/app_version.h"
#include "skv/app/update/update_download.h"
#include "theme/styled_text.h"
#include "theme/themed_widgets.h"
#include "theme/button_looks.h"

namespace skv {

namespace {


// Starts from the secondary look and replaces its colours; the height of 26 matches the one given
// to Save, so the three buttons line up.
ButtonStyle prompt_button_look(Rgba fill, Rgba hover_fill, Rgba text, Rgba hover_text) {
    ButtonStyle style = secondary_button_style();
    style.icon_font = {FontFamily::PhosphorFill, 14.0f};
    style.fill = fill;
    style.hover_fill = hover_fill;
    style.text = text;
    style.hover_text = hover_text;
    style.height = 26;
    return style;
}

}  // namespace

void show_dialog_frame(float max_height, const std::function<void()>& content) {
    FrameBox card({palette::kSurface, palette::kTransparent, 3.0f, 10, 10, 10, 10, true});
    // The content's height is known only once it is drawn: the toolkit's
    // widget memory keeps last frame's, so the card is only as tall as its
    // content and scrolls past the maximum.
    ImGuiStorage* memory = ImGui::GetStateStorage();
    const ImGuiID key = ImGui::GetID("skv_dialog_card_height");
    // The first frame has no stored height and opens at the maximum. With a maximum of 400,
    // content of 250 gives 400 and then 250, while content of 900 stays at 400 and scrolls. The
    // floor of 1 matters because a child height of 0 means the rest of the window.
    const float height = std::clamp(memory->GetFloat(key, max_height), 1.0f, std::max(max_height, 1.0f));
    const float width = std::max(ImGui::GetContentRegionAvail().x - 20.0f, 1.0f);
    ImGui::BeginChild("skv_dialog_card", ImVec2(width, height), false, ImGuiWindowFlags_NoBackground);
    content();
    // Read inside the child, as the cursor belongs to the current window. The last item leaves the
    // cursor one spacing below itself, and without the subtraction the card would be that much too
    // tall.
    const float used = ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y;
    ImGui::EndChild();
    memory->SetFloat(key, used);
}

void show_update_offer_header(std::string_view version, std::string_view release_date, std::uint64_t bytes) {
    themed_label({FontFamily::PlexSansSemibold, 16.0f}, palette::kText, fmt::format("SKV {}", version).c_str());
    themed_label({FontFamily::Proportional, 11.5f}, palette::kMutedText, update_offer_detail(release_date, bytes).c_str());
}

void show_unsaved_edits_prompt(std::string_view file_name, std::optional<UnsavedEditsChoice>& choice,
                               const std::vector<std::string>& listed) {
    ImGui::BeginGroup();
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 340.0f);
    // Holds the prompt at 340 wide even when the question is short.
    ImGui::Dummy(ImVec2(340.0f, 0));
    themed_label({FontFamily::PlexSansSemibold, 13.0f}, palette::kText,
                fmt::format("Save changes to {}?", file_name).c_str());
    if (!listed.empty()) {
        // A long list scrolls rather than pushing the buttons off the screen.
        const float row = ImGui::GetTextLineHeightWithSpacing();
        // Three files get three rows; twenty get 10.5, and the half row shows that the list goes
        // on.
        const float height = std::min(static_cast<float>(listed.size()), 10.5f) * row + 4;
        ImGui::BeginChild("##skv_unsaved_files", ImVec2(340.0f, height), false);
        for (const std::string& name : listed) {
            themed_label({FontFamily::Monospace, 11.5f}, palette::kText, dock::drawable_text(name));
        }
        ImGui::EndChild();
    }
    themed_label({FontFamily::Proportional, 12.5f}, palette::kMutedText, "Your edits are lost if you don't save them.");
    ImGui::Dummy(ImVec2(0, 8));
    ButtonStyle save = primary_button_style();
    save.height = 26;
    if (styled_button("", "Save", save, NAN).clicked) choice = UnsavedEditsChoice::Save;
    ImGui::SameLine();
    if (styled_button("", "Don't save",
                      prompt_button_look(palette::kFaint, palette::kHovered, palette::kText, palette::kText), NAN)
            .clicked) {
        choice = UnsavedEditsChoice::DontSave;
    }
    ImGui::SameLine();
    if (styled_button("", "Cancel",
                      prompt_button_look(palette::kTransparent, palette::kTransparent, palette::kMutedText,
                                         palette::kText),
                      NAN)
            .clicked) {
        choice = UnsavedEditsChoice::Cancel;
    }
    ImGui::PopTextWrapPos();
    ImGui::EndGroup();
}

void markdown_list_item_text(std::string_view text) {
    // A view needn't end in a zero byte, which c_str guarantees, hence the copy.
    const std::string owned(text);
    themed_label({FontFamily::Proportional, 13.0f}, palette::kText, owned.c_str(), true);
}

}  // namespace skv
