/*
 * Turns a folder and a client key into the paths, version, product and build key of one installed
 * game client. Retail is resolved from the folder itself or its parent and still succeeds without
 * build info. The other targets are resolved from the install root and fail unless a .build.info
 * there or in the client folder has a row for their product. Failures are returned as
 * ClientInstallError values, whose text() builds the message from the fields set for that kind.
 * Listing the installed clients runs the same resolution once per known target and keeps the ones
 * that succeed.
 */
#include "skv/casc/client_install.h"

#include <fmt/format.h>

#include <system_error>

#include "install_text.h"
#include "skv/core/client_target.h"
#include "skv/casc/install_discovery.h"
#include "skv/core/files.h"
#include "skv/core/unicode_text.h"

namespace skv {

namespace fs = std::filesystem;
using install_text::path_text;

namespace {

// Real .build.info files are a few kilobytes; a larger one is not read.
constexpr std::uintmax_t kMaxBuildInfoBytes = 1 << 20;

// The file's text, or nothing when it can't be read, is too large, or isn't UTF-8.
std::optional<std::string> read_build_info(const fs::path& path) {
    auto bytes = read_file_at_most(path, kMaxBuildInfoBytes);
    if (!bytes || !unicode::is_valid_utf8(*bytes)) return std::nullopt;
    return std::move(*bytes);
}

// The error_code overload doesn't throw on a file system error, so a path that can't be examined,
// for instance for lack of permission, counts as absent.
bool path_exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

bool is_folder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// The path without trailing separators and "." pieces, so that its file
// name is its last named component and its parent is the folder above it.
fs::path without_trailing_dots(fs::path path) {
    // "WoW/_retail_/" has no file name and "WoW/_retail_/." has the name ".", so both step up to
    // "WoW/_retail_".
    while (!path.has_filename() || path.filename() == ".") {
        fs::path parent = path.parent_path();
        // Ends the loop at a root, which is its own parent, and at a bare ".", whose parent is
        // empty; without this a root would loop forever.
        if (parent == path || parent.empty()) break;
        path = std::move(parent);
    }
    return path;
}

// The parent folder, or nothing when the path is a single name: joining
// under an empty parent would look in the current folder instead.
std::optional<fs::path> parent_of(const fs::path& path) {
    fs::path parent = path.parent_path();
    if (parent.empty() || parent == path) return std::nullopt;
    return parent;
}

ClientInstallError not_installed(ClientTarget target, const fs::path& root, std::string reason) {
    return {ClientInstallError::Kind::ClientNotInstalled, path_text(root),
            std::string(client_target_display_name(target)), std::move(reason)};
}

ClientInstallError missing_data(const fs::path& path) {
    return {ClientInstallError::Kind::MissingCascData, path_text(path), {}, {}};
}

// Accepts the install root or the client folder itself. Given "/Games/WoW" with a _retail_ folder
// inside, the client folder becomes "/Games/WoW/_retail_", and Data is looked for there first and
// then in "/Games/WoW".
Result<ClientInstall, ClientInstallError> resolve_retail(const fs::path& given) {
    const fs::path folder = without_trailing_dots(given);
    fs::path client_folder = folder;
    // The name check keeps a path that already ends in _retail_ from going one level deeper. With
    // no _retail_ inside, the given folder is taken as the client folder.
    if (folder.filename() != "_retail_" && path_exists(folder / "_retail_")) client_folder = folder / "_retail_";
    const std::optional<fs::path> parent = parent_of(client_folder);

    fs::path data_folder = client_folder / "Data";
    if (!path_exists(data_folder)) {
        if (!parent || !path_exists(*parent / "Data")) return unexpected(missing_data(client_folder));
        data_folder = *parent / "Data";
    }

    // These defaults are what the caller gets when no build info is found, it can't be read or it
    // has no active row; none of these is an error for retail.
    ClientInstall install{client_folder, data_folder, client_folder / "Interface" / "AddOns", "unknown", "wow", {}};
    std::optional<fs::path> build_info;
    // Just one file is picked, by existence alone: the parent's is considered only when the client
    // folder has none.
    if (path_exists(client_folder / ".build.info")) {
        build_info = client_folder / ".build.info";
    } else if (parent && path_exists(*parent / ".build.info")) {
        build_info = *parent / ".build.info";
    }
    if (!build_info) return install;
    const std::optional<std::string> text = read_build_info(*build_info);
    if (!text) return install;
    if (std::optional<BuildInfoRow> row = active_build_info_row(*text)) {
        install.version = std::move(row->version);
        install.product = std::move(row->product);
        install.build_key = std::move(row->build_key);
    }
    return install;
}

// Stricter than the retail route: the client folder and the root's Data must both be real folders,
// and a build row for the target's product is required because there are no default values to fall
// back on.
Result<ClientInstall, ClientInstallError> resolve_other(const fs::path& folder, ClientTarget target) {
    const fs::path root = install_root_of(folder);
    const fs::path client_folder = root / std::string(client_target_folder(target));
    if (!is_folder(client_folder)) {
        return unexpected(not_installed(target, root, fmt::format("there is no {} folder", client_target_folder(target))));
    }
    if (!is_folder(root / "Data")) return unexpected(missing_data(root));

    std::optional<BuildInfoRow> row;
    // The root's file goes first. The client folder's is tried when the first can't be read or has
    // no row for this product, and the loop stops at the first match.
    for (const fs::path& candidate : {root / ".build.info", client_folder / ".build.info"}) {
        const std::optional<std::string> text = read_build_info(candidate);
        if (!text) continue;
        row = build_info_row(*text, client_target_product(target));
        if (row) break;
    }
    // Also reached when neither file could be read, with the same reason text.
    if (!row) {
        return unexpected(not_installed(
            target, root, fmt::format(".build.info has no active {} build", client_target_product(target))));
    }
    return ClientInstall{client_folder,
                         root / "Data",
                         client_folder / "Interface" / "AddOns",
                         std::move(row->version),
                         std::string(client_target_product(target)),
                         std::move(row->build_key)};
}

}  // namespace

std::string ClientInstallError::text() const {
    switch (kind) {
        case Kind::RetailDirNotFound:
            return fmt::format("WoW _retail_ directory not found at '{}'", path);
        case Kind::ClientNotInstalled:
            return fmt::format("The {} client isn't installed in '{}': {}", client, path, reason);
        case Kind::UnknownClientTarget:
            return fmt::format("'{}' is not a client target SKV knows (retail, ptr, xptr, beta, forever)", client);
        case Kind::MissingCascData:
            return fmt::format("Missing CASC Data directory or .build.info at '{}'", path);
    }
    // Reached only if kind holds a value outside the cases above. A new kind needs its own case,
    // or its message will be empty.
    return {};
}

// The key is checked before the folder, so an unknown key is reported as such even when the folder
// doesn't exist either.
Result<ClientInstall, ClientInstallError> resolve_client_install(const fs::path& folder, std::string_view key) {
    const std::optional<ClientTarget> target = client_target_from_key(key);
    if (!target) return unexpected(ClientInstallError{ClientInstallError::Kind::UnknownClientTarget, {}, std::string(key), {}});
    if (!path_exists(folder)) return unexpected(ClientInstallError{ClientInstallError::Kind::RetailDirNotFound, path_text(folder), {}, {}});
    if (*target == ClientTarget::Retail) return resolve_retail(folder);
    return resolve_other(folder, *target);
}

std::string client_key_of_install(const ClientInstall& install) { return client_key_of_product(install.product); }

std::vector<std::pair<std::string, fs::path>> find_installed_clients(const fs::path& install_root) {
    std::vector<std::pair<std::string, fs::path>> clients;
    for (ClientTarget target : kClientTargets) {
        const std::string key(client_target_key(target));
        const fs::path folder = client_dir(install_root, key);
        // The folder check isn't redundant: the retail route accepts a root that has Data but no
        // _retail_, which would otherwise be listed. Clients that fail to resolve are left out and
        // their errors dropped.
        if (is_folder(folder) && resolve_client_install(install_root, key)) clients.emplace_back(key, folder);
    }
    return clients;
}

}  // namespace skv
