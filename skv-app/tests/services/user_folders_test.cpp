#include "platform/user_data_folder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/system_release.h"
#include "skv/core/utf8_path.h"
#include "test_environment.h"

namespace skv::platform {
namespace {

// A variable names one of the user's folders only as a full path by the
// system's rules: anything else would be a folder under wherever the
// program was started.
TEST(UserFolders, OnlyAFullPathNamesAUsersFolder) {
    struct Case {
        const char* value;
        PathRules rules;
        bool names;
    };
    const Case cases[] = {
        {"C:\\Users\\dev\\AppData\\Roaming", PathRules::Windows, true},
        {"Q:\\Roaming", PathRules::Windows, true},
        {"\\\\server\\profiles\\dev", PathRules::Windows, true},
        {"\\\\?\\C:\\Users\\dev", PathRules::Windows, true},
        {"", PathRules::Windows, false},
        {"relAppData", PathRules::Windows, false},
        {".\\AppData", PathRules::Windows, false},
        {"C:AppData", PathRules::Windows, false},
        {"\\Users\\dev", PathRules::Windows, false},
        {"/home/dev", PathRules::Posix, true},
        {"/", PathRules::Posix, true},
        {"", PathRules::Posix, false},
        {"rel", PathRules::Posix, false},
        {"./home", PathRules::Posix, false},
        {"~/data", PathRules::Posix, false},
        {"C:\\Users\\dev", PathRules::Posix, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(names_user_folder(c.value, c.rules), c.names)
            << "'" << c.value << "' by the " << (c.rules == PathRules::Windows ? "Windows" : "POSIX") << " rules";
    }
}

#ifdef _WIN32
constexpr const char* kFullPath = "C:\\Users\\dev";
#else
constexpr const char* kFullPath = "/home/dev";
#endif

// Every variable that names a folder of the user's (the data folder's, the
// caches', the home that reports hide, the runtime folder of the session's
// locks) is read by the same rule: set to a full path it counts, relative
// or empty it is as if unset.
TEST(UserFolders, EveryUsersFolderVariableCountsOnlyAsAFullPath) {
    const char* const names[] = {"APPDATA", "LOCALAPPDATA", "USERPROFILE", "HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"};
    struct Value {
        const char* text;
        bool counts;
    };
    const Value values[] = {
        {kFullPath, true},
        {"rel", false},
        {"rel/AppData", false},
        // Windows' C runtime holds no variable with an empty value, so there
        // setting one clears it: unset either way.
        {"", false},
    };
    for (const char* name : names) {
        for (const Value& value : values) {
            test::ClearedEnvironment cleared({name});
            test::set_environment(name, value.text);
            const std::optional<std::filesystem::path> folder = user_folder_from_environment(name);
            if (value.counts) {
                ASSERT_TRUE(folder.has_value()) << name << "=" << value.text;
                EXPECT_EQ(utf8_of_path(*folder), value.text) << name;
            } else {
                EXPECT_FALSE(folder.has_value()) << name << "='" << value.text << "' gave " << utf8_of_path(*folder);
            }
        }
    }
}

// The home folder a report hides is only a full one; a relative HOME (or
// USERPROFILE) would have the report hide every mention of a word.
TEST(UserFolders, TheHomeFolderOfReportsIsAFullPath) {
#ifdef _WIN32
    const char* const home_variable = "USERPROFILE";
#else
    const char* const home_variable = "HOME";
#endif
    struct Case {
        const char* value;
        std::optional<std::string> home;
    };
    const Case cases[] = {
#ifdef _WIN32
        {"C:\\Users\\dev\\", std::string("C:\\Users\\dev")},
        {"C:\\", std::nullopt},
        {"dev", std::nullopt},
#else
        {"/home/dev/", std::string("/home/dev")},
        {"/", std::nullopt},
        {"dev", std::nullopt},
        {"", std::nullopt},
#endif
    };
    for (const Case& c : cases) {
        test::ClearedEnvironment cleared({home_variable});
        test::set_environment(home_variable, c.value);
        EXPECT_EQ(home_folder_text(), c.home) << c.value;
    }
}

}  // namespace
}  // namespace skv::platform
