/*
 * Covers the update's data: reading and checking the manifest, comparing versions, and the pending
 * record that carries an install across a restart. Reading and checking are separate steps, so a
 * manifest can parse and still be turned down by check_update_manifest. The record is written
 * before the installer starts and taken by the next start, which compares it with the running
 * version to tell whether the install worked. Most tests are tables in which each row is
 * independent of the others.
 */
#include "skv/app/update/update_records.h"

#include <gtest/gtest.h>

#include "skv/core/json_text_reader.h"
#include "temp_folder.h"

namespace skv {
namespace {

// 64 hex digits, the length the check asks for; no file has to match it.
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
    // The four fields given here are the required ones, and the unknown field is skipped. The
    // digest "ab" is far too short but still parses, because length and digits are checked later.
    auto manifest = deserialize_update_manifest(
        R"({"version":"1.2.3","url":"https://x","size":5,"sha256":"ab","unknown":[1]})");
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->released, "");
    EXPECT_EQ(manifest->notes, "");
    EXPECT_TRUE(manifest->history.empty());

    // A record may also be an array, with fields by position: the URL is fourth, size fifth and
    // digest sixth. The seventh, the history, may be left out.
    auto from_array = deserialize_update_manifest(R"(["1.0.0", "", "", "https://x", 1, "ab"])");
    ASSERT_TRUE(from_array);
    EXPECT_EQ(from_array->url, "https://x");

    auto without_version = deserialize_update_manifest(
        R"({"version":"1.2.3","url":"https://x","size":5,"sha256":"ab","history":[{"notes":"n"}]})");
    ASSERT_FALSE(without_version);
    // Column 84 is the closing brace of the history entry, the point where the reader knows that
    // the version isn't coming.
    EXPECT_EQ(without_version.error().text(), "missing field `version` at line 1 column 84");
    // Here the array ends before the size, which is required, so the error gives the length found
    // and points at the closing bracket. A pending install needs all three of its elements, while
    // release notes get by with the version alone.
    EXPECT_EQ(deserialize_update_manifest(R"(["1.0.0", "", "", "https://x"])").error().text(),
              "invalid length 4, expected struct UpdateManifest with 7 elements at line 1 column 30");
    EXPECT_EQ(deserialize_pending_install(R"(["1.0.0", []])").error().text(),
              "invalid length 2, expected struct PendingInstall with 3 elements at line 1 column 13");
    EXPECT_EQ(deserialize_release_notes(R"(["1.0.0"])")->notes, "");
    EXPECT_EQ(deserialize_manifest_history("[]")->size(), 0u);
}

TEST(UpdateRecords, ChecksManifestFieldsInOrder) {
    // Lambdas without captures convert to this plain function pointer, and an empty error means
    // that the manifest passes.
    struct Case { void (*change)(UpdateManifest&); const char* error; };
    // Sizes from 1 up to and including 1073741824 bytes pass. The URL's scheme must be in lower
    // case, while the digest may be in either case. The last row breaks version and size together
    // and expects the version's message, which fixes the order of the checks.
    const Case cases[] = {
        {[](UpdateManifest&) {}, ""},
        {[](UpdateManifest& m) { m.version = "v1.2.3-beta.1+build.5"; }, ""},
        {[](UpdateManifest& m) { m.version = "0.15"; }, "the manifest's version '0.15' isn't a semver version"},
        {[](UpdateManifest& m) { m.url = "https://"; }, ""},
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
    // The log path has backslashes, which JSON must escape, so the round trip also covers
    // escaping.
    PendingInstall pending{"1.3.0", {{"1.3.0", "2026-01-02", "Fixes."}, {"1.2.9", "", ""}}, "C:\\SKV\\updates\\install.log"};
    const std::string text = serialize_pending_install(pending);
    // rfind with position 0 can match only at the start, so this checks the beginning of the text
    // and its two-space indent.
    EXPECT_EQ(text.rfind("{\n  \"version\": \"1.3.0\",\n  \"notes\": [\n    {\n      \"version\": \"1.3.0\",", 0), 0u);
    EXPECT_EQ(*deserialize_pending_install(text), pending);
    EXPECT_EQ(serialize_release_notes({"1.0.0", "", ""}),
              "{\n  \"version\": \"1.0.0\",\n  \"released\": \"\",\n  \"notes\": \"\"\n}");
}

TEST(UpdateRecords, ComparesSemanticVersions) {
    struct Case { const char* a; const char* b; bool newer; };
    // Pre-release parts compare one by one: numbers by value, so beta.11 beats beta.2; text beats
    // a number; and a longer list beats its own prefix. A version that can't be read on either
    // side gives false, so garbage is never offered as an update. The largest first number here is
    // 2^64 - 1, the last that fits in 64 bits.
    for (const Case& c : {Case{"1.2.4", "1.2.3", true}, Case{"v1.10.0", "1.9.9", true}, Case{"1.2.3", "1.2.3", false},
                          Case{"1.2.3", "1.2.3-beta", true}, Case{"1.2.3-beta.11", "1.2.3-beta.2", true},
                          Case{"1.2.3-beta", "1.2.3-alpha.9", true}, Case{"1.2.3-alpha.beta", "1.2.3-alpha.1", true},
                          Case{"1.2.3-alpha.1", "1.2.3-alpha", true}, Case{"1.0.0-rc.2", "1.0.0-rc.10", false},
                          Case{"VV2.0.0", "1.9.9", true}, Case{"2.0.0", "garbage", false},
                          Case{"garbage", "1.0.0", false},
                          // Build metadata plays no part in precedence.
                          Case{"1.2.3+b", "1.2.3+a", false}, Case{"1.2.3+b", "1.2.3", false},
                          // Against the running 0.15.0, as an update check sees it.
                          Case{"0.15.1", "0.15.0", true}, Case{"0.16.0-beta.1", "0.15.0", true},
                          Case{"0.15.0-rc.1", "0.15.0", false}, Case{"0.14.9", "0.15.0", false},
                          Case{"v0.15.1", "0.15.0", true}, Case{"v0.15.1", "0.15.1", false}, Case{"0.15.1", "V0.15.1", false},
                          Case{"18446744073709551615.0.0", "1.0.0", true}}) {
        EXPECT_EQ(is_newer_version(c.a, c.b), c.newer) << c.a << " vs " << c.b;
    }
    // One reader: no blanks, no leading zeros, nothing past 64 bits.
    for (const char* bad : {"1.2", "1.2.3.4", "1..3", "1.2.3-", "1.2.3-01", "1.2.3+", "a.b.c", "", " 1.2.3", "1.2.3 ",
                            "01.0.0", "18446744073709551616.0.0", "1.2.3-be ta"}) {
        EXPECT_FALSE(is_semver_version(bad)) << bad;
    }
}

TEST(UpdateRecords, TakesThePendingRecordOnce) {
    testing::TempFolder folder;
    const auto updates = folder.path() / "updates";
    const PendingInstall pending{"1.3.0", {{"1.3.0", "", "Fixes."}}, "C:\\SKV\\updates\\install.log"};
    struct Case { const char* running; bool installed; std::string line; };
    // A running version equal to or newer than the record's counts as installed, and the line then
    // names the running one: with 1.4.0 running, a record for 1.3.0 reads "Updated to SKV 1.4.0."
    const Case cases[] = {
        {"1.3.0", true, "Updated to SKV 1.3.0."},
        {"1.4.0", true, "Updated to SKV 1.4.0."},
        {"1.2.0", false,
         "The update to SKV 1.3.0 didn't install; this is still 1.2.0. The installer's log is " + pending.log + "."},
    };
    for (const Case& c : cases) {
        // Written anew for each case because taking the record deletes its file, which is also why
        // the second take at the end of the loop finds nothing.
        ASSERT_TRUE(write_pending_update_file(updates, pending));
        auto taken = take_pending_update(updates, c.running);
        ASSERT_TRUE(taken) << c.running;
        EXPECT_EQ(taken->installed, c.installed) << c.running;
        EXPECT_EQ(taken->log_line, c.line);
        EXPECT_EQ(taken->record, pending);
        EXPECT_FALSE(std::filesystem::exists(updates / "pending_update.json"));
        EXPECT_FALSE(take_pending_update(updates, c.running));
    }
    // An empty file, JSON that breaks off, and bytes that aren't UTF-8 yield no record, yet the
    // file is removed all the same, so a broken one isn't met again at the next start.
    for (const char* content : {"", "{\"version\":", "\xFF\xFE"}) {
        folder.write("updates/pending_update.json", content);
        EXPECT_FALSE(take_pending_update(updates, "1.0.0"));
        EXPECT_FALSE(std::filesystem::exists(updates / "pending_update.json")) << content;
    }
}

}  // namespace
}  // namespace skv
