#pragma once
// Filters that make a name safe inside a file name: each character is kept
// or becomes "_", so the result has as many characters as the input.
// (The packager's filter, `filter_package_name_chars`, lives in package.h.)

#include <string>
#include <string_view>

namespace skv {

// Keeps Unicode letters and numbers of any script and " -_.()".
std::string filter_loadout_name_chars(std::string_view text);

}  // namespace skv
