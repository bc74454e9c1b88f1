/*
 * Writes game data caches into temporary folders and reads them back, also after the bytes were
 * cut or built by hand. A cache file starts with its key, followed by the body, and a reader
 * compares that key with the target's before it serves the body. The tests pin down both the byte
 * layout and the wording of the refusals.
 */
#include "skv/casc/game_data_cache.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>

#include "casc_test_support.h"
#include "skv/casc/catalog_encoding.h"

namespace skv {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

Bytes file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Puts raw bytes in place without the cache writer, so a test can store what the writer wouldn't
// produce. The stream closes on return, before a reader opens the file.
void write_file(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

GameCacheTarget target_in(const TempDir& tmp, std::string build_key = "abc") {
    return GameCacheTarget{tmp.path() / "game_cache" / "retail",
                           CacheKey{24, "retail", "11.0.0.1", std::move(build_key)}};
}

// Picks values that are easily lost in encoding: an absent namespace, a negative number, 1 << 40,
// which is too large for 32 bits, an enum without members and the same event twice.
ApiDocumentationLoad filled_documentation() {
    ApiDocumentationLoad load;
    load.signatures = {{"C_Foo", "Bar", {"0", "\"\""}}};
    load.widget_methods = {{"Frame", {std::nullopt, "Show", {"nil"}}}};
    load.global_functions = {{std::nullopt, "GetTime", {"0"}}};
    load.enums["Zeta"] = {{"A", -1}, {"B", 1LL << 40}};
    load.enums["ZetaMeta"] = {{"NumValues", 2}};
    load.enums["Alpha"] = {};
    load.constants = {{"Limits", "Max", "number", "10"}};
    load.events = {"PLAYER_LOGIN", "PLAYER_LOGIN"};
    load.undefined_types = {"Missing"};
    load.files_read = 3;
    load.failures = {{"Foo.lua", "broken"}};
    return load;
}

Db2GameCatalog filled_catalog() {
    Db2GameCatalog catalog;
    catalog.spell_names[133] = "Fireball";
    catalog.max_house_level = 5;
    catalog.problems = {"one"};
    catalog.encrypted_sections = 2;
    return catalog;
}

TEST(GameDataCache, KeyHeaderBytesAndEmptyRecords) {
    TempDir tmp;
    GameCacheTarget target{tmp.path() / "c", CacheKey{24, "retail", "v", ""}};
    ASSERT_TRUE(write_mount_cache(target, "mount.bin", ApiDocumentationLoad{}, Db2GameCatalog{}));
    // The key is the format number, then three strings, each with its length in front: 6 for
    // retail, 1 for v and 0 for the empty build key, 11 bytes in all. With the 70 zero bytes the
    // file is 81 long. Encoding one more field changes that count even when the field is empty.
    Bytes expected = {24, 6, 'r', 'e', 't', 'a', 'i', 'l', 1, 'v', 0};
    expected.resize(expected.size() + 70, 0);  // nine plus sixty empty fields, and no rebuild time
    EXPECT_EQ(file_bytes(target.folder / "mount.bin"), expected);
    auto read = read_mount_cache(target, "mount.bin");
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->documentation, ApiDocumentationLoad{});
    EXPECT_FALSE(read->catalog.max_house_level.has_value());
    auto key = read_cache_key_header(target.folder / "mount.bin");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->build_key, "");
}

TEST(GameDataCache, MountCacheRoundTripsAFilledLoad) {
    TempDir tmp;
    const GameCacheTarget target = target_in(tmp);
    auto size = write_mount_cache(target, "mount.bin", filled_documentation(), filled_catalog());
    ASSERT_TRUE(size) << size.error();
    // The returned size is the size on disk, and the temporary file must be gone once the write
    // has succeeded.
    EXPECT_EQ(*size, fs::file_size(target.folder / "mount.bin"));
    EXPECT_FALSE(fs::exists(target.folder / "mount.bin.tmp"));
    auto read = read_mount_cache(target, "mount.bin");
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->documentation, filled_documentation());
    EXPECT_EQ(read->catalog.spell_names, filled_catalog().spell_names);
    EXPECT_EQ(read->catalog.max_house_level, 5);
    EXPECT_EQ(read->catalog.encrypted_sections, 2u);
    EXPECT_EQ(read->rebuild_after, std::nullopt);

    // Replaces the file above with one that has a rebuild time; leaving the argument out, as
    // before, reads back as no time at all.
    ASSERT_TRUE(write_mount_cache(target, "mount.bin", filled_documentation(), filled_catalog(), 1'800'000'000));
    auto incomplete = read_mount_cache(target, "mount.bin");
    ASSERT_TRUE(incomplete) << incomplete.error();
    EXPECT_EQ(incomplete->rebuild_after, 1'800'000'000u);
    EXPECT_EQ(incomplete->catalog.spell_names, filled_catalog().spell_names);
}

TEST(GameDataCache, EnumsAreWrittenInKeyOrder) {
    CatalogWriter writer;
    ApiDocumentationLoad load;
    load.enums["B"] = {{"x", -1}};
    load.enums["A"] = {};
    load.enums["BMeta"] = {};
    encode_catalog_value(writer, load);
    // Three empty fields, then the count of 3 enums: A without members, B with x = -1, which is
    // stored as the byte 1, and BMeta without members. Five empty fields close the record. The
    // enums were inserted as B, A, BMeta, so the bytes don't depend on insertion order.
    const Bytes expected = {0, 0, 0, 3, 1, 'A', 0, 1, 'B', 1, 1, 'x', 1, 5, 'B', 'M', 'e', 't', 'a', 0,
                            0, 0, 0, 0, 0};
    EXPECT_EQ(writer.bytes, expected);
}

TEST(GameDataCache, FilesCacheKeepsAbsentApartFromEmptyAndLaterEntriesWin) {
    TempDir tmp;
    const GameCacheTarget target = target_in(tmp);
    const GameFileMap files = {{"interface\\a.lua", std::string("print(1)")},
                               {"interface\\empty.lua", std::string()},
                               {"interface\\gone.lua", std::nullopt}};
    ASSERT_TRUE(write_files_cache(target, "files.bin", files));
    auto read = read_files_cache(target, "files.bin");
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, files);

    ASSERT_TRUE(write_files_cache(target, "files.bin", {}));
    auto empty = read_files_cache(target, "files.bin");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());

    CatalogWriter writer;
    encode_catalog_value(writer, target.key);
    // Written by hand, since a map can't hold the same path twice: the count 2, then for each
    // entry the path length and p, the byte 1 for present, the text length and the text.
    writer.bytes.insert(writer.bytes.end(), {2, 1, 'p', 1, 1, 'a', 1, 'p', 1, 1, 'b'});
    write_file(target.folder / "files.bin", writer.bytes);
    auto twice = read_files_cache(target, "files.bin");
    ASSERT_TRUE(twice) << twice.error();
    EXPECT_EQ(*twice, (GameFileMap{{"p", std::string("b")}}));
}

TEST(GameDataCache, ReadersGiveTheReasonAFileCannotServe) {
    TempDir tmp;
    const GameCacheTarget target = target_in(tmp);
    EXPECT_EQ(read_mount_cache(target, "mount.bin").error(), "there is no cache yet");

    struct Case {
        CacheKey stored;
        std::string reason;
    };
    const Case cases[] = {
        {{23, "retail", "11.0.0.1", "abc"}, "it uses cache format 23, this SKV format 24"},
        {{24, "ptr", "11.0.0.1", "abc"}, "it is for the ptr client, not retail"},
        {{24, "retail", "11.0.0.1", ""}, "it is for build 11.0.0.1 (), the install is 11.0.0.1 (abc)"},
    };
    for (const Case& c : cases) {
        // The same folder with another key: the writer stores the key it is handed, even format
        // 23, and leaves the refusal to the readers.
        GameCacheTarget other{target.folder, c.stored};
        ASSERT_TRUE(write_mount_cache(other, "mount.bin", {}, {}));
        ASSERT_TRUE(write_files_cache(other, "files.bin", {}));
        EXPECT_EQ(read_mount_cache(target, "mount.bin").error(), c.reason);
        EXPECT_EQ(read_files_cache(target, "files.bin").error(), c.reason);
    }
}

// A cut or damaged file is refused whole, never half loaded; the next write
// replaces it.
TEST(GameDataCache, TruncatedAndDamagedFilesAreRefusedAndRebuilt) {
    TempDir tmp;
    const GameCacheTarget target = target_in(tmp);
    ASSERT_TRUE(write_mount_cache(target, "mount.bin", filled_documentation(), filled_catalog()));
    const Bytes whole = file_bytes(target.folder / "mount.bin");
    const std::size_t key_size = 1 + 1 + 6 + 1 + 8 + 1 + 3;
    for (std::size_t size = 0; size < whole.size(); ++size) {
        write_file(target.folder / "mount.bin", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size)));
        auto read = read_mount_cache(target, "mount.bin");
        ASSERT_FALSE(read.has_value()) << size;
        const std::string prefix = size < key_size ? "its header doesn't decode (" : "it doesn't decode (";
        EXPECT_TRUE(read.error().starts_with(prefix)) << size << ": " << read.error();
    }

    // A length prefix that claims far more than the file holds.
    Bytes claim(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(key_size));
    claim.push_back(253);
    for (int i = 0; i < 8; ++i) claim.push_back(i == 6 ? 1 : 0);
    write_file(target.folder / "mount.bin", claim);
    // The reported position is 21, where the value starts, not 30, where the nine bytes of the
    // prefix end.
    EXPECT_EQ(read_mount_cache(target, "mount.bin").error(),
              fmt::format("it doesn't decode (at byte {}: the data ends inside a value)", key_size));

    ASSERT_TRUE(write_mount_cache(target, "mount.bin", filled_documentation(), filled_catalog()));
    EXPECT_TRUE(read_mount_cache(target, "mount.bin"));
}

TEST(GameDataCache, FailedWriteLeavesTheEarlierFileReadable) {
    TempDir tmp;
    const GameCacheTarget target = target_in(tmp);
    ASSERT_TRUE(write_mount_cache(target, "mount.bin", filled_documentation(), filled_catalog()));
    // A folder where the temporary file should go makes the write fail.
    fs::create_directories(target.folder / "mount.bin.tmp");
    // New data goes to the temporary name first, so this failure comes before mount.bin is
    // touched.
    auto failed = write_mount_cache(target, "mount.bin", {}, {});
    ASSERT_FALSE(failed.has_value());
    EXPECT_FALSE(failed.error().empty());
    auto read = read_mount_cache(target, "mount.bin");
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->documentation, filled_documentation());
}

TEST(GameDataCache, ListsCacheFoldersWithTheirKeysAndSizes) {
    TempDir tmp;
    const fs::path root = tmp.path() / "game_cache";
    EXPECT_TRUE(list_game_caches(root).empty());
    // Either cache file is enough to give a folder its key, here files.bin for ptr and mount.bin
    // for beta. A folder without one is still listed, with its size and no key, while plain.bin
    // isn't a folder and is skipped. Entries come sorted by name.
    ASSERT_TRUE(write_files_cache({root / "ptr", {24, "ptr", "2", ""}}, "files.bin", {}));
    ASSERT_TRUE(write_mount_cache({root / "beta", {24, "beta", "3", "k"}}, "mount.bin", {}, {}));
    write_file(root / "empty" / "notes.txt", {1, 2, 3});
    write_file(root / "plain.bin", {1});
    const auto entries = list_game_caches(root);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "beta");
    EXPECT_EQ(entries[0].key, (CacheKey{24, "beta", "3", "k"}));
    EXPECT_EQ(entries[1].name, "empty");
    EXPECT_FALSE(entries[1].key.has_value());
    EXPECT_EQ(entries[1].size, 3u);
    EXPECT_EQ(entries[2].name, "ptr");
    EXPECT_EQ(entries[2].key, (CacheKey{24, "ptr", "2", ""}));

    // A key longer than the start the listing reads first is still found.
    const CacheKey long_key{24, "xptr", std::string(100000, '9'), ""};
    ASSERT_TRUE(write_files_cache({root / "xptr", long_key}, "files.bin", {}));
    EXPECT_EQ(read_cache_key_header(root / "xptr" / "files.bin").value(), long_key);
    EXPECT_EQ(list_game_caches(root).back().key, long_key);
}

TEST(GameDataCache, QualifiedNamesAndPathComponents) {
    EXPECT_EQ(qualified_api_name({std::nullopt, "GetTime", {"0"}}), "GetTime");
    EXPECT_EQ(qualified_api_name({"C_Foo", "Bar", {"nil"}}), "C_Foo.Bar");
    EXPECT_EQ(join_path_components("Interface/AddOns/x.lua"), "Interface\\AddOns\\x.lua");
    // Separators are swapped but the path isn't resolved, so the two dots stay as written.
    EXPECT_EQ(join_path_components("a/../b"), "a\\..\\b");
}

}  // namespace
}  // namespace skv
