/*
 * Checks how path texts are judged absolute, reduced to their last component and compared. The
 * rules of Windows or POSIX are passed in as an argument, so both sets are tested on whichever
 * system runs the tests. Only the text counts, and none of the paths has to exist.
 */
#include "platform/path_rules.h"

#include <gtest/gtest.h>

namespace skv::platform {
namespace {

// On Windows a path is absolute when it has a drive followed by a separator, or a server and
// share. `C:AddOns` depends on the current folder of the drive and `\AddOns` on the current drive,
// so both are relative. A root has no last component, and a share counts as a root:
// `\\server\share` gives none, while `\\server\share\Dev\MyAddon` gives `MyAddon`. Separators at
// the end are skipped.
TEST(PathRules, AbsolutePathsAndLastComponentsByEachSystemsRules) {
    struct Case {
        const char* text;
        PathRules rules;
        bool absolute;
        const char* last;
    };
    const Case cases[] = {
        {"C:\\AddOns\\MyAddon", PathRules::Windows, true, "MyAddon"},
        {"C:/AddOns/MyAddon/", PathRules::Windows, true, "MyAddon"},
        {"c:\\", PathRules::Windows, true, ""},
        {"C:", PathRules::Windows, false, ""},
        {"C:AddOns", PathRules::Windows, false, "C:AddOns"},
        {"\\AddOns", PathRules::Windows, false, "AddOns"},
        {"AddOns\\MyAddon", PathRules::Windows, false, "MyAddon"},
        {"\\\\server\\share", PathRules::Windows, true, ""},
        {"\\\\server\\share\\", PathRules::Windows, true, ""},
        {"\\\\server\\share\\Dev\\MyAddon", PathRules::Windows, true, "MyAddon"},
        {"\\\\?\\C:\\Dev\\MyAddon\\\\", PathRules::Windows, true, "MyAddon"},
        {"\\\\?\\C:\\", PathRules::Windows, true, ""},
        {"\\\\?\\UNC\\server\\share\\MyAddon", PathRules::Windows, true, "MyAddon"},
        {"\\\\?\\UNC\\server\\share", PathRules::Windows, true, ""},
        {"/home/me/MyAddon", PathRules::Posix, true, "MyAddon"},
        {"/home/me/MyAddon//", PathRules::Posix, true, "MyAddon"},
        {"/", PathRules::Posix, true, ""},
        {"me/MyAddon", PathRules::Posix, false, "MyAddon"},
        {"C:\\AddOns\\MyAddon", PathRules::Posix, false, "C:\\AddOns\\MyAddon"},
        {"/home/me/.", PathRules::Posix, true, ""},
        {"", PathRules::Posix, false, ""},
        {"", PathRules::Windows, false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_absolute_path_text(c.text, c.rules), c.absolute) << c.text;
        EXPECT_EQ(last_path_component(c.text, c.rules), c.last) << c.text;
    }
}

// Repeated separators, separators at the end and `.` components make no difference.
// `C:\Dev\\.\MyAddon` therefore comes down to `C:`, `Dev` and `MyAddon`, the same as the plain
// spelling.
TEST(PathRules, SamePathTextByEachSystemsRules) {
    struct Case {
        const char* a;
        const char* b;
        PathRules rules;
        bool same;
    };
    const Case cases[] = {
        {"C:\\Dev\\MyAddon", "C:/Dev/MyAddon", PathRules::Windows, true},
        {"c:\\Dev\\MyAddon", "C:\\Dev\\MyAddon\\", PathRules::Windows, true},
        {"C:\\Dev\\\\.\\MyAddon", "C:\\Dev\\MyAddon", PathRules::Windows, true},
        {"\\\\?\\c:\\Dev", "\\\\?\\C:\\Dev", PathRules::Windows, true},
        {"\\\\server\\share", "//server/share/", PathRules::Windows, true},
        {"\\\\server\\share\\a", "\\\\server\\share\\a", PathRules::Windows, true},
        // Names other than the drive letter are compared exactly.
        {"C:\\Dev\\MyAddon.lua", "C:\\Dev\\myaddon.lua", PathRules::Windows, false},
        {"C:\\Dev", "D:\\Dev", PathRules::Windows, false},
        // A drive's current folder, the current drive's root and a relative
        // path are three different places.
        {"C:Dev", "C:\\Dev", PathRules::Windows, false},
        {"\\Dev", "Dev", PathRules::Windows, false},
        {"C:Dev", "Dev", PathRules::Windows, false},
        {"Dev\\MyAddon", "Dev/MyAddon", PathRules::Windows, true},
        {"/home/me/MyAddon", "/home/me//./MyAddon/", PathRules::Posix, true},
        {"/home/me", "home/me", PathRules::Posix, false},
        {"/home/Me", "/home/me", PathRules::Posix, false},
        // A backslash is part of a name on POSIX.
        {"a\\b", "a/b", PathRules::Posix, false},
        {"", ".", PathRules::Posix, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(same_path_text(c.a, c.b, c.rules), c.same) << c.a << " | " << c.b;
        // The comparison has to give the same answer with its arguments swapped, so each pair is
        // tried both ways.
        EXPECT_EQ(same_path_text(c.b, c.a, c.rules), c.same) << c.b << " | " << c.a;
    }
}

}  // namespace
}  // namespace skv::platform
