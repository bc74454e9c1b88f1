#pragma once
// The companion addon as this build carries it: its ten files, byte for
// byte as they are installed, and its version.

#include <span>
#include <string>
#include <string_view>

#include "skv/app/common/app_version.h"

namespace skv {

struct CarriedCompanionFile {
    std::string_view name;
    std::string_view bytes;
};

// The ten files in byte order of their names.
std::span<const CarriedCompanionFile> carried_companion_files();

// The carried file of that name, or an empty view.
std::string_view carried_companion_file(std::string_view name);

// The `## Version:` of the carried `.toc`; the program's own version where
// the `.toc` has none.
const std::string& carried_companion_version();

}  // namespace skv
