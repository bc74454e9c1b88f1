#include "skv/app/update_records.h"

#include <gtest/gtest.h>

namespace skv {
namespace {

const std::string kDigest(64, 'a');

UpdateManifest valid_manifest() {
    UpdateManifest manifest;
    manifest.version = "1.2.3";
    manifest.url = "https://example.invalid/SKV-Setup.exe";
    manifest.size = 1000;
    manifest.sha256 = kDigest;
    return manifest;
}

TEST(UpdateRecords, ReadsManifestWithDefaults) {
    auto manifest = deserialize_update_manifest(
        R"({"version":"1.2.3","url":"https://x","size":5,"sha256":"ab","unknown":[1]})");
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->released, "");
    EXPECT_EQ(manifest->notes, "");
    EXPECT_TRUE(manifest->history.empty());

    auto from_array = deserialize_update_manifest(R"(["1.0.0", "", "", "https://x", 1, "ab"])");
    ASSERT_TRUE(from_array);
    EXPECT_EQ(from_array->url, "https://x");

    auto without_version = deserialize_update_manifest(
        R"({"version":"1.2.3","url":"https://x","size":5,"sha256":"ab","history":[{"notes":"n"}]})");
    ASSERT_FALSE(without_version);
    EXPECT_EQ(without_version.error().text(), "missing field `version` at line 1 column 84");
    EXPECT_EQ(deserialize_update_manifest(R"(["1.0.0", "", "", "https://x"])").error().text(),
              "invalid length 4, expected struct UpdateManifest with 7 elements at line 1 column 30");
    EXPECT_EQ(deserialize_pending_install(R"(["1.0.0", []])").error().text(),
              "invalid length 2, expected struct PendingInstall with 3 elements at line 1 column 13");
    EXPECT_EQ(deserialize_release_notes(R"(["1.0.0"])")->notes, "");
    EXPECT_EQ(deserialize_manifest_history("[]")->size(), 0u);
}

TEST(UpdateRecords, ChecksManifestFieldsInOrder) {
    struct Case { void (*change)(UpdateManifest&); const char* error; };
    const Case cases[] = {
        {[](UpdateManifest&) {}, ""},
        {[](UpdateManifest& m) { m.version = " v1.2.3-beta.1+build.5 "; }, ""},
        {[](UpdateManifest& m) { m.version = "1.2"; }, "the manifest's version '1.2' isn't a semver version"},
        {[](UpdateManifest& m) { m.version = "01.2.3"; }, "the manifest's version '01.2.3' isn't a semver version"},
        {[](UpdateManifest& m) { m.url = "HTTPS://x"; }, "the manifest's installer URL 'HTTPS://x' isn't HTTPS"},
        {[](UpdateManifest& m) { m.url = "http://x"; }, "the manifest's installer URL 'http://x' isn't HTTPS"},
        {[](UpdateManifest& m) { m.size = 0; }, "the manifest's installer size (0 bytes) isn't plausible"},
        {[](UpdateManifest& m) { m.size = 1'073'741'825; },
         "the manifest's installer size (1073741825 bytes) isn't plausible"},
        {[](UpdateManifest& m) { m.size = 1'073'741'824; }, ""},
        {[](UpdateManifest& m) { m.sha256 = std::string(63, 'a'); }, "the manifest's SHA-256 isn't 64 hex digits"},
        {[](UpdateManifest& m) { m.sha256 = std::string(65, 'a'); }, "the manifest's SHA-256 isn't 64 hex digits"},
        {[](UpdateManifest& m) { m.sha256 = std::string(63, 'A') + "g"; }, "the manifest's SHA-256 isn't 64 hex digits"},
        {[](UpdateManifest& m) { m.sha256 = std::string(32, 'F') + std::string(32, '0'); }, ""},
        {[](UpdateManifest& m) { m.version = "x"; m.size = 0; }, "the manifest's version 'x' isn't a semver version"},
    };
    for (const Case& c : cases) {
        UpdateManifest manifest = valid_manifest();
        c.change(manifest);
        EXPECT_EQ(check_update_manifest(manifest), c.error) << manifest.version << " " << manifest.url;
    }
}

TEST(UpdateRecords, WritesPendingInstallAndReadsItBack) {
    PendingInstall pending{"1.3.0", {{"1.3.0", "2026-01-02", "Fixes."}, {"1.2.9", "", ""}}, "C:\\SKV\\updates\\install.log"};
    const std::string text = serialize_pending_install(pending);
    EXPECT_EQ(text.rfind("{\n  \"version\": \"1.3.0\",\n  \"notes\": [\n    {\n      \"version\": \"1.3.0\",", 0), 0u);
    EXPECT_EQ(*deserialize_pending_install(text), pending);
    EXPECT_EQ(serialize_release_notes({"1.0.0", "", ""}),
              "{\n  \"version\": \"1.0.0\",\n  \"released\": \"\",\n  \"notes\": \"\"\n}");
}

}  // namespace
}  // namespace skv
