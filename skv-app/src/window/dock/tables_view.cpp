/*
 * Draws two Dear ImGui tables, one of library and global conflicts and one of handler timings,
 * each replaced by a single line of text when there is nothing to list. Everything is drawn afresh
 * from the arguments on each call. The sort order belongs to the caller: profiler_view takes it by
 * value and returns a new one only when a header was clicked. The only thing kept between frames
 * is each profiler header's hover flag, held in ImGui's own storage.
 */
#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "dock/dock_glyphs.h"
#include "theme/dock_paint.h"
#include "dock/dock_views.h"
#include "theme/styled_text.h"
#include "theme/shell_paint.h"
#include "skv/app/devlog/profiler_order.h"

namespace skv::dock {

namespace {

const FontId kHeaderFont{FontFamily::SairaSemibold, 10.5f};

// Painting into the draw list doesn't move ImGui's cursor or claim any room. The Dummy of the same
// size does, and without it the column widths and the group around a profiler header would not
// count the text.
void header_label(std::string_view text, Rgba colour) {
    const TextJob job = styled_text_job(text, kHeaderFont, colour, 0.08f);
    const Vec2 size = text_job_size(job);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    paint_text_job(ImGui::GetWindowDrawList(), {at.x, at.y}, job);
    ImGui::Dummy(ImVec2(size.x, size.y));
}

}  // namespace

std::pair<std::string, Rgba> conflict_audit_text(const ConflictFinding& finding) {
    // Matched against the end of source_location, so it has to stay the same, letter for letter,
    // as the text put there. If the two differ, a deliberate global is shown as a leak in the
    // warning colour.
    constexpr std::string_view kOnPurpose = "(set through _G: a global on purpose)";
    if (std::holds_alternative<ConflictFinding::CleanUpgrade>(finding.value)) {
        return {"Upgraded mid-load (safe)", palette::kMutedText};
    }
    if (const auto* mismatch = std::get_if<ConflictFinding::SilentHashMismatch>(&finding.value)) {
        return {"Hash mismatch: " + mismatch->offending_addon, palette::kError};
    }
    // Reached once the other two alternatives are ruled out. std::get throws on any other, so a
    // new kind of finding needs its own branch above.
    const auto& pollution = std::get<ConflictFinding::GlobalPollution>(finding.value);
    if (pollution.source_location.ends_with(kOnPurpose)) {
        return {"_G global: " + pollution.source_location, palette::kMutedText};
    }
    return {"_G leak: " + pollution.source_location, palette::kWarning};
}

void conflicts_view(const std::vector<ConflictRecord>& findings) {
    // Returns before the style push, which leaves nothing to pop on this path.
    if (findings.empty()) {
        themed_label({FontFamily::Proportional, 12.5f}, palette::kFaintText,
                     "No library version or _G conflicts recorded.");
        return;
    }
    const FontId body = text_style_font(ThemeTextStyle::Body);
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(12, 4));
    // EndTable may be called only when BeginTable returned true, while the style pop has to run
    // either way and so stands outside the block.
    if (ImGui::BeginTable("##skv_conflicts", 4, ImGuiTableFlags_SizingFixedFit)) {
        ImGui::TableNextRow();
        for (const char* title : {"Library", "Active winner", "Shadowed", "Audit"}) {
            ImGui::TableNextColumn();
            header_label(title, palette::kFaintText);
        }
        for (const ConflictRecord& finding : findings) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            std::string library = drawable_text(finding.symbol_or_library);
            if (finding.minor_version) library += fmt::format(" (minor {})", *finding.minor_version);
            themed_label({FontFamily::Monospace, 11.5f}, palette::kText, library);
            ImGui::TableNextColumn();
            themed_label(body, palette::kSuccess, drawable_text(finding.active_winner_addon));
            ImGui::TableNextColumn();
            std::string shadowed;
            for (const std::string& addon : finding.shadowed_addons) {
                if (!shadowed.empty()) shadowed += ", ";
                shadowed += drawable_text(addon);
            }
            themed_label(body, palette::kMutedText, shadowed);
            ImGui::TableNextColumn();
            const auto [audit, colour] = conflict_audit_text(finding.finding);
            // The audit text can hold addon names and source locations, so it goes through
            // drawable_text like the other cells.
            themed_label(body, colour, drawable_text(audit));
        }
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
}

std::optional<ProfilerSort> profiler_view(const std::vector<CpuProfileRow>& profile, ProfilerSort sort) {
    if (profile.empty()) {
        themed_label({FontFamily::Proportional, 12.5f}, palette::kFaintText,
                     "No handler timings yet: they are measured as events and scripts run.");
        return std::nullopt;
    }
    const ProfilerSort shown = sort;
    double sum = 0;
    // Summed over the whole profile, so the share column is each handler's part of all the time
    // listed.
    for (const CpuProfileRow& row : profile) sum += row.total_ms;
    const std::vector<CpuProfileRow> rows = sort_profiler_rows(profile, shown.column, shown.descending);
    std::optional<ProfilerColumn> clicked;
    // The loop below casts the column index to ProfilerColumn, so these titles must follow that
    // enum's order. The cells of each row and the column count of 7 have to match too.
    static constexpr const char* kTitles[] = {"Handler", "Calls", "Total", "Avg", "Peak", "Share", "Mem \xCE\x94"};
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(10, 3));
    if (ImGui::BeginTable("##skv_profiler", 7, ImGuiTableFlags_SizingFixedFit)) {
        ImGui::TableNextRow();
        for (int column = 0; column < 7; ++column) {
            ImGui::TableNextColumn();
            const auto id = static_cast<ProfilerColumn>(column);
            const bool sorted = id == shown.column;
            // The two pushed IDs tell the columns apart; without the column number all seven
            // "##cell" buttons and hover flags would share one ID. Both are popped at the end of
            // the pass.
            ImGui::PushID("skv_profiler_header");
            ImGui::PushID(column);
            const ImGuiID hover_key = ImGui::GetID("hovered");
            ImGuiStorage* storage = ImGui::GetStateStorage();
            // The colour is needed before the button exists in this frame, so the hover state of
            // the frame before is used and the highlight follows one frame late.
            const bool was_hovered = storage->GetBool(hover_key);
            const Rgba colour = sorted || was_hovered ? palette::kMutedText : palette::kFaintText;
            const ImVec2 start = ImGui::GetCursorScreenPos();
            // The group makes title and arrow one item, so GetItemRectMax gives the corner of
            // both. The cursor then goes back to the start and an invisible button is laid over
            // them. Its size is at least 1 by 1 because ImGui doesn't accept a button of zero
            // size.
            ImGui::BeginGroup();
            header_label(kTitles[column], colour);
            if (sorted) {
                ImGui::SameLine(0, 4);
                themed_label(kHeaderFont, colour, glyph(shown.descending ? 0xE136 : 0xE13C));
            }
            ImGui::EndGroup();
            const ImVec2 end = ImGui::GetItemRectMax();
            ImGui::SetCursorScreenPos(start);
            if (ImGui::InvisibleButton("##cell", ImVec2(std::max(end.x - start.x, 1.0f), std::max(end.y - start.y, 1.0f)))) {
                // Only noted here: the rows of this frame were already sorted by the old order,
                // and the new one is returned after the table is closed.
                clicked = id;
            }
            // Asks about the last item submitted, so it must come after the button with no other
            // item between them.
            const bool hovered = ImGui::IsItemHovered();
            if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
            storage->SetBool(hover_key, hovered);
            ImGui::PopID();
            ImGui::PopID();
        }
        const FontId mono{FontFamily::Monospace, 11};
        for (const CpuProfileRow& row : rows) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            themed_label(mono, kLocalColour, drawable_text(row.name));
            ImGui::TableNextColumn();
            themed_label(mono, palette::kText, fmt::format("{}", row.calls));
            ImGui::TableNextColumn();
            themed_label(mono, palette::kText, fmt::format("{:.3f} ms", row.total_ms));
            ImGui::TableNextColumn();
            themed_label(mono, palette::kMutedText, fmt::format("{:.3f} ms", average_call_ms(row)));
            ImGui::TableNextColumn();
            themed_label(mono, palette::kMutedText, fmt::format("{:.3f} ms", row.peak_ms));
            ImGui::TableNextColumn();
            const double share = sum > 0 ? row.total_ms / sum : 0.0;
            // A handler with 3 ms of 12 has a share of 0.25 and fills 18 of the 72 pixels.
            // Clamping doesn't remove a NaN, so the share is tested for being finite first.
            const float filled = std::isfinite(share) ? static_cast<float>(std::clamp(share, 0.0, 1.0)) * 72 : 0.0f;
            const ImVec2 at = ImGui::GetCursorScreenPos();
            ImDrawList* painter = ImGui::GetWindowDrawList();
            const float y = at.y + 4;
            painter->AddRectFilled(ImVec2(at.x, y), ImVec2(at.x + 72, y + 6), palette::kHovered.packed(), 3);
            if (filled > 0) painter->AddRectFilled(ImVec2(at.x, y), ImVec2(at.x + filled, y + 6), palette::kAccent.packed(), 3);
            // Reserves the cell for the painted bar: 14 high, which leaves 4 pixels above and
            // below its 6.
            ImGui::Dummy(ImVec2(72, 14));
            ImGui::TableNextColumn();
            themed_label(mono, palette::kFaintText, fmt::format("{:+.1f} KB", row.mem_delta_kb));
        }
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
    // No value means no header was clicked, so the caller keeps the sort it has.
    if (!clicked) return std::nullopt;
    return profiler_header_clicked(shown, *clicked);
}

}  // namespace skv::dock
