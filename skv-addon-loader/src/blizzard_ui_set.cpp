#include "skv/addon_loader/blizzard_ui_set.h"
#include "skv/core/utf8_path.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <span>

namespace skv {

namespace {

constexpr std::string_view kCoreAddons[] = {
    "Blizzard_UIParent", "Blizzard_UnitFrame", "Blizzard_ActionBar", "Blizzard_Minimap", "Blizzard_ChatFrame",
    "Blizzard_BuffFrame", "Blizzard_CompactRaidFrames", "Blizzard_DurabilityFrame", "Blizzard_QueueStatusFrame",
    "Blizzard_UIWidgets", "Blizzard_MirrorTimer", "Blizzard_ObjectiveTracker", "Blizzard_SplashFrame",
    "Blizzard_ContentTracking", "Blizzard_PersonalResourceDisplay", "Blizzard_OverrideActionBar",
    "Blizzard_ActionBarController", "Blizzard_GroupFinder", "Blizzard_HelpFrame", "Blizzard_GameMenu",
    "Blizzard_PerformanceBar", "Blizzard_AddOnList", "Blizzard_TokenUI", "Blizzard_WorldMap", "Blizzard_Game",
    "Blizzard_HousingEventHandler", "Blizzard_RestrictedAddOnEnvironment", "Blizzard_CommunitiesSecure",
    "Blizzard_QuickJoin", "Blizzard_RecruitAFriend", "Blizzard_EncounterTimeline", "Blizzard_EncounterWarnings",
    "Blizzard_ButtonPulse", "Blizzard_FrameEffects", "Blizzard_AccountStore", "Blizzard_ActionStatus",
    "Blizzard_AddOnPerformance", "Blizzard_AnimatedShine", "Blizzard_AsyncRequest", "Blizzard_AuraContainer",
    "Blizzard_AuthChallengeUI", "Blizzard_CUFProfiles", "Blizzard_CatalogShopRefundFlow",
    "Blizzard_CatalogShopTopUpFlow", "Blizzard_Channels", "Blizzard_ChatFrameUtil", "Blizzard_ClassMenu",
    "Blizzard_ClassTrialSecure", "Blizzard_ClientSceneVisManager", "Blizzard_CodeOfConduct",
    "Blizzard_CombatAudioAlerts", "Blizzard_CombatLogProcessor", "Blizzard_CommandLineUtil", "Blizzard_Console",
    "Blizzard_CooldownViewer", "Blizzard_CovenantToasts", "Blizzard_DamageMeter", "Blizzard_DebugUtil",
    "Blizzard_DeclensionFrame", "Blizzard_DelvesCompanionConfiguration", "Blizzard_DelvesToast",
    "Blizzard_Deprecated", "Blizzard_DeprecatedActionBar", "Blizzard_DeprecatedAuraFilters",
    "Blizzard_DeprecatedAutoComplete", "Blizzard_DeprecatedBattleNet", "Blizzard_DeprecatedChatInfo",
    "Blizzard_DeprecatedCombatLog", "Blizzard_DeprecatedGuildScript", "Blizzard_DeprecatedInstanceEncounter",
    "Blizzard_DeprecatedPartyInfo", "Blizzard_DeprecatedRaidWarning", "Blizzard_DeprecatedSpecialization",
    "Blizzard_DeprecatedSpellBook", "Blizzard_DeprecatedSpellScript", "Blizzard_DeprecatedUnitScript",
    "Blizzard_EnvironmentCleanup", "Blizzard_ExpansionLandingPage", "Blizzard_FrameStack", "Blizzard_FramerateFrame",
    "Blizzard_FullscreenBrowser", "Blizzard_GuildRename", "Blizzard_HousingTemplates", "Blizzard_HousingTutorials",
    "Blizzard_MailFrame", "Blizzard_MainMenuBarBagButtons", "Blizzard_MajorFactions", "Blizzard_MoneyReceipt",
    "Blizzard_NamePlates", "Blizzard_Notification", "Blizzard_PTRFeedback", "Blizzard_PVPMatch",
    "Blizzard_PetBattleUI", "Blizzard_PhotoSharing", "Blizzard_PrivateAurasUI", "Blizzard_QuestNavigation",
    "Blizzard_ReportFrame", "Blizzard_ReportFrameShared", "Blizzard_SavedSets", "Blizzard_SecureTransferUI",
    "Blizzard_ShakeUtil", "Blizzard_SharedWidgetFrames", "Blizzard_SocialUI", "Blizzard_StableUI",
    "Blizzard_Subtitles", "Blizzard_TransformManipulator", "Blizzard_TutorialManager", "Blizzard_Tutorials",
    "Blizzard_UIModes", "Blizzard_VisualAlerts", "Blizzard_WeeklyRewardsUtil", "Blizzard_WowTokenUI",
    "Blizzard_ZoneAbility",
};

constexpr std::string_view kForeverCoreAddons[] = {
    "Blizzard_Statistics", "Blizzard_HardcoreUI", "Blizzard_QuestTimer",
};

constexpr std::string_view kOnDemandAddons[] = {
    "Blizzard_AchievementUI", "Blizzard_AdventureMap", "Blizzard_AlliedRacesUI", "Blizzard_AnimaDiversionUI",
    "Blizzard_ArchaeologyUI", "Blizzard_ArdenwealdGardening", "Blizzard_ArtifactUI", "Blizzard_AuctionHouseUI",
    "Blizzard_AzeriteEssenceUI", "Blizzard_AzeriteRespecUI", "Blizzard_AzeriteUI", "Blizzard_BarbershopUI",
    "Blizzard_BattlefieldMap", "Blizzard_BehavioralMessaging", "Blizzard_BlackMarketUI", "Blizzard_BoostTutorial",
    "Blizzard_Calendar", "Blizzard_ChallengesUI", "Blizzard_ChromieTimeUI", "Blizzard_ClickBindingUI",
    "Blizzard_Collections", "Blizzard_CombatLog", "Blizzard_CombatText", "Blizzard_Commentator",
    "Blizzard_Contribution", "Blizzard_CooldownBroadcaster", "Blizzard_CovenantCallings",
    "Blizzard_CovenantPreviewUI", "Blizzard_CovenantRenown", "Blizzard_CovenantSanctum", "Blizzard_DeathRecap",
    "Blizzard_DebugTools", "Blizzard_DelvesDifficultyPicker", "Blizzard_EncounterJournal", "Blizzard_EventTrace",
    "Blizzard_ExpansionTrial", "Blizzard_FlightMap", "Blizzard_GMChatUI", "Blizzard_GarrisonUI",
    "Blizzard_GenericTraitUI", "Blizzard_GuildBankUI", "Blizzard_GuildControlUI", "Blizzard_HousingBulletinBoard",
    "Blizzard_HousingControls", "Blizzard_HousingHouseFinder", "Blizzard_HybridMinimap", "Blizzard_InspectUI",
    "Blizzard_IslandsPartyPoseUI", "Blizzard_IslandsQueueUI", "Blizzard_ItemInteractionUI",
    "Blizzard_ItemSocketingUI", "Blizzard_ItemUpgradeUI", "Blizzard_Kiosk", "Blizzard_LandingSoulbinds",
    "Blizzard_MacroUI", "Blizzard_MatchCelebrationPartyPoseUI", "Blizzard_MovePad", "Blizzard_NewPlayerExperience",
    "Blizzard_ObliterumUI", "Blizzard_OrderHallUI", "Blizzard_PVPUI", "Blizzard_PartyPoseUI",
    "Blizzard_PerksProgram", "Blizzard_PlayerChoice", "Blizzard_PlayerSpells", "Blizzard_Professions",
    "Blizzard_ProfessionsBook", "Blizzard_ProfessionsCustomerOrders", "Blizzard_RaidUI",
    "Blizzard_RemixArtifactTutorialUI", "Blizzard_RemixArtifactUI", "Blizzard_RuneforgeUI",
    "Blizzard_ScrappingMachineUI", "Blizzard_Soulbinds", "Blizzard_SubscriptionInterstitialUI",
    "Blizzard_TimeManager", "Blizzard_TrainerUI", "Blizzard_Transmog", "Blizzard_WarfrontsPartyPoseUI",
    "Blizzard_WeeklyRewards", "Blizzard_WowSurveyUI",
};

constexpr std::string_view kForeverOnDemandAddons[] = {
    "Blizzard_GroupFinder_VanillaStyle", "Blizzard_LegacySystem",
};

// Where the pieces the stand-in environment takes from the install live.
// Newer clients keep the project constants and the restricted environment in
// addons of their own; older ones (11.0.5 among them) keep the constants in
// Blizzard_SharedXML, and the secure templates (under Mainline) and the
// restricted environment in Blizzard_FrameXML.
constexpr std::string_view kProjectConstantsAddon = "Blizzard_ProjectConstants";
constexpr std::string_view kSharedProjectConstantsFile = "Blizzard_SharedXML/ProjectConstants.lua";
constexpr std::string_view kSecureTemplatesFiles[] = {
    "Blizzard_FrameXML/SecureTemplatesBase.xml",
    "Blizzard_FrameXML/Mainline/SecureTemplatesBase.xml",
};
constexpr std::string_view kRestrictedAddon = "Blizzard_RestrictedAddOnEnvironment";
// The older layout's secure handler templates, whose Script elements run the
// restricted environment's files and the secure handlers before the
// templates that use them.
constexpr std::string_view kSecureHandlerTemplatesFile = "SecureHandlerTemplates.xml";

// One XML file of Blizzard_FrameXML with every file it names, walked as the
// addon's own load would; nothing when the install lacks the file.
std::optional<AddonLoadPlan> plan_frame_xml_file(const AddonFileSource& install, std::string_view file) {
    AddonEntry frame_xml;
    frame_xml.name = "Blizzard_FrameXML";
    frame_xml.folder = std::filesystem::path("Interface") / "AddOns" / path_from_utf8(frame_xml.name);
    frame_xml.origin = AddonOrigin::Blizzard;
    const std::filesystem::path path = install.resolve(frame_xml.folder, file);
    if (!install.exists(path)) return std::nullopt;
    AddonLoadPlan plan;
    plan.addon = frame_xml.name;
    plan.origin = AddonOrigin::Blizzard;
    walk_addon_file(frame_xml, install, path, plan, 0, frame_xml.name);
    return plan;
}

std::vector<std::string> names_of(std::span<const std::string_view> names, std::span<const std::string_view> more) {
    std::vector<std::string> list(names.begin(), names.end());
    list.insert(list.end(), more.begin(), more.end());
    return list;
}

}  // namespace

std::vector<std::string> blizzard_core_addons(GameType game) {
    if (game == GameType::Forever) return names_of(kCoreAddons, kForeverCoreAddons);
    return names_of(kCoreAddons, {});
}

std::vector<std::string> blizzard_on_demand_addons(GameType game) {
    if (game == GameType::Forever) return names_of(kOnDemandAddons, kForeverOnDemandAddons);
    return names_of(kOnDemandAddons, {});
}

std::optional<BlizzardUiLists> blizzard_ui_lists_from_tocs(const std::shared_ptr<AddonFileSource>& install,
                                                           BlizzardTocCache* cache) {
    std::optional<std::vector<std::string>> folders = install->blizzard_addon_folders();
    if (!folders) return std::nullopt;
    BlizzardUiLists lists;
    for (const std::string& folder : *folders) {
        // Every reload sorts the set again: from the cache, the hundreds of
        // .toc files are read once an install.
        std::optional<AddonEntry> entry = cached_blizzard_toc(install, folder, cache);
        if (!entry || !entry->allow_load) continue;
        (entry->load_on_demand ? lists.on_demand : lists.at_start).push_back(entry->name);
    }
    return lists;
}

BlizzardUiSetRegistration register_blizzard_ui_set(AddonRegistry& registry, std::shared_ptr<AddonFileSource> install,
                                                   GameType game, BlizzardTocCache* cache) {
    std::optional<BlizzardUiLists> lists = blizzard_ui_lists_from_tocs(install, cache);
    if (!lists) lists = BlizzardUiLists{blizzard_core_addons(game), blizzard_on_demand_addons(game)};
    BlizzardUiSetRegistration registration;
    registration.missing = register_blizzard_addons(registry, std::move(install), lists->at_start, cache);
    std::vector<std::string> on_demand_missing =
        register_blizzard_addons_without_dependencies(registry, lists->on_demand, cache);
    registration.missing.insert(registration.missing.end(), on_demand_missing.begin(), on_demand_missing.end());
    if (!registration.missing.empty()) {
        registration.notice = fmt::format("Blizzard UI: the install has no {} addon(s); they aren't loaded.",
                                          fmt::join(registration.missing, ", "));
    }
    return registration;
}

InstallPiecePlans plan_project_constants(const AddonFileSource& install) {
    InstallPiecePlans pieces;
    if (std::optional<AddonLoadPlan> plan = plan_blizzard_addon(install, kProjectConstantsAddon, false)) {
        pieces.plans.push_back(std::move(*plan));
    } else if (std::vector<std::string> missing;
               std::optional<BlizzardUiFile> file = read_blizzard_ui_file(install, missing, kSharedProjectConstantsFile)) {
        AddonLoadPlan plan;
        plan.addon = "Blizzard_SharedXML";
        plan.origin = AddonOrigin::Blizzard;
        plan.steps.push_back(LoadStep::lua(std::move(file->path), std::move(file->text)));
        pieces.plans.push_back(std::move(plan));
    } else {
        pieces.notice = fmt::format("The install has no {} or {}; the WOW_PROJECT_* constants aren't defined.",
                                    kProjectConstantsAddon, kSharedProjectConstantsFile);
    }
    return pieces;
}

SharedUtilities read_shared_utilities(const AddonFileSource& install) {
    SharedUtilities shared;
    std::vector<std::string> missing;
    for (std::string_view path : kSharedUtilityFiles) {
        if (auto file = read_blizzard_ui_file(install, missing, path)) shared.files.push_back(std::move(*file));
    }
    if (!missing.empty()) {
        // The files build on each other, so none runs unless all are there.
        shared.files.clear();
        shared.notice = fmt::format("The install has no {}; CopyTable and NineSliceUtil stay SKV's.",
                                    fmt::join(missing, ", "));
    }
    return shared;
}

InstallPiecePlans plan_secure_environment(const AddonFileSource& install) {
    InstallPiecePlans pieces;
    std::vector<std::string> problems;

    std::optional<BlizzardUiFile> templates;
    std::vector<std::string> missing;
    for (std::string_view candidate : kSecureTemplatesFiles) {
        if ((templates = read_blizzard_ui_file(install, missing, candidate))) break;
    }
    if (templates) {
        auto root = parse_xml_document(templates->text, templates->path);
        if (root) {
            AddonLoadPlan plan;
            plan.addon = "Blizzard_FrameXML";
            plan.origin = AddonOrigin::Blizzard;
            plan.steps.push_back(LoadStep::xml(templates->path, std::move(root->children)));
            pieces.plans.push_back(std::move(plan));
        } else {
            problems.push_back(std::move(root).error());
        }
    } else {
        problems.push_back(fmt::format("The install has no {}", fmt::join(kSecureTemplatesFiles, " or ")));
    }

    if (std::optional<AddonLoadPlan> plan = plan_blizzard_addon(install, kRestrictedAddon, false)) {
        problems.insert(problems.end(), plan->errors.begin(), plan->errors.end());
        pieces.plans.push_back(std::move(*plan));
    } else if (std::optional<AddonLoadPlan> handlers = plan_frame_xml_file(install, kSecureHandlerTemplatesFile)) {
        problems.insert(problems.end(), handlers->errors.begin(), handlers->errors.end());
        pieces.plans.push_back(std::move(*handlers));
    } else {
        problems.push_back(
            fmt::format("The install has no {} or Blizzard_FrameXML/{}", kRestrictedAddon, kSecureHandlerTemplatesFile));
    }

    if (!problems.empty()) {
        pieces.notice = fmt::format("{}; state drivers and secure handlers stay noisy stand-ins.",
                                    fmt::join(problems, "; "));
    }
    return pieces;
}

std::string blizzard_ui_error(std::string_view text) { return fmt::format("[Blizzard UI] {}", text); }

}  // namespace skv
