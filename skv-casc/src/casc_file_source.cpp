#include "skv/casc/casc_file_source.h"

#include <system_error>

#include "install_text.h"

namespace skv {

namespace {

// Where the install's .build.info is: the client folder's, else the one of
// the folder above it, as resolving the install looks for it.
std::optional<std::filesystem::path> find_build_info(const ClientInstall& install) {
    std::error_code ec;
    for (const std::filesystem::path& candidate :
         {install.client_folder / ".build.info", install.client_folder.parent_path() / ".build.info"}) {
        if (std::filesystem::exists(candidate, ec)) return candidate;
    }
    return std::nullopt;
}

}  // namespace

Result<CascStorage, CascError> open_casc_storage(const ClientInstall& install) {
    // Without a build key from .build.info the storage can't say which
    // build to open; the user is told which file to look at, not the
    // build config's entry that was never read.
    if (!install.build_key) {
        const std::optional<std::filesystem::path> build_info = find_build_info(install);
        if (!build_info) return unexpected(CascError::build_info_missing(install_text::path_text(install.client_folder)));
        return unexpected(CascError::build_info_without_build(install_text::path_text(*build_info)));
    }
    return open_casc_storage(install.data_folder, install.build_key);
}

Result<std::vector<std::uint8_t>, GameFileReadFailure> CascGameFileSource::read_file_by_path(
    std::string_view game_path) const {
    auto bytes = skv::read_file_by_path(*storage_, game_path);
    if (bytes) return std::move(*bytes);
    return unexpected(casc_error_is_undeliverable(bytes.error()) ? GameFileReadFailure::Undeliverable
                                                                 : GameFileReadFailure::Transient);
}

bool CascGameFileSource::has_file_path(std::string_view game_path) const {
    return skv::has_file_path(*storage_, game_path).has_value();
}

}  // namespace skv
