/*
 * Runs the text reader, the atomic writer and the folder listing against real files in a temporary
 * folder. Failures are checked by their FileErrorKind, since callers can tell a missing file from
 * a damaged or oversized one by that value. Each test makes its own TempFolder, so leftovers of
 * one can't change what another reads or lists.
 */
#include "skv/app/settings/record_files.h"

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace skv {
namespace {

using testing::TempFolder;

TEST(RecordFiles, ReadsTextAndTellsFailuresApart) {
    TempFolder folder;
    const auto good = folder.write("good.json", "{\"a\": \"\xC3\xA9\"}");
    EXPECT_EQ(*read_text_file(good), "{\"a\": \"\xC3\xA9\"}");

    struct Case { std::string content; FileErrorKind kind; };
    const Case cases[] = {
        {"\xC3", FileErrorKind::NotUtf8},            // cut short
        {"\xC0\xAF", FileErrorKind::NotUtf8},        // overlong
        {"\xED\xA0\x80", FileErrorKind::NotUtf8},    // a surrogate
        {"\xF4\x90\x80\x80", FileErrorKind::NotUtf8},  // past U+10FFFF
        {std::string(100, 'x'), FileErrorKind::TooLarge},
    };
    for (const Case& c : cases) {
        const auto file = folder.write("case.json", c.content);
        // The limit of 64 bytes lets the short broken sequences through to the UTF-8 check and
        // stops the 100-byte string, which is plain ASCII and so can fail by its size alone.
        auto text = read_text_file(file, 64);
        ASSERT_FALSE(text);
        EXPECT_EQ(text.error().kind, c.kind);
    }
    EXPECT_EQ(read_text_file(folder.path() / "absent").error().kind, FileErrorKind::NotFound);
    EXPECT_EQ(read_text_file(folder.path()).error().kind, FileErrorKind::Read);
}

TEST(RecordFiles, WritesThroughATemporaryFile) {
    TempFolder folder;
    const auto file = folder.path() / "a" / "b" / "record.json";
    // Neither a nor a/b exists yet, so the first write has to create the parent folders; the
    // second has to replace a file that is already there.
    ASSERT_TRUE(write_file_atomically(file, "one"));
    ASSERT_TRUE(write_file_atomically(file, "two"));
    EXPECT_EQ(testing::read_file(file), "two");
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));

    // A folder in the file's place can't be replaced; the old content stays and no temporary file is left.
    std::filesystem::create_directories(folder.path() / "taken" / "inside");
    auto failed = write_file_atomically(folder.path() / "taken", "x");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, FileErrorKind::Rename);
    EXPECT_NE(failed.error().text().find("'" + (folder.path() / "taken").string() + "'"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "taken.tmp"));
}

TEST(RecordFiles, ListsFilesByExactExtension) {
    TempFolder folder;
    folder.write("b.json", "{}");
    folder.write("a.json", "{}");
    folder.write("c.JSON", "{}");
    folder.write("d.json.tmp", "{}");
    std::filesystem::create_directories(folder.path() / "e.json");
    // b.json was written before a.json, so the result must be sorted by name. c.JSON differs in
    // case, d.json.tmp ends in another extension and e.json is a folder; none of them may be
    // listed.
    const auto files = files_with_extension(folder.path(), ".json");
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].filename(), "a.json");
    EXPECT_EQ(files[1].filename(), "b.json");
    EXPECT_TRUE(files_with_extension(folder.path() / "absent", ".json").empty());
}

}  // namespace
}  // namespace skv
