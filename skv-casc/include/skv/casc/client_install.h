#pragma once
// Whether one client of a World of Warcraft install is present, and where
// its pieces are: its folder, the Data folder of its storage, its addons
// folder and the build that .build.info names. Read-only: existence tests and
// whole-file reads of .build.info only.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "skv/core/result.h"

namespace skv {

// The resolved install of one client.
struct ClientInstall {
    std::filesystem::path client_folder;
    std::filesystem::path data_folder;    // holds the storage's config and data folders
    std::filesystem::path addons_folder;  // client_folder / Interface / AddOns
    std::string version;                  // "unknown" when .build.info does not say
    std::string product;                  // "wow", "wowt", ...
    std::optional<std::string> build_key;
};

// Why a client does not resolve. The kinds are the storage layer's install
// failures and keep its texts; the mount tells ClientNotInstalled apart from
// the others.
struct ClientInstallError {
    enum class Kind { RetailDirNotFound, ClientNotInstalled, UnknownClientTarget, MissingCascData };

    Kind kind;
    std::string path;    // RetailDirNotFound, ClientNotInstalled, MissingCascData
    std::string client;  // ClientNotInstalled: display name; UnknownClientTarget: the key
    std::string reason;  // ClientNotInstalled

    std::string text() const;
};

// Resolves the client of this key in the folder, which may be the install
// root or (for retail) the client folder or a folder laid out like either.
Result<ClientInstall, ClientInstallError> resolve_client_install(const std::filesystem::path& folder,
                                                                 std::string_view key);

// The key of the product the install really holds; for the retail key this
// may differ from the key that was resolved (a folder holding only a PTR build).
std::string client_key_of_install(const ClientInstall& install);

// The (key, client folder) pairs of the clients that resolve in the root, in
// the order retail, ptr, xptr, beta, forever.
std::vector<std::pair<std::string, std::filesystem::path>> find_installed_clients(
    const std::filesystem::path& install_root);

}  // namespace skv
