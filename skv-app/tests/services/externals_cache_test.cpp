/*
 * Reads and writes the record kept beside a cached library. One test feeds text straight to
 * deserialize_cache_entry for defaults and exact error messages; the other goes through the disk,
 * where a record counts if it parses and its files folder exists.
 */
#include "skv/app/package/externals_cache.h"

#include <gtest/gtest.h>

#include "skv/core/json_text_reader.h"
#include "temp_folder.h"

namespace skv {
namespace {

using testing::TempFolder;

// Leaves out tag, describe, warning, hash and timestamp, the fields that have defaults.
constexpr const char* kMinimal =
    R"({"url":"https://x/lib.git","version":"v1","revision":"abc","subdir":"","ignore":[],"plain_copy":[],"plain":false,"fetched_at":9})";

TEST(ExternalsCache, ReadsDefaultsAndRefusesFaults) {
    auto entry = deserialize_cache_entry(kMinimal);
    ASSERT_TRUE(entry);
    EXPECT_FALSE(entry->tag);
    EXPECT_FALSE(entry->describe);
    EXPECT_FALSE(entry->warning);
    EXPECT_EQ(entry->hash, "");
    EXPECT_EQ(entry->timestamp, 0u);

    struct Case { std::string text; std::string error; };
    // Columns start at 1 and name the last character of the offending value: in {"plain":"true"}
    // the closing quote of "true" is column 15.
    const Case cases[] = {
        {R"({"url":"u","version":"v","revision":"r","subdir":"","ignore":[],"plain_copy":[],"plain":false})",
         "missing field `fetched_at` at line 1 column 94"},
        {R"({"plain":"true"})", "invalid type: string \"true\", expected a boolean at line 1 column 15"},
        {R"({"timestamp":-5})", "invalid value: integer `-5`, expected u64 at line 1 column 15"},
        // The position counts the declared fields, so the defaulted ones before
        // `fetched_at` count too.
        {R"(["u","v","r","s",[],[],true])",
         "invalid length 12, expected struct CacheEntry with 14 elements at line 1 column 28"},
    };
    for (const Case& c : cases) EXPECT_EQ(deserialize_cache_entry(c.text).error().text(), c.error) << c.text;
    // Thirteen of fourteen elements: fetched_at is the thirteenth, and the absent last one takes
    // its default.
    auto short_array = deserialize_cache_entry(R"(["u","v","r","s",[],[],true,null,null,"h","a",1,2])");
    ASSERT_TRUE(short_array);
    EXPECT_EQ(short_array->fetched_at, 2u);
}

TEST(ExternalsCache, EntryCountsOnlyBesideItsFiles) {
    TempFolder folder;
    const auto cache = folder.path() / "LibStub";
    CacheEntry entry = *deserialize_cache_entry(kMinimal);
    entry.tag = "1.0";
    entry.warning = "w";
    ASSERT_TRUE(write_cache_entry_file(cache, entry));
    // The record is on disk now, but without its files folder it must not count.
    EXPECT_FALSE(read_cache_entry(cache));
    std::filesystem::create_directories(cache / "files");
    EXPECT_EQ(read_cache_entry(cache), entry);
    const std::string text = testing::read_file(cache / "fetched.json");
    // An unset optional is written as null, not left out.
    EXPECT_NE(text.find("\"describe\": null,"), std::string::npos);
    EXPECT_LT(text.find("\"fetched_at\""), text.find("\"warning\""));

    folder.write("LibStub/fetched.json", "{");
    EXPECT_FALSE(read_cache_entry(cache));
    EXPECT_FALSE(read_cache_entry(folder.path() / "missing"));
}

}  // namespace
}  // namespace skv
