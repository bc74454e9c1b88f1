#include "skv/app/settings/settings_enums.h"

#include <gtest/gtest.h>

#include "skv/app/settings/settings_enums_json.h"
#include "skv/core/json_text_reader.h"

namespace skv {
namespace {

template <class T>
std::string error_of(std::string_view text) {
    auto result = read_json_text<T>(text);
    return result ? "ok" : result.error().text();
}

TEST(SettingsEnums, ReadShortAndLongFormsAndWriteNames) {
    EXPECT_EQ(*read_json_text<ScenarioTab>(R"("CombatBossLoot")"), ScenarioTab::CombatLoot);
    EXPECT_EQ(*read_json_text<ScenarioTab>(R"({"CombatBossLoot": null})"), ScenarioTab::CombatLoot);
    EXPECT_EQ(write_json_pretty(ScenarioTab::CombatLoot), R"("CombatLoot")");
    EXPECT_EQ(*read_json_text<CenterView>(R"({"GameUi":null})"), CenterView::GameUi);
    EXPECT_EQ(*read_json_text<SidePanelTab>(R"("Workspace")"), SidePanelTab::Workspace);
    EXPECT_EQ(*read_json_text<UpdateChannel>(R"("preview")"), UpdateChannel::Preview);
    EXPECT_EQ(write_json_pretty(ReleaseType::Release), R"("release")");
    EXPECT_EQ(write_json_pretty(DevLogFilterMode::CSkvLogOnly), R"("CSkvLogOnly")");
    EXPECT_EQ(write_json_pretty(ProfilerColumn::MemDelta), R"("MemDelta")");
    EXPECT_EQ(write_json_pretty(BottomTab::CpuEventProfiler), R"("CpuEventProfiler")");
    EXPECT_EQ(side_panel_tab_title(SidePanelTab::Frames), "Frame tree");
    EXPECT_EQ(side_panel_tab_title(SidePanelTab::Saved), "SavedVariables");
}

TEST(SettingsEnums, RefuseOtherValues) {
    EXPECT_EQ(error_of<CenterView>(R"({"GameUi":1})"), "invalid type: integer `1`, expected unit at line 1 column 11");
    EXPECT_EQ(error_of<CenterView>(R"({"GameUi":null,"Code":null})"), "expected value at line 1 column 14");
    EXPECT_EQ(error_of<SidePanelTab>(R"("Frame tree")"),
              "unknown variant `Frame tree`, expected one of `Explorer`, `Workspace`, `Frames`, `Scenarios`, "
              "`Players`, `Tests`, `Saved`, `Agent`, `Release`, `Settings` at line 1 column 12");
    EXPECT_EQ(error_of<ScenarioTab>(R"("Combat")"),
              "unknown variant `Combat`, expected one of `CombatBossLoot`, `CombatLoot`, `UnitsGroup`, "
              "`SocialAddonComm`, `EconomyInventory` at line 1 column 8");
    EXPECT_EQ(error_of<UpdateChannel>(R"("Stable")"),
              "unknown variant `Stable`, expected `stable` or `preview` at line 1 column 8");
    for (const char* text : {R"("")", "3", "[]", "null", "true"}) EXPECT_NE(error_of<CenterView>(text), "ok") << text;
}

TEST(SettingsEnums, LoadoutChoiceCarriesTheSavedName) {
    EXPECT_EQ(*read_json_text<LoadoutChoice>(R"("all")"), LoadoutChoice::all());
    EXPECT_EQ(*read_json_text<LoadoutChoice>(R"({"workspace":null})"), LoadoutChoice::workspace());
    EXPECT_EQ(*read_json_text<LoadoutChoice>(R"({"saved":"Raid night"})"), LoadoutChoice::saved("Raid night"));
    EXPECT_EQ(write_json_pretty(LoadoutChoice::character()), R"("character")");
    EXPECT_EQ(write_json_pretty(LoadoutChoice::saved("R")), "{\n  \"saved\": \"R\"\n}");

    struct Case { const char* text; const char* error; };
    for (const Case& c : {
             Case{R"("saved")", "invalid type: unit variant, expected newtype variant at line 1 column 7"},
             Case{R"({"saved":null})", "invalid type: null, expected a string at line 1 column 13"},
             Case{R"({"all":"x"})", "invalid type: string \"x\", expected unit at line 1 column 10"},
             Case{R"("Saved")",
                  "unknown variant `Saved`, expected one of `character`, `all`, `workspace`, `saved` at line 1 column 7"},
         }) {
        EXPECT_EQ(error_of<LoadoutChoice>(c.text), c.error) << c.text;
    }

    auto value = parse_json_text(R"({"saved":"X"})");
    ASSERT_TRUE(value);
    EXPECT_EQ(*read_json_value<LoadoutChoice>(*value), LoadoutChoice::saved("X"));
}

}  // namespace
}  // namespace skv
