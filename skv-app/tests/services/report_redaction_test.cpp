#include "skv/app/report/report_redaction.h"

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace skv {
namespace {

namespace fs = std::filesystem;
using skv::testing::TempFolder;

TEST(ReportRedaction, AddRedactionKeepsTheListsRules) {
    std::vector<Redaction> list;
    add_redaction(list, "  Tovald ", "<character>");
    add_redaction(list, "tovald", "<realm>");
    add_redaction(list, "x", "<character>");
    add_redaction(list, " a ", "<character>");
    add_redaction(list, "", "<character>");
    add_redaction(list, "Silver Hollow", "<realm>");
    add_redaction(list, "Éa", "<character>");
    add_redaction(list, "Silver", "<realm>");
    add_redaction(list, "Abcdef", "<account>");
    EXPECT_EQ(list, (std::vector<Redaction>{{"Silver Hollow", "<realm>"},
                                           {"SilverHollow", "<realm>"},
                                           {"Tovald", "<character>"},
                                           {"Silver", "<realm>"},
                                           {"Abcdef", "<account>"},
                                           {"Éa", "<character>"}}));
}

TEST(ReportRedaction, ProfileFolderAndAccountPaths) {
    struct Case {
        std::string in;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"C:\\Users\\Example User\\AppData\\x.lua", "%USERPROFILE%\\AppData\\x.lua"},
        {"d:/users/someone", "%USERPROFILE%"},
        {"C:\\Users\\Public\\Documents", "%USERPROFILE%\\Documents"},
        {":\\users\\name at the start", ":\\users\\name at the start"},
        {"C:\\Users\\\\x", "C:\\Users\\\\x"},
        {"at 'C:\\Users\\bob' and \"E:/USERS/ann/f\"", "at '%USERPROFILE%' and \"%USERPROFILE%/f\""},
        {"1:\\users\\x", "1:\\users\\x"},
        {"WTF\\Account\\ABC123\\Silver Hollow\\Tovald\\SavedVariables\\X.lua",
         "WTF\\Account\\<account>\\<realm>\\<character>\\SavedVariables\\X.lua"},
        {"WTF/Account/ABC123/SavedVariables/X.lua", "WTF/Account/<account>/SavedVariables/X.lua"},
        {"wtf/account/ABC123\" then more", "wtf/account/<account>\" then more"},
        {"WTF\\Account\\<account>\\Realm", "WTF\\Account\\<account>\\Realm"},
        {"WTF\\Account\\ABC\\config-cache.wtf", "WTF\\Account\\<account>\\config-cache.wtf"},
        {"WTF\\Account\\", "WTF\\Account\\"},
        {"see WTF\\Account\\A\\R\\C\\D and WTF/Account/B", "see WTF\\Account\\<account>\\<realm>\\<character>\\D and "
                                                          "WTF/Account/<account>"},
        // An apostrophe inside a name belongs to it; one that closes a quote does not.
        {"WTF\\Account\\ABC\\Mal'Ganis\\Tovald\\SavedVariables",
         "WTF\\Account\\<account>\\<realm>\\<character>\\SavedVariables"},
        {"'WTF/Account/ABC/Mal'Ganis' failed", "'WTF/Account/<account>/<realm>' failed"},
        {"C:\\Users\\O'Brien\\x.lua", "%USERPROFILE%\\x.lua"},
        {"'C:\\Users\\bob''", "'%USERPROFILE%''"},
        {"plain text, nothing to hide", "plain text, nothing to hide"},
    };
    for (const Case& c : cases) EXPECT_EQ(redact_report_text(c.in, {}), c.out) << c.in;
}

TEST(ReportRedaction, BattleTags) {
    struct Case {
        std::string in;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"Friend Tov#1234 joined", "Friend <BattleTag> joined"},
        {"Élodie#12345.", "<BattleTag>."},
        {"Abcdefghijkl#1234", "<BattleTag>"},
        {"Abcdefghijklm#1234", "Abcdefghijklm#1234"},
        {"x_Tov#1234", "x_Tov#1234"},
        {"Tov#123", "Tov#123"},
        {"Tov#123456", "Tov#123456"},
        {"Tov#1234b", "Tov#1234b"},
        {"7tov#1234", "7tov#1234"},
        {"Ab#1234", "Ab#1234"},
        {"#1234 Tov#1234#5678", "#1234 <BattleTag>#5678"},
        {"(Tov#1234)(Ann#99999)", "(<BattleTag>)(<BattleTag>)"},
    };
    for (const Case& c : cases) EXPECT_EQ(redact_report_text(c.in, {}), c.out) << c.in;
}

TEST(ReportRedaction, ListedNamesAreReplacedAsWholeWords) {
    std::vector<Redaction> list;
    add_redaction(list, "Tovald", "<character>");
    add_redaction(list, "Silver Hollow", "<realm>");
    add_redaction(list, "Silver", "<other>");
    add_redaction(list, "Mal'Ganis", "<realm>");
    add_redaction(list, "Zoë", "<character>");
    struct Case {
        std::string in;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"Tovald's (Tovald) Tovald-SilverHollow", "<character>'s (<character>) <character>-<realm>"},
        {"Tovaldo Tovald_2 xTovald", "Tovaldo Tovald_2 xTovald"},
        {"TOVALD on Silver Hollow and Silver", "<character> on <realm> and <other>"},
        {"Tovald-Mal'Ganis, mal'ganis", "<character>-<realm>, <realm>"},
        {"Zoë ZOË Zoëy", "<character> ZOË Zoëy"},
        {"TovaldTovald", "TovaldTovald"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(redact_report_text(c.in, list), c.out) << c.in;
    EXPECT_EQ(redact_report_text("Tovald in WTF", {}), "Tovald in WTF");
}

TEST(ReportRedaction, BrokenUtf8BesideANameOrTagIsNoWordCharacter) {
    std::vector<Redaction> list;
    add_redaction(list, "Zo\xC3\xAB", "<character>");
    struct Case {
        std::string in;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"\x80Tov#1234", "\x80<BattleTag>"},
        {"\xC3Tov#1234", "\xC3<BattleTag>"},
        {"Tov#1234\xC3", "<BattleTag>\xC3"},
        {"Zo\xC3\xAB\xFF", "<character>\xFF"},
        {"\xFFZo\xC3\xAB", "\xFF<character>"},
        // A continuation byte after the name would end it inside a character.
        {"Zo\xC3\xAB\xAB", "Zo\xC3\xAB\xAB"},
    };
    for (const Case& c : cases) EXPECT_EQ(redact_report_text(c.in, list), c.out) << c.in;
}

TEST(ReportRedaction, PassesRunInOrderOverEachOthersOutput) {
    std::vector<Redaction> list;
    add_redaction(list, "Example", "<account>");
    EXPECT_EQ(redact_report_text("C:\\Users\\Example\\WTF\\Account\\ABC\\R\\C\\x.lua Example#1234 and Example", list),
              "%USERPROFILE%\\WTF\\Account\\<account>\\<realm>\\<character>\\x.lua <BattleTag> and <account>");
}

TEST(ReportRedaction, WtfFoldersFeedTheList) {
    TempFolder tmp;
    const fs::path account = tmp.path() / "_retail_" / "WTF" / "Account";
    fs::create_directories(account / "ABC123" / "Mal'Ganis" / "Tovald");
    fs::create_directories(account / "ABC123" / "Silver Hollow" / "Ann");
    fs::create_directories(account / "ABC123" / "SavedVariables" / "Hidden");
    fs::create_directories(account / "savedvariables" / "Nope");
    tmp.write("_retail_/WTF/Account/ABC123/config-cache.wtf", "");
    tmp.write("_retail_/WTF/Account/Loose.txt", "");

    std::vector<Redaction> list;
    add_wtf_redactions(list, tmp.path() / "_retail_");
    std::sort(list.begin(), list.end(), [](const Redaction& a, const Redaction& b) { return a.name < b.name; });
    EXPECT_EQ(list, (std::vector<Redaction>{{"ABC123", "<account>"},
                                           {"Ann", "<character>"},
                                           {"Mal'Ganis", "<realm>"},
                                           {"Silver Hollow", "<realm>"},
                                           {"SilverHollow", "<realm>"},
                                           {"Tovald", "<character>"}}));

    std::vector<Redaction> none;
    add_wtf_redactions(none, tmp.path() / "Missing");
    EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace skv
