#include "install_text.h"

#include "skv/core/unicode_text.h"
#include "skv/core/utf8_path.h"

namespace skv::install_text {

// On POSIX a name is any bytes, so the UTF-8 of a path may still be broken.
std::string path_text(const std::filesystem::path& path) { return unicode::utf8_lossy(utf8_of_path(path)); }

std::filesystem::path path_from_text(std::string_view text) { return path_from_utf8(text); }

}  // namespace skv::install_text
