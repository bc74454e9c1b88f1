// The update's modal windows: the dialog of one offered update (its notes,
// then the install's steps), What's new after an update installed, and the
// cover while the installer takes over. Each draws what the updater decided
// and hands the choice back as a command on the model.

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "theme/shell_paint.h"
#include "skv/app/model/app.h"
#include "skv/app/model/update_host.h"
#include "panel/panel.h"
#include "panel/window_state.h"
#include "theme/dialog_frames.h"
#include "update_notices/update_pieces.h"

namespace skv {

namespace {

using namespace update_notices;

// begin_modal adds this on both sides of the body width and sets it as the window's side padding,
// so a 380 body gets a 420 window with 380 left for content.
constexpr float kModalPadding = 20;
constexpr const char* kUpdateDialogId = "##skv_update_dialog";
constexpr const char* kWhatsNewId = "##skv_whats_new";
constexpr const char* kInstallerId = "##skv_installer_prompt";
constexpr const char* kSavePromptId = "##skv_save_before_update";

// Call this between begin_modal and end_modal, because IsWindowHovered asks about the current
// window. The flags count the scrolling notes child as inside, and keep a press on a held button
// from passing for a click outside.
bool clicked_outside() {
    return ImGui::IsMouseClicked(ImGuiMouseButton_Left) &&
           !ImGui::IsWindowHovered(ImGuiHoveredFlags_RootAndChildWindows | ImGuiHoveredFlags_AllowWhenBlockedByPopup |
                                   ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
}

// The false turns key repeat off, so a held Escape answers one dialog and does not go on to
// dismiss the next.
bool escape_pressed() { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false); }

// A modal of the given body width, open while `shown`; a modal that stops
// being shown lets go of the window in the same frame. Call `end_modal`
// when this answers true.
bool begin_modal(const char* id, bool shown, float body_width) {
    // ImGui keeps its own open flag for the popup, while `shown` comes from the updater's state;
    // the lines below bring the flag in line with the state. The id is hashed against the current
    // ID stack, so this, OpenPopup and BeginPopupModal have to run at the same level.
    const bool open = ImGui::IsPopupOpen(id);
    // A popup that is open but no longer shown must go on past this line, since it can be closed
    // only from inside its own begin and end.
    if (!shown && !open) return false;
    if (shown && !open) ImGui::OpenPopup(id);
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const float width = body_width + 2 * kModalPadding;
    // Set every frame with a centred pivot, so the modal stays in the middle while its height
    // follows the content.
    ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    // Equal minimum and maximum fix the width and leave the height to AlwaysAutoResize.
    ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0), ImVec2(width, FLT_MAX));
    ImGui::PushStyleColor(ImGuiCol_ModalWindowDimBg, ImVec4(0, 0, 0, 100.0f / 255.0f));
    ImGui::PushStyleColor(ImGuiCol_PopupBg, palette::kPanel.packed());
    ImGui::PushStyleColor(ImGuiCol_Border, palette::kStrongBorder.packed());
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 6.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(kModalPadding, 18));
    ImGui::PushStyleVar(ImGuiStyleVar_PopupBorderSize, 1.0f);
    const bool began = ImGui::BeginPopupModal(id, nullptr,
                                              ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_AlwaysAutoResize |
                                                  ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove);
    // The window has read its styles by now. Popping them here, whether or not it began, keeps the
    // body's child windows and tooltips from inheriting them; the counts must match the pushes
    // above.
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor(3);
    // CloseCurrentPopup acts on the popup being drawn. EndPopup is due here because the false
    // answer tells the caller to skip end_modal.
    if (began && !shown) {
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return false;
    }
    return began;
}

void end_modal(float body_width) {
    // An empty item as wide as the body, so that the content measures the full width even when its
    // rows are short.
    ImGui::Dummy(ImVec2(body_width, 0));
    ImGui::EndPopup();
}

// The group stacks title and detail to the right of the icon; an empty detail leaves the title
// alone.
void header(char32_t icon, UpdateTone tone, std::string_view title, float title_size, std::string_view detail) {
    themed_label({FontFamily::Proportional, 20}, tone_colour(tone), icon_text(icon));
    ImGui::SameLine(0, 10);
    ImGui::BeginGroup();
    themed_label({FontFamily::PlexSansSemibold, title_size}, palette::kText, title);
    if (!detail.empty()) themed_label({FontFamily::Proportional, 11.5f}, palette::kMutedText, detail);
    ImGui::EndGroup();
}

// The Dummy reserves the square in the layout and the arc is painted over it. The start angle
// grows by 6 radians a second, about one turn a second, and the arc spans 4.2 radians, roughly 240
// degrees. At size 20 the radius is 8, so the 2.5 wide stroke reaches 9.25 and stays inside.
void spinner(float size, Rgba colour) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(size, size));
    const float radius = size * 0.5f - 2;
    const ImVec2 centre(at.x + size * 0.5f, at.y + size * 0.5f);
    const float start = static_cast<float>(ImGui::GetTime()) * 6.0f;
    ImDrawList* painter = ImGui::GetWindowDrawList();
    painter->PathArcTo(centre, radius, start, start + 4.2f, 24);
    painter->PathStroke(colour.packed(), 0, 2.5f);
}

std::optional<UpdateDialogAction> update_dialog_body(const UpdateDialogContent& dialog, ReleaseNotesCard& notes,
                                                     float width, PanelIntents& intents) {
    header(update_icons::kUpdate, UpdateTone::Accent, dialog.title, 16, dialog.detail);
    shell::vertical_space(8);
    // A true answer means the notes area is still finding its height, so another frame is asked
    // for.
    if (notes.draw(dialog.notes, 340)) intents.redraw();
    shell::vertical_space(10);
    std::optional<UpdateDialogAction> chosen;
    switch (dialog.ending) {
        case UpdateDialogContent::Ending::Error: {
            {
                // The inner block ends the box's lifetime before the buttons, which are laid out
                // below it. The low alpha makes the fill a tint behind the error text.
                Rgba fill = palette::kError;
                fill.a = 31;
                FrameBox box({fill, palette::kTransparent, 3, 8, 8, 8, 8, true});
                themed_label({FontFamily::Proportional, 15}, palette::kError, icon_text(update_icons::kWarning));
                ImGui::SameLine(0, 8);
                // The wrap position counts from the cursor after the icon, so the width gives up
                // 48 for icon, gap and box padding: a 540 body wraps the error after 492.
                ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width - 48);
                themed_label({FontFamily::Proportional, 12}, palette::kText, dialog.error, true);
                ImGui::PopTextWrapPos();
            }
            shell::vertical_space(8);
            chosen = update_button_row(dialog.buttons, 26);
            break;
        }
        case UpdateDialogContent::Ending::Offer:
            chosen = update_button_row(dialog.buttons, 26);
            shell::vertical_space(4);
            ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
            themed_label({FontFamily::Proportional, 11.5f}, palette::kFaintText, dialog.offer_note, true);
            ImGui::PopTextWrapPos();
            break;
        case UpdateDialogContent::Ending::Steps:
            for (std::size_t i = 0; i < dialog.steps.size(); ++i) {
                ImGui::PushID(static_cast<int>(i));
                update_step_row(dialog.steps[i]);
                // Only the first step carries the progress line. It is indented by 24 and
                // shortened by the same amount, so in a 540 body it is 516 wide and ends at the
                // right edge.
                if (i == 0 && dialog.progress) {
                    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + 24);
                    progress_line(*dialog.progress, width - 24, 8);
                }
                ImGui::PopID();
            }
            shell::vertical_space(8);
            chosen = update_button_row(dialog.buttons, 26);
            break;
    }
    // Looked at only when no button was clicked, so a button's action is never replaced by the
    // dismissal.
    if (!chosen && (escape_pressed() || clicked_outside())) chosen = dialog.dismiss;
    return chosen;
}

// What lasts between frames is the look and the two notes cards; which modals are shown is asked
// afresh from the update state in each draw.
class UpdateDialogsPanel final : public Panel {
public:
    UpdateDialogsPanel() { look_.place = PanelPlace::Floating; }

    const PanelLook& look() const override { return look_; }

    // begin_modal runs for all four modals in every frame, shown or not, because a modal that has
    // to go is closed inside that call.
    void draw(PanelContext& context) override {
        const UpdateState& state = context.model.update;
        PanelIntents& intents = context.intents;

        // Before the hand-over, when code-view files hold unsaved edits; it
        // keeps the other two dialogs away and only its buttons close it.
        const bool saving = save_before_update_shown(state);
        if (begin_modal(kSavePromptId, saving, 380)) {
            themed_label({FontFamily::PlexSansSemibold, 13}, palette::kText, kSaveBeforeUpdateTitle);
            ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 380);
            themed_label({FontFamily::Proportional, 12}, palette::kMutedText,
                         unsaved_files_line(unsaved_tab_count(context.window.editor)), true);
            ImGui::PopTextWrapPos();
            shell::vertical_space(8);
            const std::vector<UpdateButton<SaveChoice>> buttons = {
                {"Save and install", std::nullopt, UpdateButtonStyle::Primary, SaveChoice::SaveAndInstall, {}},
                {"Don't save", std::nullopt, UpdateButtonStyle::Secondary, SaveChoice::DontSave, {}},
                {"Cancel", std::nullopt, UpdateButtonStyle::Quiet, SaveChoice::Cancel, {}}};
            if (const auto choice = update_button_row(buttons, 26)) {
                // The choice is captured by value, so the command does not depend on locals of
                // this draw.
                intents.command([choice = *choice](App& app) { answer_save_before_update(app, choice); });
            }
            end_modal(380);
        }

        const bool whats_new = !saving && whats_new_shown(state);
        if (begin_modal(kWhatsNewId, whats_new, 540)) {
            header(update_icons::kCheck, UpdateTone::Success, whats_new_title(), 16, {});
            shell::vertical_space(8);
            // The outcome is read without a check: whats_new_shown must answer true only while
            // install_outcome holds one.
            if (installed_notes_.draw(state.install_outcome->record.notes, 400)) intents.redraw();
            shell::vertical_space(10);
            const bool close = styled_button("", "Close", update_button_style(UpdateButtonStyle::Primary, 26), 0).clicked;
            if (close || escape_pressed() || clicked_outside()) {
                intents.command([](App& app) { close_whats_new(app.update); });
            }
            end_modal(540);
        }

        // What's new goes first: while it is shown the update dialog has no content, and its popup
        // closes if it was open.
        const std::optional<UpdateDialogContent> dialog = whats_new ? std::nullopt : update_dialog_content(state);
        if (begin_modal(kUpdateDialogId, dialog.has_value(), 540)) {
            // begin_modal answers true only when `shown` was true, which is what makes reading the
            // optional valid here and for the installer below.
            if (const auto action = update_dialog_body(*dialog, offered_notes_, 540, intents)) {
                intents.command([action = *action](App& app) { answer_update_dialog(app, action); });
            }
            end_modal(540);
        }

        const std::optional<InstallerPromptContent> installer = installer_prompt_content(state);
        // Neither Escape nor a click outside is read here, so the cover stays until the updater
        // stops giving content for it.
        if (begin_modal(kInstallerId, installer.has_value(), 380)) {
            spinner(20, palette::kAccent);
            ImGui::SameLine(0, 10);
            themed_label({FontFamily::PlexSansSemibold, 15}, palette::kText, installer->title);
            shell::vertical_space(6);
            // This wrap position also serves the warning in the optional block, so it is popped
            // only after that block.
            ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 380);
            themed_label({FontFamily::Proportional, 12}, palette::kMutedText, installer->text, true);
            if (installer->show_close_now) {
                shell::vertical_space(8);
                themed_label({FontFamily::Proportional, 11.5f}, palette::kWarning, installer->waiting_warning, true);
                shell::vertical_space(4);
                const Response close = styled_button("", kCloseSkvNow,
                                                     update_button_style(UpdateButtonStyle::Secondary, 26), 0);
                // The temporary string gives the text a terminating null and lives until the call
                // returns; the "%s" keeps percent signs in the text from being read as a format.
                if (close.hovered) ImGui::SetTooltip("%s", std::string(kCloseSkvNowHover).c_str());
                // The next poll of the updater closes the window, as when
                // the installer takes over by itself.
                if (close.clicked) intents.command([](App& app) { close_for_installer(app.update); });
            }
            ImGui::PopTextWrapPos();
            end_modal(380);
        }
    }

private:
    PanelLook look_;
    // Each card caches the parsed entries and measured height of one list, so offered and
    // installed notes keep theirs apart.
    ReleaseNotesCard offered_notes_;
    ReleaseNotesCard installed_notes_;
};

}  // namespace

// Nothing is taken from the App at creation; each draw gets the model through its context.
std::unique_ptr<Panel> make_update_dialogs_panel(App&) { return std::make_unique<UpdateDialogsPanel>(); }

}  // namespace skv
