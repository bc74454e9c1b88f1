#pragma once
// The small rules that judge a companion recording against this build and
// the mounted client, so that the import, the install manager and the
// recorded timeline word and decide them alike.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/app/common/app_version.h"
#include "skv/core/companion_client.h"
#include "skv/core/companion_envelope.h"

namespace skv {

// The companion version this build carries: the program's own version.
inline constexpr std::string_view kCompanionVersion = kSkvVersion;

// How a recording's client compares with the mounted client.
struct ClientMatch {
    enum class Kind { Same, OtherBuild, OtherClient, NoClient };
    Kind kind = Kind::NoClient;
    // The recorded target key, for OtherClient.
    std::string other_target;

    static ClientMatch same() { return {Kind::Same, {}}; }
    static ClientMatch other_build() { return {Kind::OtherBuild, {}}; }
    static ClientMatch other_client(std::string key) { return {Kind::OtherClient, std::move(key)}; }
    static ClientMatch no_client() { return {Kind::NoClient, {}}; }
    bool operator==(const ClientMatch&) const = default;
};

// The value of the first "## Version:" line (key in any ASCII case), trimmed
// and without leading "v"/"V"; none without such a line.
std::optional<std::string> toc_version(std::string_view toc_text);

// The values of the first "## Interface:" line split at ",", trimmed, empty
// pieces dropped; empty without such a line.
std::vector<std::string> toc_interface_values(std::string_view toc_text);

// The text of <client>/Interface/AddOns/SKV_Companion/SKV_Companion.toc;
// none when it is missing, unreadable or not UTF-8.
std::optional<std::string> read_installed_companion_toc(const std::filesystem::path& client_folder);

// Whether a version has this build's major and minor number (semantic
// versions), or equals this build's version byte for byte when either does
// not parse.
bool same_companion_minor_version(std::string_view version);

// None when the recording counts as current, else why it is out of date.
std::optional<std::string> check_recording_companion_version(const CompanionEnvelope& envelope);

ClientMatch judge_recording_client(const std::optional<CompanionClient>& client, std::string_view mounted_version,
                                   std::string_view mounted_target);

// How a recording's client is named in messages.
std::string describe_recording_client(const std::optional<CompanionClient>& client, const ClientMatch& match);

}  // namespace skv
