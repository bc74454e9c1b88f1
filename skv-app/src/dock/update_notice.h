#pragma once
// The update notice in the window's bottom-right corner, the release notes
// list and the What's new dialog's body. The updater decides when they are
// shown and owns the download; these draw what it hands them.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dock/markdown_view.h"
#include "skv/app/theme/palette.h"
#include "skv/app/update/update_records.h"

namespace skv::dock {

// The bytes an installer download has received and its size: the download
// thread raises them while the window reads them every frame without a
// lock, so each is one atomic value.
struct DownloadCounter {
    std::atomic<std::uint64_t> received{0};
    std::atomic<std::uint64_t> total{0};

    void add_received(std::uint64_t bytes) { received.fetch_add(bytes, std::memory_order_relaxed); }
    std::uint64_t received_bytes() const { return received.load(std::memory_order_relaxed); }
    std::uint64_t total_bytes() const { return total.load(std::memory_order_relaxed); }
};

struct InstallOutcome {
    std::string version;
    bool succeeded = false;
};

struct DownloadView {
    std::string version;
    std::uint64_t received = 0;
    std::uint64_t total = 0;
    // The updater's progress text ("12.0 MB of 40.0 MB").
    std::string progress_text;
};

struct AvailableUpdate {
    std::string version;
    std::string released;
};

struct UpdateNoticeInputs {
    std::string running_version;
    std::optional<InstallOutcome> outcome;
    std::optional<DownloadView> download;
    std::optional<AvailableUpdate> available;
};

// The notice's header, picked by precedence: an install outcome, then a
// running download, then an available update.
struct UpdateNoticeHeader {
    enum class State : std::uint8_t { Installed, InstallFailed, Downloading, Available };
    State state;
    std::string icon;
    Rgba colour;
    std::string title;
    std::string subtitle;
    bool operator==(const UpdateNoticeHeader&) const = default;
};

// None when there is nothing to tell.
std::optional<UpdateNoticeHeader> update_notice_header_for(const UpdateNoticeInputs& in);

// One version's notes with their blocks, parsed once with soft breaks as
// blanks.
struct ReleaseNotesEntry {
    ReleaseNotes notes;
    std::vector<MarkdownBlock> blocks;
};
ReleaseNotesEntry release_notes_entry(ReleaseNotes notes);

// "{n} versions newer than yours" above a list of more than one entry.
std::optional<std::string> release_notes_count_line(std::size_t entries);

inline constexpr std::string_view kNoReleaseNotes = "No release notes.";

// Draws the notice's content, 300 points wide; `actions` draws the
// updater's row of buttons. Draws nothing when there is nothing to tell.
void update_notice(const UpdateNoticeInputs& in, const std::function<void()>& actions);

// The list of notes: the count line, each entry's header row (drawn by
// `entry_header`), its Markdown or "No release notes.", separators between.
void release_notes_list(const std::vector<ReleaseNotesEntry>& entries,
                        const std::function<void(const ReleaseNotesEntry&)>& entry_header);

}  // namespace skv::dock
