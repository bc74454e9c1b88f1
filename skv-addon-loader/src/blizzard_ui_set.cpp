#include "skv/addon_loader/blizzard_ui_set.h"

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

constexpr std::string_view kSecureTemplatesFile = "Blizzard_FrameXML/SecureTemplatesBase.xml";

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

BlizzardUiSetRegistration register_blizzard_ui_set(AddonRegistry& registry, std::shared_ptr<AddonFileSource> install,
                                                   GameType game) {
    BlizzardUiSetRegistration registration;
    registration.missing = register_blizzard_addons(registry, std::move(install), blizzard_core_addons(game));
    std::vector<std::string> on_demand_missing =
        register_blizzard_addons_without_dependencies(registry, blizzard_on_demand_addons(game));
    registration.missing.insert(registration.missing.end(), on_demand_missing.begin(), on_demand_missing.end());
    if (!registration.missing.empty()) {
        registration.notice = fmt::format("Blizzard UI: the install has no {} addon(s); they aren't loaded.",
                                          fmt::join(registration.missing, ", "));
    }
    return registration;
}

InstallPiecePlans plan_project_constants(const AddonFileSource& install) {
    constexpr std::string_view kName = "Blizzard_ProjectConstants";
    InstallPiecePlans pieces;
    if (std::optional<AddonLoadPlan> plan = plan_blizzard_addon(install, kName, false)) {
        pieces.plans.push_back(std::move(*plan));
    } else {
        pieces.notice = fmt::format("The install has no {}; the WOW_PROJECT_* constants aren't defined.", kName);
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

    std::string install_path = "Interface\\AddOns\\" + std::string(kSecureTemplatesFile);
    std::replace(install_path.begin(), install_path.end(), '/', '\\');
    if (std::optional<std::string> text = install.read_text(install_path)) {
        auto root = parse_xml_document(*text, kSecureTemplatesFile);
        if (root) {
            AddonLoadPlan plan;
            plan.addon = "Blizzard_FrameXML";
            plan.origin = AddonOrigin::Blizzard;
            plan.steps.push_back(LoadStep::xml(std::string(kSecureTemplatesFile), std::move(root->children)));
            pieces.plans.push_back(std::move(plan));
        } else {
            problems.push_back(std::move(root).error());
        }
    } else {
        problems.push_back(fmt::format("The install has no {}", kSecureTemplatesFile));
    }

    constexpr std::string_view kRestricted = "Blizzard_RestrictedAddOnEnvironment";
    if (std::optional<AddonLoadPlan> plan = plan_blizzard_addon(install, kRestricted, false)) {
        problems.insert(problems.end(), plan->errors.begin(), plan->errors.end());
        pieces.plans.push_back(std::move(*plan));
    } else {
        problems.push_back(fmt::format("The install has no {}", kRestricted));
    }

    if (!problems.empty()) {
        pieces.notice = fmt::format("{}; state drivers and secure handlers stay noisy stand-ins.",
                                    fmt::join(problems, "; "));
    }
    return pieces;
}

std::string blizzard_ui_error(std::string_view text) { return fmt::format("[Blizzard UI] {}", text); }

}  // namespace skv
