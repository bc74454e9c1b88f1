#include "skv/app/editor/gutter_markers.h"

#include <algorithm>
#include <optional>

#include "skv/app/agent/copy_check.h"
#include "skv/app/editor/source_highlight.h"
#include "skv/core/unicode_text.h"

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
    return unicode::utf8_lossy(name.string());
}

bool location_matches_tab(std::string_view location, std::string_view folder, std::string_view title) {
    const std::string path = lower_ascii_text(location);
    if (path.empty()) return false;
    const std::string lower_title = lower_ascii_text(title);
    return (lower_ascii_text(folder) + "/" + lower_title).ends_with(path) || lower_title.ends_with(path);
}

std::vector<GutterMarker> collect_gutter_markers(const DevLog& log, std::string_view folder, std::string_view title) {
    std::vector<GutterMarker> markers;
    for (const DevLogEntry& entry : log.entries) {
        std::string searched;
        bool is_error = false;
        if (const auto* warning = std::get_if<DevLogCategory::UnimplementedApiWarning>(&entry.category.value)) {
            searched = warning->caller_source;
        } else if (std::holds_alternative<DevLogCategory::LuaError>(entry.category.value)) {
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
