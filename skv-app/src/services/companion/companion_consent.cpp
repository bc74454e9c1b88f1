/*
 * Builds the text that asks for consent to install the companion addon, one paragraph per string,
 * with the client names filled into the second.
 */
#include "skv/app/companion/companion_consent.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "skv/app/companion/companion_files.h"
#include "skv/casc/install_discovery.h"
#include "skv/core/client_target.h"

namespace skv {

std::vector<std::string> companion_consent_text(const std::vector<std::string>& client_keys) {
    std::vector<std::string> names;
    // With no client keys the text names every client in kClientTargets, so the list in brackets
    // isn't left empty. Otherwise it names just the given ones, in their given order and with
    // duplicates kept.
    if (client_keys.empty()) {
        for (const ClientTarget target : kClientTargets) names.emplace_back(client_display_name(client_target_key(target)));
    } else {
        for (const std::string& key : client_keys) names.push_back(client_display_name(key));
    }
    return {
        fmt::format("SKV installs its companion addon, {}, and keeps it updated to match this SKV.", kCompanionName),
        fmt::format("It does that in each client it finds ({}), since each client needs its own copy.",
                    fmt::join(names, ", ")),
        fmt::format("It writes only <client>/Interface/AddOns/{}. It never touches your other addons, "
                    "SavedVariables, or game files, and sends nothing anywhere.",
                    kCompanionName),
        "The companion records what the game only has while it runs (CVar defaults, engine values, your "
        "characters, key bindings, encounters), and SKV reads that from your WTF folder.",
        "You can withdraw this at any time in Settings.",
    };
}

}  // namespace skv
