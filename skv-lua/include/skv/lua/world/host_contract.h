#pragma once
// The names the host and the bootstrap share. The bootstrap defines every
// global below that C++ calls or reads, and writes every field below into
// the frame tables that the frame bridge, the frame detail sync and the UI
// readers take apart; C++ names them only through these constants, and
// host_contract_test checks each against a World whose bootstrap ran.

#include <array>

namespace skv::lua {

namespace bootstrap_global {

// Functions the host calls.
inline constexpr const char* kApplyDocumentedStubs = "__SKV_ApplyDocumentedStubs";
inline constexpr const char* kApplyInspectorEdit = "__SKV_ApplyInspectorEdit";
inline constexpr const char* kChatNotice = "__SKV_ChatNotice";
inline constexpr const char* kDispatchSlashCommand = "__SKV_DispatchSlashCommand";
inline constexpr const char* kEditBoxMouseSelect = "__SKV_EditBoxMouseSelect";
inline constexpr const char* kEditModeActive = "__SKV_EditModeActive";
inline constexpr const char* kEditModeSystems = "__SKV_EditModeSystems";
inline constexpr const char* kFireChatEvent = "__SKV_FireChatEvent";
inline constexpr const char* kFireChatSettingsEvents = "__SKV_FireChatSettingsEvents";
inline constexpr const char* kFireEvent = "__SKV_FireEvent";
inline constexpr const char* kFireScript = "__SKV_FireScript";
inline constexpr const char* kFormatValue = "__SKV_FormatValue";
inline constexpr const char* kFrameDetailSyncSet = "__SKV_FrameDetailSyncSet";
inline constexpr const char* kFrameIdsMatching = "__SKV_FrameIdsMatching";
inline constexpr const char* kFramesOfLoad = "__SKV_FramesOfLoad";
inline constexpr const char* kHyperlinkInput = "__SKV_HyperlinkInput";
inline constexpr const char* kInstallCharacterCalls = "__SKV_InstallCharacterCalls";
inline constexpr const char* kInstallErrorFramePredicate = "__SKV_InstallErrorFramePredicate";
inline constexpr const char* kKeyInput = "__SKV_KeyInput";
inline constexpr const char* kKeyboardFocusState = "__SKV_KeyboardFocusState";
inline constexpr const char* kLayOutMessageFrames = "__SKV_LayOutMessageFrames";
inline constexpr const char* kListBindings = "__SKV_ListBindings";
inline constexpr const char* kLoadXml = "__SKV_LoadXml";
inline constexpr const char* kMarkAddOnLoaded = "__SKV_MarkAddOnLoaded";
inline constexpr const char* kMouseInput = "__SKV_MouseInput";
inline constexpr const char* kMoveMovingFrames = "__SKV_MoveMovingFrames";
inline constexpr const char* kNoteModule = "__SKV_NoteModule";
inline constexpr const char* kPlacementOf = "__SKV_PlacementOf";
inline constexpr const char* kPressKey = "__SKV_PressKey";
inline constexpr const char* kProtectStringMetatable = "__SKV_ProtectStringMetatable";
inline constexpr const char* kReceiveAddonMessage = "__SKV_ReceiveAddonMessage";
inline constexpr const char* kRegisterAddOnMeta = "__SKV_RegisterAddOnMeta";
inline constexpr const char* kRegisterNineSliceTemplates = "__SKV_RegisterNineSliceTemplates";
inline constexpr const char* kResetWidgetStubCache = "__SKV_ResetWidgetStubCache";
inline constexpr const char* kScheduledWork = "__SKV_ScheduledWork";
inline constexpr const char* kSetAddOnInterface = "__SKV_SetAddOnInterface";
inline constexpr const char* kSetEditModeBarEnabled = "__SKV_SetEditModeBarEnabled";
inline constexpr const char* kSetEditModeSystemSetting = "__SKV_SetEditModeSystemSetting";
inline constexpr const char* kSetLookingForGroupUIAvailable = "__SKV_SetLookingForGroupUIAvailable";
inline constexpr const char* kSetModifiers = "__SKV_SetModifiers";
inline constexpr const char* kTickSimulation = "__SKV_TickSimulation";
inline constexpr const char* kToggleEditMode = "__SKV_ToggleEditMode";
inline constexpr const char* kVisibleSyncSet = "__SKV_VisibleSyncSet";
inline constexpr const char* kWidgetInput = "__SKV_WidgetInput";
inline constexpr const char* kWidgetSnapshot = "__SKV_WidgetSnapshot";
inline constexpr std::array kFunctions = {
    kApplyDocumentedStubs, kApplyInspectorEdit, kChatNotice, kDispatchSlashCommand, kEditBoxMouseSelect,
    kEditModeActive, kEditModeSystems, kFireChatEvent, kFireChatSettingsEvents, kFireEvent, kFireScript,
    kFormatValue, kFrameDetailSyncSet, kFrameIdsMatching, kFramesOfLoad, kHyperlinkInput, kInstallCharacterCalls,
    kInstallErrorFramePredicate, kKeyInput, kKeyboardFocusState, kLayOutMessageFrames, kListBindings, kLoadXml,
    kMarkAddOnLoaded, kMouseInput, kMoveMovingFrames, kNoteModule, kPlacementOf, kPressKey, kProtectStringMetatable,
    kReceiveAddonMessage, kRegisterAddOnMeta, kRegisterNineSliceTemplates, kResetWidgetStubCache, kScheduledWork,
    kSetAddOnInterface, kSetEditModeBarEnabled, kSetEditModeSystemSetting, kSetLookingForGroupUIAvailable,
    kSetModifiers, kTickSimulation, kToggleEditMode, kVisibleSyncSet, kWidgetInput, kWidgetSnapshot
};

// Tables the bootstrap makes at start and the host reads or fills.
inline constexpr const char* kAddonCpuMs = "__SKV_ADDON_CPU_MS";
inline constexpr const char* kAddonEnableChanges = "__SKV_ADDON_ENABLE_CHANGES";
inline constexpr const char* kAddonMemKb = "__SKV_ADDON_MEM_KB";
// Frame tables whose read fields the bootstrap wrote since the host last
// read them, as keys; the visible sync reads and removes them.
inline constexpr const char* kChangedFrames = "__SKV_CHANGED_FRAMES";
inline constexpr const char* kEventCpuCalls = "__SKV_EVENT_CPU_CALLS";
inline constexpr const char* kEventCpuMs = "__SKV_EVENT_CPU_MS";
inline constexpr const char* kFrames = "__SKV_FRAMES";
inline constexpr const char* kFramesById = "__SKV_FRAMES_BY_ID";
// Its `count` grows at every change of the frame tree (a new child,
// SetParent, a root made or unmade): the visible sync walks again then.
inline constexpr const char* kFrameTreeMoves = "__SKV_FRAME_TREE_MOVES";
// Its `count` grows at every change of an object's own shown flag.
inline constexpr const char* kFrameShownMoves = "__SKV_FRAME_SHOWN_MOVES";
inline constexpr const char* kSettingsCategories = "__SKV_SETTINGS_CATEGORIES";
inline constexpr const char* kWorldState = "__SKV_WORLD_STATE";
inline constexpr std::array kTables = {
    kAddonCpuMs, kAddonEnableChanges, kAddonMemKb, kChangedFrames, kEventCpuCalls, kEventCpuMs, kFrames, kFramesById,
    kFrameTreeMoves, kFrameShownMoves, kSettingsCategories, kWorldState
};

// Values the host sets before or around Lua code (nil in between, or
// before the bootstrap runs). C_SKV.AdvanceTime sets and clears its own
// flag; the host clears it after a script that was stopped inside an
// advance (LuaVm::set_stop_reset).
inline constexpr const char* kAdvancingTime = "__SKV_ADVANCING_TIME";
inline constexpr const char* kBlizzardUi = "__SKV_BLIZZARD_UI";
inline constexpr const char* kClientFlavor = "__SKV_CLIENT_FLAVOR";
inline constexpr const char* kCurrentLoadingAddon = "__SKV_CURRENT_LOADING_ADDON";
inline constexpr const char* kRunningTest = "__SKV_RUNNING_TEST";
inline constexpr const char* kTestWorld = "__SKV_TEST_WORLD";
inline constexpr std::array kHostSet = {
    kAdvancingTime, kBlizzardUi, kClientFlavor, kCurrentLoadingAddon, kRunningTest, kTestWorld
};

// Values Lua code sets on request and the host takes (nil until then).
inline constexpr const char* kActiveSettingsCategory = "__SKV_ACTIVE_SETTINGS_CATEGORY";
inline constexpr const char* kAuctionHouseCloseRequested = "__SKV_AUCTION_HOUSE_CLOSE_REQUESTED";
inline constexpr const char* kMailboxCloseRequested = "__SKV_MAILBOX_CLOSE_REQUESTED";
inline constexpr const char* kTargetRequest = "__SKV_TARGET_REQUEST";
inline constexpr std::array kSetOnRequest = {
    kActiveSettingsCategory, kAuctionHouseCloseRequested, kMailboxCloseRequested, kTargetRequest
};

}  // namespace bootstrap_global

// Fields of a frame table (a frame, region or texture of __SKV_FRAMES).
namespace frame_field {

inline constexpr const char* kAddon = "_addon";
inline constexpr const char* kAlpha = "_alpha";
inline constexpr const char* kAlphaGradient = "_alphaGradient";
inline constexpr const char* kAnchorType = "_anchorType";
inline constexpr const char* kAnimAlpha = "_animAlpha";
inline constexpr const char* kAnimRadialPercent = "_animRadialPercent";
inline constexpr const char* kAnimRotation = "_animRotation";
inline constexpr const char* kAnimTexCoord = "_animTexCoord";
inline constexpr const char* kAnimTexOffset = "_animTexOffset";
inline constexpr const char* kAnimTransform = "_animTransform";
inline constexpr const char* kAnimVertexColor = "_animVertexColor";
inline constexpr const char* kAtlas = "_atlas";
inline constexpr const char* kBackdropApplied = "_backdropApplied";
inline constexpr const char* kBackdropBorderColor = "_backdropBorderColor";
inline constexpr const char* kBackdropColor = "_backdropColor";
inline constexpr const char* kBlendMode = "_blendMode";
inline constexpr const char* kClamped = "_clamped";
inline constexpr const char* kClampInsets = "_clampInsets";
inline constexpr const char* kClipsChildren = "_clipsChildren";
inline constexpr const char* kCollapsesLayout = "_collapsesLayout";
inline constexpr const char* kColor = "_color";
inline constexpr const char* kColorTexture = "_colorTexture";
inline constexpr const char* kCreationIndex = "_creationIndex";
inline constexpr const char* kDagId = "_dagId";
inline constexpr const char* kDesaturated = "_desaturated";
inline constexpr const char* kDesaturation = "_desaturation";
inline constexpr const char* kDrawLayer = "_drawLayer";
inline constexpr const char* kEvents = "_events";
inline constexpr const char* kFont = "_font";
inline constexpr const char* kGradient = "_gradient";
inline constexpr const char* kHeight = "_height";
inline constexpr const char* kHighlightLocked = "_highlightLocked";
inline constexpr const char* kHitInsets = "_hitInsets";
inline constexpr const char* kHorizTile = "_horizTile";
inline constexpr const char* kHyperlinksEnabled = "_hyperlinksEnabled";
inline constexpr const char* kIgnoreParentAlpha = "_ignoreParentAlpha";
inline constexpr const char* kIgnoreParentScale = "_ignoreParentScale";
inline constexpr const char* kIsScrollBox = "_isScrollBox";
inline constexpr const char* kJustifyH = "_justifyH";
inline constexpr const char* kJustifyV = "_justifyV";
inline constexpr const char* kLevel = "_level";
inline constexpr const char* kLineEnd = "_lineEnd";
inline constexpr const char* kLineStart = "_lineStart";
inline constexpr const char* kMasks = "_masks";
inline constexpr const char* kMaxLines = "_maxLines";
inline constexpr const char* kMouseEnabled = "_mouseEnabled";
inline constexpr const char* kMouseWheelEnabled = "_mouseWheelEnabled";
inline constexpr const char* kName = "_name";
inline constexpr const char* kNineSliceLayout = "_nineSliceLayout";
inline constexpr const char* kOwner = "_owner";
inline constexpr const char* kParent = "_parent";
inline constexpr const char* kPoints = "_points";
inline constexpr const char* kPropagateHyperlinksToParent = "_propagateHyperlinksToParent";
inline constexpr const char* kPropagateMouseClicks = "_propagateMouseClicks";
inline constexpr const char* kPropagateMouseMotion = "_propagateMouseMotion";
inline constexpr const char* kRadialProgressBar = "_radialProgressBar";
inline constexpr const char* kRotation = "_rotation";
inline constexpr const char* kRotationPivot = "_rotationPivot";
inline constexpr const char* kSbMax = "_sbMax";
inline constexpr const char* kSbMin = "_sbMin";
inline constexpr const char* kSbVal = "_sbVal";
inline constexpr const char* kScale = "_scale";
inline constexpr const char* kScripts = "_scripts";
inline constexpr const char* kScrollFrame = "_scrollFrame";
inline constexpr const char* kShadowColor = "_shadowColor";
inline constexpr const char* kShadowOffset = "_shadowOffset";
inline constexpr const char* kShown = "_shown";
inline constexpr const char* kSource = "_source";
inline constexpr const char* kSpacing = "_spacing";
inline constexpr const char* kStatusBar = "_statusBar";
inline constexpr const char* kStrata = "_strata";
inline constexpr const char* kSubLevel = "_subLevel";
inline constexpr const char* kTexCoord = "_texCoord";
inline constexpr const char* kTexQuad = "_texQuad";
inline constexpr const char* kText = "_text";
inline constexpr const char* kTextInsets = "_textInsets";
inline constexpr const char* kTextScale = "_textScale";
inline constexpr const char* kTexture = "_texture";
inline constexpr const char* kThumbOf = "_thumbOf";
inline constexpr const char* kTtLines = "_ttLines";
inline constexpr const char* kTtPadding = "_ttPadding";
inline constexpr const char* kType = "_type";
inline constexpr const char* kVertTile = "_vertTile";
inline constexpr const char* kWidth = "_width";
inline constexpr const char* kWordWrap = "_wordWrap";
inline constexpr const char* kWrapH = "_wrapH";
inline constexpr const char* kWrapV = "_wrapV";

inline constexpr std::array kAll = {
    kAddon, kAlpha, kAlphaGradient, kAnchorType, kAnimAlpha, kAnimRadialPercent, kAnimRotation, kAnimTexCoord,
    kAnimTexOffset, kAnimTransform, kAnimVertexColor, kAtlas, kBackdropApplied, kBackdropBorderColor,
    kBackdropColor, kBlendMode, kClamped, kClampInsets, kClipsChildren, kCollapsesLayout, kColor, kColorTexture,
    kCreationIndex, kDagId, kDesaturated, kDesaturation, kDrawLayer, kEvents, kFont, kGradient, kHeight,
    kHighlightLocked, kHitInsets, kHorizTile, kHyperlinksEnabled, kIgnoreParentAlpha, kIgnoreParentScale,
    kIsScrollBox, kJustifyH, kJustifyV, kLevel, kLineEnd, kLineStart, kMasks, kMaxLines, kMouseEnabled,
    kMouseWheelEnabled, kName, kNineSliceLayout, kOwner, kParent, kPoints, kPropagateHyperlinksToParent,
    kPropagateMouseClicks, kPropagateMouseMotion, kRadialProgressBar, kRotation, kRotationPivot, kSbMax, kSbMin,
    kSbVal, kScale, kScripts, kScrollFrame, kShadowColor, kShadowOffset, kShown, kSource, kSpacing, kStatusBar,
    kStrata, kSubLevel, kTexCoord, kTexQuad, kText, kTextInsets, kTextScale, kTexture, kThumbOf, kTtLines,
    kTtPadding, kType, kVertTile, kWidth, kWordWrap, kWrapH, kWrapV
};

}  // namespace frame_field

}  // namespace skv::lua
