#include "skv/app/companion/companion_judgement.h"

#include <fmt/format.h>

#include "skv/app/companion/companion_files.h"
#include "skv/app/settings/record_files.h"
#include "skv/app/update/update_records.h"
#include "skv/casc/install_discovery.h"
#include "skv/core/ascii_text.h"
#include "skv/core/unicode_text.h"

namespace skv {

namespace {

// The value after the first "## <key>:" line, key compared in any ASCII case.
std::optional<std::string_view> toc_field(std::string_view text, std::string_view key) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = unicode::trim(line);
        if (line.size() < 2 || line.substr(0, 2) != "##") continue;
        const std::string_view rest = line.substr(2);
        const std::size_t colon = rest.find(':');
        if (colon == std::string_view::npos) continue;
        if (!ascii::equals_ignoring_case(unicode::trim(rest.substr(0, colon)), key)) continue;
        return unicode::trim(rest.substr(colon + 1));
    }
    return std::nullopt;
}

std::string_view strip_leading_v(std::string_view text) {
    while (!text.empty() && (text.front() == 'v' || text.front() == 'V')) text.remove_prefix(1);
    return text;
}

}  // namespace

std::optional<std::string> toc_version(std::string_view toc_text) {
    auto value = toc_field(toc_text, "version");
    if (!value) return std::nullopt;
    return std::string(strip_leading_v(*value));
}

std::vector<std::string> toc_interface_values(std::string_view toc_text) {
    std::vector<std::string> values;
    auto value = toc_field(toc_text, "interface");
    if (!value) return values;
    std::string_view rest = *value;
    while (true) {
        const std::size_t comma = rest.find(',');
        const std::string_view piece = unicode::trim(rest.substr(0, comma));
        if (!piece.empty()) values.emplace_back(piece);
        if (comma == std::string_view::npos) break;
        rest = rest.substr(comma + 1);
    }
    return values;
}

std::optional<std::string> read_installed_companion_toc(const std::filesystem::path& client_folder) {
    const auto path = client_folder / "Interface" / "AddOns" / kCompanionName / (std::string(kCompanionName) + ".toc");
    auto text = read_text_file(path);
    if (!text) return std::nullopt;
    return std::move(*text);
}

bool same_companion_minor_version(std::string_view version) {
    auto mine = parse_semver(kCompanionVersion);
    // The shared parser forgives a leading "v"; a version text
    // here must be the bare grammar.
    const bool bare = !version.empty() && version.front() >= '0' && version.front() <= '9' &&
                      unicode::trim(version).size() == version.size();
    auto theirs = bare ? parse_semver(version) : std::nullopt;
    if (mine && theirs) return mine->major == theirs->major && mine->minor == theirs->minor;
    return version == kCompanionVersion;
}

std::optional<std::string> check_recording_companion_version(const CompanionEnvelope& envelope) {
    if (envelope.legacy) return std::string("recorded before the companion's data types");
    if (!envelope.addon_version) return std::string("no companion version on it");
    const std::string_view version = strip_leading_v(unicode::trim(*envelope.addon_version));
    if (same_companion_minor_version(version)) return std::nullopt;
    return fmt::format("written by companion {}, this SKV is {}", version, kCompanionVersion);
}

ClientMatch judge_recording_client(const std::optional<CompanionClient>& client, std::string_view mounted_version,
                                   std::string_view mounted_target) {
    if (!client) return ClientMatch::no_client();
    if (client->target && *client->target != mounted_target) return ClientMatch::other_client(*client->target);
    if (format_client_version(*client) != mounted_version) return ClientMatch::other_build();
    return ClientMatch::same();
}

std::string describe_recording_client(const std::optional<CompanionClient>& client, const ClientMatch& match) {
    if (!client) return "an unknown client";
    if (match.kind == ClientMatch::Kind::OtherClient) {
        return fmt::format("{} {}", client_display_name(match.other_target), format_client_version(*client));
    }
    return format_client_version(*client);
}

}  // namespace skv
