#include "problem_report_dialog/crash_prompt.h"

#include <imgui.h>

#include <algorithm>

#include "skv/app/agent/agent_context.h"
#include "theme/icons.h"
#include "theme/themed_widgets.h"
#include "skv/core/ascii_text.h"
#include "theme/button_looks.h"

namespace skv {

namespace {

constexpr const char* kCrashPromptId = "##skv_crash_prompt";
constexpr std::size_t kCrashTextChars = 12'000;

constexpr std::string_view kCrashFixInstructions =
    "SKV itself closed unexpectedly while this addon was loaded. Its crash file is below: what SKV was doing, and "
    "its dev log's last rows. SKV's own code isn't the addon's to fix, so don't edit it. If something the addon did "
    "led to it (the rows just before the crash), change the addon to avoid it and say what you changed. Otherwise "
    "say it's a problem in SKV, for the user to send with Help > Report a problem.";

ButtonStyle crash_quiet_style() {
    ButtonStyle look = quiet_button_style();
    look.text = palette::kText;
    look.label_font = {FontFamily::Proportional, 12.0f};
    look.icon_font = {FontFamily::Proportional, 14.0f};
    look.height = 26;
    return look;
}

}  // namespace

std::optional<CrashDialogAnswer> crash_prompt(std::string_view first_line, std::string_view agent) {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const float width = std::clamp(display.x - 64, 200.0f, 440.0f);
    if (!ImGui::IsPopupOpen(kCrashPromptId)) ImGui::OpenPopup(kCrashPromptId);
    ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowContentSize(ImVec2(width, 0));
    ImGui::PushStyleColor(ImGuiCol_ModalWindowDimBg, ImVec4(0, 0, 0, 100.0f / 255.0f));
    ImGui::PushStyleColor(ImGuiCol_PopupBg, palette::kPanel.packed());
    std::optional<CrashDialogAnswer> answer;
    if (ImGui::BeginPopupModal(kCrashPromptId, nullptr,
                               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_AlwaysAutoResize |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove)) {
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
        themed_label({FontFamily::PhosphorFill, 20.0f}, palette::kWarning, icons::kWarning);
        ImGui::SameLine(0, 8);
        themed_label({FontFamily::PlexSansSemibold, 16.0f}, palette::kText, "SKV closed unexpectedly");
        ImGui::Dummy(ImVec2(0, 6));
        themed_label({FontFamily::Proportional, 11.5f}, palette::kMutedText, first_line, true);
        ImGui::Dummy(ImVec2(0, 4));
        themed_label({FontFamily::Proportional, 12.0f}, palette::kFaintText,
                     "A report holds what happened, so the SKV team can fix it. SKV sends nothing: you look it over "
                     "and post it yourself.",
                     true);
        ImGui::Dummy(ImVec2(0, 10));
        ButtonStyle accent = primary_button_style();
        accent.height = 26;
        if (styled_button("\xEE\x97\xB4", "Report a problem", accent, 0).clicked) answer = CrashDialogAnswer::Report;
        ImGui::SameLine(0, 6);
        const std::string fix_label = "Fix with " + std::string(agent);
        const Response fix = styled_button(icons::kChatCircleDots, fix_label, crash_quiet_style(), 0);
        if (fix.hovered) {
            ImGui::SetTooltip("Sends the crash file to %.*s in the Agent panel, to see whether something the addon "
                              "did led to it",
                              static_cast<int>(agent.size()), agent.data());
        }
        if (fix.clicked) answer = CrashDialogAnswer::AskAgent;
        ImGui::SameLine(0, 6);
        if (styled_button("", "Dismiss", crash_quiet_style(), 0).clicked) answer = CrashDialogAnswer::Dismiss;
        ImGui::PopTextWrapPos();
        if (answer) ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }
    ImGui::PopStyleColor(2);
    return answer;
}

std::string crash_fix_message(std::string_view crash_text) {
    const std::string kept = truncate_chars_with_note(ascii::trim(crash_text), kCrashTextChars);
    return std::string(kCrashFixInstructions) + "\n\n```\n" + kept + "\n```";
}

}  // namespace skv
