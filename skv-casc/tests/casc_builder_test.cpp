/*
 * Builds small installs in temporary folders and checks them from two sides: the files and keys
 * the builder leaves on disk, and what the storage reader gets back from them. Input comes from a
 * folder of loose files or from a map of paths to bytes, goes through build_casc_install, and is
 * reopened with the data folder and build key that the build returned. The MD5 digests are checked
 * on their own first, because content keys are compared with them. The last test makes the build
 * fail and checks the wording of the error.
 */
#include "skv/casc/casc_builder.h"

#include <gtest/gtest.h>

#include <fstream>

#include "casc_test_support.h"
#include "skv/casc/casc_storage.h"
#include "skv/casc/md5.h"
#include "skv/core/utf8_path.h"

namespace skv {
namespace {

using test::bytes_of;
using test::TempDir;
using test::text_of;

// The lengths sit around MD5's 64-byte block: 55 bytes is the most that fits in one block with the
// padding byte and the 8-byte length, 56 spills the padding into a second block, and 64 fills a
// block exactly.
TEST(Md5, MatchesTheReferenceDigests) {
    struct Case { std::string text; const char* digest; };
    for (const Case& c : {Case{"", "d41d8cd98f00b204e9800998ecf8427e"}, Case{"abc", "900150983cd24fb0d6963f7d28e17f72"},
                          Case{"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
                          Case{std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
                          Case{std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
                          Case{std::string(64, 'a'), "014842d480b571495a4a0363793f7367"}}) {
        EXPECT_EQ(hex_lower(md5(bytes_of(c.text))), c.digest) << c.text.size();
    }
}

TEST(CascBuilder, BuildsAnInstallFromAFolderOfLooseFiles) {
    TempDir dir;
    const auto loose = dir.path() / "loose";
    std::filesystem::create_directories(loose / "Interface" / "FrameXML");
    // Each temporary stream is closed at the end of its statement, so the contents are on disk
    // before the folder is scanned.
    std::ofstream(loose / "Interface" / "FrameXML" / "UIParent.lua") << "UIParent = {}";
    std::ofstream(loose / "Interface" / "FrameXML" / "UIParent.xml") << "<Ui/>";
    std::ofstream(loose / "readme.txt") << "hello";

    // Ids count up from 500. The checks below rely on the order: UIParent.lua gets 500 and
    // readme.txt, the last of three, gets 502.
    auto files = casc_files_from_folder(loose, 500);
    ASSERT_TRUE(files) << files.error().text();
    ASSERT_EQ(files->size(), 3u);
    auto built = build_casc_install(dir.path() / "install", *files);
    ASSERT_TRUE(built) << built.error().text();
    // None of the loose files is under Interface/AddOns, so the builder must make this folder
    // itself.
    EXPECT_TRUE(std::filesystem::is_directory(built->client_folder / "Interface" / "AddOns"));
    std::ifstream build_info(built->install_root / ".build.info");
    std::string header, row;
    std::getline(build_info, header);
    std::getline(build_info, row);
    EXPECT_EQ(header.rfind("Branch!STRING:0|Active!DEC:1|Build Key!HEX:16|", 0), 0u);
    // The bars on both sides make sure the key fills a whole cell of the row and isn't part of a
    // longer value.
    EXPECT_NE(row.find("|" + built->build_key + "|"), std::string::npos);

    auto storage = open_casc_storage(built->data_folder, built->build_key);
    ASSERT_TRUE(storage) << storage.error().text();
    EXPECT_EQ(text_of(*read_file_by_path(*storage, "interface/framexml/uiparent.lua")), "UIParent = {}");
    EXPECT_EQ(text_of(*read_file_by_path(*storage, "README.TXT")), "hello");
    EXPECT_EQ(text_of(*read_file_by_id(*storage, 500)), "UIParent = {}");
    // Content keys are the MD5 of the content, as in the game's own storage.
    EXPECT_EQ(built->file_keys.at(502).first, md5(bytes_of("hello")));
}

TEST(CascBuilder, AnInstallForAnotherProductLandsInItsClientFolder) {
    TempDir dir;
    CascBuildOptions options;
    options.product = "wowt";
    options.version = "11.0.5.57171";
    auto built = build_casc_install(dir.path(), casc_files_from_map({{"a.txt", bytes_of("a")}}), options);
    ASSERT_TRUE(built) << built.error().text();
    // The product alone decides the folder here: "wowt" gives _ptr_, where the default options
    // give _retail_.
    EXPECT_EQ(built->client_folder, dir.path() / "_ptr_");
    EXPECT_TRUE(std::filesystem::is_directory(built->client_folder / "Interface" / "AddOns"));
    std::ifstream build_info(built->install_root / ".build.info");
    std::string header, row;
    std::getline(build_info, header);
    std::getline(build_info, row);
    EXPECT_TRUE(row.ends_with("|11.0.5.57171||wowt")) << row;
}

TEST(CascBuilder, StoresIdenticalContentOnce) {
    TempDir dir;
    auto built = build_casc_install(dir.path(), casc_files_from_map({{"a.txt", bytes_of("same")}, {"b.txt", bytes_of("same")}}));
    ASSERT_TRUE(built);
    // The pairs hold content key and encoding key, so equal pairs mean that both ids lead to the
    // same stored block.
    EXPECT_EQ(built->file_keys.at(1), built->file_keys.at(2));
    auto storage = open_casc_storage(built->data_folder, built->build_key);
    ASSERT_TRUE(storage);
    EXPECT_EQ(text_of(*read_file_by_path(*storage, "b.txt")), "same");
}

// A folder the builder makes is not read: when it can't be made, the error
// says so, and says what stands in the way where that is known.
TEST(CascBuilder, SaysWhichFolderItCouldntMake) {
    TempDir dir;
    // An ordinary file takes the place of a parent folder, so no folder can be made beneath it.
    std::ofstream(dir.path() / "a file") << "x";
    struct Case {
        std::string name;
        std::filesystem::path root;
        // Empty where the system's own words vary.
        std::string reason;
    };
    std::vector<Case> cases = {
#ifdef _WIN32
        {"under a file", dir.path() / "a file" / "wow", ""},
#else
        {"under a file", dir.path() / "a file" / "wow", std::make_error_code(std::errc::not_a_directory).message()},
#endif
    };
#ifdef _WIN32
    // Looks for a drive letter that isn't in use and adds one case for the first it finds. If all
    // the letters from Q to Y are taken, the case is left out.
    for (char letter = 'Q'; letter <= 'Y'; ++letter) {
        const std::string drive = std::string(1, letter) + ":";
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::path(drive + "\\"), ec)) continue;
        cases.push_back(
            {"on a missing drive", std::filesystem::path(drive + "\\wow"), "the drive " + drive + " doesn't exist"});
        break;
    }
#endif
    for (const Case& c : cases) {
        auto built = build_casc_install(c.root, casc_files_from_map({{"a.txt", bytes_of("a")}}));
        ASSERT_FALSE(built) << c.name;
        EXPECT_EQ(built.error().kind, CascErrorKind::FolderNotMade) << c.name;
        // The message names the deepest folder wanted, not the parent that stood in the way.
        const std::string start =
            "Couldn't make the folder '" + utf8_of_path(c.root / "_retail_" / "Interface" / "AddOns") + "': ";
        EXPECT_EQ(built.error().text().substr(0, start.size()), start) << c.name;
        if (!c.reason.empty()) {
            EXPECT_EQ(built.error().text(), start + c.reason) << c.name;
        }
    }
}

}  // namespace
}  // namespace skv
