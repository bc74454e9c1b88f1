#pragma once
// The client stamp that the companion addon writes into every envelope and
// into every recorded character: which client build made the recording.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

    bool operator==(const CompanionClient&) const = default;
};

// "{version}.{build}" as stored (12.0.5.66102): the form in which recordings,
// reports and the companion itself name a client build.
std::string format_client_version(const CompanionClient& client);

}  // namespace skv
