#include "skv/app/update/release_notes.h"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "skv/core/unicode_text.h"

namespace skv {

namespace {

bool all_digits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::uint64_t> numeric_part(std::string_view text) {
    if (!all_digits(text) || (text.size() > 1 && text[0] == '0')) return std::nullopt;
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<std::vector<std::string>> identifiers(std::string_view text, bool numeric_rules) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        const std::string_view part = text.substr(start, dot == std::string_view::npos ? text.npos : dot - start);
        if (part.empty()) return std::nullopt;
        for (char c : part) {
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-')) {
                return std::nullopt;
            }
        }
        if (numeric_rules && all_digits(part) && part.size() > 1 && part[0] == '0') return std::nullopt;
        parts.emplace_back(part);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return parts;
}

std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
    const bool a_number = all_digits(a);
    const bool b_number = all_digits(b);
    if (a_number && b_number) {
        if (a.size() != b.size()) return a.size() <=> b.size();
        return a <=> b;
    }
    if (a_number != b_number) return a_number ? std::strong_ordering::less : std::strong_ordering::greater;
    return a <=> b;
}

std::strong_ordering compare_identifiers(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (auto order = compare_identifier(a[i], b[i]); order != 0) return order;
    }
    return a.size() <=> b.size();
}

}  // namespace

std::strong_ordering SemanticVersion::operator<=>(const SemanticVersion& other) const {
    if (auto order = major <=> other.major; order != 0) return order;
    if (auto order = minor <=> other.minor; order != 0) return order;
    if (auto order = patch <=> other.patch; order != 0) return order;
    // A version without a pre-release ranks above its pre-releases.
    if (pre.empty() != other.pre.empty()) {
        return pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
    }
    if (auto order = compare_identifiers(pre, other.pre); order != 0) return order;
    return compare_identifiers(build, other.build);
}

std::string SemanticVersion::text() const {
    std::string out = fmt::format("{}.{}.{}", major, minor, patch);
    if (!pre.empty()) out += fmt::format("-{}", fmt::join(pre, "."));
    if (!build.empty()) out += fmt::format("+{}", fmt::join(build, "."));
    return out;
}

std::optional<SemanticVersion> read_version_text(std::string_view raw) {
    std::string_view text = unicode::trim(raw);
    while (!text.empty() && (text[0] == 'v' || text[0] == 'V')) text.remove_prefix(1);
    SemanticVersion version;
    const std::size_t plus = text.find('+');
    if (plus != std::string_view::npos) {
        auto build = identifiers(text.substr(plus + 1), false);
        if (!build) return std::nullopt;
        version.build = std::move(*build);
        text = text.substr(0, plus);
    }
    const std::size_t dash = text.find('-');
    if (dash != std::string_view::npos) {
        auto pre = identifiers(text.substr(dash + 1), true);
        if (!pre) return std::nullopt;
        version.pre = std::move(*pre);
        text = text.substr(0, dash);
    }
    const std::size_t first = text.find('.');
    if (first == std::string_view::npos) return std::nullopt;
    const std::size_t second = text.find('.', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    const auto major = numeric_part(text.substr(0, first));
    const auto minor = numeric_part(text.substr(first + 1, second - first - 1));
    const auto patch = numeric_part(text.substr(second + 1));
    if (!major || !minor || !patch) return std::nullopt;
    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;
    return version;
}

bool is_newer_version(std::string_view candidate, std::string_view current) {
    const auto a = read_version_text(candidate);
    const auto b = read_version_text(current);
    return a && b && *a > *b;
}

namespace {

bool passes(const SemanticVersion& version, const SemanticVersion& manifest, std::string_view running,
            const std::vector<SemanticVersion>& taken) {
    return version <= manifest && is_newer_version(version.text(), running) &&
           std::find(taken.begin(), taken.end(), version) == taken.end();
}

}  // namespace

std::optional<ReleaseNoteCandidate> next_release_note_candidate(HistoryCandidates& history,
                                                                const SemanticVersion& manifest,
                                                                std::string_view running,
                                                                const std::vector<SemanticVersion>& taken) {
    while (history.remaining > 0 && history.position < history.history.size()) {
        const ReleaseNotes& entry = history.history[history.position++];
        --history.remaining;
        std::optional<SemanticVersion> version = read_version_text(entry.version);
        if (version && passes(*version, manifest, running, taken)) return ReleaseNoteCandidate{&entry, *version};
    }
    return std::nullopt;
}

std::vector<ReleaseNotes> release_notes_between(const UpdateManifest& manifest, std::string_view running) {
    const std::optional<SemanticVersion> top = read_version_text(manifest.version);
    if (!top) return {};
    std::vector<ReleaseNoteCandidate> picked;
    std::vector<SemanticVersion> taken;
    const ReleaseNotes own{manifest.version, manifest.released, manifest.notes};
    if (passes(*top, *top, running, taken)) {
        picked.push_back({&own, *top});
        taken.push_back(*top);
    }
    HistoryCandidates history{manifest.history};
    while (std::optional<ReleaseNoteCandidate> candidate = next_release_note_candidate(history, *top, running, taken)) {
        taken.push_back(candidate->version);
        picked.push_back(*candidate);
    }
    std::stable_sort(picked.begin(), picked.end(),
                     [](const ReleaseNoteCandidate& a, const ReleaseNoteCandidate& b) { return a.version > b.version; });
    std::vector<ReleaseNotes> notes;
    for (const ReleaseNoteCandidate& candidate : picked) notes.push_back(*candidate.notes);
    return notes;
}

}  // namespace skv
