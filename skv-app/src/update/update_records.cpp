#include "skv/app/update/update_records.h"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "skv/core/ascii_text.h"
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

// A numeric core part: digits without a leading zero.
bool is_numeric_part(std::string_view part) {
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
        if (numeric_rule && all_digits && !is_numeric_part(part)) return false;
        if (dot == std::string_view::npos) return true;
        start = dot + 1;
    }
}

bool is_hex_digit(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

std::optional<Semver> parse_semver(std::string_view text) {
    text = ascii::trim(text);
    while (!text.empty() && (text[0] == 'v' || text[0] == 'V')) text.remove_prefix(1);
    Semver version;
    const auto plus = text.find('+');
    if (plus != std::string_view::npos) {
        if (!is_identifier_list(text.substr(plus + 1), false)) return std::nullopt;
        version.build = std::string(text.substr(plus + 1));
        text = text.substr(0, plus);
    }
    const auto dash = text.find('-');
    if (dash != std::string_view::npos) {
        const std::string_view pre = text.substr(dash + 1);
        if (!is_identifier_list(pre, true)) return std::nullopt;
        for (std::size_t start = 0;;) {
            const auto dot = pre.find('.', start);
            version.pre_release.emplace_back(pre.substr(start, dot == std::string_view::npos ? dot : dot - start));
            if (dot == std::string_view::npos) break;
            start = dot + 1;
        }
        text = text.substr(0, dash);
    }
    std::uint64_t* parts[] = {&version.major, &version.minor, &version.patch};
    std::size_t index = 0;
    for (std::size_t start = 0;; ++index) {
        const auto dot = text.find('.', start);
        const auto part = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
        if (index >= 3 || !is_numeric_part(part) || part.size() > 19) return std::nullopt;
        std::uint64_t value = 0;
        for (char c : part) value = value * 10 + static_cast<std::uint64_t>(c - '0');
        *parts[index] = value;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (index != 2) return std::nullopt;
    return version;
}

bool is_semver_version(std::string_view text) { return parse_semver(text).has_value(); }

int compare_semver(const Semver& a, const Semver& b) {
    auto three_way = [](auto x, auto y) { return x < y ? -1 : (x > y ? 1 : 0); };
    if (int c = three_way(a.major, b.major)) return c;
    if (int c = three_way(a.minor, b.minor)) return c;
    if (int c = three_way(a.patch, b.patch)) return c;
    // A pre-release comes before its release.
    if (a.pre_release.empty() || b.pre_release.empty()) {
        return three_way(a.pre_release.empty() ? 1 : 0, b.pre_release.empty() ? 1 : 0);
    }
    for (std::size_t i = 0; i < a.pre_release.size() && i < b.pre_release.size(); ++i) {
        const std::string& x = a.pre_release[i];
        const std::string& y = b.pre_release[i];
        const bool x_numeric = std::all_of(x.begin(), x.end(), is_digit);
        const bool y_numeric = std::all_of(y.begin(), y.end(), is_digit);
        if (x_numeric && y_numeric) {
            if (int c = three_way(x.size(), y.size())) return c;
            if (int c = three_way(x, y)) return c;
        } else if (x_numeric != y_numeric) {
            return x_numeric ? -1 : 1;
        } else if (int c = three_way(x, y)) {
            return c;
        }
    }
    return three_way(a.pre_release.size(), b.pre_release.size());
}

bool version_is_newer(std::string_view a, std::string_view b) {
    const auto x = parse_semver(a);
    const auto y = parse_semver(b);
    return x && y && compare_semver(*x, *y) > 0;
}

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
    for (char c : manifest.sha256) hex = hex && is_hex_digit(c);
    if (!hex) return "the manifest's SHA-256 isn't 64 hex digits";
    return {};
}

Result<void, FileError> write_pending_update_file(const std::filesystem::path& updates_folder,
                                                  const PendingInstall& pending) {
    return write_file_atomically(updates_folder / kPendingUpdateFileName, serialize_pending_install(pending));
}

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
    std::filesystem::remove(path, ec);
    auto record = deserialize_pending_install(*text);
    if (!record) return std::nullopt;

    TakenPendingUpdate taken;
    taken.installed = !version_is_newer(record->version, running_version);
    taken.log_line = taken.installed
                         ? fmt::format("Updated to SKV {}.", running_version)
                         : fmt::format("The update to SKV {} didn't install; this is still {}. The installer's log is {}.",
                                       record->version, running_version, record->log);
    taken.record = std::move(*record);
    return taken;
}

}  // namespace skv
