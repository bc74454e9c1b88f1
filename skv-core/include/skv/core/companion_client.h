#pragma once
// The client stamp that the companion addon writes into every envelope and
// into every recorded character: which client build made the recording.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "skv/core/json_record.h"

namespace skv {

struct CompanionClient {
    // The version as GetBuildInfo() gives it, without the build ("12.1.5").
    std::string version;
    std::string build;
    std::optional<std::string> build_date;
    std::optional<std::uint32_t> interface;
    // "retail", "beta" or "forever"; a public test client leaves it out,
    // since a PTR and an Experimental PTR look alike from inside the game.
    std::optional<std::string> target;

    static constexpr std::string_view kJsonName = "CompanionClient";
    static constexpr bool kJsonOmitAbsent = true;
    static auto json_fields() {
        return std::tuple{json_defaulted("version", &CompanionClient::version),
                          json_defaulted("build", &CompanionClient::build),
                          json_defaulted("buildDate", &CompanionClient::build_date),
                          json_defaulted("interface", &CompanionClient::interface),
                          json_defaulted("target", &CompanionClient::target)};
    }
    bool operator==(const CompanionClient&) const = default;
};

// "{version}.{build}" as stored (12.0.5.66102): the form in which recordings,
// reports and the companion itself name a client build.
std::string format_client_version(const CompanionClient& client);

}  // namespace skv
