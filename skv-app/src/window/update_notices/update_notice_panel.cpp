// The card in the window's bottom-right corner that offers an update, shows
// its download, or tells how the last run's update went.

#include <fmt/format.h>
#include <imgui.h>

#include <memory>

#include "theme/shell_paint.h"
#include "skv/app/model/app.h"
#include "skv/app/model/update_host.h"
#include "panel/panel.h"
#include "update_notices/update_pieces.h"

namespace skv {

namespace {

// Width between the paddings: 300 plus 10 on each side makes a card 320 wide.
constexpr float kCardContentWidth = 300;
constexpr float kCardPadding = 10;
constexpr float kRightInset = 16;
constexpr float kBottomInset = 40;

// Keeps nothing about the notice between frames: each draw builds the content from the update
// state, draws it and queues at most one command.
class UpdateNoticePanel final : public Panel {
public:
    UpdateNoticePanel() { look_.place = PanelPlace::Floating; }

    const PanelLook& look() const override { return look_; }

    void draw(PanelContext& context) override {
        const std::optional<UpdateNoticeContent> notice = update_notice_content(context.model.update);
        // Without a notice no window is begun, so the corner shows nothing and takes no clicks.
        if (!notice) return;
        if (const std::optional<UpdateNoticeAction> action = draw_card(*notice, context.area)) {
            context.intents.command([action = *action](App& app) { answer_update_notice(app, action); });
        }
    }

private:
    static std::optional<UpdateNoticeAction> draw_card(const UpdateNoticeContent& notice, const PanelRect& area) {
        using namespace update_notices;
        const float width = kCardContentWidth + 2 * kCardPadding;
        // The pivot (1, 1) makes this point the card's bottom-right corner, so a taller card grows
        // upwards. With an area ending at (1280, 800) the corner sits at (1264, 760) and the left
        // edge at 944.
        ImGui::SetNextWindowPos(ImVec2(area.max.x - kRightInset, area.max.y - kBottomInset), ImGuiCond_Always,
                                ImVec2(1, 1));
        ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0), ImVec2(width, FLT_MAX));
        ImGui::PushStyleColor(ImGuiCol_WindowBg, palette::kPanel.packed());
        ImGui::PushStyleColor(ImGuiCol_Border, palette::kStrongBorder.packed());
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(kCardPadding, kCardPadding));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 6.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1.0f);
        std::optional<UpdateNoticeAction> chosen;
        if (ImGui::Begin("##skv_update_notice", nullptr,
                         ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                             ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                             ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoFocusOnAppearing |
                             ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoCollapse)) {
            // Taken before the icon moves the cursor, so the wrap position and the close button
            // are both measured from the content's left edge: with padding 10 the text wraps at
            // 310.
            const float left = ImGui::GetCursorPosX();
            themed_label({FontFamily::Proportional, 18}, tone_colour(notice.tone), icon_text(notice.icon));
            ImGui::SameLine(0, 8);
            ImGui::PushTextWrapPos(left + kCardContentWidth);
            ImGui::BeginGroup();
            themed_label({FontFamily::PlexSansSemibold, 13}, palette::kText, notice.title, true);
            themed_label({FontFamily::Proportional, 11.5f}, palette::kMutedText, notice.subtitle, true);
            ImGui::EndGroup();
            ImGui::PopTextWrapPos();
            if (notice.progress) {
                shell::vertical_space(4);
                progress_line(*notice.progress, kCardContentWidth, 6);
            }
            shell::vertical_space(8);
            chosen = update_button_row(notice.buttons, 24);
            if (notice.closable) {
                // The offset counts from the window's left edge. With `left` at 10 the 24 wide
                // slot starts at 286 and ends at 310, flush with the content's right edge.
                ImGui::SameLine(left + kCardContentWidth - 24);
                if (close_icon_button(24)) chosen = UpdateNoticeAction::Dismiss;
            }
            // Keeps the content at full width when title, subtitle and buttons are all shorter.
            ImGui::Dummy(ImVec2(kCardContentWidth, 0));
            // A click on the card itself does what its main button does.
            if (!chosen && ImGui::IsWindowHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Left) &&
                !ImGui::IsAnyItemHovered()) {
                // ImGui buttons usually report on release, so `chosen` may still be empty when one
                // is pressed; the hovered-item test keeps that press from also triggering the
                // card.
                chosen = notice.click;
            }
            // The hand shows over the same area in which a click counts for the card, and not over
            // its buttons.
            if (ImGui::IsWindowHovered() && !ImGui::IsAnyItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        }
        // Unlike a popup's end, End is due whatever Begin answered, so it stands outside the block
        // together with the pops for the three variables and two colours.
        ImGui::End();
        ImGui::PopStyleVar(3);
        ImGui::PopStyleColor(2);
        return chosen;
    }

    PanelLook look_;
};

}  // namespace

std::unique_ptr<Panel> make_update_notice_panel(App&) { return std::make_unique<UpdateNoticePanel>(); }

}  // namespace skv
