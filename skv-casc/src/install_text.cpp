#include "install_text.h"

#include <type_traits>

#include "skv/core/unicode_text.h"

namespace skv::install_text {

std::string path_text(const std::filesystem::path& path) {
    if constexpr (std::is_same_v<std::filesystem::path::value_type, char>) {
        return unicode::utf8_lossy(path.native());
    } else {
        const std::u8string text = path.u8string();
        return unicode::utf8_lossy(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    }
}

std::filesystem::path path_from_text(std::string_view text) {
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

}  // namespace skv::install_text
