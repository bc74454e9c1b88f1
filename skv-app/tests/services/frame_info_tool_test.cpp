#include "skv/app/agent_tools/frame_info_tool.h"

#include <gtest/gtest.h>


#include <cmath>
#include <limits>

#include "skv/app/agent_tools/tool_results.h"
#include "skv/core/display_settings.h"
#include "skv/core/json_text_reader.h"
#include "skv/frame_engine/standard_ui.h"
#include "skv/lua/vm/lua_calls.h"
#include "skv/lua/world/bootstrap.h"
#include "skv/lua/world/world.h"

namespace skv {
namespace {

JsonValue json(std::string_view text) { return parse_json_text(text).value(); }

constexpr std::string_view kNoRect = "No rect: it has no anchors, or they don't resolve (the dev log names a bad anchor).";

void run_lua(lua::World& world, const std::string& code) {
    auto ran = lua::run_lua_text(world.vm(), code, "=AddonFile.lua");
    ASSERT_TRUE(ran) << ran.error().text();
}

// The world with the real bootstrap, the store a load starts from, and a
// 1920 x 1080 display at UI scale 1 (a screen of 1365.33 x 768 UI units).
class FrameInfo : public ::testing::Test {
protected:
    lua::World world{std::string(lua::bootstrap_source())};
    FrameLayoutDag store = bootstrap_standard_ui();

    FrameInfo() { world.set_display_metrics({1920, 1080, 1.0f}); }

    JsonValue ask(std::string_view name, std::uint64_t limit = 50) {
        auto answer = frame_info_answer(world, store, name, limit);
        EXPECT_TRUE(answer) << name << ": " << answer.error();
        return answer ? *answer : JsonValue();
    }
    void lua(const std::string& code) { run_lua(world, code); }
};

const JsonValue& key(const JsonValue& object, std::string_view name) {
    static const JsonValue kMissing("<missing>");
    const JsonValue* found = object.as_object().find(name);
    return found ? *found : kMissing;
}

std::vector<std::string> keys_of(const JsonValue& object) {
    std::vector<std::string> keys;
    for (const JsonMember& member : object.as_object()) keys.push_back(member.key);
    return keys;
}

TEST_F(FrameInfo, DescribesAFrameThatLuaKnows) {
    lua("__SKV_CURRENT_LOADING_ADDON = 'MyAddon'\n"
        "local f = CreateFrame('Frame', 'MyPanel', UIParent)\n"
        "f:SetSize(100, 50)\n"
        "f:SetPoint('BOTTOMLEFT', UIParent, 'BOTTOMLEFT', 10, 20)\n"
        "f:SetFrameStrata('HIGH') f:SetFrameLevel(7) f:SetAlpha(0.5)\n"
        "f:RegisterEvent('PLAYER_LOGIN') f:SetScript('OnShow', function() end)\n"
        "local t = f:CreateTexture('MyPanelBg') t:SetAllPoints() t:SetAlpha(0.5) t:SetColorTexture(1, 0.5, 0, 0.25)\n"
        "local s = f:CreateFontString('MyPanelLabel') s:SetPoint('TOP') s:SetText('Hello')\n"
        "__SKV_CURRENT_LOADING_ADDON = nil\n");
    const JsonValue panel = ask("MyPanel");
    EXPECT_EQ(keys_of(panel), (std::vector<std::string>{"addon", "alpha", "anchors", "children", "created_at",
                                                         "events", "id", "level", "parent", "rect", "scale", "scripts",
                                                         "shown", "size", "strata", "type", "visible"}));
    JsonValue fixed = panel;
    fixed.as_object().set("created_at", "?");
    EXPECT_EQ(fixed, json(R"j({
        "addon": "MyAddon", "alpha": 0.5, "anchors": ["BOTTOMLEFT -> UIParent:BOTTOMLEFT (10, 20)"],
        "children": [{"id": "MyPanelBg", "shown": true, "type": "Texture"},
                     {"id": "MyPanelLabel", "shown": true, "type": "FontString"}],
        "created_at": "?", "events": ["PLAYER_LOGIN"], "id": "MyPanel", "level": 7, "parent": "UIParent",
        "rect": {"bottom": 20.0, "effective_scale": 1.0, "height": 50.0, "left": 10.0, "width": 100.0},
        "scale": 1.0, "scripts": ["OnShow"], "shown": true, "size": [100.0, 50.0], "strata": "HIGH",
        "type": "Frame", "visible": true})j"));
    ASSERT_TRUE(key(panel, "created_at").is_string());
    EXPECT_NE(key(panel, "created_at").as_string().find("AddonFile.lua"), std::string::npos);

    const JsonValue texture = ask("MyPanelBg");
    EXPECT_EQ(key(texture, "texture"), JsonValue("ColorTexture: (1.00, 0.50, 0.00, 0.25)"));
    EXPECT_EQ(key(texture, "alpha"), JsonValue(0.25));
    EXPECT_EQ(key(texture, "rect"), key(panel, "rect"));
    EXPECT_FALSE(texture.as_object().contains("text"));
    const JsonValue label = ask("MyPanelLabel");
    EXPECT_EQ(key(label, "text"), JsonValue("Hello"));
    EXPECT_FALSE(label.as_object().contains("texture"));
}

TEST_F(FrameInfo, WritesFloatsAsTheirExactDoubles) {
    lua("local f = CreateFrame('Frame', 'Tiny', UIParent) f:SetScale(0.1) f:SetSize(33.3, 10) f:SetPoint('CENTER')");
    const JsonValue tiny = ask("Tiny");
    EXPECT_EQ(key(tiny, "scale"), JsonValue(0.10000000149011612));
    EXPECT_EQ(key(tiny, "size"), json("[33.29999923706055, 10.0]"));
    EXPECT_NE(pretty_json_text(tiny).find("\"scale\": 0.10000000149011612"), std::string::npos);
    EXPECT_EQ(key(key(tiny, "rect"), "effective_scale"), JsonValue(static_cast<double>(0.1f)));
}

TEST_F(FrameInfo, GivesNoRectToFramesWhoseAnchorsDoNotResolve) {
    lua("local loose = CreateFrame('Frame', 'Loose', UIParent) loose:SetSize(10, 10)\n"
        "CreateFrame('Frame', 'Lost', UIParent):SetPoint('CENTER', 'NoSuchFrame', 'CENTER')\n"
        "local selfish = CreateFrame('Frame', 'Selfish', UIParent) selfish:SetPoint('CENTER', selfish, 'CENTER')\n"
        "local a, b = CreateFrame('Frame', 'CycleA', UIParent), CreateFrame('Frame', 'CycleB', UIParent)\n"
        "a:SetPoint('TOP', b, 'BOTTOM') b:SetPoint('TOP', a, 'BOTTOM')\n");
    for (const char* id : {"Loose", "Lost", "Selfish", "CycleA"}) {
        const JsonValue frame = ask(id);
        EXPECT_EQ(key(frame, "rect"), JsonValue()) << id;
        EXPECT_EQ(key(frame, "rect_note"), JsonValue(kNoRect)) << id;
        EXPECT_EQ(keys_of(frame).size(), 18u) << id;
        EXPECT_EQ(key(frame, "id"), JsonValue(id));
    }
    EXPECT_EQ(key(ask("Lost"), "anchors"), json(R"j(["CENTER -> NoSuchFrame:CENTER (0, 0)"])j"));
}

TEST_F(FrameInfo, CarriesAtMostAHundredChildren) {
    lua("local many = CreateFrame('Frame', 'Many', UIParent)\n"
        "for i = 1, 250 do CreateFrame('Frame', nil, many) end\n"
        "local hundred = CreateFrame('Frame', 'Hundred', UIParent)\n"
        "for i = 1, 100 do CreateFrame('Frame', string.format('Hundred%03d', i), hundred) end\n");
    const JsonValue many = ask("Many");
    const JsonArray& children = key(many, "children").as_array();
    ASSERT_EQ(children.size(), 100u);
    EXPECT_EQ(key(many, "more_children"), JsonValue(std::uint64_t{150}));
    for (std::size_t i = 1; i < children.size(); ++i) {
        EXPECT_LT(key(children[i - 1], "id").as_string(), key(children[i], "id").as_string());
    }
    EXPECT_EQ(key(children[0], "id").as_string().rfind("Many.", 0), 0u);

    const JsonValue hundred = ask("Hundred");
    EXPECT_EQ(key(hundred, "children").as_array().size(), 100u);
    EXPECT_FALSE(hundred.as_object().contains("more_children"));
    EXPECT_EQ(key(key(hundred, "children").as_array()[99], "id"), JsonValue("Hundred100"));
}

TEST_F(FrameInfo, DescribesTheOneIdEqualToTheNameInAnyCaseOtherwiseLists) {
    lua("CreateFrame('Frame', 'BigBar', UIParent) CreateFrame('Frame', 'BigBarButton', UIParent)\n"
        "CreateFrame('Frame', 'Twin', UIParent) CreateFrame('Frame', 'TWIN', UIParent)\n");
    EXPECT_EQ(key(ask("bigbar"), "id"), JsonValue("BigBar"));
    EXPECT_EQ(key(ask("BigBar"), "id"), JsonValue("BigBar"));
    // An engine frame found by folding case.
    EXPECT_EQ(key(ask("uiparent"), "id"), JsonValue("UIParent"));
    const JsonValue twins = ask("twin");
    EXPECT_EQ(twins, json(R"({"found": 2, "frames": [
        {"addon": null, "id": "TWIN", "shown": true, "type": "Frame"},
        {"addon": null, "id": "Twin", "shown": true, "type": "Frame"}],
        "note": "Ask with a full id for its details."})"));
}

TEST_F(FrameInfo, ListsAddonsFramesFirstAndRefreshesOnlyTheListedOnes) {
    lua("__SKV_CURRENT_LOADING_ADDON = 'MyAddon'\n"
        "CreateFrame('Frame', 'Qxalpha', UIParent) CreateFrame('Button', 'QxZeta', UIParent):Hide()\n"
        "__SKV_CURRENT_LOADING_ADDON = 'Blizzard_Foo'\n"
        "CreateFrame('Frame', 'QxAlpha', UIParent)\n"
        "__SKV_CURRENT_LOADING_ADDON = nil\n"
        "CreateFrame('Frame', 'QxBeta', UIParent)\n"
        // An id that Lua still lists but no longer holds.
        "local matching = __SKV_FrameIdsMatching\n"
        "function __SKV_FrameIdsMatching(text) local found = matching(text) found[#found + 1] = { 'QxGhost' } "
        "return found end\n");
    EXPECT_EQ(ask("qx"), json(R"({"found": 5, "frames": [
        {"addon": "MyAddon", "id": "QxZeta", "shown": false, "type": "Button"},
        {"addon": "MyAddon", "id": "Qxalpha", "shown": true, "type": "Frame"},
        {"addon": "Blizzard_Foo", "id": "QxAlpha", "shown": true, "type": "Frame"},
        {"addon": null, "id": "QxBeta", "shown": true, "type": "Frame"},
        {"addon": null, "id": "QxGhost", "shown": null, "type": null}],
        "note": "Ask with a full id for its details."})"));

    FrameLayoutDag fresh = bootstrap_standard_ui();
    std::swap(store, fresh);
    const JsonValue two = ask("QX", 2);
    EXPECT_EQ(key(two, "found"), JsonValue(std::uint64_t{5}));
    EXPECT_EQ(key(two, "frames").as_array().size(), 2u);
    EXPECT_EQ(key(two, "note"),
              JsonValue("The first 2 of 5 frames; ask with more of the id, or a full one for its details."));
    EXPECT_NE(store.find("QxZeta"), nullptr);
    EXPECT_EQ(store.find("QxAlpha"), nullptr);
    EXPECT_EQ(store.find("QxBeta"), nullptr);
}

TEST_F(FrameInfo, NotesHowManyMatchedBeyondTheLimit) {
    lua("for i = 1, 120 do CreateFrame('Frame', 'Zqrow' .. i, UIParent) end");
    struct Case {
        std::string name;
        std::uint64_t limit;
        std::uint64_t found;
        std::size_t listed;
        std::string note;
    };
    const Case cases[] = {
        {"zqrow", 50, 120, 50, "The first 50 of 120 frames; ask with more of the id, or a full one for its details."},
        {"zqrow", 1, 120, 1, "The first 1 of 120 frames; ask with more of the id, or a full one for its details."},
        {"zqrow", 500, 120, 120, "Ask with a full id for its details."},
        // Zqrow1, Zqrow10 to Zqrow19 and Zqrow100 to Zqrow120; no id is "qrow1" itself.
        {"qrow1", 32, 32, 32, "Ask with a full id for its details."},
        {"nothing here", 50, 0, 0, "No frame's id contains that. An anonymous frame's id is `<parent>.<Type><n>`."},
    };
    for (const Case& c : cases) {
        const JsonValue listing = ask(c.name, c.limit);
        EXPECT_EQ(key(listing, "found"), JsonValue(c.found)) << c.name << " " << c.limit;
        EXPECT_EQ(key(listing, "frames").as_array().size(), c.listed) << c.name << " " << c.limit;
        EXPECT_EQ(key(listing, "note"), JsonValue(c.note)) << c.name << " " << c.limit;
    }
}

// UIParent:GetParent() is nil: the root names no parent, while a frame made
// without one still hangs from UIParent.
TEST_F(FrameInfo, UIParentNamesNoParent) {
    lua("CreateFrame('Frame', 'Parentless')");
    EXPECT_EQ(key(ask("UIParent"), "parent"), JsonValue());
    EXPECT_EQ(key(ask("Parentless"), "parent"), JsonValue("UIParent"));
}

TEST_F(FrameInfo, FailsWhenTheFoundFrameHasNoRecord) {
    lua("function __SKV_FrameDetailSyncSet(id) return {}, {} end");
    auto answer = frame_info_answer(world, store, "NotCopied", 50);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "`NotCopied` has no frame in the layout yet: reload, then ask again");
}

// Without the Lua side's queries the store's own frames are still described.
TEST(FrameInfoStoreOnly, DescribesTheEngineFramesFromTheStore) {
    lua::World world{std::string()};
    FrameLayoutDag store = bootstrap_standard_ui();
    store.find("UIParent")->source.clear();
    world.set_display_metrics({1920, 1080, 1.0f});
    auto answer = frame_info_answer(world, store, "UIParent", 50);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(key(*answer, "rect"),
              json(R"({"bottom": 0.0, "effective_scale": 1.0, "height": 768.0, "left": 0.0,
                       "width": 1365.3333740234375})"));
    EXPECT_EQ(key(*answer, "parent"), JsonValue());
    EXPECT_EQ(key(*answer, "addon"), JsonValue());
    EXPECT_EQ(key(*answer, "created_at"), JsonValue());
    EXPECT_EQ(key(*answer, "children"), json(R"([
        {"id": "ChatFrame1", "shown": true, "type": "ScrollingMessageFrame"},
        {"id": "GroupLootFrame1", "shown": false, "type": "Frame"},
        {"id": "MinimapCluster", "shown": true, "type": "Minimap"},
        {"id": "PlayerFrame", "shown": true, "type": "Button"},
        {"id": "TargetFrame", "shown": true, "type": "Button"}])"));

    // A record the store holds but did not make itself is no engine frame:
    // asked for, it is only found by the search, which finds nothing.
    FrameRecord other = new_frame_record("Copied", FrameType::Frame, std::string("UIParent"));
    store.upsert(other);
    auto copied = frame_info_answer(world, store, "Copied", 50);
    ASSERT_TRUE(copied);
    EXPECT_EQ(key(*copied, "found"), JsonValue(std::uint64_t{0}));
    auto listing = frame_info_answer(world, store, "frame", 50);
    ASSERT_TRUE(listing);
    EXPECT_EQ(key(*listing, "frames"), json(R"([
        {"addon": null, "id": "ChatFrame1", "shown": true, "type": "ScrollingMessageFrame"},
        {"addon": null, "id": "GroupLootFrame1", "shown": false, "type": "Frame"},
        {"addon": null, "id": "PlayerFrame", "shown": true, "type": "Button"},
        {"addon": null, "id": "TargetFrame", "shown": true, "type": "Button"}])"));
}

TEST(FrameInfoStoreOnly, SizesTheScreenFromTheDisplay) {
    struct Case {
        DisplaySettings display;
        double width;
        double height;
    };
    const Case cases[] = {
        {{1920, 1080, 1.0f}, 1365.3333740234375, 768.0},
        // A scale of 0 counts as 0.01.
        {{1920, 1080, 0.0f}, static_cast<double>(static_cast<float>(1920.0 / 1080.0 * 76800.0)), 76800.0},
        {{1920, 1080, std::numeric_limits<float>::quiet_NaN()},
         static_cast<double>(static_cast<float>(1920.0 / 1080.0 * 76800.0)), 76800.0},
        // A pixel height of 0 counts as 1.
        {{1920, 0, 1.0f}, 1920.0 * 768.0, 768.0},
        {{2560, 1440, 0.5f}, 2730.666748046875, 1536.0},
    };
    for (const Case& c : cases) {
        lua::World world{std::string()};
        FrameLayoutDag store = reset_standard_ui_frames();
        world.set_display_metrics(c.display);
        auto answer = frame_info_answer(world, store, "UIParent", 50);
        ASSERT_TRUE(answer) << answer.error();
        const JsonValue& rect = key(*answer, "rect");
        EXPECT_EQ(key(rect, "width"), JsonValue(c.width)) << c.display.physical_width << " " << c.display.ui_scale;
        EXPECT_EQ(key(rect, "height"), JsonValue(c.height)) << c.display.physical_width << " " << c.display.ui_scale;
        EXPECT_EQ(key(rect, "bottom"), JsonValue(0.0));
    }
}

}  // namespace
}  // namespace skv
