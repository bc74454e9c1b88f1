#include "skv/casc/casc_file_source.h"

namespace skv {

Result<CascStorage, CascError> open_casc_storage(const ClientInstall& install) {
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
