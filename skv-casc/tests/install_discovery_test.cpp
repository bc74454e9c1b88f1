/*
 * Checks how a game install is located and described: client keys are mapped to folders, names and
 * products, a path is cut back to the install root, a registry tool's output is searched for an
 * InstallPath, and .build.info text is searched for a row. The registry search takes the tool as
 * an argument, so tests can answer it from a table, and it accepts a folder only if .build.info is
 * in it. The build-info tests work on strings and need no disk.
 */
#include "skv/casc/install_discovery.h"

#include <gtest/gtest.h>

#include <map>

#include "install_test_folder.h"
#include "skv/core/utf8_path.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace skv {
namespace {

namespace fs = std::filesystem;

TEST(InstallDiscovery, MapsClientKeysCaseSensitively) {
    EXPECT_EQ(client_dir("/games/wow", "forever"), fs::path("/games/wow/_forever_"));
    EXPECT_EQ(client_dir("/games/wow", "xptr"), fs::path("/games/wow/_xptr_"));
    // A key without a folder of its own, such as "classic" or the empty one, gets the retail
    // folder and not an error.
    for (const char* key : {"retail", "Retail", "classic", ""}) {
        EXPECT_EQ(client_dir("/games/wow", key), fs::path("/games/wow/_retail_")) << key;
    }

    EXPECT_EQ(client_display_name("xptr"), "Experimental PTR");
    EXPECT_EQ(client_display_name("ptr"), "PTR");
    // An unknown key is its own display name.
    EXPECT_EQ(client_display_name("classic"), "classic");
    EXPECT_EQ(client_display_name(""), "");

    EXPECT_EQ(client_folder_and_product("beta"), (std::pair<std::string, std::string>{"_beta_", "wow_beta"}));
    // There is no fallback here: a key in the wrong letter case gives no answer, unlike
    // client_dir, which always names a folder.
    EXPECT_EQ(client_folder_and_product("Ptr"), std::nullopt);

    struct Case { const char* product; const char* key; };
    // A product without a key of its own, such as wow_classic, is returned unchanged as the key.
    for (const Case& c : {Case{"wow", "retail"}, Case{"wowt", "ptr"}, Case{"wowxptr", "xptr"},
                          Case{"wow_beta", "beta"}, Case{"wowf", "forever"}, Case{"wow_classic", "wow_classic"},
                          Case{"", ""}}) {
        EXPECT_EQ(client_key_of_product(c.product), c.key) << c.product;
    }
}

TEST(InstallDiscovery, InstallRootOfStripsClientFolderAndTrailingSeparators) {
    struct Case { const char* path; const char* root; };
    // Separators of both kinds are stripped from the end first, then the last part if it is a
    // known client folder in any letter case. "/games/wow/_Forever_/\/" thus loses "/\/" and then
    // "_Forever_". A client folder further up, as in "_retail_/Interface", is left alone, and so
    // is "_classic_", which is not one of the known names.
    for (const Case& c : {
             Case{"/games/World of Warcraft/_PTR_\\", "/games/World of Warcraft"},
             Case{"/games/wow/_retail_", "/games/wow"},
             Case{"/games/wow/_retail_///", "/games/wow"},
             Case{"/games/wow/_Forever_/\\/", "/games/wow"},
             Case{"/games/wow///", "/games/wow"},
             Case{"/games/wow", "/games/wow"},
             Case{"/games/wow/_retail_/Interface", "/games/wow/_retail_/Interface"},
             Case{"/games/wow/_classic_", "/games/wow/_classic_"},
             Case{"/_beta_", "/"},
             // A bare client folder name has no parent to fall back on.
             Case{"_retail_", "_retail_"},
         }) {
        EXPECT_EQ(install_root_of(c.path), fs::path(c.root)) << c.path;
    }
}

// Answers the registry tool's runs from a table of key -> output; keys
// missing from the table behave as a tool that cannot be started.
class FakeRegistryTool final : public RegistryQueryTool {
public:
    std::map<std::string, std::string> outputs;
    // Keeps the arguments of each run in order, so a test can see which keys were asked and when
    // the search stopped.
    mutable std::vector<std::vector<std::string>> runs;

    std::optional<std::string> run(const std::vector<std::string>& arguments) const override {
        runs.push_back(arguments);
        // The key is the second argument, after "query". With fewer arguments at() throws, so a
        // malformed call fails the test.
        auto it = outputs.find(arguments.at(1));
        if (it == outputs.end()) return std::nullopt;
        return it->second;
    }
};

// The key that is asked first; 64-bit Windows keeps the settings of 32-bit programs under
// WOW6432Node.
const std::string kWow6432Key = "HKLM\\SOFTWARE\\WOW6432Node\\Blizzard Entertainment\\World of Warcraft";
const std::string kWowKey = "HKLM\\SOFTWARE\\Blizzard Entertainment\\World of Warcraft";

// Imitates the layout of reg query: a blank line, the key, then the value line. The key line is
// the same whichever key was asked, so tests that use this for kWowKey expect the search to look
// at the InstallPath line alone.
std::string reg_output(const fs::path& install_path) {
    return "\r\nHKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Blizzard Entertainment\\World of Warcraft\r\n"
           "    InstallPath    REG_SZ    " + install_path.string() + "\r\n\r\n";
}

TEST(InstallDiscovery, RegistryValueOfClientFolderGivesInstallRoot) {
    testing::InstallTestFolder tmp;
    tmp.file(".build.info", "Branch!STRING:0|Version!STRING:0\n");
    FakeRegistryTool tool;
    // The value names the client folder with a trailing backslash, so the search has to cut it
    // back to the root before it looks for .build.info, which exists only there.
    tool.outputs[kWow6432Key] = reg_output(tmp.root() / "_retail_\\");

    EXPECT_EQ(find_registered_install(tool), tmp.root());
    // The first key gave a usable folder, so the second is not asked.
    ASSERT_EQ(tool.runs.size(), 1u);
    EXPECT_EQ(tool.runs[0], (std::vector<std::string>{"query", kWow6432Key, "/v", "InstallPath"}));
}

TEST(InstallDiscovery, RegistryTriesSecondKeyWhenFirstFolderHasNoBuildInfo) {
    testing::InstallTestFolder tmp;
    // This folder exists but has no .build.info, so its value is passed over and the second key is
    // tried.
    const fs::path empty = tmp.folder("empty");
    const fs::path installed = tmp.folder("installed");
    tmp.file("installed/.build.info", "Version\n");
    FakeRegistryTool tool;
    tool.outputs[kWow6432Key] = reg_output(empty);
    tool.outputs[kWowKey] = reg_output(installed);
    EXPECT_EQ(find_registered_install(tool), installed);
    EXPECT_EQ(tool.runs.size(), 2u);
}

TEST(InstallDiscovery, RegistryOutputWithoutUsableValueFindsNothing) {
    testing::InstallTestFolder tmp;
    tmp.file(".build.info", "Version\n");
    const std::string root = tmp.root().string();
    // The current folder is made an install so that an empty value would be
    // taken for it.
    const fs::path cwd = fs::current_path();
    // The current folder belongs to the whole process and is put back after the loop. The checks
    // in between use EXPECT, which goes on after a failure, so that the restoring line is reached.
    fs::current_path(tmp.root());
    // The root is a real install here, so lines that name it must be turned down for their form: a
    // type other than REG_SZ, or a place after the first InstallPath line.
    for (const std::string& output : std::vector<std::string>{
             std::string("ERROR: The system was unable to find the specified registry key or value.\r\n"),
             "    InstallPath    REG_EXPAND " + root + "\r\n",
             "    InstallPath    REG_SZ    \r\n",
             // Only the first InstallPath line counts.
             "    InstallPath    REG_SZ    /no/such/folder\r\n    InstallPath    REG_SZ    " + root + "\r\n",
             std::string("\xFF\xFE garbage \x80"),
             std::string(),
         }) {
        FakeRegistryTool tool;
        tool.outputs[kWow6432Key] = output;
        // Both keys give the same output, so the second one cannot supply an answer that the first
        // did not.
        tool.outputs[kWowKey] = output;
        EXPECT_EQ(find_registered_install(tool), std::nullopt) << output;
    }
    fs::current_path(cwd);
}

TEST(InstallDiscovery, RegistryValueRunsToNextTypeMarkerAndIsTrimmed) {
    testing::InstallTestFolder tmp;
    tmp.file(".build.info", "Version\n");
    FakeRegistryTool tool;
    // The value lies between the first REG_SZ and the next one, and the tab and blank around it
    // are trimmed. The first key has no output at all, so this also shows that a tool that fails
    // to start for one key does not end the search.
    tool.outputs[kWowKey] = "InstallPath REG_SZ \t" + tmp.root().string() + "\t REG_SZ trailing\n";
    EXPECT_EQ(find_registered_install(tool), tmp.root());
}

TEST(InstallDiscovery, SystemRegistryOnThisPlatformFindsNothing) {
    const std::optional<std::string> answer = system_registry_query_tool().run({"query", kWowKey, "/v", "InstallPath"});
#ifdef _WIN32
    // The registry has no such value here, and the tool answers as `reg
    // query` does then: nothing on its output.
    EXPECT_EQ(answer, std::string());
#else
    // No registry: the tool cannot be started.
    EXPECT_EQ(answer, std::nullopt);
#endif
    // Without an argument the search uses the system's tool. On Windows the expectation holds only
    // where neither key names an install.
    EXPECT_EQ(find_registered_install(), std::nullopt);
}

#ifdef _WIN32
// A value the registry holds comes back in `reg query`'s layout, in UTF-8
// even where the console's code page has no such letters.
TEST(InstallDiscovery, SystemRegistryReadsAValueAsRegQueryPrintsIt) {
    // The process id keeps test runs at the same time from sharing one subkey.
    const std::wstring subkey = L"Software\\SkarvelTest-" + std::to_wstring(GetCurrentProcessId());
    const std::wstring value = wide_of_utf8("C:\\Spiele\\W\xC3\xB6rld \xE6\x97\xA5");
    // The size is given in bytes and includes the closing zero, hence the + 1 before the
    // multiplication.
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, subkey.c_str(), L"InstallPath", REG_SZ, value.c_str(),
                              static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    const std::string key = "HKCU\\" + utf8_of_wide(subkey);
    const std::optional<std::string> answer = system_registry_query_tool().run({"query", key, "/v", "InstallPath"});
    const std::optional<std::string> missing = system_registry_query_tool().run({"query", key, "/v", "Other"});
    // The subkey is removed before the results are checked, so a failed check leaves nothing
    // behind in the registry.
    RegDeleteTreeW(HKEY_CURRENT_USER, subkey.c_str());
    EXPECT_EQ(answer, "\r\n" + key + "\r\n    InstallPath    REG_SZ    C:\\Spiele\\W\xC3\xB6rld \xE6\x97\xA5\r\n\r\n");
    EXPECT_EQ(missing, std::string());
}
#endif

// The part after "!" is a column's type and length. Other cases use bare names such as
// "Version|Product", so columns must be found by the name before the "!".
constexpr std::string_view kTypedHeader = "Branch!STRING:0|Active!DEC:1|Build Key!HEX:16|Version!STRING:0|Product!STRING:0\n";

TEST(InstallDiscovery, BuildInfoRowReadsFirstActiveRowOfProduct) {
    struct Case {
        const char* name;
        std::string text;
        const char* product;
        // No value means that no row was found, which differs from a row whose build key is
        // absent.
        std::optional<BuildInfoRow> row;
    };
    const std::string header(kTypedHeader);
    // Cells are trimmed before they are compared, yet " 01" becomes "01" and is still not "1". A
    // row that ends before its version cell is reported with the version "unknown", but a header
    // without a Version column gives no row at all. A build key that is no plain name, such as
    // "../../../x" or "C:x", is dropped while the rest of its row is kept.
    const Case cases[] = {
        {"typed header, blanks around cells, inactive row skipped",
         header + " eu | 0 | aa | 1.0 | wow \r\n\n   \r\n eu | 1 | bb | 2.0 | wow \r\n", "wow",
         BuildInfoRow{"2.0", "wow", "bb"}},
        {"Unicode white space is trimmed too", header + "eu|1|aa|\u00A02.0\u3000|\u2003wow\t\n", "wow",
         BuildInfoRow{"2.0", "wow", "aa"}},
        {"empty build key is absent", header + "eu|1||3.0|wowt\n", "wowt", BuildInfoRow{"3.0", "wowt", std::nullopt}},
        {"row too short for build key", "Version|Product|Active|Build Key\n4.0|wow|1\n", "wow",
         BuildInfoRow{"4.0", "wow", std::nullopt}},
        {"row stops before version", "Product|Active|Build Key|Version\nwow|1|cc\n", "wow",
         BuildInfoRow{"unknown", "wow", "cc"}},
        {"no Active column accepts every row", "Version|Product\n5.0|wowf\n", "wowf",
         BuildInfoRow{"5.0", "wowf", std::nullopt}},
        {"Active must be exactly 1", header + "eu|true|aa|1.0|wow\neu| 01|aa|1.0|wow\neu||aa|1.0|wow\n", "wow",
         std::nullopt},
        {"product compared byte for byte", header + "eu|1|aa|1.0|WOW\n", "wow", std::nullopt},
        {"first column of a name wins", "Version|Product|Version\n1.0|wow|2.0\n", "wow",
         BuildInfoRow{"1.0", "wow", std::nullopt}},
        {"missing Product column", "Version|Active\n1.0|1\n", "wow", std::nullopt},
        {"missing Version column", "Product|Active\nwow|1\n", "wow", std::nullopt},
        {"header only", header, "wow", std::nullopt},
        {"empty file", "", "wow", std::nullopt},
        {"build key that is no plain name", header + "eu|1|../../../x|1.0|wow\n", "wow",
         BuildInfoRow{"1.0", "wow", std::nullopt}},
        {"build key with a drive letter", header + "eu|1|C:x|1.0|wow\n", "wow",
         BuildInfoRow{"1.0", "wow", std::nullopt}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(build_info_row(c.text, c.product), c.row) << c.name;
    }
}

TEST(InstallDiscovery, ActiveBuildInfoRowPrefersRetailProduct) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<BuildInfoRow> row;
    };
    const std::string header(kTypedHeader);
    // An active wow row wins wherever it stands; otherwise the first active row is taken, and a
    // row without a product counts as wow. Unlike build_info_row, this search skips a row that has
    // no version cell: of "1|wow" and "1|wowt|8.0" it returns the second, although the first is
    // retail.
    const Case cases[] = {
        {"retail after ptr wins", header + "us|1|aa|1.0|wowt\nus|1|bb|2.0|wow\n", BuildInfoRow{"2.0", "wow", "bb"}},
        {"first active of other products", header + "us|1|aa|1.0|wowt\nus|1|bb|2.0|wowxptr\n",
         BuildInfoRow{"1.0", "wowt", "aa"}},
        {"inactive retail is passed over", header + "us|0|aa|1.0|wow\nus|1|bb|2.0|wow_beta\n",
         BuildInfoRow{"2.0", "wow_beta", "bb"}},
        {"no Product column means retail", "Version|Active\n7.0|1\n", BuildInfoRow{"7.0", "wow", std::nullopt}},
        {"row without product cell means retail", "Version|Active|Product\n7.0|1\n",
         BuildInfoRow{"7.0", "wow", std::nullopt}},
        {"row without version cell is skipped", "Active|Product|Version\n1|wow\n1|wowt|8.0\n",
         BuildInfoRow{"8.0", "wowt", std::nullopt}},
        {"nothing active", header + "us|0|aa|1.0|wow\n", std::nullopt},
        {"missing Version column", "Active|Product\n1|wow\n", std::nullopt},
        {"white space only", "  \r\n\t\n", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(active_build_info_row(c.text), c.row) << c.name;
    }
}

}  // namespace
}  // namespace skv
