/*
 * Collects the release notes between the running version and a manifest's version, newest first,
 * from the manifest's own entry and a bounded part of its history.
 */
#include "skv/app/update/release_notes.h"

#include <algorithm>

namespace skv {

std::vector<ReleaseNotes> release_notes_between(const UpdateManifest& manifest, std::string_view running) {
    const std::optional<Semver> top = parse_semver(manifest.version);
    const std::optional<Semver> current = parse_semver(running);
    if (!top) return {};
    struct Kept {
        const ReleaseNotes* notes;
        Semver version;
    };
    const ReleaseNotes own{manifest.version, manifest.released, manifest.notes};
    // The manifest's own entry goes first, so it wins over a history entry of the same version.
    std::vector<const ReleaseNotes*> candidates{&own};
    const std::size_t looked_at = std::min(manifest.history.size(), kReleaseNotesHistoryLimit);
    for (std::size_t i = 0; i < looked_at; ++i) candidates.push_back(&manifest.history[i]);

    std::vector<Kept> kept;
    for (const ReleaseNotes* candidate : candidates) {
        std::optional<Semver> version = parse_semver(candidate->version);
        if (!version || compare_semver(*version, *top) > 0) continue;
        // The running version itself is left out, and if it doesn't parse nothing is kept. Running
        // 1.2.0 with a manifest at 1.4.0 keeps 1.4.0 and 1.3.0, but neither 1.2.0 nor 1.5.0.
        if (!current || compare_semver(*version, *current) <= 0) continue;
        const bool repeated = std::any_of(kept.begin(), kept.end(),
                                          [&](const Kept& k) { return compare_semver(k.version, *version) == 0; });
        if (!repeated) kept.push_back({candidate, std::move(*version)});
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Kept& a, const Kept& b) { return compare_semver(a.version, b.version) > 0; });
    std::vector<ReleaseNotes> notes;
    for (const Kept& k : kept) notes.push_back(*k.notes);
    return notes;
}

}  // namespace skv
