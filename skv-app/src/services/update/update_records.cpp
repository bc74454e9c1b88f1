/*
 * Reads and writes the updater's JSON records, parses and orders semver versions, and checks a
 * manifest's fields before use. The version functions build on each other: parse_semver splits and
 * validates the text, compare_semver orders two parsed values, and is_newer_version joins them for
 * raw strings. An install leaves a trace through write_pending_update_file, and a later run picks
 * it up once with take_pending_update, which compares the recorded version with the running one.
 * Both use the same file name inside the updates folder, so they have to be given the same folder.
 * Nothing here keeps state between calls.
 */
#include "skv/app/update/update_records.h"

#include <algorithm>
#include <charconv>
#include <system_error>

#include <fmt/format.h>

#include "skv/app/update/update_records_json.h"
#include "skv/core/json_text_reader.h"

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
// True for empty text too, so callers rule out an empty part themselves.
bool all_digits(std::string_view text) { return std::all_of(text.begin(), text.end(), is_digit); }

// A numeric part: digits without a leading zero that fit 64 bits.
std::optional<std::uint64_t> numeric_part(std::string_view part) {
    // "0" passes, while "" and "01" don't.
    if (part.empty() || !all_digits(part) || (part.size() > 1 && part[0] == '0')) return std::nullopt;
    std::uint64_t value = 0;
    // from_chars reports a value past 64 bits as an error, so 18446744073709551616 is refused
    // instead of wrapping.
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (error != std::errc() || end != part.data() + part.size()) return std::nullopt;
    return value;
}

// Dot-separated identifiers, none empty; in a pre-release, all-digit ones
// may not have leading zeros.
std::optional<std::vector<std::string>> identifier_list(std::string_view list, bool numeric_rule) {
    std::vector<std::string> parts;
    // An empty list still goes round once with an empty part and is refused, as are "rc..1" and
    // "rc.".
    for (std::size_t start = 0;;) {
        const std::size_t dot = list.find('.', start);
        // Without another dot, npos serves as the count, which makes substr take the rest.
        const std::string_view part = list.substr(start, dot == std::string_view::npos ? dot : dot - start);
        if (part.empty() || !std::all_of(part.begin(), part.end(), is_identifier_char)) return std::nullopt;
        // With numeric_rule set "rc.01" fails; without it, as for build metadata, "001" is fine.
        if (numeric_rule && all_digits(part) && part.size() > 1 && part[0] == '0') return std::nullopt;
        parts.emplace_back(part);
        if (dot == std::string_view::npos) return parts;
        start = dot + 1;
    }
}

bool is_hex_digit(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int three_way(auto x, auto y) { return x < y ? -1 : (x > y ? 1 : 0); }

}  // namespace

// Cuts the text from the back: build metadata first, then the pre-release, then the three numbers.
// "v1.2.3-rc.1+b-7" gives build "b-7", pre-release {"rc", "1"} and 1, 2, 3. Anything malformed
// gives nullopt, never a partly filled version.
std::optional<Semver> parse_semver(std::string_view text) {
    while (!text.empty() && (text[0] == 'v' || text[0] == 'V')) text.remove_prefix(1);
    Semver version;
    // The build has to go before the search for '-', since it may hold dashes of its own: in
    // "1.2.3+b-7" the dash starts no pre-release.
    if (const auto plus = text.find('+'); plus != std::string_view::npos) {
        if (!identifier_list(text.substr(plus + 1), false)) return std::nullopt;
        version.build = std::string(text.substr(plus + 1));
        text = text.substr(0, plus);
    }
    if (const auto dash = text.find('-'); dash != std::string_view::npos) {
        auto pre = identifier_list(text.substr(dash + 1), true);
        if (!pre) return std::nullopt;
        version.pre_release = std::move(*pre);
        text = text.substr(0, dash);
    }
    std::uint64_t* parts[] = {&version.major, &version.minor, &version.patch};
    std::size_t index = 0;
    for (std::size_t start = 0;; ++index) {
        const auto dot = text.find('.', start);
        const auto number = numeric_part(text.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (index >= 3 || !number) return std::nullopt;
        *parts[index] = *number;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    // The loop ends on the index of the last part, so "1.2" stops at 1 and is refused.
    if (index != 2) return std::nullopt;
    return version;
}

bool is_semver_version(std::string_view text) { return parse_semver(text).has_value(); }

// Returns -1, 0 or 1. The build metadata takes no part, so 1.2.3+a and 1.2.3+b compare as equal.
int compare_semver(const Semver& a, const Semver& b) {
    if (int c = three_way(a.major, b.major)) return c;
    if (int c = three_way(a.minor, b.minor)) return c;
    if (int c = three_way(a.patch, b.patch)) return c;
    // A pre-release comes before its release.
    if (a.pre_release.empty() || b.pre_release.empty()) {
        // Two releases tie at 0; for 1.0.0 against 1.0.0-rc.1 this compares 1 with 0 and gives 1.
        return three_way(a.pre_release.empty() ? 1 : 0, b.pre_release.empty() ? 1 : 0);
    }
    for (std::size_t i = 0; i < a.pre_release.size() && i < b.pre_release.size(); ++i) {
        const std::string& x = a.pre_release[i];
        const std::string& y = b.pre_release[i];
        const bool x_numeric = all_digits(x);
        const bool y_numeric = all_digits(y);
        if (x_numeric && y_numeric) {
            // Parsed numeric identifiers have no leading zeros, so the longer one is the larger,
            // and equal lengths compare as text. That puts "9" before "10" and can't overflow,
            // however many digits there are.
            if (int c = three_way(x.size(), y.size())) return c;
            if (int c = three_way(x, y)) return c;
        } else if (x_numeric != y_numeric) {
            // A numeric identifier sorts before one with letters or dashes: 1.0.0-1 comes before
            // 1.0.0-alpha.
            return x_numeric ? -1 : 1;
        } else if (int c = three_way(x, y)) {
            return c;
        }
    }
    // All shared identifiers are equal, so the shorter list comes first: alpha before alpha.1.
    return three_way(a.pre_release.size(), b.pre_release.size());
}

// False as well when either text isn't a semver version, so an unreadable candidate is never
// called newer.
bool is_newer_version(std::string_view candidate, std::string_view current) {
    const auto x = parse_semver(candidate);
    const auto y = parse_semver(current);
    return x && y && compare_semver(*x, *y) > 0;
}

bool is_update_url(std::string_view url, bool loopback_http) {
    if (url.rfind("https://", 0) == 0) return true;
    constexpr std::string_view kLoopback = "http://127.0.0.1:";
    return loopback_http && url.size() > kLoopback.size() && url.rfind(kLoopback, 0) == 0;
}

// Returns an empty string for a manifest that passes, otherwise the reason for the first check
// that failed.
std::string check_update_manifest(const UpdateManifest& manifest, bool loopback_http) {
    if (!is_semver_version(manifest.version)) {
        return fmt::format("the manifest's version '{}' isn't a semver version", manifest.version);
    }
    if (!is_update_url(manifest.url, loopback_http)) {
        return fmt::format("the manifest's installer URL '{}' isn't HTTPS", manifest.url);
    }
    // Both ends are allowed: one byte and exactly kInstallerSizeLimit pass.
    if (manifest.size < 1 || manifest.size > kInstallerSizeLimit) {
        return fmt::format("the manifest's installer size ({} bytes) isn't plausible", manifest.size);
    }
    const bool hex = manifest.sha256.size() == 64 && std::all_of(manifest.sha256.begin(), manifest.sha256.end(), is_hex_digit);
    if (!hex) return "the manifest's SHA-256 isn't 64 hex digits";
    return {};
}

Result<void, FileError> write_pending_update_file(const std::filesystem::path& updates_folder,
                                                  const PendingInstall& pending) {
    return write_file_atomically(updates_folder / kPendingUpdateFileName, serialize_pending_install(pending));
}

// Gives each record out once: the file is removed before its text is parsed, so a record that
// doesn't parse won't come back at every start. A missing file, or one that can't be read for a
// reason other than its encoding, gives nullopt and is left alone.
std::optional<TakenPendingUpdate> take_pending_update(const std::filesystem::path& updates_folder,
                                                      std::string_view running_version) {
    const auto path = updates_folder / kPendingUpdateFileName;
    auto text = read_text_file(path);
    if (!text) {
        // Bytes that aren't UTF-8 still make a record to take away.
        if (text.error().kind == FileErrorKind::NotUtf8) {
            std::error_code ec;
            std::filesystem::remove(path, ec);
        }
        return std::nullopt;
    }
    std::error_code ec;
    // The error code overload keeps a failed removal from throwing; the record is still used.
    std::filesystem::remove(path, ec);
    auto record = deserialize_pending_install(*text);
    if (!record) return std::nullopt;

    TakenPendingUpdate taken;
    // The install worked if the recorded version isn't newer than the running one. A record for
    // 1.3.0 counts as installed when 1.3.0 or 1.4.0 runs, and as failed when 1.2.0 still does.
    taken.installed = !is_newer_version(record->version, running_version);
    taken.log_line = taken.installed
                         ? fmt::format("Updated to SKV {}.", running_version)
                         : fmt::format("The update to SKV {} didn't install; this is still {}. The installer's log is {}.",
                                       record->version, running_version, record->log);
    // Moved last, because the log line above still reads the record's version and log.
    taken.record = std::move(*record);
    return taken;
}

}  // namespace skv
