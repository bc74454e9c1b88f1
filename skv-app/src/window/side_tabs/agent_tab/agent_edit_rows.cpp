/*
 * Draws the list of files the agent changed and reports what the developer clicked. The list is
 * redrawn from the AgentState in each frame, and a click comes back as an EditAction; no file is
 * kept, undone or opened here. Which diff is open and which Undo waits for an answer are the
 * caller's to remember and come in as paths. The diffs and the copy checks go through caches that
 * the caller owns, so they can outlast the frame.
 */
#include "side_tabs/agent_tab/agent_edit_rows.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "side_tabs/agent_tab/agent_glyphs.h"
#include "side_tabs/agent_tab/agent_panel_texts.h"
#include "theme/dock_paint.h"
#include "skv/app/agent/agent_prompts.h"
#include "skv/app/agent/agent_file_rules.h"
#include "theme/themed_widgets.h"
#include "theme/button_looks.h"
#include "theme/icons.h"

namespace skv::agent_panel {

namespace {

constexpr float kCountsWidth = 64;
constexpr float kRowHeight = 18;
constexpr float kReviewHeight = 300;
constexpr Rgba kAddedFill = rgb(0x0F170F, 31);
constexpr Rgba kRemovedFill = rgb(0x1B0A09, 31);

FontId mono(float size) { return {FontFamily::Monospace, size}; }

// The length goes along because a string_view needn't end in a null character. The text is passed
// as an argument and not as the format, so a percent sign in a file name is shown as it is.
void edit_tip(std::string_view text) {
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%.*s", static_cast<int>(text.size()), text.data());
}

void diff_view(const EditDiff& diff) {
    if (diff.lines.empty()) {
        themed_label({FontFamily::Proportional, 12.5f}, palette::kFaintText, "No changes now.", true);
        return;
    }
    // Without vertical spacing the fills of neighbouring lines touch and a changed block looks
    // like one band.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0));
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    for (const DiffLine& line : diff.lines) {
        Rgba colour = palette::kMutedText;
        Rgba fill = palette::kTransparent;
        switch (line.kind) {
        case DiffLine::Kind::Hunk: colour = palette::kHyperlink; break;
        case DiffLine::Kind::Context: break;
        case DiffLine::Kind::Added: colour = palette::kSuccess; fill = kAddedFill; break;
        case DiffLine::Kind::Removed: colour = palette::kError; fill = kRemovedFill; break;
        }
        // The position is read before the label moves the cursor, and the fill is drawn first so
        // that the text lies on top of it. The height of 14 is the font size of 11 plus 3.
        const ImVec2 at = ImGui::GetCursorScreenPos();
        if (fill.a != 0) {
            ImGui::GetWindowDrawList()->AddRectFilled(at, ImVec2(at.x + width, at.y + 11 + 3), fill.packed());
        }
        themed_label(mono(11), colour, diff_line_text(line), false);
    }
    ImGui::PopStyleVar();
    if (diff.omitted > 0) {
        themed_label(mono(11), palette::kFaintText,
                     "… " + std::to_string(diff.omitted) + " more lines: Open shows the file.", true);
    }
}

// The warning icon, then the text, wrapped; nothing when no line looks copied.
void copied_lines_row(const CopiedFrom& copied) {
    if (copied.empty()) return;
    themed_label({FontFamily::PhosphorFill, 13}, palette::kWarning, icons::kWarning, false);
    ImGui::SameLine();
    themed_label({FontFamily::Proportional, 12}, palette::kWarning, copied_lines_warning(copied), true);
}

}  // namespace

std::string diff_line_text(const DiffLine& line) {
    switch (line.kind) {
    case DiffLine::Kind::Hunk: return "@@ " + std::to_string(line.old_start) + " → " + std::to_string(line.new_start);
    case DiffLine::Kind::Context: return "  " + line.text;
    case DiffLine::Kind::Added: return "+ " + line.text;
    case DiffLine::Kind::Removed: return "− " + line.text;
    }
    return line.text;
}

std::optional<EditAction> edits_under_review(const AgentState& state, const std::optional<std::filesystem::path>& expanded,
                                             const std::optional<std::filesystem::path>& asking, EditDiffCache& cache,
                                             CopyCheckCaches& copy_checks, std::string_view short_name) {
    // Holds one action per frame; a widget drawn later would replace the choice of an earlier one.
    std::optional<EditAction> action;
    const ButtonStyle style = secondary_button_style();
    const std::string agent(short_name);
    themed_label({FontFamily::Proportional, 12.5f}, palette::kText, changed_files_text(state.edits.size()));
    ImGui::SameLine();
    // Keep all and Undo all leave the index and the path at their defaults, so those don't name an
    // edit here.
    if (styled_button(glyphs::kCheck, "Keep all", style, 0).clicked) action = EditAction{EditAction::Kind::KeepAll};
    ImGui::SameLine();
    if (styled_button(glyphs::kUndo, "Undo all", style, 0).clicked) action = EditAction{EditAction::Kind::UndoAll};
    edit_tip("Puts every file back as it was before " + agent + "'s first change to it");

    // The list shrinks to its content up to its largest height.
    const float wanted = static_cast<float>(state.edits.size()) * 60.0f;
    // Each edit counts for 60: two edits ask for 120, and from five on the height stays at 300 and
    // the list scrolls. ImGui reads a height of 0 as all the space that is left, so the caller
    // draws this list only when there are edits.
    if (ImGui::BeginChild("##skv_agent_edits", ImVec2(0, std::min(wanted, kReviewHeight)))) {
        for (std::size_t i = 0; i < state.edits.size(); ++i) {
            const AgentEdit& edit = state.edits[i];
            const EditDiff& diff = diff_agent_edit(edit, cache);
            // Compared by path and not by index, so the open diff stays with its file when edits
            // before it leave the list.
            const bool open = expanded && paths_equal(*expanded, edit.path);
            const std::string shown = relative_display_path(state, edit.path);
            // The rows share labels such as "Keep" and "Undo"; the index in the ID stack keeps
            // their widgets apart.
            ImGui::PushID(static_cast<int>(i));
            // Leaves room for the counts at the right. With 400 available and a spacing of 8 the
            // label gets 400 - 64 - 8 = 328, and in a narrow panel at least 40.
            const float label_width =
                std::max(ImGui::GetContentRegionAvail().x - kCountsWidth - ImGui::GetStyle().ItemSpacing.x, 40.0f);
            const std::string header = std::string(open ? glyphs::kCaretOpen : glyphs::kCaretClosed) + " " + shown +
                                       (edit.original ? "" : edit.unreadable_before ? " (unreadable before)" : " (new)");
            const ImVec2 at = ImGui::GetCursorScreenPos();
            // An invisible button takes the click for the whole header. The cursor then goes back
            // so the label is drawn over it, and is set by hand again for the counts and for the
            // row below.
            if (ImGui::InvisibleButton("##header", ImVec2(label_width, kRowHeight)))
                action = EditAction{EditAction::Kind::ToggleDiff, i, edit.path};
            edit_tip(shown);
            ImGui::SetCursorScreenPos(at);
            themed_label(mono(11.5f), palette::kText, header, false);
            ImGui::SetCursorScreenPos(ImVec2(at.x + label_width + ImGui::GetStyle().ItemSpacing.x, at.y));
            themed_label(mono(11), palette::kFaintText,
                         "+" + std::to_string(diff.inserted) + " −" + std::to_string(diff.deleted), false);
            ImGui::SetCursorScreenPos(ImVec2(at.x, at.y + kRowHeight + ImGui::GetStyle().ItemSpacing.y));
            // Without an index there is nothing to compare with and the row is left out. The
            // lookup by path creates the file's cache entry on first use, and the generation goes
            // along so the check knows which index it was made with.
            if (const CopyIndexWorker& copy = state.copy_index_worker; copy.index) {
                copied_lines_row(find_copied_blizzard_lines(edit.path, edit.original, copy_checks[edit.path],
                                                            *copy.index, copy.generation));
            }
            // Keep carries just the index. The other buttons of the row add the path, which
            // review_edit_action stores when an Undo has to ask first.
            if (styled_button(glyphs::kCheck, "Keep", style, 0).clicked) action = EditAction{EditAction::Kind::Keep, i};
            ImGui::SameLine();
            if (styled_button(glyphs::kUndo, "Undo", style, 0).clicked)
                action = EditAction{EditAction::Kind::Undo, i, edit.path};
            edit_tip(edit.original ? "Puts the file back as it was before " + agent + "'s first change"
                                   : "Deletes the file " + agent + " made");
            ImGui::SameLine();
            if (styled_button(glyphs::kFile, "Open", style, 0).clicked)
                action = EditAction{EditAction::Kind::Open, i, edit.path};
            // The question stands under the file it is about and stays there, frame after frame,
            // until the caller clears the path it passes as asking.
            if (asking && paths_equal(*asking, edit.path)) {
                themed_label({FontFamily::Proportional, 12}, palette::kWarning,
                             shown + " changed after " + agent + "'s last change. Undo puts back the text from before " +
                                 agent + "'s first change, and your later changes go too.",
                             true);
                if (styled_button(glyphs::kUndo, "Undo anyway", style, 0).clicked)
                    action = EditAction{EditAction::Kind::UndoAnyway, i, edit.path};
                ImGui::SameLine();
                if (styled_button({}, "Cancel", style, 0).clicked)
                    action = EditAction{EditAction::Kind::CancelUndo, i, edit.path};
            }
            if (open) {
                dock::CardLook look;
                look.fill = palette::kDeepest;
                look.margin_min = look.margin_max = ImVec2(6, 6);
                dock::card(look, [&] { diff_view(diff); });
            }
            ImGui::Dummy(ImVec2(0, 4));
            ImGui::PopID();
        }
    }
    // ImGui needs EndChild even when BeginChild returned false, so it stands outside the if.
    ImGui::EndChild();
    ImGui::Separator();
    return action;
}

}  // namespace skv::agent_panel
