#include "platform/private_file.h"

#include "skv/core/files.h"

namespace skv::platform {

Result<void, std::string> write_private_file(const std::filesystem::path& target, std::string_view text) {
    auto replaced = replace_file_bytes(target, text, {.owner_only = true});
    if (!replaced) return unexpected(std::move(replaced.error().message));
    return {};
}

}  // namespace skv::platform
