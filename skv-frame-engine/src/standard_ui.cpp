/*
 * Builds the starting frame stores. A fixed table of descriptions is turned row by row into frame
 * records and put into a store, with UIParent as the parentless root and the parent of the rest.
 * The full store lists its records' names as built-in frames; the reset store copies just the root
 * out of a full one, so both take the root's size and layer from one place.
 */
#include "skv/frame_engine/standard_ui.h"

#include <optional>
#include <string>
#include <vector>

namespace skv {

namespace {

struct StandardFrame {
    const char* name;
    FrameType type;
    FrameStrata strata;
    std::uint32_t level;
    float width;
    float height;
    std::optional<Anchor> anchor;
    bool shown;
    std::vector<std::string> events;
    std::vector<std::string> scripts;
    const char* source;
};

Anchor anchor_to(AnchorPoint point, const char* relative_to, AnchorPoint relative_point, float x, float y) {
    return Anchor{point, relative_to, relative_point, x, y};
}

std::vector<StandardFrame> standard_frames() {
    using P = AnchorPoint;
    // The parent is not stated here, since anchor and parent are separate: TargetFrame hangs on
    // PlayerFrame's right edge yet is a child of UIParent. With PlayerFrame starting 16 from the
    // left and 210 wide, TargetFrame starts at 16 + 210 + 16 = 242.
    return {
        {"UIParent", FrameType::Frame, FrameStrata::World, 0, 1920, 1080, std::nullopt, true,
         {"VARIABLES_LOADED", "PLAYER_LOGIN"}, {"OnEvent", "OnUpdate"}, "Engine"},
        {"PlayerFrame", FrameType::Button, FrameStrata::Medium, 1, 210, 92,
         anchor_to(P::TopLeft, "UIParent", P::TopLeft, 16, -16), true,
         {"UNIT_HEALTH", "UNIT_POWER_UPDATE", "UNIT_AURA"}, {"OnEvent", "OnClick"},
         "Blizzard_UnitFrame/PlayerFrame.xml:14"},
        {"TargetFrame", FrameType::Button, FrameStrata::Medium, 2, 224, 92,
         anchor_to(P::Left, "PlayerFrame", P::Right, 16, 0), true,
         {"PLAYER_TARGET_CHANGED", "UNIT_HEALTH", "INSTANCE_ENCOUNTER_ENGAGE_UNIT"}, {"OnEvent", "OnClick"},
         "Blizzard_UnitFrame/TargetFrame.xml:20"},
        {"MinimapCluster", FrameType::Minimap, FrameStrata::Low, 1, 140, 140,
         anchor_to(P::TopRight, "UIParent", P::TopRight, -16, -16), true,
         {"ZONE_CHANGED_NEW_AREA", "UPDATE_PENDING_MAIL"}, {"OnEvent"}, "Blizzard_Minimap/Minimap.xml:8"},
        {"GroupLootFrame1", FrameType::Frame, FrameStrata::Dialog, 25, 260, 136,
         anchor_to(P::Bottom, "UIParent", P::Bottom, 0, 220), false, {"START_LOOT_ROLL", "CANCEL_LOOT_ROLL"},
         {"OnEvent", "OnUpdate"}, "Blizzard_GroupLoot/GroupLootFrame.xml:10"},
        {"ChatFrame1", FrameType::ScrollingMessageFrame, FrameStrata::Low, 5, 440, 165,
         anchor_to(P::BottomLeft, "UIParent", P::BottomLeft, 16, 16), true,
         {"CHAT_MSG_SAY", "CHAT_MSG_GUILD", "CHAT_MSG_WHISPER", "CHAT_MSG_LOOT"}, {"OnEvent", "OnHyperlinkClick"},
         "Blizzard_ChatFrame/ChatFrame.xml:45"},
    };
}

}  // namespace

FrameLayoutDag bootstrap_standard_ui() {
    FrameLayoutDag store;
    store.selected = "UIParent";
    // The temporary table lives until the loop ends, and the reference is not const so that the
    // event and script lists can be moved out of each row.
    for (StandardFrame& frame : standard_frames()) {
        const bool root = std::string_view(frame.name) == "UIParent";
        FrameRecord record = new_frame_record(frame.name, frame.type,
                                              root ? std::nullopt : std::optional<std::string>("UIParent"));
        record.strata = frame.strata;
        record.level = frame.level;
        record.width = frame.width;
        record.height = frame.height;
        record.shown = frame.shown;
        record.events = std::move(frame.events);
        record.scripts = std::move(frame.scripts);
        record.source = frame.source;
        record.scale = 1.0f;
        if (frame.anchor) record.anchors.push_back(*frame.anchor);
        store.upsert(std::move(record));
    }
    // Runs after the last upsert so that the list covers every row of the table.
    for (const auto& [name, record] : store.frames()) store.builtin_frames.push_back(name);
    return store;
}

FrameLayoutDag reset_standard_ui_frames() {
    FrameLayoutDag full = bootstrap_standard_ui();
    FrameLayoutDag store;
    store.selected = full.selected;
    // A copy, so clearing its lists leaves the full store as it was. The lookup finds a record
    // because the table contains UIParent.
    FrameRecord root = *full.find("UIParent");
    root.events.clear();
    root.scripts.clear();
    root.source = "Engine";
    store.upsert(std::move(root));
    store.builtin_frames = {"UIParent"};
    return store;
}

}  // namespace skv
