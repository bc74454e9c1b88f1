#include "platform/path_rules.h"

#include <gtest/gtest.h>

namespace skv::platform {
namespace {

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

}  // namespace
}  // namespace skv::platform
