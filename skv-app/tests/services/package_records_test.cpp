/*
 * Checks the JSON records written for checks and packages: where the file lands, how its text is
 * laid out and what happens to a path that can't be encoded. The file's text keeps the struct's
 * field order, while the serialized value holds its keys sorted, so the two are tested separately.
 */
#include "skv/app/package/package_records.h"

#include <gtest/gtest.h>

#include "skv/core/json_value.h"
#include "test_support.h"

namespace skv {
namespace {

TEST(PackageRecordsTest, CheckRecordBesideTheZipInFieldOrder) {
    test::TempDir dir;
    CheckSummary summary;
    summary.zip = (dir / "MyAddon-1.3.0.zip").string();
    summary.sha256 = "ab";
    summary.version = "1.3.0";
    summary.checked = 7;
    summary.loadout = "workspace";
    ClientCheckResult row;
    row.target = "retail";
    row.label = "Retail";
    // One failure is a pair of strings, written below as a two-element array.
    row.failures = {{"x", "y"}};
    row.error = "the child couldn't start";
    summary.targets = {row};
    auto path = write_check_json(summary);
    ASSERT_TRUE(path.has_value()) << path.error();
    EXPECT_EQ(*path, dir / "MyAddon-1.3.0.check.json");
    std::string text = test::read_file(*path);
    // Sorted keys would put sha256 before zip, so this line fails if the writer falls back to the
    // value's order.
    EXPECT_LT(text.find("\"zip\""), text.find("\"sha256\""));
    EXPECT_LT(text.find("\"version\""), text.find("\"checked\""));
    EXPECT_NE(text.find("\"failures\": [\n        [\n          \"x\",\n          \"y\"\n        ]\n      ]"),
              std::string::npos)
        << text;
    // The row's report was left unset: the key still appears, with null.
    EXPECT_NE(text.find("\"report\": null"), std::string::npos);
    auto value = serialize_check_summary(summary);
    ASSERT_TRUE(value.has_value());
    std::vector<std::string> keys;
    for (const auto& member : value->as_object()) keys.push_back(member.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"checked", "loadout", "sha256", "targets", "version", "zip"}));
}

TEST(PackageRecordsTest, PathsMustBeUtf8) {
    PackageResult result;
    // The byte 0xFF occurs in no valid UTF-8 text, so the writer has to return an error instead of
    // a record.
    result.zip.path = "bad\xFF.zip";
    EXPECT_EQ(write_package_json(result).error(), "path contains invalid UTF-8 characters");
    CheckSummary summary;
    summary.zip = "bad\xFF.zip";
    EXPECT_EQ(write_check_json(summary).error(), "path contains invalid UTF-8 characters");
}

}  // namespace
}  // namespace skv
