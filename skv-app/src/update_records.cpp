/*
 * Turns update records from JSON text into typed values and back, and decides whether an update
 * manifest is acceptable. The reading functions don't call check_update_manifest, so a caller has
 * to run it on a manifest that parsed. That check relies on is_semver_version, which cuts a
 * version into build, pre-release and core parts and hands them to the small character tests.
 */
#include "skv/app/update_records.h"

#include <fmt/format.h>

namespace skv {

JsonResult<UpdateManifest> deserialize_update_manifest(std::string_view text) {
    return read_json_text<UpdateManifest>(text);
}
JsonResult<std::vector<ReleaseNotes>> deserialize_manifest_history(std::string_view text) {
    return read_json_text<std::vector<ReleaseNotes>>(text);
}
JsonResult<ReleaseNotes> deserialize_release_notes(std::string_view text) { return read_json_text<ReleaseNotes>(text); }
JsonResult<PendingInstall> deserialize_pending_install(std::string_view text) {
    return read_json_text<PendingInstall>(text);
}
std::string serialize_pending_install(const PendingInstall& pending) { return write_json_pretty(pending); }
std::string serialize_release_notes(const ReleaseNotes& notes) { return write_json_pretty(notes); }

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_identifier_char(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// A numeric core part: digits without a leading zero.
bool is_numeric_part(std::string_view part) {
    // An empty part comes from a leading, trailing or doubled dot, as in "1..2"; refusing it here
    // also keeps part[0] below in range.
    if (part.empty()) return false;
    for (char c : part) {
        if (!is_digit(c)) return false;
    }
    return part.size() == 1 || part[0] != '0';
}

// Dot-separated identifiers; in a pre-release, all-digit ones may not have leading zeros.
bool is_identifier_list(std::string_view list, bool numeric_rule) {
    std::size_t start = 0;
    while (true) {
        std::size_t dot = list.find('.', start);
        std::string_view part = list.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (part.empty()) return false;
        bool all_digits = true;
        for (char c : part) {
            if (!is_identifier_char(c)) return false;
            all_digits = all_digits && is_digit(c);
        }
        // With the rule on, "rc.01" fails at "01", while "0" and "0a1" pass: one is a single
        // digit, the other holds a letter.
        if (numeric_rule && all_digits && !is_numeric_part(part)) return false;
        if (dot == std::string_view::npos) return true;
        start = dot + 1;
    }
}

std::string_view trim_white_space(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n\f\v";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    // A first hit guarantees a last one, so the length can't underflow: in " 1.2 " first is 1 and
    // last is 3, which gives 3 characters.
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

bool is_hex_digit(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

bool is_semver_version(std::string_view text) {
    text = trim_white_space(text);
    while (!text.empty() && (text[0] == 'v' || text[0] == 'V')) text.remove_prefix(1);
    // The build part is cut off first because it may hold dashes: in "1.0.0+a-b" an earlier search
    // for a dash would take "b" for a pre-release.
    const auto plus = text.find('+');
    if (plus != std::string_view::npos) {
        if (!is_identifier_list(text.substr(plus + 1), false)) return false;
        text = text.substr(0, plus);
    }
    const auto dash = text.find('-');
    if (dash != std::string_view::npos) {
        // Only the first dash separates, so "1.0.0-x-y" has the pre-release "x-y".
        if (!is_identifier_list(text.substr(dash + 1), true)) return false;
        text = text.substr(0, dash);
    }
    std::size_t parts = 0;
    std::size_t start = 0;
    while (true) {
        const auto dot = text.find('.', start);
        const auto part = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // Nineteen digits stay below 10^19, which an unsigned 64-bit number can hold; twenty might
        // not.
        if (!is_numeric_part(part) || part.size() > 19) return false;
        ++parts;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return parts == 3;
}

// Returns an empty string for an acceptable manifest, otherwise a message about the first test
// that fails.
std::string check_update_manifest(const UpdateManifest& manifest) {
    if (!is_semver_version(manifest.version)) {
        return fmt::format("the manifest's version '{}' isn't a semver version", manifest.version);
    }
    if (manifest.url.rfind("https://", 0) != 0) {
        return fmt::format("the manifest's installer URL '{}' isn't HTTPS", manifest.url);
    }
    if (manifest.size < 1 || manifest.size > kInstallerSizeLimit) {
        return fmt::format("the manifest's installer size ({} bytes) isn't plausible", manifest.size);
    }
    bool hex = manifest.sha256.size() == 64;
    // A wrong length or one bad character keeps this false to the end. Both letter cases pass.
    for (char c : manifest.sha256) hex = hex && is_hex_digit(c);
    if (!hex) return "the manifest's SHA-256 isn't 64 hex digits";
    return {};
}

}  // namespace skv
