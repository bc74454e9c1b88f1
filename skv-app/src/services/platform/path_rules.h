#pragma once
// How a typed folder path is read: whether it is absolute and what its last
// component is. Both systems' rules are pure functions over the text, so
// each is tested on every system; the folder check uses the native ones.

#include <string>
#include <string_view>

namespace skv::platform {

enum class PathRules { Windows, Posix };

#ifdef _WIN32
inline constexpr PathRules kNativePathRules = PathRules::Windows;
#else
inline constexpr PathRules kNativePathRules = PathRules::Posix;
#endif

// Windows: a drive letter with a root ("C:\x", "C:/x"), a network share
// ("\\server\share") or an extended-length path ("\\?\C:\x"); "C:x" and "\x"
// are relative to a current drive or folder. POSIX: a leading "/".
bool is_absolute_path_text(std::string_view text, PathRules rules);

// The last component after any trailing separators; empty for a root ("/",
// "C:\", "\\server\share", "\\?\C:\").
std::string last_path_component(std::string_view text, PathRules rules);

// Whether two paths are equal component by component, without the disk:
// repeated separators and "." components don't count. Windows takes either
// slash as a separator and a drive letter in either case ("c:" is "C:");
// other names are compared exactly, since whether "A.lua" and "a.lua" are
// one file is the folder's to say.
bool same_path_text(std::string_view a, std::string_view b, PathRules rules);

}  // namespace skv::platform
