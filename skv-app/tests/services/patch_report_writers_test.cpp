/*
 * Checks the Markdown and JSON text written for a patch report, using records filled in by hand so
 * that no install or addon is needed. The Markdown tests compare the complete text, so a changed
 * blank line or word fails them. The JSON test looks for the order of the top-level keys and for
 * selected pieces, then parses an empty report to show that the output is valid JSON.
 */
#include "skv/app/patch_report/patch_report_writers.h"

#include <gtest/gtest.h>

#include "skv/core/json_text_reader.h"

namespace skv {
namespace {

// Ends each Markdown report, with or without an addon. The JSON form has the same number of notes,
// which the last test counts as 3, so a note added here has to be counted there.
const std::string kNotes =
    "## Notes\n\n"
    "- The addon is read as text: a name it builds while it runs (`_G[name]`, `C_Foo[method]`) isn't found.\n"
    "- A widget method is matched by its name alone, so a use may be on another kind of object.\n"
    "- SKV's own tests (`skv_tests`) aren't read, since the client never loads them.\n";

// Has one change of each type: changed, renamed, removed and added. `ZONE_GONE` has no uses, which
// is why 3 of the 4 changes affect the addon. The two lists at the end of an entry are what it was
// reached through and where it is used.
PatchReport sample_report() {
    PatchReport report;
    report.from = {"retail", "Retail", "11.0.7.58000"};
    report.to = {"ptr", "PTR", "11.1.0.59000"};
    report.addon = "MyAddon";
    report.files_scanned = 4;
    report.changes = {
        {ApiKind::Function, "C_Map.GetMapInfo", ApiChangeType::changed("(id: number)", "(id: number?)"), {},
         {{"Core.lua", 3}, {"Core.lua", 9}}},
        {ApiKind::Function, "C_Map.New", ApiChangeType::renamed("C_Map.Old"), {}, {{"Util.lua", 1}}},
        {ApiKind::Event, "ZONE_GONE", ApiChangeType::removed(), {}, {}},
        {ApiKind::Structure, "UiMapDetails.name", ApiChangeType::added(), {"C_Map.GetMapInfo", "ZONE_CHANGED"},
         {{"Core.lua", 3}}},
    };
    report.failures = {"PTR: Missing.lua: gone"};
    return report;
}

// Affected changes appear twice: first with their files and lines, then in the full list without
// them. The full list is grouped by kind, and a kind without changes, such as enumerations here,
// gets no heading. A rename is written from old to new, although the record is filed under the new
// name.
TEST(PatchReportWriters, MarkdownListsTheAddonsUsesFirst) {
    EXPECT_EQ(write_patch_report_markdown(sample_report()),
              "# API changes from Retail 11.0.7.58000 to PTR 11.1.0.59000\n\n"
              "4 changes. 3 of them affect MyAddon (4 Lua and XML files read).\n\n"
              "## What MyAddon uses (3)\n\n"
              "- **Changed** function `C_Map.GetMapInfo`: `(id: number)` to `(id: number?)`\n"
              "  - `Core.lua:3`\n"
              "  - `Core.lua:9`\n"
              "- **Renamed** function `C_Map.Old` to `C_Map.New`\n"
              "  - `Util.lua:1`\n"
              "- **Added** structure `UiMapDetails.name`\n"
              "  - Through `C_Map.GetMapInfo`, `ZONE_CHANGED`\n"
              "  - `Core.lua:3`\n"
              "\n"
              "## Every change (4)\n\n"
              "### Functions (2)\n\n"
              "- **Changed** function `C_Map.GetMapInfo`: `(id: number)` to `(id: number?)`\n"
              "- **Renamed** function `C_Map.Old` to `C_Map.New`\n"
              "\n"
              "### Events (1)\n\n"
              "- **Removed** event `ZONE_GONE`\n"
              "\n"
              "### Structures (1)\n\n"
              "- **Added** structure `UiMapDetails.name`\n"
              "\n"
              "## Doc files not read\n\n"
              "- PTR: Missing.lua: gone\n"
              "\n" +
                  kNotes);
}

TEST(PatchReportWriters, MarkdownWithoutChangesOrWithoutAnAddon) {
    PatchReport report;
    report.from = {"retail", "Retail", "1.0"};
    report.to = {"ptr", "PTR", "unknown"};
    report.addon = "MyAddon";
    // With an addon but no changes both headings stay, each with a count of 0, and a sentence
    // replaces the empty list. The section on unread files is left out because there were no
    // failures.
    EXPECT_EQ(write_patch_report_markdown(report),
              "# API changes from Retail 1.0 to PTR unknown\n\n"
              "0 changes. 0 of them affect MyAddon (0 Lua and XML files read).\n\n"
              "## What MyAddon uses (0)\n\n"
              "Nothing it uses changed.\n\n"
              "\n"
              "## Every change (0)\n\n" +
                  kNotes);

    // Without an addon the section on its uses goes away entirely, and the summary says why
    // nothing was matched.
    report.addon.reset();
    report.changes = {{ApiKind::Constant, "Constants.A.B", ApiChangeType::changed("1", "2"), {}, {}}};
    EXPECT_EQ(write_patch_report_markdown(report),
              "# API changes from Retail 1.0 to PTR unknown\n\n"
              "1 changes. No workspace addon was open, so none were matched to an addon.\n\n"
              "## Every change (1)\n\n"
              "### Constants (1)\n\n"
              "- **Changed** constant `Constants.A.B`: `1` to `2`\n"
              "\n" +
                  kNotes);
}

TEST(PatchReportWriters, JsonKeepsTheRecordsKeyOrder) {
    const std::string json = write_patch_report_json(sample_report());
    EXPECT_EQ(json.substr(0, 1), "{");
    EXPECT_EQ(json.substr(json.size() - 2), "\n}");
    std::size_t at = 0;
    for (const char* key : {"\"from\"", "\"to\"", "\"addon\"", "\"files_scanned\"", "\"changes\"", "\"failures\"",
                            "\"notes\""}) {
        // Each search starts where the previous key was found, so a key out of order isn't found.
        // The line break and two spaces limit the match to the top level; otherwise the `from`
        // inside a rename could match as well.
        const std::size_t found = json.find(std::string("\n  ") + key, at);
        ASSERT_NE(found, std::string::npos) << key;
        at = found;
    }
    // The `j` delimiter is needed because the signatures contain a closing bracket followed by a
    // quote, which would end a plain raw string. The spaces inside the pieces are part of the
    // expected text. They also show that empty lists are left out: `ZONE_GONE` closes right after
    // its change, and the rename goes straight from `from` to `uses`.
    const std::vector<std::string> pieces = {
        R"j({
      "kind": "function",
      "name": "C_Map.GetMapInfo",
      "change": "changed",
      "before": "(id: number)",
      "after": "(id: number?)",
      "uses": [
        {
          "file": "Core.lua",
          "line": 3
        },)j",
        R"j("name": "C_Map.New",
      "change": "renamed",
      "from": "C_Map.Old",
      "uses")j",
        R"j("name": "ZONE_GONE",
      "change": "removed"
    })j",
        R"j("change": "added",
      "through": [
        "C_Map.GetMapInfo",
        "ZONE_CHANGED"
      ],
      "uses")j",
        R"j("from": {
    "target": "retail",
    "label": "Retail",
    "version": "11.0.7.58000"
  },)j",
    };
    for (const std::string& piece : pieces) EXPECT_NE(json.find(piece), std::string::npos) << piece << "\n" << json;

    PatchReport empty;
    const std::string no_addon = write_patch_report_json(empty);
    // A report without an addon keeps the key with a null value, so a reader of the JSON can rely
    // on it being there.
    EXPECT_NE(no_addon.find("\"addon\": null,"), std::string::npos);
    auto parsed = parse_json_text(no_addon);
    ASSERT_TRUE(parsed);
    const JsonValue* notes = parsed->as_object().find("notes");
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->as_array().size(), 3u);
}

}  // namespace
}  // namespace skv
