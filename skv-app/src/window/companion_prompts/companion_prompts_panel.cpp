/*
 * Draws at most one companion card per frame, with its bottom-right corner held near that of the
 * panel's area. The draw first asks for an attention notice, which is skipped while the update
 * card has content, and goes on to the consent question only when there is none. PromptWindow
 * brackets the ImGui window of either card, so an early return still closes it. Clicks change
 * nothing here: the model is read as const, and each click hands a command or a tab request to the
 * context's intents. What was drawn is recorded in shown_ along the way.
 */
#include "companion_prompts/companion_prompts_panel.h"

#include <fmt/format.h>
#include <imgui.h>

#include <cfloat>
#include <memory>

#include "skv/app/companion/companion_consent.h"
#include "skv/app/companion/companion_files.h"
#include "skv/app/model/app.h"
#include "skv/app/model/companion_actions.h"
#include "theme/themed_widgets.h"
#include "skv/app/update/update_prompts.h"
#include "theme/button_looks.h"

namespace skv {

namespace {

constexpr std::string_view kWarningGlyph = "\xEE\x93\xA0";  // U+E4E0
constexpr std::string_view kCloseGlyph = "\xEE\x93\xB6";    // U+E4F6
constexpr std::string_view kFixGlyph = "\xEE\x82\x94";      // U+E094 arrows-clockwise

// Card widths are those of the content; the window adds the padding on both sides, so the
// attention card is 320 + 2 * 10 = 340 wide and the consent card 460 + 2 * 20 = 500.
constexpr float kCardWidth = 320;
constexpr float kCardPadding = 10;
constexpr float kRightInset = 16;
constexpr float kBottomInset = 40;
constexpr float kConsentWidth = 460;
constexpr float kConsentPadding = 20;
constexpr float kButtonHeight = 26;

// AlwaysAutoResize lets the height follow the wrapped text, while draw pins the width with size
// constraints. NoFocusOnAppearing keeps a card that pops up from taking the keyboard away from
// whatever is being typed in.
constexpr ImGuiWindowFlags kPromptFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                          ImGuiWindowFlags_NoMove | ImGuiWindowFlags_AlwaysAutoResize |
                                          ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar |
                                          ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoFocusOnAppearing;

ButtonStyle accent_look() {
    ButtonStyle look = primary_button_style();
    look.height = kButtonHeight;
    return look;
}

ButtonStyle quiet_look() {
    ButtonStyle look = quiet_button_style();
    look.text = look.hover_text = palette::kText;
    look.height = kButtonHeight;
    return look;
}

// The prompts are cards in the window's bottom-right corner, in the
// workbench's card look.
class PromptWindow {
public:
    // The styles are pushed before Begin because Begin reads them for the window it opens. Two
    // colours and three variables go on the stacks, and the destructor's pop counts must match
    // them.
    PromptWindow(const char* id, float padding) {
        ImGui::PushStyleColor(ImGuiCol_WindowBg, palette::kPanel.packed());
        ImGui::PushStyleColor(ImGuiCol_Border, palette::kStrongBorder.packed());
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(padding, padding));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 6.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1.0f);
        open_ = ImGui::Begin(id, nullptr, kPromptFlags);
    }
    // ImGui wants End after every Begin, even one that returned false, so this runs
    // unconditionally and draw may return at any point.
    ~PromptWindow() {
        ImGui::End();
        ImGui::PopStyleVar(3);
        ImGui::PopStyleColor(2);
    }
    // A copy would call End and pop the style stacks a second time.
    PromptWindow(const PromptWindow&) = delete;
    PromptWindow& operator=(const PromptWindow&) = delete;

    bool open() const { return open_; }

private:
    bool open_ = false;
};

}  // namespace

CompanionPromptsPanel::CompanionPromptsPanel() { look_.place = PanelPlace::Floating; }

void CompanionPromptsPanel::draw(PanelContext& context) {
    // The record covers one frame only: when no card is drawn it stays empty.
    shown_.clear();
    const App& app = context.model;
    PanelIntents& intents = context.intents;
    // Records the text as well as drawing it. Text drawn with themed_label directly, such as the
    // warning glyph, stays out of the record.
    const auto label = [this](FontId font, Rgba colour, std::string_view text) {
        shown_.text(std::string(text));
        themed_label(font, colour, text, true);
    };
    const auto button = [this](std::string_view icon, std::string_view text, const ButtonStyle& look) {
        const Response response = styled_button(icon, text, look, 0);
        shown_.control(std::string(text), response.rect, true);
        return response.clicked;
    };

    // The update's card takes the corner while it shows.
    const std::optional<CompanionAttention> attention =
        update_notice_content(app.update) ? std::nullopt
                                          : companion_attention(app.companion.manager, app.prefs.companion_permission);
    if (attention) {
        const float width = kCardWidth + 2 * kCardPadding;
        // The pivot (1, 1) puts the window's bottom-right corner on this point, so a taller card
        // grows upwards. With an area ending at (1000, 800) the corner sits at (984, 760).
        ImGui::SetNextWindowPos(ImVec2(context.area.max.x - kRightInset, context.area.max.y - kBottomInset),
                                ImGuiCond_Always, ImVec2(1, 1));
        // Equal minimum and maximum fix the width; the height stays free.
        ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0), ImVec2(width, FLT_MAX));
        PromptWindow window("##skv_companion_attention", kCardPadding);
        if (!window.open()) return;
        // Taken before the glyph moves the cursor: the wrap position and the close button are both
        // measured from the content's left edge.
        const float left = ImGui::GetCursorPosX();
        themed_label({FontFamily::PhosphorFill, 18}, palette::kWarning, kWarningGlyph);
        ImGui::SameLine(0, 8);
        ImGui::PushTextWrapPos(left + kCardWidth);
        // The group makes all the lines stack to the right of the glyph; without it only the first
        // would stay beside it.
        ImGui::BeginGroup();
        label({FontFamily::PlexSansSemibold, 13}, palette::kText, fmt::format("{} doesn't match SKV", kCompanionName));
        for (const std::string& line : attention->lines) label({FontFamily::Proportional, 11.5f}, palette::kMutedText, line);
        label({FontFamily::Proportional, 11.5f}, palette::kFaintText, attention->explanation);
        ImGui::EndGroup();
        ImGui::PopTextWrapPos();
        ImGui::Dummy(ImVec2(0, 8));
        // Fix needs management allowed and something fixable, Allow shows while management is off,
        // and with management on but nothing fixable only Settings and the close button remain.
        if (attention->managing && !attention->fixable.empty()) {
            if (button(kFixGlyph, "Fix", accent_look())) {
                // The keys are copied into the command because attention ends with this call to
                // draw.
                intents.command([keys = attention->fixable](App& model) { fix_companion_clients(model, keys); });
            }
            ImGui::SameLine(0, 6);
        } else if (!attention->managing) {
            if (button("", "Allow", accent_look())) {
                intents.command([](App& model) { answer_companion_consent(model, true); });
            }
            ImGui::SameLine(0, 6);
        }
        if (button("", "Settings", quiet_look())) intents.show_side_tab(SidePanelTab::Settings);
        // Puts the square button's right edge on the content's edge: it starts at left + 320 - 26
        // = left + 294.
        ImGui::SameLine(left + kCardWidth - kButtonHeight);
        ButtonStyle close = subtle_button_style();
        close.height = kButtonHeight;
        const Response closing = styled_button(kCloseGlyph, "", close, kButtonHeight);
        shown_.control("Close", closing.rect, true);
        if (closing.hovered) ImGui::SetTooltip("Close");
        if (closing.clicked) intents.command(dismiss_companion_prompt);
        ImGui::Dummy(ImVec2(kCardWidth, 0));
        // Leaves before the consent card, which would take the same corner.
        return;
    }

    // The question waits in the same corner, beside the work rather than
    // over the game screen: the workbench stays usable until it is answered.
    if (!companion_consent_due(app)) return;
    const float width = kConsentWidth + 2 * kConsentPadding;
    ImGui::SetNextWindowPos(ImVec2(context.area.max.x - kRightInset, context.area.max.y - kBottomInset),
                            ImGuiCond_Always, ImVec2(1, 1));
    ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0), ImVec2(width, FLT_MAX));
    PromptWindow window("##skv_companion_consent", kConsentPadding);
    if (!window.open()) return;
    label({FontFamily::PlexSansSemibold, 14}, palette::kText, "Let SKV manage its companion addon?");
    ImGui::Dummy(ImVec2(0, 4));
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + kConsentWidth);
    for (const std::string& paragraph : companion_consent_text(companion_consent_clients(app))) {
        label({FontFamily::Proportional, 12}, palette::kMutedText, paragraph);
    }
    ImGui::PopTextWrapPos();
    ImGui::Dummy(ImVec2(0, 8));
    if (button("", "Allow", accent_look())) intents.command([](App& model) { answer_companion_consent(model, true); });
    ImGui::SameLine(0, 6);
    // Not now is sent as an answer too, with false; the card has no close button that would leave
    // the question without one.
    if (button("", "Not now", quiet_look())) {
        intents.command([](App& model) { answer_companion_consent(model, false); });
    }
    ImGui::Dummy(ImVec2(kConsentWidth, 0));
}

// The App goes unused because draw reads the model from its context each time.
std::unique_ptr<Panel> make_companion_prompts_panel(App&) { return std::make_unique<CompanionPromptsPanel>(); }

}  // namespace skv
