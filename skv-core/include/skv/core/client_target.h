#pragma once
// The game clients that one World of Warcraft install can hold. Settings and
// messages carry a client as its text key (compared byte for byte); this is
// the typed form of the five keys the system knows.

#include <array>
#include <optional>
#include <string_view>

namespace skv {

enum class ClientTarget { Retail, Ptr, Xptr, Beta, Forever };

// The order in which every list of clients is shown and every search tries them.
inline constexpr std::array<ClientTarget, 5> kClientTargets = {
    ClientTarget::Retail, ClientTarget::Ptr, ClientTarget::Xptr, ClientTarget::Beta, ClientTarget::Forever};

// "retail", "ptr", "xptr", "beta", "forever".
std::string_view client_target_key(ClientTarget target);

// The client folder inside the install root: "_retail_", "_ptr_", ...
std::string_view client_target_folder(ClientTarget target);

// The client's code in the Product column of .build.info: "wow", "wowt",
// "wowxptr", "wow_beta", "wowf".
std::string_view client_target_product(ClientTarget target);

// "Retail", "PTR", "Experimental PTR", "Beta", "Forever".
std::string_view client_target_display_name(ClientTarget target);

// The target of a text key; case-sensitive, so "Retail" names no target.
std::optional<ClientTarget> client_target_from_key(std::string_view key);

// The target whose product code this is.
std::optional<ClientTarget> client_target_from_product(std::string_view product);

}  // namespace skv
