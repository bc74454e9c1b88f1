/*
 * Checks how the app's small JSON records are read and written, and how saved loadouts and the
 * companion marker are kept on disk. The first tests work on text alone, comparing parsed values,
 * exact output and the full wording of errors. The later ones write into a TempFolder and read
 * back through the same functions, so saving, listing, name checks and reading are tested against
 * one another. ASSERT guards the results that later lines depend on, while EXPECT lets a test
 * carry on.
 */
#include "skv/app/settings/app_records.h"

#include <gtest/gtest.h>

#include "skv/core/json_text_reader.h"
#include "temp_folder.h"

namespace skv {
namespace {

using testing::TempFolder;

// Turns a success into "ok", so an input that parses by mistake shows up as a text mismatch
// instead of an access to an error that isn't there.
template <class R>
std::string error_of(JsonResult<R> result) {
    return result ? "ok" : result.error().text();
}

TEST(AppRecords, ReadBothFormsAndRefuseShortArrays) {
    // The extra parentheses around the expected value are needed: the preprocessor doesn't group
    // by braces, so the commas inside would split the macro's arguments.
    EXPECT_EQ(*deserialize_canvas_view(R"({"zoom":2,"pan_x":-1.5,"pan_y":3})"), (CanvasView{2.0f, -1.5f, 3.0f}));
    EXPECT_EQ(*deserialize_permission("[true, 7, 1]"), (Permission{true, 7, 1}));
    // Addons behave as a set: b, a, b comes back as a, b, with the repeat dropped.
    EXPECT_EQ(*deserialize_saved_loadout(R"({"name":"Raid","addons":["b","a","b"]})"),
              (SavedLoadout{"Raid", {"a", "b"}}));
    // A key repeated inside the files map is accepted and the later value wins, whereas a repeated
    // field of the record itself is an error, as the last check of this test shows.
    auto marker = deserialize_marker(R"({"version":"1.0","files":{"a.lua":"x","a.lua":"y"}})");
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->files.at("a.lua"), "y");

    EXPECT_EQ(error_of(deserialize_canvas_view("[1, 2]")),
              "invalid length 2, expected struct CanvasView with 3 elements at line 1 column 6");
    EXPECT_EQ(error_of(deserialize_marker(R"(["1.0"])")),
              "invalid length 1, expected struct Marker with 2 elements at line 1 column 7");
    EXPECT_EQ(error_of(deserialize_permission(R"({"granted":true,"at":1})")),
              "missing field `version` at line 1 column 23");
    // 4294967296 is one more than a u32 can hold. The column is that of the number's last digit,
    // 43.
    EXPECT_EQ(error_of(deserialize_permission(R"({"granted":true,"at":1,"version":4294967296})")),
              "invalid value: integer `4294967296`, expected u32 at line 1 column 43");
    // The error is raised at the closing quote of the second key, column 33, before its value is
    // read.
    EXPECT_EQ(error_of(deserialize_saved_loadout(R"({"name":"a","addons":["x"],"name":"b"})")),
              "duplicate field `name` at line 1 column 33");
}

TEST(AppRecords, PermissionAllowsOnlyAGrantedKnownVersion) {
    EXPECT_TRUE((Permission{true, 1, 1}.allows_management()));
    // A grant alone isn't enough: version 0 is refused even with granted set.
    EXPECT_FALSE((Permission{true, 1, 0}.allows_management()));
    EXPECT_FALSE((Permission{false, 1, 1}.allows_management()));
    EXPECT_EQ(serialize_permission({true, 5, 1}), "{\n  \"granted\": true,\n  \"at\": 5,\n  \"version\": 1\n}");
    // Whole floats keep a decimal part, so 1 is written as 1.0, and the text ends without a
    // newline.
    EXPECT_EQ(serialize_canvas_view({1.0f, 0.5f, -2.0f}),
              "{\n  \"zoom\": 1.0,\n  \"pan_x\": 0.5,\n  \"pan_y\": -2.0\n}");
}

TEST(AppRecords, SanitizesLoadoutFileNames) {
    struct Case { const char* name; const char* file; };
    // White space at the ends is trimmed, and letters and digits of other scripts survive. Invalid
    // UTF-8 becomes an underscore, and the two bytes C1 A1 together give just one. The literal is
    // split after \xFF because b is a hex digit and would be taken into the escape.
    for (const Case& c : {Case{"Raid: night", "Raid_ night.json"}, Case{"a (b)-c.d_e", "a (b)-c.d_e.json"},
                          Case{"  Raid  ", "Raid.json"}, Case{"Raid", "Raid.json"}, Case{"../x/y", ".._x_y.json"},
                          Case{"Çà 漢字 ٣", "Çà 漢字 ٣.json"}, Case{"tab\there", "tab_here.json"},
                          Case{"a\xFF" "b", "a_b.json"}, Case{"a\xC1\xA1", "a_.json"}, Case{"", ".json"}}) {
        EXPECT_EQ(sanitize_file_name(c.name), c.file) << c.name;
    }
}

TEST(AppRecords, SavesAndListsLoadouts) {
    TempFolder folder;
    const auto loadouts = folder.path() / "loadouts" / "retail";
    // The folder doesn't exist yet, so the save has to create both levels. The addons go in as B,
    // A and are written sorted.
    auto path = write_saved_loadout_file(loadouts, SavedLoadout{"Raid: night", {"B", "A"}});
    ASSERT_TRUE(path);
    EXPECT_EQ(path->filename(), "Raid_ night.json");
    EXPECT_EQ(testing::read_file(*path),
              "{\n  \"name\": \"Raid: night\",\n  \"addons\": [\n    \"A\",\n    \"B\"\n  ]\n}");
    // Lacks addons, so the listing must skip it without failing the other files.
    folder.write("loadouts/retail/broken.json", "{\"name\":\"x\"}");
    folder.write("loadouts/retail/notes.txt", "{}");
    ASSERT_TRUE(write_saved_loadout_file(loadouts, SavedLoadout{"Solo", {}}));
    const auto listed = list_saved_loadouts(loadouts);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].name, "Raid: night");
    EXPECT_EQ(listed[1].name, "Solo");
}

// A loadout file is one whose extension is json in any letter case, for
// the listing, the name check and the file a save writes.
TEST(AppRecords, ALoadoutFileIsOneWhateverTheCaseOfItsExtension) {
    TempFolder folder;
    const auto loadouts = folder.path() / "loadouts" / "retail";
    folder.write("loadouts/retail/beta.JSON", "{\"name\":\"beta\",\"addons\":[]}");
    folder.write("loadouts/retail/gamma.Json", "{\"name\":\"gamma\",\"addons\":[\"A\"]}");
    auto listed = list_saved_loadouts(loadouts);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0], (SavedLoadout{"beta", {}}));
    EXPECT_EQ(listed[1], (SavedLoadout{"gamma", {"A"}}));
    // An existing file is found with its own spelling; only a name with no file gets the
    // lower-case extension.
    EXPECT_EQ(saved_loadout_file(loadouts, "beta").filename(), "beta.JSON");
    EXPECT_EQ(saved_loadout_file(loadouts, "delta").filename(), "delta.json");

    // Saved again, the loadout keeps its own file rather than gaining a second.
    auto again = write_saved_loadout_file(loadouts, SavedLoadout{"beta", {"B"}});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->filename(), "beta.JSON");
    listed = list_saved_loadouts(loadouts);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0], (SavedLoadout{"beta", {"B"}}));

    // Another name for the same file is refused, quoting the file it would replace.
    auto taken = write_saved_loadout_file(loadouts, SavedLoadout{"GAMMA", {}});
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error().kind, LoadoutSaveErrorKind::NameTaken);
    EXPECT_EQ(taken.error().path, loadouts / "gamma.Json");
}

TEST(AppRecords, RefusesBlankAndCollidingLoadoutNames) {
    TempFolder folder;
    const auto loadouts = folder.path() / "loadouts" / "retail";
    ASSERT_TRUE(write_saved_loadout_file(loadouts, SavedLoadout{"Raid: night", {"A"}}));

    struct Case { std::string name; LoadoutSaveErrorKind kind; std::string text; };
    // Begins with the quote that closes the refused name, since each case supplies the text before
    // it.
    const std::string taken = "' would be saved as '" + (loadouts / "Raid_ night.json").string() +
                              "', which already holds the loadout 'Raid: night'; choose another name.";
    const Case cases[] = {
        {"", LoadoutSaveErrorKind::EmptyName, "The loadout name '' is blank; give the loadout a name."},
        {"   ", LoadoutSaveErrorKind::EmptyName, "The loadout name '   ' is blank; give the loadout a name."},
        {"Raid/ night", LoadoutSaveErrorKind::NameTaken, "The loadout 'Raid/ night" + taken},
        {"Raid? night ", LoadoutSaveErrorKind::NameTaken, "The loadout 'Raid? night " + taken},
        {"RAID: NIGHT", LoadoutSaveErrorKind::NameTaken,
         "The loadout 'RAID: NIGHT' would be saved as '" + (loadouts / "Raid_ night.json").string() +
             "', which already holds the loadout 'Raid: night'; choose another name."},
    };
    for (const Case& c : cases) {
        auto saved = write_saved_loadout_file(loadouts, SavedLoadout{c.name, {"B"}});
        ASSERT_FALSE(saved) << c.name;
        EXPECT_EQ(saved.error().kind, c.kind) << c.name;
        EXPECT_EQ(saved.error().text(), c.text);
    }
    // The refused saves asked for addon B, so finding A proves that none of them touched the file.
    EXPECT_EQ(read_saved_loadout(loadouts / "Raid_ night.json"), (SavedLoadout{"Raid: night", {"A"}}));
    EXPECT_EQ(list_saved_loadouts(loadouts).size(), 1u);

    // The same loadout saved again, even with white space at its ends, replaces its file.
    auto again = write_saved_loadout_file(loadouts, SavedLoadout{" Raid: night ", {"C"}});
    ASSERT_TRUE(again);
    EXPECT_EQ(read_saved_loadout(*again), (SavedLoadout{" Raid: night ", {"C"}}));
    // A file that holds no loadout is not another loadout's.
    folder.write("loadouts/retail/Solo.json", "not json");
    EXPECT_TRUE(write_saved_loadout_file(loadouts, SavedLoadout{"Solo", {}}));
    EXPECT_EQ(list_saved_loadouts(loadouts).size(), 2u);

    // A folder that can't be made gives the file error.
    const auto blocked = folder.write("blocked", "x") / "retail";
    auto failed = write_saved_loadout_file(blocked, SavedLoadout{"Raid", {}});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, LoadoutSaveErrorKind::File);
    // Searching backwards from position 0 can match only at the start, making this a prefix test
    // that leaves the rest of the message unchecked.
    EXPECT_EQ(failed.error().text().rfind("Couldn't create the folder '" + blocked.string() + "'", 0), 0u)
        << failed.error().text();
}

TEST(AppRecords, CompanionMarkerRecordsVersionAndDigests) {
    // The key matches in any letter case, and spaces and the carriage return are trimmed from the
    // value.
    EXPECT_EQ(companion_toc_version("## Title: SKV\r\n##  version :  1.4.2 \r\n"), "1.4.2");
    // A single # doesn't mark a tag, so the fallback version is returned.
    EXPECT_EQ(companion_toc_version("## Title: SKV\n# Version: 2\n"), "0.15.0");
    EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    TempFolder folder;
    // The files are given as contents, but the marker holds their digests.
    const Marker marker = companion_marker("## Version: 1.0\n", {{"SKV_Companion.toc", "## Version: 1.0\n"},
                                                                 {"Achievements.lua", "abc"}});
    EXPECT_EQ(marker.version, "1.0");
    EXPECT_EQ(marker.files.at("Achievements.lua"), sha256_hex("abc"));
    ASSERT_TRUE(write_companion_marker(folder.path(), marker));
    EXPECT_EQ(read_companion_marker(folder.path()), marker);
    const std::string text = testing::read_file(folder.path() / ".skv-managed");
    // The names were passed in the opposite order, so this shows that the marker is written sorted
    // by name.
    EXPECT_LT(text.find("Achievements.lua"), text.find("SKV_Companion.toc"));

    // Without the files field the marker counts as absent, not as one with an empty list.
    folder.write(".skv-managed", "{\"version\":\"1.0\"}");
    EXPECT_FALSE(read_companion_marker(folder.path()));
}

}  // namespace
}  // namespace skv
