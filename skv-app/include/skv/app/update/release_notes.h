#pragma once
// The release notes that an update brings: the manifest's own and those of
// its history that lie after the running version, newest first.

#include <string_view>
#include <vector>

#include "skv/app/update/update_records.h"

namespace skv {

// Only the first 30 history entries are looked at, so a long history costs
// nothing more.
inline constexpr std::size_t kReleaseNotesHistoryLimit = 30;

// The manifest's entry and its history's, each kept when its version reads,
// is not above the manifest's, is newer than the running one and is the
// first of its version; newest first, texts as written.
std::vector<ReleaseNotes> release_notes_between(const UpdateManifest& manifest, std::string_view running);

}  // namespace skv
