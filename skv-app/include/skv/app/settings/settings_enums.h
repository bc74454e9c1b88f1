#pragma once
// The application's enumerations that reach its JSON files. Each is written
// as its variant's name and read from the name or from an object whose single
// key is the name. The declaration order is the one the application counts
// positions in.

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "skv/core/json_record.h"

namespace skv {

enum class ScenarioTab { CombatLoot, UnitsGroup, SocialAddonComm, EconomyInventory };
enum class BottomTab { DevLogConsole, StacktraceLocals, Comms, ConflictAuditor, FrameInspector, CpuEventProfiler };
enum class DevLogFilterMode { All, WarningsOnly, CSkvLogOnly, EventsOnly, ErrorsOnly };
enum class ProfilerColumn { Handler, Calls, Total, Avg, Peak, Share, MemDelta };
enum class SidePanelTab { Explorer, Workspace, Frames, Scenarios, Players, Tests, Saved, Agent, Release, Settings };
enum class CenterView { GameUi, Split, Code };
enum class UpdateChannel { Stable, Preview };
enum class ReleaseType { Alpha, Beta, Release };

// The side-panel tab's title as the panel shows it ("Frame tree" for Frames).
std::string_view side_panel_tab_title(SidePanelTab tab);

// Which addons a load enables. `Saved` carries the saved loadout's name and
// is written as {"saved": name}; the others are written as their names.
struct LoadoutChoice {
    enum class Kind { Character, All, Workspace, Saved };
    Kind kind = Kind::Character;
    std::string saved_name;

    static LoadoutChoice character() { return {Kind::Character, {}}; }
    static LoadoutChoice all() { return {Kind::All, {}}; }
    static LoadoutChoice workspace() { return {Kind::Workspace, {}}; }
    static LoadoutChoice saved(std::string name) { return {Kind::Saved, std::move(name)}; }

    bool operator==(const LoadoutChoice&) const = default;
};

// The loadout's name as the load line and the tools show it: "Character",
// "All installed", "Workspace only", or the saved loadout's name.
std::string loadout_label(const LoadoutChoice& choice);

template <>
struct JsonEnumNames<ScenarioTab> {
    static constexpr std::string_view kName = "ScenarioTab";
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
    static JsonResult<LoadoutChoice> read(JsonTextReader& reader);
    static JsonResult<LoadoutChoice> read(const JsonValue& value);
    static void write(JsonWriter& writer, const LoadoutChoice& choice);
};

}  // namespace skv
