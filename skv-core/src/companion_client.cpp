/*
 * Joins version and build with a dot: "1.2" and "34" give "1.2.34".
 */
#include "skv/core/companion_client.h"

namespace skv {

std::string format_client_version(const CompanionClient& client) {
    return client.version + "." + client.build;
}

}  // namespace skv
