/*
 * Checks how .toc text becomes an AddonToc, mostly through tables of input lines and expected
 * fields. Most tests hand text straight to the parser through one helper, while the last few write
 * real files into a TempFolder and read them back, which also covers naming and I/O errors. The
 * game type is an input of its own, because the same line can load for one flavour and be dropped
 * for the other. Smaller helpers for conditions, UI escapes, interface versions and bootstrap
 * files are tested directly as well.
 */
#include "skv/addon_loader/toc_reader.h"

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace skv {
namespace {

constexpr GameType kMainline = GameType::Mainline;
constexpr GameType kForever = GameType::Forever;

using Strings = std::vector<std::string>;

// The fixed name "Addon" doubles as the fallback title, so a test that expects the title "Addon"
// expects its Title line to be ignored.
AddonToc parse(std::string_view text, GameType game = GameType::Mainline) {
    return parse_toc(text, "Addon", "Addon/Addon.toc", "Addon", game);
}

TEST(TocReader, EmptyTextGivesDefaults) {
    AddonToc toc = parse("");
    EXPECT_EQ(toc.name, "Addon");
    EXPECT_EQ(toc.title, "Addon");
    EXPECT_EQ(toc.version, "1.0.0");
    EXPECT_EQ(toc.toc_path, "Addon/Addon.toc");
    EXPECT_EQ(toc.folder, "Addon");
    EXPECT_TRUE(toc.notes.empty() && toc.interface.empty() && toc.files.empty() && toc.required_deps.empty());
    EXPECT_TRUE(toc.allow_load);
    EXPECT_TRUE(toc.default_enabled);
    EXPECT_FALSE(toc.load_on_demand || toc.only_beta_and_ptr);
}

// The client's default version is no version the .toc declares.
TEST(TocReader, DeclaredVersionIsEmptyWithoutAVersionLine) {
    struct Case {
        std::string_view text;
        std::string declared;
    };
    // The third case declares exactly the default "1.0.0" and still counts as declared, so
    // comparing toc.version with the default can't tell the two apart. An X-Version line doesn't
    // count, and color codes are stripped from the result.
    const Case cases[] = {
        {"", ""},
        {"## Title: A\n## X-Version: 3\n", ""},
        {"## Version: 1.0.0\n", "1.0.0"},
        {"## Version: |cff00ff002.4|r\n", "2.4"},
    };
    for (const Case& c : cases) EXPECT_EQ(declared_toc_version(parse(c.text)), c.declared) << c.text;
}

TEST(TocReader, ByteOrderMarkAndCrLfReadLikePlainText) {
    std::string plain = "## Title: Hello\n## Notes: n\nCore\\Main.lua\n";
    // Two byte order marks in a row are both skipped. A carriage return left on a line would end
    // up in the title and in the file path, which the comparisons with the plain text would show.
    std::string marked = "\xEF\xBB\xBF\xEF\xBB\xBF## Title: Hello\r\n## Notes: n\r\nCore\\Main.lua\r\n";
    AddonToc a = parse(plain);
    AddonToc b = parse(marked);
    EXPECT_EQ(a.title, "Hello");
    EXPECT_EQ(b.title, a.title);
    EXPECT_EQ(b.notes, a.notes);
    EXPECT_EQ(b.files, a.files);
    EXPECT_EQ(b.files, Strings{"Core/Main.lua"});
}

TEST(TocReader, ReadsTextDirectives) {
    struct Case { const char* text; const char* title; };
    // A directive needs two number signs, a colon and the exact case of its key, but no spaces.
    // The color code "|cff00cc" has only six characters after "|c" where eight are needed, so it
    // stays as text. Trimming covers the wide space U+3000 and the no-break space U+00A0, and the
    // last of two Title lines wins.
    const Case cases[] = {
        {"##Title:Hello", "Hello"},
        {"## Title without colon", "Addon"},
        {"# Title: x", "Addon"},
        {"## title: x", "Addon"},
        {"## Title: |cff00ccffMy Addon|r", "My Addon"},
        {"## Title: a|b", "a|b"},
        {"## Title: |cff00cc", "|cff00cc"},
        {"\t## Title:\u3000Wide\u00a0 ", "Wide"},
        {"## Title: One\n## Title: Two", "Two"},
    };
    for (const Case& c : cases) EXPECT_EQ(parse(c.text).title, c.title) << c.text;
}

TEST(TocReader, KeepsEveryDirectiveAsMetadata) {
    AddonToc toc = parse(
        "## Title: |cff00ccffRepro|r\n## Author: Jane Doe\n## X-oUF: ReproUF\n"
        "## IconTexture: Interface\\Icons\\INV_Misc_QuestionMark\n## X-Flavor: Camelot [AllowLoadGameType camelot]\n"
        "# X-Comment: not a directive\nMain.lua\n");
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // Metadata keeps file order and the raw value, color codes included, unlike toc.title.
    // X-Flavor is absent because its camelot condition fails for Mainline, the helper's default
    // game, and a line with a single number sign is a comment.
    EXPECT_EQ(toc.metadata, (Pairs{{"Title", "|cff00ccffRepro|r"},
                                   {"Author", "Jane Doe"},
                                   {"X-oUF", "ReproUF"},
                                   {"IconTexture", "Interface\\Icons\\INV_Misc_QuestionMark"}}));
}

TEST(TocReader, ReadsListsAndFlags) {
    AddonToc toc = parse(
        "## Dependencies: LibA, , LibB\n## Dep: LibC\n## OptionalDeps: Opt1,Opt2\n"
        "## SavedVariables: A, B\n## SavedVariables: C\n## SavedVariablesPerCharacter: D\n");
    // Dependencies and Dep feed the same list and add to each other, and the empty entry between
    // two commas is dropped.
    EXPECT_EQ(toc.required_deps, (Strings{"LibA", "LibB", "LibC"}));
    EXPECT_EQ(toc.optional_deps, (Strings{"Opt1", "Opt2"}));
    // A second SavedVariables line replaces the first one's list instead of adding to it, so A and
    // B are gone.
    EXPECT_EQ(toc.saved_variables, Strings{"C"});
    EXPECT_EQ(toc.saved_variables_per_character, Strings{"D"});

    struct FlagCase { const char* value; bool flag; };
    // Only "1" and "true" in any case switch a flag on. Anything else, such as "yes" or an empty
    // value, leaves it off without an error.
    for (const FlagCase& c : {FlagCase{"TRUE", true}, FlagCase{"1", true}, FlagCase{"true", true},
                              FlagCase{"yes", false}, FlagCase{"0", false}, FlagCase{"", false}}) {
        EXPECT_EQ(parse(std::string("## LoadOnDemand: ") + c.value).load_on_demand, c.flag) << c.value;
        EXPECT_EQ(parse(std::string("## OnlyBetaAndPTR: ") + c.value).only_beta_and_ptr, c.flag) << c.value;
        EXPECT_EQ(parse(std::string("## LoadFirst: ") + c.value).load_first, c.flag) << c.value;
        EXPECT_EQ(parse(std::string("## UseSecureEnvironment: ") + c.value).secure_environment, c.flag) << c.value;
    }
    EXPECT_FALSE(parse("## DefaultState: Disabled").default_enabled);
    EXPECT_TRUE(parse("## DefaultState: Disabled\n## DefaultState: enabled").default_enabled);
}

TEST(TocReader, AllowLoadDirectivesFollowTheFlavour) {
    struct Case { const char* text; GameType game; bool allow; };
    // The flag starts out true and these directives can only clear it. "standard" matches Mainline
    // alone and "camelot" matches Forever alone. A list in AllowLoadGameType needs one match, and
    // values are compared without regard to case.
    const Case cases[] = {
        {"## AllowLoad: Glue", kMainline, false},
        {"## AllowLoad: both", kMainline, true},
        {"## AllowLoadGameType: Standard, Mainline", kMainline, true},
        {"## AllowLoadGameType: camelot", kMainline, false},
        {"## AllowLoadGameType: camelot", kForever, true},
        {"## ExcludeLoadGameType: standard", kMainline, false},
        {"## ExcludeLoadGameType: standard", kForever, true},
        // Once cleared, nothing sets it again.
        {"## AllowLoad: Glue\n## AllowLoadGameType: mainline", kMainline, false},
    };
    for (const Case& c : cases) EXPECT_EQ(parse(c.text, c.game).allow_load, c.allow) << c.text;
}

TEST(TocReader, DirectiveConditionsFollowTheFlavour) {
    // The trailing bracket is cut from the value when its condition holds. When it fails, the
    // whole directive is skipped and the field keeps its empty default.
    EXPECT_EQ(parse("## Interface: 110200 [AllowLoadGameType camelot]", GameType::Forever).interface, "110200");
    EXPECT_EQ(parse("## Interface: 110200 [AllowLoadGameType camelot]", GameType::Mainline).interface, "");
}

TEST(TocReader, FileLinesApplyConditionsAndPathVariables) {
    struct Case { const char* line; GameType game; Strings files; Strings bootstrap; };
    // Every condition on a line must hold, before or after the path. "mainline" holds for both
    // games, so excluding "standard" leaves X.lua to Forever alone, and [Family] likewise expands
    // to Mainline for both while [Game] tells them apart. Unknown brackets stay part of the path.
    // A lone condition that holds leaves an empty path in the list. A bootstrap file is listed in
    // both files and bootstrap_files. The locale condition passes when enUS is among its values.
    const Case cases[] = {
        {"Core\\Main.lua", kMainline, {"Core/Main.lua"}, {}},
        {"[Bootstrap] Init.lua", kMainline, {"Init.lua"}, {"Init.lua"}},
        {"Init.lua [Bootstrap]", kMainline, {"Init.lua"}, {"Init.lua"}},
        {"Classic.lua [AllowLoadGameType camelot]", kMainline, {}, {}},
        {"Classic.lua [AllowLoadGameType camelot]", kForever, {"Classic.lua"}, {}},
        {"[AllowLoadGameType mainline] [ExcludeLoadGameType standard] X.lua", kMainline, {}, {}},
        {"[AllowLoadGameType mainline] [ExcludeLoadGameType standard] X.lua", kForever, {"X.lua"}, {}},
        {"[Family]\\[Game]\\Lib.xml", kMainline, {"Mainline/Standard/Lib.xml"}, {}},
        {"[Family]\\[Game]\\Lib.xml", kForever, {"Mainline/Camelot/Lib.xml"}, {}},
        {"[Custom] X.lua", kMainline, {"[Custom] X.lua"}, {}},
        {"[ AllowLoad game] X.lua", kMainline, {"[ AllowLoad game] X.lua"}, {}},
        {"[AllowLoad] X.lua", kMainline, {}, {}},
        {"[ExcludeLoadGameType] X.lua", kMainline, {"X.lua"}, {}},
        {"[AllowLoad game]", kMainline, {""}, {}},
        {"X.lua [AllowLoadTextLocale enUS, deDE]", kMainline, {"X.lua"}, {}},
        {"X.lua [AllowLoadTextLocale deDE]", kMainline, {}, {}},
        {"a[b]c.lua", kMainline, {"a[b]c.lua"}, {}},
    };
    for (const Case& c : cases) {
        AddonToc toc = parse(c.line, c.game);
        EXPECT_EQ(toc.files, c.files) << c.line;
        EXPECT_EQ(toc.bootstrap_files, c.bootstrap) << c.line;
    }
}

TEST(TocReader, EvaluatesConditionKeys) {
    struct Case { const char* content; TocCondition result; };
    // NoCondition differs from Fails: it means the content isn't a known key, so a file line keeps
    // the bracket as text. Keys are case-sensitive, values aren't. Without a value an allow key
    // fails, since nothing matches, and an exclude key holds, since nothing is excluded. The two
    // environment keys hold here with or without a value.
    const Case cases[] = {
        {"AllowLoad game", TocCondition::Holds},
        {"AllowLoad: Both", TocCondition::Holds},
        {"AllowLoad glue", TocCondition::Fails},
        {"AllowLoad", TocCondition::Fails},
        {"AllowLoadGameType", TocCondition::Fails},
        {"ExcludeLoadGameType", TocCondition::Holds},
        {"LoadIntoEnvironment Glue", TocCondition::Holds},
        {"AllowLoadEnvironment", TocCondition::Holds},
        {"allowload game", TocCondition::NoCondition},
        {"", TocCondition::NoCondition},
    };
    for (const Case& c : cases) EXPECT_EQ(eval_toc_condition(c.content, GameType::Mainline), c.result) << c.content;
}

// A color code is the bar, "c" and eight more characters, and "|r" works in either case. Counting
// bytes would go wrong with accents: nine bytes after the bar are "c" and four two-byte letters,
// so four letters would be left in front of the X.
TEST(TocReader, StripsUiEscapesByCharacter) {
    EXPECT_EQ(strip_ui_escapes("|cFF00ff00Green|R and |rx"), "Green and x");
    EXPECT_EQ(strip_ui_escapes("|c"), "|c");
    EXPECT_EQ(strip_ui_escapes("end|"), "end|");
    // Nine characters follow the bar even when some of them take several bytes.
    EXPECT_EQ(strip_ui_escapes("|cééééééééX"), "X");
    EXPECT_EQ(strip_ui_escapes("|céééé"), "|céééé");
}

TEST(TocReader, ReadsInterfaceVersionsAndInvalidEntries) {
    // 4294967296 is 2^32, one more than a 32-bit unsigned number can hold, so it is invalid. A
    // leading plus is accepted, but not alone, and the empty entry appears in neither list.
    AddonToc toc = parse("## Interface: 110200, 110205, 11.2, +120000, , 4294967296, +, -1");
    EXPECT_EQ(interface_versions(toc), (std::vector<std::uint32_t>{110200, 110205, 120000}));
    EXPECT_EQ(invalid_interface_entries(toc), (Strings{"11.2", "4294967296", "+", "-1"}));
    EXPECT_TRUE(interface_versions(parse("")).empty());
    EXPECT_TRUE(invalid_interface_entries(parse("")).empty());
}

TEST(TocReader, DropsBootstrapFilesKeepingOrder) {
    // Each exact match goes, including the repeated one, while "init.lua" stays because the
    // comparison is case-sensitive.
    Strings files = {"A.lua", "Init.lua", "B.lua", "Init.lua", "init.lua"};
    drop_bootstrap_files(files, {"Init.lua"});
    EXPECT_EQ(files, (Strings{"A.lua", "B.lua", "init.lua"}));
}

TEST(TocReader, NamesTheAddonFromItsTocPath) {
    testing::TempFolder temp;
    struct Case { const char* toc; GameType game; const char* name; };
    // The flavour suffix is cut from the file stem first. If the rest equals the folder name apart
    // from case, the folder's spelling is used, otherwise the rest itself. _Forever is a suffix
    // only for Forever, while _Mainline is cut for both games. Only one suffix goes, so
    // Y_Camelot_Mainline becomes Y_Camelot.
    const Case cases[] = {
        {"MyAddon/MyAddon_Mainline.toc", kMainline, "MyAddon"},
        {"myaddon/MyAddon_Mainline.toc", kMainline, "myaddon"},
        {"MyAddon/Other.toc", kMainline, "Other"},
        {"X/X_Forever.toc", kMainline, "X_Forever"},
        {"X/X_Forever.toc", kForever, "X"},
        {"Y/Y_Camelot_Mainline.toc", kForever, "Y_Camelot"},
    };
    for (const Case& c : cases) {
        std::filesystem::path toc_path = temp.write(c.toc, "## Title: T\nMain.lua\n");
        auto toc = read_addon_toc(toc_path, c.game);
        ASSERT_TRUE(toc.has_value()) << c.toc;
        EXPECT_EQ(toc->name, c.name) << c.toc;
        EXPECT_EQ(toc->folder, toc_path.parent_path());
        EXPECT_EQ(toc->files, Strings{"Main.lua"});
    }
}

TEST(TocReader, TocWithoutParentTakesItsNameFromTheStem) {
    testing::TempFolder temp;
    temp.write("Solo.toc", "## Title: S");
    std::filesystem::path previous = std::filesystem::current_path();
    // The current directory belongs to the whole process, so it is restored before the first
    // ASSERT, which could leave the test early. It also has to be out of the temporary folder
    // before that folder is removed.
    std::filesystem::current_path(temp.path());
    auto toc = read_addon_toc("Solo.toc", GameType::Mainline);
    std::filesystem::current_path(previous);
    ASSERT_TRUE(toc.has_value());
    EXPECT_EQ(toc->name, "Solo");
    // A bare file name has an empty parent path, and the folder is then given as "." so that it
    // stays usable as a path.
    EXPECT_EQ(toc->folder, ".");
}

TEST(TocReader, UnreadableTocIsAnIoError) {
    testing::TempFolder temp;
    // Neither the file nor its folder exists. The system's own message becomes part of the error
    // text.
    auto missing = read_addon_toc(temp.path() / "A" / "A.toc", GameType::Mainline);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind, AddonLoaderError::Kind::Io);
    EXPECT_EQ(missing.error().text(), "I/O error while reading addon files: No such file or directory");
}

TEST(TocReader, LoaderErrorTexts) {
    // The factory functions put the detail they are given into a fixed sentence.
    EXPECT_EQ(AddonLoaderError::watcher("gone").text(), "File watcher error: gone");
    EXPECT_EQ(AddonLoaderError::no_toc("/w/A").text(), "No valid .toc file found in directory '/w/A'");
}

}  // namespace
}  // namespace skv
