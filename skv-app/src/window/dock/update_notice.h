#pragma once
// The release notes list that the update's dialogs show: each version's
// notes parsed once as Markdown and drawn under its heading.

#include <functional>
#include <vector>

#include "theme/markdown_view.h"
#include "skv/app/update/update_records.h"

namespace skv::dock {

// One version's notes with their blocks, parsed once with soft breaks as
// blanks.
struct ReleaseNotesEntry {
    ReleaseNotes notes;
    std::vector<MarkdownBlock> blocks;
};
ReleaseNotesEntry release_notes_entry(ReleaseNotes notes);

// The list of notes: the count line, each entry's header row (drawn by
// `entry_header`), its Markdown or "No release notes.", separators between.
void release_notes_list(const std::vector<ReleaseNotesEntry>& entries,
                        const std::function<void(const ReleaseNotesEntry&)>& entry_header);

}  // namespace skv::dock
