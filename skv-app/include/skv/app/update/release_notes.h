#pragma once
// The release notes that an update brings: the manifest's own and those of
// its history that lie after the running version, newest first.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/app/update/update_records.h"

namespace skv {

// A semantic version; ordered by precedence, with build metadata as the
// last tie-break.
struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre;
    std::vector<std::string> build;

    std::strong_ordering operator<=>(const SemanticVersion& other) const;
    bool operator==(const SemanticVersion& other) const = default;
    std::string text() const;
};

// Trimmed, every leading "v" or "V" removed, then read; nothing when it doesn't parse.
std::optional<SemanticVersion> read_version_text(std::string_view text);

// Both read as versions and the first is the greater.
bool is_newer_version(std::string_view candidate, std::string_view current);

struct ReleaseNoteCandidate {
    const ReleaseNotes* notes = nullptr;
    SemanticVersion version;
};

// The walk over the history: at most its first 30 entries are looked at.
struct HistoryCandidates {
    const std::vector<ReleaseNotes>& history;
    std::size_t position = 0;
    std::size_t remaining = 30;
};

// The next history entry with a version that passes the filter (not greater
// than the manifest's, newer than the running one, not taken yet).
std::optional<ReleaseNoteCandidate> next_release_note_candidate(HistoryCandidates& history,
                                                                const SemanticVersion& manifest,
                                                                std::string_view running,
                                                                const std::vector<SemanticVersion>& taken);

std::vector<ReleaseNotes> release_notes_between(const UpdateManifest& manifest, std::string_view running);

}  // namespace skv
