// The side panel's frame filter and the agent panel's frame suggestions.

#include "side_tabs/frames_tab/list_filters.h"

#include <gtest/gtest.h>

#include "skv/frame_engine/frame_store.h"

namespace skv {
namespace {

TEST(ListFilters, FrameFilterSearchesIdTypeAndParent) {
    // The tree is UIParent over Bar and TextHolder, with two textures and a font string under Bar
    // and a button under TextHolder.
    FrameLayoutDag store;
    store.upsert(new_frame_record("UIParent", FrameType::Frame, std::nullopt));
    store.upsert(new_frame_record("Bar", FrameType::Frame, "UIParent"));
    store.upsert(new_frame_record("Bar.Texture1", FrameType::Texture, "Bar"));
    store.upsert(new_frame_record("Mask", FrameType::MaskTexture, "Bar"));
    store.upsert(new_frame_record("Label", FrameType::FontString, "Bar"));
    store.upsert(new_frame_record("TextHolder", FrameType::Frame, "UIParent"));
    store.upsert(new_frame_record("Child", FrameType::Button, "TextHolder"));
    struct Case {
        std::string id;
        std::string filter;
        bool want;
    };
    // With an empty filter a frame passes, while textures, mask textures and font strings don't.
    // With "tex", Mask passes by its type, TextHolder by its ID and Child only by its parent's ID.
    // Bar fails although its child Bar.Texture1 matches, so a match isn't passed up to the parent.
    // An ID that isn't in the store never passes here.
    const std::vector<Case> cases = {
        {"Bar", "", true},      {"Bar.Texture1", "", false},   {"Mask", "", false},     {"Label", "", false},
        {"Missing", "", false}, {"Bar.Texture1", "tex", true}, {"Mask", "tex", true},   {"TextHolder", "tex", true},
        {"Child", "tex", true}, {"Bar", "tex", false},         {"Label", "font", true}, {"Child", "button", true},
        {"Label", "bar", true}, {"Missing", "bar", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frames_match_filter(store, c.id, c.filter), c.want) << c.id << " " << c.filter;
}

TEST(ListFilters, SuggestionsAreTheAddonsOwnFramesByLowerCasedId) {
    FrameRecord record = new_frame_record("MyAddonFrame", FrameType::Frame, "UIParent");
    record.addon = "MyAddon";
    // The ID is lower-cased but the query isn't, so the caller must lower it: "addonf" is found in
    // "myaddonframe", "AddonF" isn't. The addon's name is compared with its letter case.
    EXPECT_TRUE(addon_frame_matches_query("MyAddonFrame", record, "MyAddon", "addonf"));
    EXPECT_FALSE(addon_frame_matches_query("MyAddonFrame", record, "MyAddon", "AddonF"));
    EXPECT_FALSE(addon_frame_matches_query("MyAddonFrame", record, "myaddon", "addon"));
    EXPECT_FALSE(addon_frame_matches_query("MyAddonFrame", record, std::nullopt, "addon"));
    record.addon.reset();
    // A record with no addon is refused even for the empty query.
    EXPECT_FALSE(addon_frame_matches_query("MyAddonFrame", record, "MyAddon", ""));
}

}  // namespace
}  // namespace skv
