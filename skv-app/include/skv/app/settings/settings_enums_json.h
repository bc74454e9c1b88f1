/*
 * Gives the settings enumerations their JSON texts and declares how a LoadoutChoice is read and
 * written. For an enumeration this is data only: a JsonEnumNames specialisation pairs the
 * enumerators with texts in kValues, and ScenarioTab adds an older text in kAliases. LoadoutChoice
 * has JsonKind functions instead, because its Saved kind carries a free name that no table of
 * fixed texts could hold. The texts are what saved files contain, so changing one changes the file
 * format even though the C++ code still compiles.
 */
#pragma once
// The JSON names and field tables of the records in settings_enums.h, kept apart
// from the records so that only code which reads or writes them compiles
// the record machinery.

#include <array>
#include <string_view>
#include <utility>

#include "skv/app/settings/settings_enums.h"
#include "skv/core/json_record.h"

namespace skv {

template <>
struct JsonEnumNames<ScenarioTab> {
    static constexpr std::string_view kName = "ScenarioTab";
    // The length is written by hand. A row too many doesn't compile, but a length greater than the
    // rows leaves a last entry of {CombatLoot, ""}, because missing entries are zeroed and
    // CombatLoot is the enumerator with value 0.
    static constexpr std::array<std::pair<ScenarioTab, std::string_view>, 4> kValues = {{
        {ScenarioTab::CombatLoot, "CombatLoot"},
        {ScenarioTab::UnitsGroup, "UnitsGroup"},
        {ScenarioTab::SocialAddonComm, "SocialAddonComm"},
        {ScenarioTab::EconomyInventory, "EconomyInventory"},
    }};
    // The Combat section's name before loot rolls joined it.
    static constexpr std::array<std::pair<ScenarioTab, std::string_view>, 1> kAliases = {{
        {ScenarioTab::CombatLoot, "CombatBossLoot"},
    }};
};

template <>
struct JsonEnumNames<BottomTab> {
    static constexpr std::string_view kName = "BottomTab";
    static constexpr std::array<std::pair<BottomTab, std::string_view>, 6> kValues = {{
        {BottomTab::DevLogConsole, "DevLogConsole"},
        {BottomTab::StacktraceLocals, "StacktraceLocals"},
        {BottomTab::Comms, "Comms"},
        {BottomTab::ConflictAuditor, "ConflictAuditor"},
        {BottomTab::FrameInspector, "FrameInspector"},
        {BottomTab::CpuEventProfiler, "CpuEventProfiler"},
    }};
};

template <>
struct JsonEnumNames<DevLogFilterMode> {
    static constexpr std::string_view kName = "DevLogFilterMode";
    static constexpr std::array<std::pair<DevLogFilterMode, std::string_view>, 5> kValues = {{
        {DevLogFilterMode::All, "All"},
        {DevLogFilterMode::WarningsOnly, "WarningsOnly"},
        {DevLogFilterMode::CSkvLogOnly, "CSkvLogOnly"},
        {DevLogFilterMode::EventsOnly, "EventsOnly"},
        {DevLogFilterMode::ErrorsOnly, "ErrorsOnly"},
    }};
};

template <>
struct JsonEnumNames<ProfilerColumn> {
    static constexpr std::string_view kName = "ProfilerColumn";
    // These texts fill the "column" key of a ProfilerSort, so the default sort is stored as
    // {"column": "Total", "descending": true}.
    static constexpr std::array<std::pair<ProfilerColumn, std::string_view>, 7> kValues = {{
        {ProfilerColumn::Handler, "Handler"},
        {ProfilerColumn::Calls, "Calls"},
        {ProfilerColumn::Total, "Total"},
        {ProfilerColumn::Avg, "Avg"},
        {ProfilerColumn::Peak, "Peak"},
        {ProfilerColumn::Share, "Share"},
        {ProfilerColumn::MemDelta, "MemDelta"},
    }};
};

// The texts follow the enumerators, not the panel's titles: Frames is stored as "Frames" although
// its title is "Frame tree", so a title can change without affecting saved files.
template <>
struct JsonEnumNames<SidePanelTab> {
    static constexpr std::string_view kName = "SidePanelTab";
    static constexpr std::array<std::pair<SidePanelTab, std::string_view>, 10> kValues = {{
        {SidePanelTab::Explorer, "Explorer"},
        {SidePanelTab::Workspace, "Workspace"},
        {SidePanelTab::Frames, "Frames"},
        {SidePanelTab::Scenarios, "Scenarios"},
        {SidePanelTab::Players, "Players"},
        {SidePanelTab::Tests, "Tests"},
        {SidePanelTab::Saved, "Saved"},
        {SidePanelTab::Agent, "Agent"},
        {SidePanelTab::Release, "Release"},
        {SidePanelTab::Settings, "Settings"},
    }};
};

template <>
struct JsonEnumNames<CenterView> {
    static constexpr std::string_view kName = "CenterView";
    static constexpr std::array<std::pair<CenterView, std::string_view>, 3> kValues = {{
        {CenterView::GameUi, "GameUi"},
        {CenterView::Split, "Split"},
        {CenterView::Code, "Code"},
    }};
};

template <>
struct JsonEnumNames<UpdateChannel> {
    static constexpr std::string_view kName = "UpdateChannel";
    // Lower case, unlike the tables above, so the text can't be derived from the enumerator's
    // spelling: Preview is stored as "preview".
    static constexpr std::array<std::pair<UpdateChannel, std::string_view>, 2> kValues = {{
        {UpdateChannel::Stable, "stable"},
        {UpdateChannel::Preview, "preview"},
    }};
};

template <>
struct JsonEnumNames<ReleaseType> {
    static constexpr std::string_view kName = "ReleaseType";
    static constexpr std::array<std::pair<ReleaseType, std::string_view>, 3> kValues = {{
        {ReleaseType::Alpha, "alpha"},
        {ReleaseType::Beta, "beta"},
        {ReleaseType::Release, "release"},
    }};
};

template <>
struct JsonKind<LoadoutChoice> {
    static std::string expected() { return "enum LoadoutChoice"; }
    // The two overloads read the same forms, one from the text as it is parsed and one from a
    // value already parsed; a form added to one belongs in the other too.
    static JsonResult<LoadoutChoice> read(JsonTextReader& reader);
    static JsonResult<LoadoutChoice> read(const JsonValue& value);
    static void write(JsonWriter& writer, const LoadoutChoice& choice);
};

}  // namespace skv
