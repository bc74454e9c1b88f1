/*
 * Holds the names of each client target in one table and looks them up both ways. From a target,
 * names_of indexes the table; from a key or product text, a scan over kClientTargets finds the
 * target.
 */
#include "skv/core/client_target.h"

namespace skv {

namespace {

struct TargetNames {
    std::string_view key, folder, product, display_name;
};

// Rows must stand in the order of the ClientTarget values, since names_of uses the value as the
// index.
constexpr TargetNames kNames[] = {
    {"retail", "_retail_", "wow", "Retail"},
    {"ptr", "_ptr_", "wowt", "PTR"},
    {"xptr", "_xptr_", "wowxptr", "Experimental PTR"},
    {"beta", "_beta_", "wow_beta", "Beta"},
    {"forever", "_forever_", "wowf", "Forever"},
};

const TargetNames& names_of(ClientTarget target) { return kNames[static_cast<int>(target)]; }

}  // namespace

std::string_view client_target_key(ClientTarget target) { return names_of(target).key; }
std::string_view client_target_folder(ClientTarget target) { return names_of(target).folder; }
std::string_view client_target_product(ClientTarget target) { return names_of(target).product; }
std::string_view client_target_display_name(ClientTarget target) { return names_of(target).display_name; }

// The match is exact and case-sensitive: "ptr" is found and "PTR" gives nothing.
std::optional<ClientTarget> client_target_from_key(std::string_view key) {
    for (ClientTarget target : kClientTargets) {
        if (names_of(target).key == key) return target;
    }
    return std::nullopt;
}

std::optional<ClientTarget> client_target_from_product(std::string_view product) {
    for (ClientTarget target : kClientTargets) {
        if (names_of(target).product == product) return target;
    }
    return std::nullopt;
}

}  // namespace skv
