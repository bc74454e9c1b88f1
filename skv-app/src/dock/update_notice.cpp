#include "dock/update_notice.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>

#include "dock/dock_glyphs.h"
#include "platform/file_explorer.h"
#include "shell/shell_paint.h"
#include "skv/app/theme/themed_widgets.h"

namespace skv::dock {

namespace {

constexpr float kNoticeWidth = 300;

}  // namespace

std::optional<UpdateNoticeHeader> update_notice_header_for(const UpdateNoticeInputs& in) {
    using State = UpdateNoticeHeader::State;
    if (in.outcome) {
        if (in.outcome->succeeded) {
            return UpdateNoticeHeader{State::Installed, glyph(0xE184), palette::kSuccess,
                                      fmt::format("Updated to SKV {}", in.running_version),
                                      "See what changed in this version."};
        }
        return UpdateNoticeHeader{State::InstallFailed, glyph(0xE4E0), palette::kError,
                                  fmt::format("The update to SKV {} didn't install", in.outcome->version),
                                  fmt::format("This is still SKV {}. The installer's log says why.", in.running_version)};
    }
    if (in.download) {
        return UpdateNoticeHeader{State::Downloading, glyph(0xE20C), palette::kAccent,
                                  fmt::format("Downloading SKV {}", in.download->version), in.download->progress_text};
    }
    if (in.available) {
        std::string subtitle = fmt::format("SKV {}", in.available->version);
        if (!in.available->released.empty()) subtitle += fmt::format(" \xC2\xB7 released {}", in.available->released);
        return UpdateNoticeHeader{State::Available, glyph(0xE6A2), palette::kAccent, "Update available",
                                  std::move(subtitle)};
    }
    return std::nullopt;
}

ReleaseNotesEntry release_notes_entry(ReleaseNotes notes) {
    std::vector<MarkdownBlock> blocks = render_markdown(notes.notes, false);
    return {std::move(notes), std::move(blocks)};
}

std::optional<std::string> release_notes_count_line(std::size_t entries) {
    if (entries < 2) return std::nullopt;
    return fmt::format("{} versions newer than yours", entries);
}

void update_notice(const UpdateNoticeInputs& in, const std::function<void()>& actions) {
    const std::optional<UpdateNoticeHeader> header = update_notice_header_for(in);
    if (!header) return;
    ImGui::PushID("skv_update_notice");
    ImGui::BeginGroup();
    const float start_x = ImGui::GetCursorPosX();
    themed_label({FontFamily::PhosphorFill, 18}, header->colour, header->icon);
    ImGui::SameLine();
    ImGui::PushTextWrapPos(start_x + kNoticeWidth);
    ImGui::BeginGroup();
    themed_label({FontFamily::PlexSansSemibold, 13}, palette::kText, header->title, true);
    themed_label({FontFamily::Proportional, 11.5f}, palette::kMutedText, header->subtitle, true);
    ImGui::EndGroup();
    if (header->state == UpdateNoticeHeader::State::Downloading) {
        shell::vertical_space(4);
        ImGui::PushStyleColor(ImGuiCol_PlotHistogram, palette::kAccent.packed());
        ImGui::ProgressBar(download_fraction(in.download->received, in.download->total), ImVec2(kNoticeWidth, 6), "");
        ImGui::PopStyleColor();
    }
    shell::vertical_space(8);
    if (actions) actions();
    ImGui::PopTextWrapPos();
    ImGui::Dummy(ImVec2(kNoticeWidth, 0));
    ImGui::EndGroup();
    ImGui::PopID();
}

void release_notes_list(const std::vector<ReleaseNotesEntry>& entries,
                        const std::function<void(const ReleaseNotesEntry&)>& entry_header) {
    if (entries.empty()) {
        themed_label({FontFamily::Proportional, 12.5f}, palette::kFaintText, kNoReleaseNotes);
        return;
    }
    if (const auto count = release_notes_count_line(entries.size())) {
        themed_label({FontFamily::Proportional, 11.5f}, palette::kFaintText, *count);
        shell::vertical_space(4);
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        if (i > 0) {
            shell::vertical_space(6);
            ImGui::Dummy(ImVec2(0, 3));
            ImGui::Separator();
            ImGui::Dummy(ImVec2(0, 3));
        }
        if (entry_header) entry_header(entries[i]);
        shell::vertical_space(2);
        if (entries[i].blocks.empty()) {
            themed_label({FontFamily::Proportional, 12.5f}, palette::kFaintText, kNoReleaseNotes);
        } else if (const auto link = show_markdown_blocks(entries[i].blocks)) {
            platform::open_in_browser(*link);
        }
        ImGui::PopID();
    }
}

}  // namespace skv::dock
