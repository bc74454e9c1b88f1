#pragma once
// The application's enumerations that reach its JSON files. Each is written
// as its variant's name and read from the name or from an object whose single
// key is the name. The declaration order is the one the application counts
// positions in.

#include <string>
#include <string_view>
#include <utility>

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

}  // namespace skv
