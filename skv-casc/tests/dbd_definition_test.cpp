#include "skv/casc/dbd_definition.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "casc_test_support.h"
#include "skv/casc/definition_source.h"
#include "skv/core/json_text_reader.h"

namespace skv {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

constexpr std::string_view kTwoLayouts =
    "COLUMNS\n"
    "int ID\n"
    "int<Map::ID> MapID?\n"
    "locstring Name_lang\n"
    "float Pos\n"
    "\n"
    "LAYOUT 0000AAAA\n"
    "BUILD 1.0.0.1\n"
    "$id$ID<32>\n"
    "MapID<u16>\n"
    "\n"
    "LAYOUT 0000BBBB, +CCCC\r\n"
    "COMMENT anything\n"
    "$noninline,id$ID<32>\n"
    "$relation$MapID<8>\n"
    "$custom$Pos[3]\n";

TEST(DbdDefinition, ReadsColumnsAndLayoutBlocks) {
    auto layouts = parse_dbd_definition(kTwoLayouts);
    ASSERT_TRUE(layouts) << layouts.error().text();
    ASSERT_EQ(layouts->size(), 2u);
    EXPECT_EQ((*layouts)[0].layout_hashes, (std::vector<std::uint32_t>{0xAAAA}));
    EXPECT_EQ((*layouts)[1].layout_hashes, (std::vector<std::uint32_t>{0xBBBB, 0xCCCC}));
    const DbdField& map = (*layouts)[0].fields[1];
    EXPECT_EQ(map.name, "MapID");
    EXPECT_EQ(map.type, DbdColumnType::Int);
    EXPECT_EQ(map.size_bits, 16u);
    EXPECT_FALSE(map.is_signed);
    const auto& second = (*layouts)[1].fields;
    EXPECT_TRUE(second[0].id && second[0].noninline);
    EXPECT_TRUE(second[1].relation);
    EXPECT_TRUE(second[1].is_signed);
    EXPECT_EQ(second[2].type, DbdColumnType::Float);
    EXPECT_EQ(second[2].array_length, 3u);
    EXPECT_EQ(second[2].size_bits, 0u);
}

TEST(DbdDefinition, ReadsLayoutAndBuildLinesAfterAnyBlank) {
    auto layouts = parse_dbd_definition("COLUMNS\nint ID\n\nLAYOUT\t1,\t2\nBUILD\t1.0.0.1\n$id$ID<32>\n");
    ASSERT_TRUE(layouts) << layouts.error().text();
    ASSERT_EQ(layouts->size(), 1u);
    EXPECT_EQ((*layouts)[0].layout_hashes, (std::vector<std::uint32_t>{1, 2}));
    ASSERT_EQ((*layouts)[0].fields.size(), 1u);
    EXPECT_EQ((*layouts)[0].fields[0].name, "ID");
}

TEST(DbdDefinition, RefusesMalformedDefinitions) {
    const std::string head = "COLUMNS\nint ID\n\nLAYOUT 1\n";
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"COLUMNS\nint\n", "bad COLUMNS line 'int'"},
        {"COLUMNS\ndouble<x> X\n", "unknown column type 'double'"},
        {"COLUMNS\nint ID\n\nLAYOUT 1, zz\n", "bad layout ' zz'"},
        {"COLUMNS\nint ID\n\nLAYOUT 123456789\n", "bad layout '123456789'"},
        {head + "$id ID\n", "unterminated annotation in '$id ID'"},
        {head + "ID<300>\n", "bad size in 'ID<300>'"},
        {head + "ID<u>\n", "bad size in 'ID<u>'"},
        {head + "ID[x]\n", "bad array length in 'ID[x]'"},
        {head + "ID[99999999]\n", "bad array length in 'ID[99999999]'"},
        {head + "Other\n", "column 'Other' is not declared in COLUMNS"},
    };
    for (const auto& c : cases) {
        auto parsed = parse_dbd_definition(c.text);
        ASSERT_FALSE(parsed.has_value()) << c.text;
        EXPECT_EQ(parsed.error().text(), "DB2 definition problem: " + c.message);
    }
}

struct CountingFetch {
    std::map<std::string, std::string> files;
    std::vector<std::string> calls;
};

DefinitionFetch fetch_from(std::shared_ptr<CountingFetch> state) {
    return [state](std::string_view path) -> Result<std::string, std::string> {
        state->calls.emplace_back(path);
        const auto found = state->files.find(std::string(path));
        if (found == state->files.end()) return unexpected(std::string("404 Not Found"));
        return found->second;
    };
}

TEST(DefinitionSource, ResolvesByHashAndRefetchesOncePerTable) {
    TempDir tmp;
    auto state = std::make_shared<CountingFetch>();
    state->files["definitions/Map.dbd"] = "COLUMNS\nint ID\n\nLAYOUT 1\nID<32>\n\nLAYOUT 2\n$id$ID<32>\n";
    DefinitionSource source(tmp.path() / "dbd", fetch_from(state));
    auto second = resolve_dbd_layout(source, "Map", 2);
    ASSERT_TRUE(second) << second.error().text();
    EXPECT_TRUE(second->fields[0].id);
    EXPECT_EQ(source.downloaded, (std::vector<std::string>{"definitions/Map.dbd"}));
    EXPECT_TRUE(fs::exists(tmp.path() / "dbd" / "definitions" / "Map.dbd"));

    auto unknown = resolve_dbd_layout(source, "Map", 0xABC);
    EXPECT_EQ(unknown.error().text(),
              "DB2 definition problem: Map.dbd has no definition for layout 00000ABC (WoWDBDefs may not cover this "
              "build yet)");
    EXPECT_EQ(state->calls.size(), 2u);  // one refetch
    EXPECT_FALSE(resolve_dbd_layout(source, "Map", 0xDEF));
    EXPECT_EQ(state->calls.size(), 2u);  // not again for the same table

    // A later build finds the kept file without downloading.
    DefinitionSource later(tmp.path() / "dbd");
    EXPECT_TRUE(resolve_dbd_layout(later, "Map", 1));
    EXPECT_TRUE(later.downloaded.empty());
}

TEST(DefinitionSource, ReportsMissingFilesAndFailedDownloads) {
    TempDir tmp;
    DefinitionSource offline(tmp.path() / "dbd");
    EXPECT_EQ(fetch_definition_file(offline, "definitions/ItemSparse.dbd", false).error().text(),
              "DB2 definition problem: definitions/ItemSparse.dbd is not in " + (tmp.path() / "dbd").string() +
                  " and downloading is off");
    DefinitionSource online(tmp.path() / "dbd", fetch_from(std::make_shared<CountingFetch>()));
    EXPECT_EQ(resolve_dbd_layout(online, "Item", 1).error().text(),
              "DB2 definition problem: downloading definitions/Item.dbd from WoWDBDefs failed: 404 Not Found");
}

TEST(DefinitionSource, ManifestMapsNamesToFileDataIds) {
    auto json = parse_json_text(
        R"([{"tableName":"ItemSparse","db2FileDataID":1572924},{"tableName":"Neg","db2FileDataID":-1},)"
        R"({"tableName":"Frac","db2FileDataID":1.5},{"tableName":"Map","db2FileDataID":1},)"
        R"({"tableName":"map","db2FileDataID":2},"junk",{"db2FileDataID":3}])");
    ASSERT_TRUE(json);
    const auto ids = parse_definitions_manifest(*json);
    EXPECT_EQ(ids, (std::map<std::string, std::uint32_t>{{"itemsparse", 1572924}, {"map", 2}}));

    TempDir tmp;
    auto state = std::make_shared<CountingFetch>();
    DefinitionSource first(tmp.path() / "dbd", fetch_from(state));
    EXPECT_EQ(manifest_file_data_id(first, "ItemSparse"), std::nullopt);  // download fails
    // Within one build a failed download is not asked for again.
    state->files["manifest.json"] = R"([{"tableName":"ItemSparse","db2FileDataID":7}])";
    EXPECT_EQ(manifest_file_data_id(first, "ItemSparse"), std::nullopt);
    EXPECT_EQ(state->calls.size(), 1u);
    // A later build tries again; neither a non-array nor a cut-off download is a manifest, or kept.
    state->files["manifest.json"] = R"({"not":"an array"})";
    DefinitionSource second(tmp.path() / "dbd", fetch_from(state));
    EXPECT_EQ(manifest_file_data_id(second, "ItemSparse"), std::nullopt);
    state->files["manifest.json"] = R"([{"tableName":"ItemSparse","db2File)";
    DefinitionSource third(tmp.path() / "dbd", fetch_from(state));
    EXPECT_EQ(manifest_file_data_id(third, "ItemSparse"), std::nullopt);
    EXPECT_FALSE(fs::exists(tmp.path() / "dbd" / "manifest.json"));
    EXPECT_TRUE(third.downloaded.empty());
    state->files["manifest.json"] = R"([{"tableName":"ItemSparse","db2FileDataID":7}])";
    DefinitionSource source(tmp.path() / "dbd", fetch_from(state));
    EXPECT_EQ(manifest_file_data_id(source, "ItemSparse"), 7u);
    EXPECT_EQ(manifest_file_data_id(source, "itemsparse"), 7u);
    EXPECT_EQ(state->calls.size(), 4u);  // each build tried once, the success kept
    EXPECT_EQ(source.downloaded, (std::vector<std::string>{"manifest.json"}));

    // The next build reads the kept manifest without a download.
    DefinitionSource later(tmp.path() / "dbd", fetch_from(state));
    EXPECT_EQ(manifest_file_data_id(later, "ItemSparse"), 7u);
    EXPECT_EQ(state->calls.size(), 4u);
}

TEST(DefinitionSource, KeepsOnlyDefinitionsThatRead) {
    TempDir tmp;
    const fs::path kept = tmp.path() / "dbd" / "definitions" / "Map.dbd";
    const std::string good = "COLUMNS\nint ID\n\nLAYOUT 1\n$id$ID<32>\n";
    auto state = std::make_shared<CountingFetch>();
    // The body stops in the middle of a field line.
    state->files["definitions/Map.dbd"] = "COLUMNS\nint ID\n\nLAYOUT 1\n$id";
    DefinitionSource first(tmp.path() / "dbd", fetch_from(state));
    auto cut = resolve_dbd_layout(first, "Map", 1);
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error().text(), "DB2 definition problem: unterminated annotation in '$id'");
    EXPECT_FALSE(fs::exists(kept));
    EXPECT_TRUE(first.downloaded.empty());

    // A damaged copy left on disk is downloaded again and replaced.
    fs::create_directories(kept.parent_path());
    std::ofstream(kept) << "COLUMNS\nint\n";
    state->files["definitions/Map.dbd"] = good;
    DefinitionSource second(tmp.path() / "dbd", fetch_from(state));
    ASSERT_TRUE(resolve_dbd_layout(second, "Map", 1));
    EXPECT_EQ(second.downloaded, (std::vector<std::string>{"definitions/Map.dbd"}));
    std::ifstream in(kept);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), good);

    // Without downloading, the damaged copy's own fault is reported.
    std::ofstream(kept, std::ios::trunc) << "COLUMNS\nint\n";
    DefinitionSource offline(tmp.path() / "dbd");
    EXPECT_EQ(resolve_dbd_layout(offline, "Map", 1).error().text(), "DB2 definition problem: bad COLUMNS line 'int'");
    EXPECT_EQ(state->calls.size(), 2u);
}

using Clock = std::chrono::system_clock;

// 2027-01-15 08:00 UTC.
const Clock::time_point kStart{std::chrono::seconds(1'800'000'000)};

void write_record(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

DefinitionSource remembering(const fs::path& folder, std::shared_ptr<CountingFetch> state, Clock::time_point now) {
    DefinitionSource source(folder / "dbd", fetch_from(std::move(state)));
    source.failure_record = folder / "game_cache" / "failed_definitions.json";
    source.now = now;
    return source;
}

TEST(DefinitionSource, RemembersAFailedDownloadUntilItsRetryTime) {
    TempDir tmp;
    auto state = std::make_shared<CountingFetch>();
    const std::string failed =
        "DB2 definition problem: downloading definitions/Map.dbd from WoWDBDefs failed: 404 Not Found; it is tried "
        "again after 2027-01-16 08:00 UTC";
    DefinitionSource first = remembering(tmp.path(), state, kStart);
    EXPECT_EQ(resolve_dbd_layout(first, "Map", 1).error().text(), failed);
    // A transport text that isn't UTF-8 is remembered all the same.
    DefinitionSource garbled(tmp.path() / "dbd", [](std::string_view) -> Result<std::string, std::string> {
        return unexpected(std::string("r\xE9seau"));
    });
    garbled.failure_record = first.failure_record;
    garbled.now = kStart;
    EXPECT_FALSE(resolve_dbd_layout(garbled, "Item", 1));
    EXPECT_EQ(definitions_retry_time(first), kStart + kDefinitionRetryDelay);
    EXPECT_TRUE(fs::exists(first.failure_record));

    // A later run before the retry time doesn't ask, and says why.
    DefinitionSource later = remembering(tmp.path(), state, kStart + std::chrono::hours(23));
    EXPECT_EQ(resolve_dbd_layout(later, "Map", 1).error().text(), failed);
    EXPECT_EQ(resolve_dbd_layout(later, "Item", 1).error().text(),
              "DB2 definition problem: downloading definitions/Item.dbd from WoWDBDefs failed: r\xEF\xBF\xBDseau; it "
              "is tried again after 2027-01-16 08:00 UTC");
    EXPECT_EQ(state->calls.size(), 1u);

    // From the retry time on it asks again; a success leaves the record.
    state->files["definitions/Map.dbd"] = "COLUMNS\nint ID\n\nLAYOUT 1\n$id$ID<32>\n";
    DefinitionSource due = remembering(tmp.path(), state, kStart + kDefinitionRetryDelay);
    EXPECT_TRUE(resolve_dbd_layout(due, "Map", 1));
    EXPECT_EQ(state->calls.size(), 2u);
    EXPECT_FALSE(due.failure_record.empty());
    EXPECT_FALSE(fs::exists(due.failure_record));
    EXPECT_EQ(definitions_retry_time(due), std::nullopt);
}

// A damaged record is never trusted: the download is asked for as if there
// were no record, and the record is written anew.
TEST(DefinitionSource, IgnoresADamagedFailureRecord) {
    const std::string entry = R"({"path": "definitions/Map.dbd", "reason": "x", "retry_after": 1800003600})";
    const std::string records[] = {
        "not json",
        "[]",
        R"({"failed_downloads": {}})",
        R"({"failed_downloads": [1]})",
        R"({"failed_downloads": [{"path": "definitions/Map.dbd", "reason": "x"}]})",
        R"({"failed_downloads": [{"path": "definitions/Map.dbd", "reason": "x", "retry_after": "1800003600"}]})",
        R"({"failed_downloads": [{"path": "definitions/Map.dbd", "reason": "x", "retry_after": -1}]})",
        R"({"failed_downloads": [{"path": "definitions/Map.dbd", "reason": "x", "retry_after": 1800003600.5}]})",
        // Further ahead than any run sets it.
        R"({"failed_downloads": [{"path": "definitions/Map.dbd", "reason": "x", "retry_after": 1900000000}]})",
        R"({"failed_downloads": [)" + entry + R"(, {"path": 7, "reason": "x", "retry_after": 1800003600}]})",
        R"({"failed_downloads": [)" + entry.substr(0, entry.size() - 8),
    };
    for (const std::string& record : records) {
        TempDir tmp;
        auto state = std::make_shared<CountingFetch>();
        DefinitionSource source = remembering(tmp.path(), state, kStart);
        write_record(source.failure_record, record);
        EXPECT_FALSE(resolve_dbd_layout(source, "Map", 1));
        EXPECT_EQ(state->calls, std::vector<std::string>{"definitions/Map.dbd"}) << record;
        DefinitionSource later = remembering(tmp.path(), state, kStart + std::chrono::hours(1));
        EXPECT_FALSE(resolve_dbd_layout(later, "Map", 1));
        EXPECT_EQ(state->calls.size(), 1u) << record;
    }

    // The same entry, whole, keeps the download from being asked.
    TempDir tmp;
    auto state = std::make_shared<CountingFetch>();
    DefinitionSource source = remembering(tmp.path(), state, kStart);
    write_record(source.failure_record, R"({"failed_downloads": [)" + entry + "]}");
    EXPECT_EQ(resolve_dbd_layout(source, "Map", 1).error().text(),
              "DB2 definition problem: x; it is tried again after 2027-01-15 09:00 UTC");
    EXPECT_TRUE(state->calls.empty());
}

}  // namespace
}  // namespace skv
