#include "skv/app/editor/gutter_markers.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "skv/app/common/line_match.h"
#include "skv/app/editor/source_highlight.h"
#include "skv/core/unicode_text.h"
#include "skv/core/utf8_path.h"

namespace skv {

namespace {

std::string lower_ascii_text(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

}  // namespace

std::string workspace_folder_name(const std::filesystem::path& folder) {
    std::filesystem::path name = folder.filename();
    if (name.empty()) name = folder.parent_path().filename();
    return unicode::utf8_lossy(utf8_of_path(name));
}

bool location_matches_tab(std::string_view location, std::string_view folder, std::string_view title) {
    const std::string path = lower_ascii_text(location);
    if (path.empty()) return false;
    const std::string lower_title = lower_ascii_text(title);
    return (lower_ascii_text(folder) + "/" + lower_title).ends_with(path) || lower_title.ends_with(path);
}

std::vector<GutterMarker> collect_gutter_markers(const DevLog& log, std::string_view folder, std::string_view title,
                                                 std::uint64_t errors_from) {
    std::vector<GutterMarker> markers;
    for (std::size_t row = 0; row < log.entries.size(); ++row) {
        const DevLogEntry& entry = log.entries[row];
        std::string searched;
        bool is_error = false;
        if (const auto* warning = std::get_if<DevLogCategory::UnimplementedApiWarning>(&entry.category.value)) {
            searched = warning->caller_source;
        } else if (std::holds_alternative<DevLogCategory::LuaError>(entry.category.value)) {
            if (log.dropped + row < errors_from) continue;
            // Only the error's own line: a traceback names every caller.
            searched = std::string(first_line_of(entry.text));
            is_error = true;
        } else if (std::holds_alternative<DevLogCategory::UiDefinitionWarning>(entry.category.value)) {
            searched = entry.text;
        } else {
            continue;
        }
        for (const ErrorLocation& location : find_error_locations(searched)) {
            if (!location_matches_tab(location.path, folder, title)) continue;
            const std::string message(first_line_of(entry.text));
            auto same_line = std::find_if(markers.begin(), markers.end(),
                                          [&](const GutterMarker& marker) { return marker.line == location.line; });
            if (same_line == markers.end()) {
                markers.push_back({message, location.line, is_error});
            } else if (is_error) {
                same_line->is_error = true;
                same_line->message = message;
            }
        }
    }
    return markers;
}

std::uint64_t mark_errors_of_new_run(DevLog& log) {
    // Only the errors': a warning that each reload gives again stays one row.
    log.error_merges.clear();
    for (ErrorRow& error : log.errors.rows) error.dev_log_lines = 0;
    log.errors.run_started_at = log.errors.clock;
    return dev_log_mark(log);
}

std::vector<GutterMarker> follow_line_edits(const std::vector<GutterMarker>& markers, std::string_view run_text,
                                            std::string_view edited_text) {
    if (markers.empty() || run_text == edited_text) return markers;
    const std::vector<std::string_view> old_lines = unicode::split_lines(run_text);
    const std::vector<std::string_view> new_lines = unicode::split_lines(edited_text);
    // Lines of a few thousand on each side stay cheap to compare in full.
    constexpr std::size_t kFollowCellLimit = std::size_t{16} << 20;
    const std::size_t n_old = old_lines.size();
    const std::size_t n_new = new_lines.size();
    const MatchedLines matched = match_lines(old_lines, new_lines, kFollowCellLimit);
    // Where each old line stands in the new text, 0-based; none for a line
    // that is gone.
    std::vector<std::optional<std::size_t>> moved(n_old);
    // Between two matched pairs, an old line with a new line at the same
    // distance from the pair before was changed in place; the rest are gone.
    // The walk is closed by a pair just past both ends.
    std::size_t from_old = 0, from_new = 0;
    auto follow_gap = [&](std::size_t to_old, std::size_t to_new) {
        for (std::size_t i = from_old; i < to_old && matched.middle_compared; ++i) {
            if (i - from_old < to_new - from_new) moved[i] = from_new + (i - from_old);
        }
    };
    for (const auto& [to_old, to_new] : matched.pairs) {
        follow_gap(to_old, to_new);
        moved[to_old] = to_new;
        from_old = to_old + 1;
        from_new = to_new + 1;
    }
    follow_gap(n_old, n_new);
    std::vector<GutterMarker> followed;
    for (const GutterMarker& marker : markers) {
        if (marker.line == 0 || marker.line > n_old || !moved[marker.line - 1]) continue;
        GutterMarker moved_marker = marker;
        moved_marker.line = *moved[marker.line - 1] + 1;
        followed.push_back(std::move(moved_marker));
    }
    return followed;
}

std::vector<std::uint64_t> added_line_numbers(std::string_view old_text, std::string_view new_text) {
    // Lines of a few thousand on each side stay cheap to compare in full.
    constexpr std::size_t kDiffCellLimit = std::size_t{16} << 20;
    const std::vector<bool> added =
        added_lines(unicode::split_lines(old_text), unicode::split_lines(new_text), kDiffCellLimit);
    std::vector<std::uint64_t> lines;
    for (std::size_t j = 0; j < added.size(); ++j) {
        if (added[j]) lines.push_back(j + 1);
    }
    return lines;
}

}  // namespace skv
