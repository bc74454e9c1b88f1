#include "dock/update_notice.h"

#include <imgui.h>

#include "platform/file_explorer.h"
#include "theme/shell_paint.h"
#include "theme/themed_widgets.h"
#include "skv/app/update/update_prompts.h"

namespace skv::dock {

ReleaseNotesEntry release_notes_entry(ReleaseNotes notes) {
    std::vector<MarkdownBlock> blocks = render_markdown(notes.notes, false);
    return {std::move(notes), std::move(blocks)};
}

void release_notes_list(const std::vector<ReleaseNotesEntry>& entries,
                        const std::function<void(const ReleaseNotesEntry&)>& entry_header) {
    if (entries.empty()) {
        themed_label({FontFamily::Proportional, 11.5f}, palette::kFaintText, kNoReleaseNotes);
        return;
    }
    if (const std::string count = release_notes_count_line(entries.size()); !count.empty()) {
        themed_label({FontFamily::Proportional, 11.5f}, palette::kFaintText, count);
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
            themed_label({FontFamily::Proportional, 11.5f}, palette::kFaintText, kNoReleaseNotes);
        } else if (const auto link = show_markdown_blocks(entries[i].blocks)) {
            platform::open_in_browser(*link);
        }
        ImGui::PopID();
    }
}

}  // namespace skv::dock
