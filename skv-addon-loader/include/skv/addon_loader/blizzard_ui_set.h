#pragma once
// Which of Blizzard's own UI code comes from the mounted install. With the
// setting that loads Blizzard's UI on, the Blizzard UI set is registered as
// addons and loads like any other. Without it a few pieces that addons lean
// on still come from the install and load at once, before any addon: the
// project constants, the shared table and nine-slice utilities, the secure
// templates and the restricted environment. This module reads and plans
// those pieces; the load runs them in the order of its functions.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/addon_loader/addon_discovery.h"
#include "skv/addon_loader/blizzard_bindings.h"
#include "skv/addon_loader/load_plan.h"
#include "skv/core/game_type.h"

namespace skv {

// The game's own addons that load at start (113, and three more for the
// forever client), and those that load on demand (81, and two more): the set
// of an install that cannot list its addons.
std::vector<std::string> blizzard_core_addons(GameType game);
std::vector<std::string> blizzard_on_demand_addons(GameType game);

struct BlizzardUiLists {
    std::vector<std::string> at_start;
    std::vector<std::string> on_demand;
};

// The install's own addons as the client sorts them from their .toc files,
// each list in folder order: one that the client may load (AllowLoad not
// Glue alone, AllowLoadGameType naming the client's game, not a beta-only
// addon on another client) loads at start unless it says LoadOnDemand.
// Nothing when the install cannot list its addon folders. Given a cache,
// takes the entries it holds for the install and keeps those it reads.
std::optional<BlizzardUiLists> blizzard_ui_lists_from_tocs(const std::shared_ptr<AddonFileSource>& install,
                                                           BlizzardTocCache* cache = nullptr);

struct BlizzardUiSetRegistration {
    // The core list's missing names first, then the on-demand list's.
    std::vector<std::string> missing;
    // A plain notice naming the missing addons, when there are any.
    std::optional<std::string> notice;
};

// Adds the addons that load at start with their dependencies and those that
// load on demand without them, from the install's .toc files where it can
// list them, else from the fixed lists; the registry's install source
// becomes the given one. The entries
// come from the cache where it holds them (see BlizzardTocCache).
BlizzardUiSetRegistration register_blizzard_ui_set(AddonRegistry& registry, std::shared_ptr<AddonFileSource> install,
                                                   GameType game, BlizzardTocCache* cache = nullptr);

// The shared utility files, relative to the install's AddOns folder, in the
// order they run.
inline constexpr std::array<std::string_view, 3> kSharedUtilityFiles = {
    "Blizzard_SharedXMLBase/TableUtil.lua",
    "Blizzard_SharedXML/NineSlice.lua",
    "Blizzard_SharedXML/Mainline/NineSliceLayouts.lua",
};

// What one piece of the install contributes: what to load, and a plain
// notice when part of it is missing.
struct InstallPiecePlans {
    std::vector<AddonLoadPlan> plans;
    std::optional<std::string> notice;
};

// Blizzard_ProjectConstants from its .toc, or in an older install the
// constants file of Blizzard_SharedXML; the plan's errors and then its load's
// errors become Blizzard UI errors.
InstallPiecePlans plan_project_constants(const AddonFileSource& install);

struct SharedUtilities {
    // All three files, or none when any is missing.
    std::vector<BlizzardUiFile> files;
    std::optional<std::string> notice;
};

SharedUtilities read_shared_utilities(const AddonFileSource& install);

// The secure templates (as the addon Blizzard_FrameXML) and the restricted
// environment (its addon, or in an older install the secure handler
// templates of Blizzard_FrameXML with the files they run), in that order, with one notice for everything that is
// missing or broken.
InstallPiecePlans plan_secure_environment(const AddonFileSource& install);

// An error of a Blizzard UI piece as the Blizzard UI errors keep it.
std::string blizzard_ui_error(std::string_view text);

}  // namespace skv
