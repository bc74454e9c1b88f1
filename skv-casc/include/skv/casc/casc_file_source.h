#pragma once
// The mounted client's CASC storage as the file source of the game file
// cache: reads by game path, with lasting failures (no such file, an
// encrypted block) told apart from transient ones (an I/O error) so that
// only the former are remembered as missing files.

#include <memory>

#include "skv/casc/casc_storage.h"
#include "skv/casc/client_install.h"
#include "skv/casc/game_file_cache.h"

namespace skv {

// Opens the storage of a resolved client install.
Result<CascStorage, CascError> open_casc_storage(const ClientInstall& install);

class CascGameFileSource final : public GameFileSource {
public:
    explicit CascGameFileSource(std::shared_ptr<const CascStorage> storage) : storage_(std::move(storage)) {}

    Result<std::vector<std::uint8_t>, GameFileReadFailure> read_file_by_path(std::string_view game_path) const override;
    bool has_file_path(std::string_view game_path) const override;

private:
    std::shared_ptr<const CascStorage> storage_;
};

}  // namespace skv
