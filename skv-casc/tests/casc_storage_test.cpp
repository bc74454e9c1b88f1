/*
 * Tests the storage reader end to end and its manifest, index and encoding parsers alone. The
 * fixture builds an install in its own temporary folder, and many tests then overwrite one of its
 * files, such as the config or an index, and open it again to see which error or which data comes
 * out. Opening goes from the build config through the index files to the encoding table and root
 * manifest; a read then goes from path or id to content key, encoding key, index entry and archive
 * block. The helpers at the top write index files byte by byte so that tests can point a key at
 * any place.
 */
#include "skv/casc/casc_storage.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "casc_test_support.h"
#include "skv/casc/casc_builder.h"
#include "skv/casc/md5.h"

namespace skv {
namespace {

using test::bytes_of;
using test::TempDir;
using test::text_of;

// Replaces the whole file if it exists. The stream is closed on return, so a storage opened next
// sees the new bytes.
void write_bytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The config sits two folders deep, named by the key's first two pairs of digits: a key that
// starts with 0a1b is at config/0a/1b/ under its full name.
std::filesystem::path config_path(const BuiltCascInstall& built) {
    const std::string& key = built.build_key;
    return built.data_folder / "config" / key.substr(0, 2) / key.substr(2, 2) / key;
}

CascBuildFile file_of(std::string path, std::uint32_t id, std::string text, BlteLayout layout = BlteLayout::Zlib) {
    CascBuildFile f;
    f.path = std::move(path);
    f.file_data_id = id;
    f.bytes = bytes_of(text);
    f.layout = layout;
    return f;
}

// An index entry in the on-disk form.
Bytes index_entry(ByteView key, std::uint16_t archive, std::uint32_t offset, std::uint32_t size) {
    // An entry is 18 bytes: the first 9 of the key, 5 for archive and offset, 4 for the size. The
    // 10-bit archive number is split, its upper 8 bits in one byte and its low 2 bits above the
    // 30-bit offset. Archive 7 with offset 0x12345 gives the byte 01 and the word C0012345.
    Bytes e(key.begin(), key.begin() + 9);
    e.push_back(std::uint8_t(archive >> 2));
    const std::uint32_t word = std::uint32_t(archive & 3) << 30 | offset;
    for (int s = 24; s >= 0; s -= 8) e.push_back(std::uint8_t(word >> s));
    // The size is little-endian, unlike the word before it, so the two loops run their shifts in
    // opposite directions.
    for (int s = 0; s < 32; s += 8) e.push_back(std::uint8_t(size >> s));
    return e;
}

Bytes index_file_of(const std::vector<Bytes>& entries, std::uint32_t entries_size) {
    // The header is 40 bytes with the entries' total size at byte 32, little-endian. The size is
    // passed in and not computed, so that a test can declare a wrong one.
    Bytes file(40, 0);
    for (int i = 0; i < 4; ++i) file[32 + i] = std::uint8_t(entries_size >> (8 * i));
    for (const Bytes& e : entries) file.insert(file.end(), e.begin(), e.end());
    return file;
}

// GoogleTest makes a new fixture object for each test, so each one gets its own folder and may
// damage the install freely.
class CascStorageTest : public ::testing::Test {
protected:
    BuiltCascInstall build(const std::vector<CascBuildFile>& files, const CascBuildOptions& options = {}) {
        auto built = build_casc_install(dir.path() / "install", files, options);
        // ASSERT_TRUE can't be used here, since it returns without a value and this method has a
        // result to return.
        EXPECT_TRUE(built) << built.error().text();
        return *built;
    }

    Result<CascStorage, CascError> open(const BuiltCascInstall& built) {
        return open_casc_storage(built.data_folder, built.build_key);
    }

    // The ids are out of order, the separators differ and each file has another layout, so a
    // lookup that relies on input order or on one path style fails.
    std::vector<CascBuildFile> three_files() {
        return {file_of("Interface/FrameXML/Foo.lua", 100, "print('foo')"),
                file_of("Interface\\Icons\\Bar.blp", 7, std::string(3000, 'b'), BlteLayout::Mixed),
                file_of("DBFilesClient/Map.db2", 1234567, "WDC5 table", BlteLayout::Single)};
    }

    TempDir dir;
};

TEST_F(CascStorageTest, OpensABuiltInstallAndReadsByPathIdAndContentKey) {
    BuiltCascInstall built = build(three_files());
    auto storage = open(built);
    ASSERT_TRUE(storage) << storage.error().text();
    EXPECT_EQ(storage->build_name, "WOW-60000patch11.0.0_Retail");
    EXPECT_EQ(storage->root.files.size(), 3u);
    EXPECT_EQ(storage->root.names.size(), 3u);

    // All four spellings must hash to the same name, whichever case and separator they use.
    for (const char* path : {"Interface/FrameXML/Foo.lua", "interface/framexml/foo.lua", "INTERFACE\\FRAMEXML\\FOO.LUA",
                             "Interface\\FrameXML/foo.LUA"}) {
        auto bytes = read_file_by_path(*storage, path);
        ASSERT_TRUE(bytes) << path << ": " << bytes.error().text();
        EXPECT_EQ(text_of(*bytes), "print('foo')") << path;
        // The result is the file's id, not a flag; for an unknown path it is empty.
        EXPECT_EQ(has_file_path(*storage, path), 100u);
    }
    EXPECT_EQ(text_of(*read_file_by_id(*storage, 7)), std::string(3000, 'b'));
    EXPECT_EQ(text_of(*read_file_by_id(*storage, 1234567)), "WDC5 table");
    EXPECT_EQ(text_of(*read_by_ckey(*storage, md5(bytes_of("WDC5 table")))), "WDC5 table");
    EXPECT_EQ(has_file_path(*storage, "Interface/FrameXML/Missing.lua"), std::nullopt);
}

TEST_F(CascStorageTest, ReportsUnknownPathsIdsAndKeys) {
    auto storage = open(build(three_files()));
    ASSERT_TRUE(storage);
    auto path = read_file_by_path(*storage, "Interface/Nope.lua");
    ASSERT_FALSE(path);
    EXPECT_EQ(path.error().text(), "'Interface/Nope.lua' is not in the root manifest (unknown or unnamed file)");
    EXPECT_EQ(read_file_by_id(*storage, 8).error().text(), "No file with FileDataID 8 in the root manifest for enUS");
    // A content key that sorts before the first page of the encoding table.
    EXPECT_EQ(read_by_ckey(*storage, Key16{}).error().text(),
              "Content key 00000000000000000000000000000000 is not in the encoding table");
    // The bytes a0 to af make a key that is in no index, and one whose order and letter case are
    // easy to check in the message.
    Key16 ekey;
    for (int i = 0; i < 16; ++i) ekey[i] = std::uint8_t(0xA0 + i);
    EXPECT_EQ(read_data_block(*storage, ekey, false).error().text(),
              "Encoding key a0a1a2a3a4a5a6a7a8a9aaabacadaeaf is not in the local CASC index (file not downloaded?)");
    // Index keys have 9 bytes, so 8 are too few to look up; the key is refused as malformed and
    // not reported as absent.
    EXPECT_EQ(read_data_block(*storage, ByteView(ekey).first(8), false).error().kind, CascErrorKind::BadContainerHeader);
    // A path that isn't in the root won't appear on a retry, so the error counts as lasting.
    EXPECT_TRUE(casc_error_is_undeliverable(path.error()));
}

TEST_F(CascStorageTest, ReadsEveryLayoutAcrossSeveralArchives) {
    std::vector<CascBuildFile> files;
    const BlteLayout layouts[] = {BlteLayout::Single, BlteLayout::Plain, BlteLayout::Zlib, BlteLayout::Mixed,
                                  BlteLayout::Nested};
    for (std::uint32_t i = 0; i < 40; ++i)
        files.push_back(file_of(fmt::format("Files/F{}.txt", i), i + 1, std::string(700 + i * 97, char('a' + i % 26)),
                                layouts[i % 5]));
    // The limits are set far down so that a small set of files crosses them: archives of 8 KiB,
    // chunks of 512 bytes and encoding pages of 1 KiB. The checks for data.003 and for more than
    // one page prove that the split really happened.
    CascBuildOptions options;
    options.archive_size_limit = 8 * 1024;
    options.chunk_size = 512;
    options.encoding_page_kib = 1;
    BuiltCascInstall built = build(files, options);
    EXPECT_TRUE(std::filesystem::exists(built.data_folder / "data" / "data.003"));
    auto storage = open(built);
    ASSERT_TRUE(storage) << storage.error().text();
    EXPECT_GT(storage->encoding.page_count(), 1u);
    // With 40 files and 5 layouts, each layout is used 8 times, at sizes from 700 to 4483 bytes,
    // on both sides of several chunk boundaries.
    for (const CascBuildFile& f : files) {
        auto bytes = read_file_by_path(*storage, *f.path);
        ASSERT_TRUE(bytes) << *f.path << ": " << bytes.error().text();
        EXPECT_EQ(*bytes, f.bytes) << *f.path;
    }
}

TEST_F(CascStorageTest, ReadsEveryRootManifestHeaderForm) {
    struct Case { std::uint32_t version; bool legacy; };
    for (const Case& c : {Case{0, true}, Case{0, false}, Case{1, false}, Case{2, false}}) {
        // Each header form is built in a folder of its own, so nothing from the previous case can
        // be read by mistake.
        TempDir local;
        CascBuildOptions options;
        options.root_version = c.version;
        options.legacy_root_header = c.legacy;
        std::vector<CascBuildFile> files = three_files();
        // This file has no path. It must add a fourth file record but no name, and can be reached
        // by id alone.
        CascBuildFile unnamed;
        unnamed.file_data_id = 55;
        unnamed.bytes = bytes_of("no name");
        files.push_back(unnamed);
        auto built = build_casc_install(local.path(), files, options);
        ASSERT_TRUE(built);
        auto storage = open(*built);
        ASSERT_TRUE(storage) << c.version << ": " << storage.error().text();
        EXPECT_EQ(storage->root.files.size(), 4u) << c.version;
        EXPECT_EQ(storage->root.names.size(), 3u) << c.version;
        EXPECT_EQ(text_of(*read_file_by_id(*storage, 55)), "no name");
        EXPECT_EQ(text_of(*read_file_by_path(*storage, "interface/framexml/foo.lua")), "print('foo')");
    }
}

TEST_F(CascStorageTest, OnlyEnUsRecordsOfReadableBlocksCount) {
    std::vector<CascBuildFile> files = three_files();
    // Index 1 is id 7 and index 2 is id 1234567. One is hidden through its content flags, the
    // other through its locale flags, and both must then look as if they had never been in the
    // root. Id 100 keeps the defaults and stays readable.
    files[1].content_flags = 0x80;
    files[2].locale_flags = 0x4;
    auto storage = open(build(files));
    ASSERT_TRUE(storage);
    EXPECT_EQ(read_file_by_id(*storage, 7).error().text(), "No file with FileDataID 7 in the root manifest for enUS");
    EXPECT_EQ(read_file_by_id(*storage, 1234567).error().kind, CascErrorKind::FileDataIdNotInRoot);
    EXPECT_TRUE(read_file_by_id(*storage, 100));
}

TEST_F(CascStorageTest, BuildKeyProblems) {
    BuiltCascInstall built = build(three_files());
    // No key at all is a different error from a key that leads to no config.
    EXPECT_EQ(open_casc_storage(built.data_folder, std::nullopt).error().text(), "Build config has no 'Build Key' entry");
    // Short keys and keys that could leave Data/config are refused before any
    // path is made of them.
    for (const std::string key : {"", "a", "abc", "../../../../etc/passwd", "ab/cd", "..\\..\\x"}) {
        // A refused key gives the same message as the well-formed key below whose config doesn't
        // exist, so a caller has one case to handle.
        auto storage = open_casc_storage(built.data_folder, key);
        ASSERT_FALSE(storage) << key;
        EXPECT_EQ(storage.error().text(), fmt::format("Build config '{}' not found in Data/config", key));
    }
    auto missing = open_casc_storage(built.data_folder, "00112233445566778899aabbccddeeff");
    EXPECT_EQ(missing.error().text(), "Build config '00112233445566778899aabbccddeeff' not found in Data/config");

    // C3 opens a two-byte UTF-8 sequence, but 28 can't continue one. A config that isn't valid
    // text is reported as not found. This overwrites the real config, so it comes last.
    write_bytes(config_path(built), Bytes{'r', 'o', 'o', 't', ' ', '=', ' ', 0xC3, 0x28});
    EXPECT_EQ(open(built).error().kind, CascErrorKind::BuildConfigNotFound);
}

TEST_F(CascStorageTest, EncodingAndRootEntriesMustBeWellFormed) {
    BuiltCascInstall built = build(three_files());
    // The encoding entry needs two keys, content key then encoding key, while root needs one. The
    // cases drop the second key, cut it to 31 digits, leave root without a value, or offer just
    // the similar names encoding-size and root-size.
    const std::string root = "root = " + hex_lower(built.root_content_key) + "\n";
    const std::string ekey = hex_lower(built.encoding_key);
    const std::string ckey = hex_lower(built.encoding_content_key);
    struct Case { std::string config; std::string error; };
    for (const Case& c : {Case{root + "encoding = " + ckey + "\n", "Build config has no 'encoding' entry"},
                          Case{root + "encoding = " + ckey + " " + ekey.substr(1) + "\n",
                               "Build config has no 'encoding' entry"},
                          Case{root + "encoding-size = 1 2\n", "Build config has no 'encoding' entry"},
                          Case{"encoding = " + ckey + " " + ekey + "\nroot =\n", "Build config has no 'root' entry"},
                          Case{"encoding = " + ckey + " " + ekey + "\nroot-size = 5\n",
                               "Build config has no 'root' entry"}}) {
        // The rest of the install stays intact, so the config is the sole cause of each error.
        write_bytes(config_path(built), bytes_of(c.config));
        auto storage = open(built);
        ASSERT_FALSE(storage) << c.config;
        EXPECT_EQ(storage.error().text(), c.error) << c.config;
    }
    // The same keys in full, with the lines swapped and one carriage return, must open: neither
    // the order nor the line ending matters. No build name is given, and that is no error.
    write_bytes(config_path(built), bytes_of("encoding = " + ckey + " " + ekey + "\r\n" + root));
    auto storage = open(built);
    ASSERT_TRUE(storage) << storage.error().text();
    EXPECT_EQ(storage->build_name, std::nullopt);
}

TEST_F(CascStorageTest, RootManifestErrorsReachTheOpen) {
    struct Case { Bytes root; std::string error; };
    // After the magic come the header size, 24, and the version, 3. The padding to 24 bytes makes
    // the header complete, so that the version is what gets refused and not the length.
    Bytes v3 = {'T', 'S', 'F', 'M', 24, 0, 0, 0, 3, 0, 0, 0};
    v3.resize(24, 0);
    for (const Case& c : {Case{bytes_of("MFST...."), "Invalid root manifest: missing TSFM magic (pre-8.2 root manifests are not supported)"},
                          Case{v3, "Invalid root manifest: unsupported root manifest version 3"}}) {
        TempDir local;
        CascBuildOptions options;
        // The builder stores these bytes as the root file, so the install is otherwise sound and
        // the parser's message must come through the open unchanged.
        options.root_override = c.root;
        auto built = build_casc_install(local.path(), three_files(), options);
        ASSERT_TRUE(built);
        EXPECT_EQ(open(*built).error().text(), c.error);
    }
}

TEST(RootManifest, ParsesBlocksAndRefusesBadOnes) {
    auto le32 = [](Bytes& out, std::uint32_t v) {
        for (int s = 0; s < 32; s += 8) out.push_back(std::uint8_t(v >> s));
    };
    // Makes a block in the older form: record count, content flags, locale flags, id deltas, then
    // one 16-byte key per record. The flag 0x10000000 says that no name hashes follow. Each key is
    // filled with key_byte plus the record's position, so a test can tell which record won.
    auto block = [&](std::vector<std::int32_t> deltas, std::uint32_t content_flags, std::uint8_t key_byte) {
        Bytes out;
        le32(out, static_cast<std::uint32_t>(deltas.size()));
        le32(out, content_flags | 0x10000000);
        le32(out, 0x2);
        for (std::int32_t d : deltas) le32(out, static_cast<std::uint32_t>(d));
        for (std::size_t i = 0; i < deltas.size(); ++i) out.insert(out.end(), 16, std::uint8_t(key_byte + i));
        return out;
    };
    // The field after the magic isn't 24, so this is read as the short 12-byte header and the
    // blocks start right behind it.
    Bytes header = {'T', 'S', 'F', 'M', 2, 0, 0, 0, 0, 0, 0, 0};
    // Two blocks naming FileDataID 5: the first record in file order wins.
    Bytes file = header;
    // An id is the previous id plus the delta plus 1, and the first id is the delta itself. Deltas
    // 5 and 0 give ids 5 and 6, with keys of 1s and 2s; the second block offers id 5 again with a
    // key of 9s.
    for (const Bytes& b : {block({5, 0}, 0, 1), block({5}, 0, 9)}) file.insert(file.end(), b.begin(), b.end());
    auto root = parse_root_manifest(file);
    ASSERT_TRUE(root) << root.error().text();
    ASSERT_EQ(root->files.size(), 2u);
    EXPECT_EQ(root->files[0].file_data_id, 5u);
    EXPECT_EQ(root->files[0].content_key[0], 1);
    EXPECT_EQ(root->files[1].file_data_id, 6u);

    Bytes negative = header;
    // As the first delta is the id itself, -1 gives a negative id straight away.
    Bytes bad = block({-1}, 0, 1);
    negative.insert(negative.end(), bad.begin(), bad.end());
    EXPECT_EQ(parse_root_manifest(negative).error().text(), "Invalid root manifest: negative FileDataID -1");

    Bytes past_end = header;
    // Three records take 12 bytes of header, 12 of deltas and 48 of keys, 72 in all; the cut
    // leaves 71.
    Bytes cut = block({1, 1, 1}, 0, 1);
    cut.resize(cut.size() - 1);
    past_end.insert(past_end.end(), cut.begin(), cut.end());
    EXPECT_EQ(parse_root_manifest(past_end).error().text(),
              "Invalid root manifest: block of 3 records runs past the end of the file");

    // A huge record count in a skipped block is still measured first.
    Bytes huge = header;
    // At 20 bytes or more per record this count asks for over 85 GB. The size must be worked out
    // in more than 32 bits, or it wraps and the block seems to fit.
    le32(huge, 0xFFFFFFFF);
    le32(huge, 0x80);
    le32(huge, 0x2);
    EXPECT_EQ(parse_root_manifest(huge).error().kind, CascErrorKind::BadRootManifest);

    // Three bytes can't hold the magic, so that is what is reported; once the magic is there, a
    // short file is reported as truncated.
    EXPECT_EQ(parse_root_manifest(bytes_of("TSF")).error().value,
              "missing TSFM magic (pre-8.2 root manifests are not supported)");
    EXPECT_EQ(parse_root_manifest(bytes_of("TSFM123")).error().value, "truncated header");
    EXPECT_EQ(parse_root_manifest(Bytes{'T', 'S', 'F', 'M', 24, 0, 0, 0, 1}).error().value, "truncated header");
}

// A file cut inside the header it declares (12 bytes, or 24 when its size
// field says so) holds no block to measure the lists by.
TEST(RootManifest, RefusesAFileShorterThanItsHeader) {
    // The lengths are 8, 11, 12 and 20 bytes. The first two are under the shortest header, the
    // others declare 24 bytes and end before that.
    const Bytes cases[] = {
        bytes_of("TSFM1234"),
        bytes_of("TSFM1234567"),
        Bytes{'T', 'S', 'F', 'M', 24, 0, 0, 0, 2, 0, 0, 0},
        Bytes{'T', 'S', 'F', 'M', 24, 0, 0, 0, 2, 0, 0, 0, 'T', 'S', 'F', 'M', 24, 4, 0, 0},
    };
    for (const Bytes& file : cases) {
        auto root = parse_root_manifest(file);
        ASSERT_FALSE(root) << file.size();
        EXPECT_EQ(root.error().value, "truncated header") << file.size();
    }
}

TEST(IndexFile, ReadsEntriesToTheEndWhenTheSizeFieldIsZeroOrTooLarge) {
    const Key16 a = md5(bytes_of("a"));
    const Key16 zero{};
    const std::vector<Bytes> entries = {index_entry(a, 7, 0x12345, 99), index_entry(zero, 1, 0, 1)};
    // The entries take 36 bytes, so neither 0 nor 0xFFFFFF is their true size, and the parser has
    // to go by the file's length.
    for (std::uint32_t size_field : {0u, 0xFFFFFFu}) {
        Bytes file = index_file_of(entries, size_field);
        // An entry has 18 bytes, so 17 extra ones must be left alone and not read past the end.
        file.insert(file.end(), 17, 0x55);  // a trailing partial entry
        std::vector<IndexEntry> parsed;
        ASSERT_TRUE(parse_index_file(file, parsed));
        ASSERT_EQ(parsed.size(), 1u) << size_field;
        EXPECT_EQ(parsed[0].archive, 7);
        EXPECT_EQ(parsed[0].offset, 0x12345u);
        EXPECT_EQ(parsed[0].size, 99u);
        EXPECT_TRUE(std::equal(parsed[0].key.begin(), parsed[0].key.end(), a.begin()));
    }
    std::vector<IndexEntry> parsed;
    // A size field that fits is obeyed: 18 bytes is one entry, and parsing stops there although
    // another follows.
    ASSERT_TRUE(parse_index_file(index_file_of(entries, 18), parsed));
    EXPECT_EQ(parsed.size(), 1u);
    // One byte short of the 40-byte header.
    EXPECT_EQ(parse_index_file(Bytes(39, 0), parsed).error().text(), "Invalid CASC .idx or BLTE container header");
}

TEST_F(CascStorageTest, OnlyTheNewestIndexOfEachBucketIsRead) {
    BuiltCascInstall built = build(three_files());
    const std::filesystem::path data_dir = built.data_folder / "data";
    // Move every bucket's index to version b; a version a beside it, and
    // files whose names are not index names, would each fail if read.
    for (int b = 0; b < 16; ++b) {
        // An index name is two hex digits for the bucket and eight for the version. The renamed
        // files have the bucket in upper case, which must be accepted too.
        const auto from = data_dir / fmt::format("{:02x}00000001.idx", b);
        std::filesystem::rename(from, data_dir / fmt::format("{:02X}0000000b.idx", b));
        write_bytes(data_dir / fmt::format("{:02x}0000000a.idx", b), Bytes(3, 0));
    }
    // Each name misses the pattern in one way: a suffix after the extension, letters that aren't
    // hex digits, nine or twelve digits instead of ten, or an upper-case extension. Several carry
    // version c, so a loose match would prefer them to the good files.
    for (const char* name : {"000000000c.idx.bak", "00zz00000c.idx", "000000000.idx", "00000000000c.idx", "000000000c.IDX"})
        write_bytes(data_dir / name, Bytes(3, 0));
    auto storage = open(built);
    ASSERT_TRUE(storage) << storage.error().text();
    EXPECT_TRUE(read_file_by_id(*storage, 100));

    // Version c is now the newest of bucket 0f. The open must fail on it and not fall back to
    // version b, which still reads well.
    write_bytes(data_dir / "0f0000000c.idx", Bytes(39, 0));
    EXPECT_EQ(open(built).error().text(), "Invalid CASC .idx or BLTE container header");
}

TEST_F(CascStorageTest, LaterBucketWinsForTheSameKey) {
    BuiltCascInstall built = build(three_files());
    auto storage = open(built);
    ASSERT_TRUE(storage);
    // Point Foo.lua's encoding key at the block of Map.db2 from a later bucket.
    const Key16 foo_ekey = built.file_keys.at(100).second;
    const Key16 map_ekey = built.file_keys.at(1234567).second;
    // The index is sorted by its 9-byte keys, which is what the binary search relies on. The full
    // key has 16 bytes, so the comparison has to stop at k.begin() + 9, or equal prefixes would
    // not count as equal.
    auto map_entry = std::lower_bound(storage->index.begin(), storage->index.end(), map_ekey,
                                      [](const IndexEntry& e, const Key16& k) {
                                          return std::lexicographical_compare(e.key.begin(), e.key.end(), k.begin(), k.begin() + 9);
                                      });
    ASSERT_NE(map_entry, storage->index.end());
    // Bucket ff comes after the builder's 00 to 0f. Its file has a single 18-byte entry with
    // Foo.lua's key and Map.db2's location.
    write_bytes(built.data_folder / "data" / "ff00000001.idx",
                index_file_of({index_entry(foo_ekey, map_entry->archive, map_entry->offset, map_entry->size)}, 18));
    auto reopened = open(built);
    ASSERT_TRUE(reopened);
    // The path still leads to Foo.lua's keys, so getting the table's text shows that the later
    // entry replaced the earlier one.
    EXPECT_EQ(text_of(*read_file_by_path(*reopened, "Interface/FrameXML/Foo.lua")), "WDC5 table");
}

TEST_F(CascStorageTest, BlockSizesAreCheckedAgainstTheArchive) {
    BuiltCascInstall built = build(three_files());
    const Key16 foo_ekey = built.file_keys.at(100).second;
    // A size far past the archive's end fails as an I/O error without a
    // buffer of that size; so does an archive that does not exist.
    write_bytes(built.data_folder / "data" / "ff00000001.idx",
                index_file_of({index_entry(foo_ekey, 0, 0, 0xFFFFFFF0)}, 18));
    // The open succeeds, because an entry's size is compared with the archive when the block is
    // read, not when the index is loaded.
    auto storage = open(built);
    ASSERT_TRUE(storage);
    auto read = read_file_by_path(*storage, "Interface/FrameXML/Foo.lua");
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind, CascErrorKind::Io);
    // An I/O error may pass, for example once a download is complete, so it must not be remembered
    // as lasting.
    EXPECT_FALSE(casc_error_is_undeliverable(read.error()));
    const std::string archive = (built.data_folder / "data" / "data.000").string();
    EXPECT_EQ(read.error().text().rfind("I/O error reading '" + archive + "': ", 0), 0u) << read.error().text();

    // 1023 is the largest archive number that 10 bits can hold. The name then has four digits,
    // data.1023, where smaller numbers are padded to three.
    write_bytes(built.data_folder / "data" / "ff00000001.idx",
                index_file_of({index_entry(foo_ekey, 1023, 0, 100)}, 18));
    // The storage is opened again because the one above still holds the old index entry.
    auto missing_archive = read_file_by_path(*open(built), "Interface/FrameXML/Foo.lua");
    EXPECT_EQ(missing_archive.error().text(),
              "I/O error reading '" + (built.data_folder / "data" / "data.1023").string() + "': No such file or directory");
}

TEST_F(CascStorageTest, ShortBlocksAndEncryptedChunks) {
    std::vector<CascBuildFile> files = three_files();
    CascBuildFile empty_block = file_of("Empty.bin", 20, "empty");
    // Setting the container replaces the encoded block, so this file has an entry in each table
    // but no bytes behind it.
    empty_block.container = Bytes{};
    CascBuildFile encrypted = file_of("DBFilesClient/Hotfix.db2", 21, "");
    // The encrypted chunk stands between two plain ones and declares 8 decoded bytes, so the whole
    // file is 4 + 8 + 3 = 15 bytes.
    encrypted.container = encode_blte_chunks(
        {{'N', bytes_of("WDC5"), 4}, {'E', encrypted_chunk_payload(Bytes{0xFA, 0xCE}), 8}, {'N', bytes_of("end"), 3}});
    files.push_back(empty_block);
    files.push_back(encrypted);
    auto storage = open(build(files));
    ASSERT_TRUE(storage) << storage.error().text();
    EXPECT_EQ(read_file_by_path(*storage, "Empty.bin").error().text(), "Invalid CASC .idx or BLTE container header");
    auto by_id = read_file_by_id(*storage, 21);
    ASSERT_TRUE(by_id) << by_id.error().text();
    // A read by id fills the encrypted chunk with 8 zeros, which keeps the later bytes at their
    // right offsets.
    EXPECT_EQ(*by_id, (Bytes{'W', 'D', 'C', '5', 0, 0, 0, 0, 0, 0, 0, 0, 'e', 'n', 'd'}));
    auto by_path = read_file_by_path(*storage, "dbfilesclient/hotfix.db2");
    ASSERT_FALSE(by_path);
    // The same file read by path fails instead. The key name's bytes FA CE are printed as CEFA,
    // since the name is stored in little-endian order.
    EXPECT_EQ(by_path.error().text(), "BLTE block is encrypted with TACT key CEFA; SKV has no decryption keys");
    EXPECT_TRUE(casc_error_is_undeliverable(by_path.error()));
}

TEST_F(CascStorageTest, MissingIndexFolderOrIndexFiles) {
    BuiltCascInstall built = build(three_files());
    const std::filesystem::path data_dir = built.data_folder / "data";
    // The folder stays while its sixteen index files go; that is reported as a missing Data
    // directory. With the folder gone too, listing it fails and the error is an I/O one.
    for (int b = 0; b < 16; ++b) std::filesystem::remove(data_dir / fmt::format("{:02x}00000001.idx", b));
    EXPECT_EQ(open(built).error().text(), "Missing CASC Data directory or .build.info at '" + data_dir.string() + "'");
    std::filesystem::remove_all(data_dir);
    EXPECT_EQ(open(built).error().kind, CascErrorKind::Io);
}

// Many small blocks cost time in proportion to their number: 160,000 blocks
// of one record each once took 13 s.
TEST(RootManifest, ManyBlocksReadInTimeInProportionToTheirNumber) {
    Bytes file = {'T', 'S', 'F', 'M', 24, 0, 0, 0, 2, 0, 0, 0};
    file.resize(24, 0);
    // One enUS record without a name hash, its FileDataID the block's number, and a zero key.
    const Bytes block = {1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0, 0, 0};
    constexpr std::size_t kBlocks = 160'000;
    // Each pass adds 37 bytes: a 17-byte block header, a 4-byte id and a 16-byte key, about 5.9 MB
    // in all. The ids are all different, so no record is dropped as a duplicate and the count must
    // equal the number of blocks.
    for (std::size_t i = 0; i < kBlocks; ++i) {
        file.insert(file.end(), block.begin(), block.end());
        for (int shift = 0; shift < 32; shift += 8) file.push_back(static_cast<std::uint8_t>(i >> shift));
        file.resize(file.size() + 16, 0);
    }
    // Timing starts after the file has been made, so just the parse is measured; a steady clock
    // isn't moved by changes to the system time.
    const auto start = std::chrono::steady_clock::now();
    auto root = parse_root_manifest(file);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(root) << root.error().text();
    EXPECT_EQ(root->files.size(), kBlocks);
    // The limit is loose enough for a slow machine, yet below the time that work growing with the
    // square of the block count took.
    EXPECT_LT(elapsed, std::chrono::seconds(5));
}

TEST(EncodingFile, RefusesBadHeadersAndFindsKeys) {
    EXPECT_EQ(parse_encoding_file(bytes_of("XN")).error().text(), "Invalid encoding file: missing 'EN' magic");
    // The buffer is a 22-byte header with nothing after it, so the sizes it declares must be
    // checked against the file before anything is read or allocated.
    Bytes header = {'E', 'N', 1, 16, 16, 0, 4, 0, 4, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(parse_encoding_file(header).error().text(), "Invalid encoding file: header sizes exceed the file");
    // Clearing three of the four 0xFF bytes leaves a much smaller size, which still doesn't fit.
    // With byte 3 zero as well, the answer must stay an error.
    header[9] = header[10] = header[11] = 0;
    header[3] = 0;
    EXPECT_EQ(parse_encoding_file(header).error().value, "header sizes exceed the file");
}

}  // namespace
}  // namespace skv
