#include "skv/lua/world/world_operations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include <fmt/format.h>

#include "bootstrap_test_support.h"
#include "skv/frame_engine/frame_store.h"
#include "skv/lua/frames/frame_bridge.h"
#include "skv/lua/world/host_contract.h"
#include "skv/lua/world/simulation_tick.h"

namespace skv::lua {
namespace {

using testing::evaluate;
using testing::run_lua;

class WorldOperations : public ::testing::Test {
protected:
    World world{std::string(bootstrap_source())};
    EngineWorldState state;

    void SetUp() override {
        // PROBE notes the chunk and line it was called from.
        ASSERT_EQ(run_lua(world, "function PROBE() WHERE = select(2, pcall(error, '', 3)) end "
                                 "function STUBBED(...) __host_unimplemented_api_warn('STUBBED', 'x', "
                                 "table.concat({...}, ', '), '0, nil') end"),
                  "nil");
        world.take_pending_log_records();
    }
};

TEST_F(WorldOperations, ProbesPlaceTheCallOnTheLabelsLine) {
    struct ProbeCase {
        std::string label;
        std::string where;
    };
    for (const ProbeCase& c : std::vector<ProbeCase>{{"Mine.lua:12", "Mine.lua:12: "},
                                                     {"a:b:3", "a:b:3: "},
                                                     {"Mine.lua:0", "Mine.lua:0:1: "},
                                                     {"Mine.lua:", "Mine.lua::1: "},
                                                     {"Mine.lua:+", "Mine.lua:+:1: "},
                                                     {"Mine.lua:+2", "Mine.lua:2: "},
                                                     {"Mine.lua:18446744073709551615", "Mine.lua:18446744073709551615:1: "},
                                                     {"Mine.lua:99999999999999999999999", "Mine.lua:99999999999999999999999:1: "},
                                                     {"Mine.lua:1000001", "Mine.lua:1000001:1: "}}) {
        ASSERT_EQ(run_lua(world, "WHERE = nil"), "nil");
        probe_api_call(world, state, "PROBE", "", c.label, "t");
        EXPECT_EQ(evaluate(world, "WHERE"), c.where) << c.label;
    }
    EXPECT_LT(world.vm_memory_kb(), 100'000u);
}

TEST_F(WorldOperations, ProbesAnswerTheStubsWarningOrANoteOfTheirOwn) {
    auto stubbed = probe_api_call(world, state, "STUBBED", "1, 2", "SKV_Console", "12:00:00.000Z");
    EXPECT_EQ(stubbed.time, "12:00:00.000Z");
    EXPECT_EQ(stubbed.message, "SKV_Console called auto-stubbed STUBBED(1, 2) -> returned 0, nil");
    auto implemented = probe_api_call(world, state, "PROBE", "", "SKV_Console", "t");
    EXPECT_EQ(implemented.message, "SKV_Console called auto-stubbed PROBE()");
    EXPECT_EQ(implemented.category,
              (DevLogCategory{DevLogCategory::UnimplementedApiWarning{"PROBE", "", "nil"}}));
    EXPECT_EQ(probe_api_call(world, state, "(", ")", "x", "t").message, "x called auto-stubbed (())");
}

TEST_F(WorldOperations, TakesTheRequestsLuaLeaves) {
    ASSERT_EQ(run_lua(world, "__SKV_TARGET_REQUEST = { kind = 'member', name = 'Ann' }"), "nil");
    EXPECT_EQ(take_target_request(world), (TargetRequest{TargetMember{"Ann", ""}}));
    EXPECT_EQ(evaluate(world, "__SKV_TARGET_REQUEST"), "nil");
    // A value that isn't a table is no request, and it is taken too.
    ASSERT_EQ(run_lua(world, "__SKV_TARGET_REQUEST = 'player'"), "nil");
    EXPECT_EQ(take_target_request(world), std::nullopt);
    EXPECT_EQ(evaluate(world, "__SKV_TARGET_REQUEST"), "nil");
    EXPECT_EQ(take_target_request(world), std::nullopt);
    ASSERT_EQ(run_lua(world, "__SKV_TARGET_REQUEST = { kind = 'clear' }"), "nil");
    EXPECT_EQ(take_target_request(world), (TargetRequest{TargetClear{}}));

    ASSERT_EQ(run_lua(world, "__SKV_MAILBOX_CLOSE_REQUESTED = true __SKV_AUCTION_HOUSE_CLOSE_REQUESTED = 1"), "nil");
    EXPECT_TRUE(take_mailbox_close_request(world));
    EXPECT_FALSE(take_mailbox_close_request(world));
    EXPECT_FALSE(take_auction_house_close_request(world));
    EXPECT_EQ(evaluate(world, "__SKV_AUCTION_HOUSE_CLOSE_REQUESTED"), "1");
}

TEST_F(WorldOperations, ReadsSettingsCategoriesAndAddonFigures) {
    ASSERT_EQ(run_lua(world, "__SKV_ACTIVE_SETTINGS_CATEGORY = '' __SKV_SETTINGS_CATEGORIES = { { ID = 'word', frame = "
                             "{ _name = '' } }, 5, { ID = 7, name = 'Mine', frame = { _name = 'MineFrame' } } }"),
              "nil");
    SettingsCategoryList list = list_settings_categories(world);
    EXPECT_FALSE(list.active);
    EXPECT_EQ(list.categories, (std::vector<SettingsCategory>{{"", std::nullopt, 1}, {"Mine", "MineFrame", 7}}));

    ASSERT_EQ(run_lua(world, "function UpdateAddOnCPUUsage() end function UpdateAddOnMemoryUsage() end "
                             "function GetAddOnCPUUsage(n) return n == 'A' and 1.5 or 2 end "
                             "function GetAddOnMemoryUsage(n) if n == 'bad' then return 'x' end return 64 end"),
              "nil");
    EXPECT_EQ(read_addon_cpu_and_memory(world, "A"), (AddonUsage{1.5, 64}));
    EXPECT_EQ(read_addon_cpu_and_memory(world, "bad"), (AddonUsage{0, 0}));
    EXPECT_EQ(addon_cpu_memory_usage(world, {"A", "B"}), (std::vector<AddonUsage>{{1.5, 64}, {2, 64}}));
    EXPECT_EQ(addon_cpu_memory_usage(world, {"A", "bad"}), (std::vector<AddonUsage>{{0, 0}, {0, 0}}));
    // The query compiled once still asks the functions the world has now.
    ASSERT_EQ(run_lua(world, "function GetAddOnCPUUsage(n) return 9 end"), "nil");
    EXPECT_EQ(read_addon_cpu_and_memory(world, "A"), (AddonUsage{9, 64}));
}

TEST_F(WorldOperations, KeyAndEditModeSwitchesAnswerLuaTruth) {
    EXPECT_FALSE(send_key_input(world, "key", "A"));
    ASSERT_EQ(run_lua(world, "function __SKV_KeyInput(kind, value) if value == 'A' then return 1 end end "
                             "function __SKV_SetEditModeBarEnabled(i, on) return i == 2 and on end"),
              "nil");
    EXPECT_TRUE(send_key_input(world, "key", "A"));
    EXPECT_FALSE(send_key_input(world, "key", "B"));
    EXPECT_TRUE(set_edit_mode_bar_enabled(world, 2, true));
    EXPECT_FALSE(set_edit_mode_bar_enabled(world, 2, false));
    EXPECT_FALSE(set_edit_mode_system_setting(world, 1, 2, 3, 4));
}

TEST_F(WorldOperations, InstallsWidgetDefaultsAndHidesTheErrorFrame) {
    ASSERT_EQ(run_lua(world, "RESETS = 0 function __SKV_ResetWidgetStubCache() RESETS = RESETS + 1 end "
                             "ScriptErrorsFrame = { Hide = function(self) self.hidden = true end }"),
              "nil");
    DocumentedApiSignature first{std::nullopt, "GetID", {"0"}};
    DocumentedApiSignature second{std::nullopt, "GetID", {"1"}};
    EXPECT_EQ(install_widget_doc_defaults(world, {{"Frame.GetID", first}, {"Frame.GetID", second}}), 1u);
    EXPECT_EQ(evaluate(world, "RESETS"), "1");
    EXPECT_EQ(evaluate(world, "__host_widget_doc_defaults('Frame.GetID')[1]"), "1");
    set_script_errors_frame_shown(world, false);
    EXPECT_EQ(evaluate(world, "ScriptErrorsFrame.hidden"), "true");
    EXPECT_FALSE(world.stores().show_blizzard_error_frame.get());
}

TEST_F(WorldOperations, SyncsTheVisibleSetAndAppliesInspectorEdits) {
    FrameLayoutDag frames;
    ASSERT_EQ(run_lua(world, R"(
local function anchor(self, point, parent, relative, x, y) self.anchored = table.concat({ point, tostring(parent), relative, x, y }, ' ') end
__SKV_FRAMES = {
  { _dagId = 'a', _shown = true, _points = {}, SetPoint = anchor },
  { _dagId = 'b', _shown = false, _points = { { nil, nil, nil, 1, 1 } }, SetPoint = anchor },
}
function __SKV_VisibleSyncSet() return { __SKV_FRAMES[1], 'skip', __SKV_FRAMES[2] } end)"),
              "nil");
    EXPECT_EQ(sync_visible_frames(world, frames), (std::vector<std::string>{"a"}));
    EXPECT_NE(frames.find("a"), nullptr);
    EXPECT_NE(frames.find("b"), nullptr);

    apply_inspector_edit(world, "a", 100, 50, 0.5f, 8, 3, false, 10, -2.5f, frames);
    EXPECT_EQ(evaluate(world, "__SKV_FRAMES[1]._strata .. ' ' .. __SKV_FRAMES[1]._width .. ' ' .. "
                              "tostring(__SKV_FRAMES[1]._shown) .. ' ' .. __SKV_FRAMES[1].anchored"),
              "TOOLTIP 100 false CENTER UIParent CENTER 10 -2.5");
    apply_inspector_edit(world, "b", 1, 1, 1, 0, 1, true, 7, 8, frames);
    EXPECT_EQ(evaluate(world, "__SKV_FRAMES[2]._points[1][4] .. ',' .. __SKV_FRAMES[2]._points[1][5]"), "7,8");
    apply_inspector_edit(world, "\"]] error('x') --", 1, 1, 1, 0, 1, true, 7, 8, frames);
    EXPECT_EQ(frames.find("a")->width, 100.0f);
}

// The screen syncs the visible frames every drawn frame and copies only
// the tables that changed since: each change made between two syncs shows
// in the second, and a frame nothing changed is not copied again.
TEST_F(WorldOperations, VisibleSyncCopiesEveryChangedFrameAndNoOther) {
    ASSERT_EQ(run_lua(world, R"(
A = CreateFrame('Frame', 'A', UIParent) A:SetSize(100, 50) A:SetPoint('TOPLEFT', 10, -20)
B = CreateFrame('Frame', 'B', UIParent) B:SetSize(10, 10) B:SetPoint('CENTER')
H = CreateFrame('Frame', 'H', UIParent) H:Hide()
T = A:CreateFontString(nil, 'OVERLAY') T:SetText('one')
X = A:CreateTexture() X:SetTexture('Interface\\One'))"),
              "nil");
    const std::string text_id = evaluate(world, "T._dagId");
    const std::string texture_id = evaluate(world, "X._dagId");
    FrameLayoutDag frames;
    std::vector<std::string> shown = sync_visible_frames(world, frames);
    const auto record = [&](const std::string& id) { return std::as_const(frames).find(id); };
    const auto listed = [&](const std::string& id) { return std::find(shown.begin(), shown.end(), id) != shown.end(); };

    const_cast<FrameRecord*>(record("B"))->height = 999;
    shown = sync_visible_frames(world, frames);
    EXPECT_EQ(record("B")->height, 999.0f);
    EXPECT_TRUE(listed("B"));

    struct Case {
        const char* change;
        std::string id;
        std::function<bool(const FrameRecord&)> holds;
    };
    const Case cases[] = {
        {"B:SetHeight(12)", "B", [](const FrameRecord& r) { return r.height == 12.0f; }},
        {"A:Hide()", "A", [](const FrameRecord& r) { return !r.shown; }},
        {"A:Show()", "A", [](const FrameRecord& r) { return r.shown; }},
        {"A:SetPoint('TOPLEFT', 30, -20)", "A", [](const FrameRecord& r) { return r.anchors.at(0).x == 30.0f; }},
        {"A:SetSize(200, 60)", "A", [](const FrameRecord& r) { return r.width == 200.0f && r.height == 60.0f; }},
        {"A:SetAlpha(0.5)", "A", [](const FrameRecord& r) { return r.alpha == 0.5f; }},
        {"B:SetParent(A)", "B", [](const FrameRecord& r) { return r.parent == "A"; }},
        {"T:SetText('two')", text_id, [](const FrameRecord& r) { return r.text == "two"; }},
        {"X:SetTexture('Interface\\\\Two')", texture_id,
         [](const FrameRecord& r) {
             const auto* file = r.texture ? std::get_if<TextureFile>(&*r.texture) : nullptr;
             return file != nullptr && file->path == "Interface\\Two";
         }},
        {"X:SetVertexColor(1, 0, 0)", texture_id,
         [](const FrameRecord& r) { return r.vertex_color && (*r.vertex_color)[1] == 0.0f; }},
        {"H:Show() B:SetParent(H) B:SetWidth(33)", "B",
         [](const FrameRecord& r) { return r.parent == "H" && r.width == 33.0f; }},
        {"N = CreateFrame('Frame', 'N', UIParent) N:SetSize(5, 6)", "N",
         [](const FrameRecord& r) { return r.width == 5.0f; }},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(run_lua(world, c.change), "nil") << c.change;
        shown = sync_visible_frames(world, frames);
        const FrameRecord* changed = record(c.id);
        ASSERT_NE(changed, nullptr) << c.change;
        EXPECT_TRUE(c.holds(*changed)) << c.change;
        EXPECT_EQ(listed(c.id), changed->shown) << c.change;
    }
}

// The visible sync keeps its walk of the visible frames while no marked
// frame changed its shown state or parent and nothing moved in the tree.
// After each change below the answer must be what a walk from the roots
// gives now: at the next sync for changes made through methods (a handler
// of the tick included), within a few syncs for raw writes no method marks.
TEST_F(WorldOperations, VisibleSyncAnswersAFreshWalkAfterEveryChange) {
    ASSERT_EQ(run_lua(world, R"(
A = CreateFrame('Frame', 'A', UIParent) A:SetSize(100, 50) A:SetPoint('CENTER')
B = CreateFrame('Frame', 'B', A) B:SetAllPoints()
C = CreateFrame('Frame', 'C', UIParent)
HP = CreateFrame('Frame', 'HP', UIParent) HP:Hide()
S = CreateFrame('Frame', 'S', UIParent) S:Hide()
function WALK()
  local list, ids = {}, {}
  __host_visible_set(__SKV_ROOT_FRAMES, list)
  for _, frame in ipairs(list) do
    if rawget(frame, '_shown') ~= false and rawget(frame, '_dagId') then ids[#ids + 1] = rawget(frame, '_dagId') end
  end
  return table.concat(ids, ' ')
end)"),
              "nil");
    FrameLayoutDag frames;
    const auto synced = [&] { return fmt::format("{}", fmt::join(sync_visible_frames(world, frames), " ")); };
    synced();
    struct Case {
        const char* change;
        int syncs;
    };
    const Case cases[] = {
        {"S:SetScript('OnShow', function() end)", 1},
        {"S:Show()", 1},
        {"K = CreateFrame('Frame', 'K', S) L = S:CreateTexture('L')", 1},
        {"S:Hide()", 1},
        {"A:SetScript('OnUpdate', function(self) S:Show() self:SetScript('OnUpdate', nil) end) TICK = true", 1},
        {"B:SetParent(HP)", 1},
        {"HP:Show()", 1},
        {"C:SetParent(HP) C:SetParent(nil)", 1},
        {"A:SetParent(UIParent)", 1},
        {"K:SetShown(false)", 1},
        {"R = CreateFrame('Frame', 'R')", 1},
        {"HP:Hide() HP:Show() HP:Hide()", 1},
        {"rawset(S, '_shown', false)", 8},
        {"rawset(S, '_width', 77) rawset(S, '_shown', true)", 8},
        {"S:Hide() rawset(S, '_width', 78)", 1},
        {"rawset(S, '_shown', true)", 8},
        {"rawset(S, '_width', 79)", 8},
        {"rawset(A, '_shown', false)", 8},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(run_lua(world, c.change), "nil") << c.change;
        if (evaluate(world, "TICK") == "true") {
            tick_simulation(world, 0.1, SimulationClockSpeed::Normal, true);
            ASSERT_EQ(run_lua(world, "TICK = nil"), "nil");
        }
        // S's record as its table stands now.
        const auto s_record = [&] {
            const FrameRecord& s = *std::as_const(frames).find("S");
            return fmt::format("{} {}", s.shown, s.width);
        };
        const auto s_table = [&] { return evaluate(world, "tostring(S._shown == true) .. ' ' .. S._width"); };
        std::string answer = synced();
        for (int syncs = 1; syncs < c.syncs && (answer != evaluate(world, "WALK()") || s_record() != s_table());
             ++syncs) {
            answer = synced();
        }
        EXPECT_EQ(answer, evaluate(world, "WALK()")) << c.change;
        EXPECT_EQ(s_record(), s_table()) << c.change;
    }
}

// The visible sync copies only the frame tables the bootstrap marked as
// changed. Every method below writes fields the read looks at, of its own
// frame or of others (children, state textures, a bar's texture); a frame
// whose read fields differ after the call but carries no mark is a write
// site that forgot to mark, and the screen would keep showing the old look.
TEST_F(WorldOperations, EveryDrawnChangeMarksEachFrameItWrites) {
    std::string keys = "{";
    for (const char* key : frame_field::kAll) keys += std::string("'") + key + "',";
    keys += "'backdropInfo'}";
    ASSERT_EQ(run_lua(world, "READ_KEYS = " + keys + R"(
local function text(value, depth)
  if type(value) ~= 'table' then return type(value) .. ':' .. tostring(value) end
  if rawget(value, '_dagId') then return 'frame:' .. tostring(rawget(value, '_dagId')) end
  if depth > 4 then return 'deep' end
  local parts = {}
  for k, v in pairs(value) do parts[#parts + 1] = tostring(k) .. '=' .. text(v, depth + 1) end
  table.sort(parts)
  return '{' .. table.concat(parts, ',') .. '}'
end
local function look(frame)
  local parts = {}
  for _, key in ipairs(READ_KEYS) do parts[#parts + 1] = text(rawget(frame, key), 1) end
  return table.concat(parts, ';')
end
function LOOKS()
  local looks = {}
  for _, frame in ipairs(__SKV_FRAMES) do looks[frame] = look(frame) end
  return looks
end
function UNMARKED(before)
  local missed = {}
  for _, frame in ipairs(__SKV_FRAMES) do
    if before[frame] ~= nil and before[frame] ~= look(frame) and not __SKV_CHANGED_FRAMES[frame] then
      missed[#missed + 1] = tostring(rawget(frame, '_dagId'))
    end
  end
  return table.concat(missed, ' ')
end
function CLEAR_MARKS() for frame in pairs(__SKV_CHANGED_FRAMES) do __SKV_CHANGED_FRAMES[frame] = nil end end
P = CreateFrame('Frame', 'P', UIParent) P:SetSize(100, 100) P:SetPoint('CENTER')
C = CreateFrame('Frame', 'C', P) C:SetAllPoints()
S = P:CreateFontString(nil, 'OVERLAY') S:SetPoint('CENTER')
X = P:CreateTexture() X:SetAllPoints()
Bar = CreateFrame('StatusBar', 'Bar', P) Bar:SetSize(50, 10) Bar:SetPoint('TOP')
Btn = CreateFrame('Button', 'Btn', P) Btn:SetSize(20, 20) Btn:SetPoint('LEFT')
Btn:SetNormalTexture('Interface\\Up') Btn:SetPushedTexture('Interface\\Down') Btn:SetDisabledTexture('Interface\\Off')
Box = CreateFrame('Frame', 'Box', P, 'BackdropTemplate') Box:SetSize(30, 30) Box:SetPoint('RIGHT')
Msg = CreateFrame('MessageFrame', 'Msg', P) Msg:SetSize(80, 40) Msg:SetPoint('BOTTOM')
Scroll = CreateFrame('ScrollFrame', 'Scroll', P) Scroll:SetSize(40, 40) Scroll:SetPoint('TOPLEFT')
Child = CreateFrame('Frame', 'Child') Child:SetSize(40, 80)
Tip = CreateFrame('GameTooltip', 'Tip', UIParent, 'GameTooltipTemplate'))"),
              "nil");
    const char* const changes[] = {
        "P:SetPoint('TOPLEFT', 5, -5)", "P:ClearAllPoints()", "P:SetAllPoints(UIParent)",
        "P:AdjustPointsOffset(3, 4)", "P:SetSize(120, 90)", "P:SetWidth(7)", "P:SetHeight(8)", "P:SetScale(0.5)",
        "P:SetAlpha(0.25)", "C:Hide()", "C:Show()", "C:SetShown(false)", "P:SetFrameStrata('HIGH')",
        "P:SetFrameLevel(9)", "C:SetParent(UIParent)", "C:SetParent(P)", "P:EnableMouse(true)",
        "P:EnableMouseWheel(true)", "P:SetClampedToScreen(true)", "P:SetClipsChildren(true)",
        "P:SetIgnoreParentAlpha(true)", "P:SetIgnoreParentScale(true)", "P:SetHitRectInsets(1, 2, 3, 4)",
        "P:SetClampRectInsets(1, 2, 3, 4)", "P:SetAlphaGradient(0, { x = 1, y = 0 })", "P:ClearAlphaGradient()",
        "P:RegisterEvent('PLAYER_LOGIN')", "P:UnregisterEvent('PLAYER_LOGIN')", "P:RegisterEvent('BAG_UPDATE') P:UnregisterAllEvents()",
        "P:SetScript('OnUpdate', function() end)", "P:HookScript('OnShow', function() end)",
        "S:SetText('hello')", "S:SetFormattedText('%d', 5)", "S:SetFont('Fonts\\\\FRIZQT__.TTF', 14, 'OUTLINE')",
        "S:SetFontObject(GameFontNormal)", "S:SetTextColor(1, 0, 0)", "S:SetJustifyH('LEFT')", "S:SetJustifyV('TOP')",
        "S:SetShadowColor(0, 0, 0, 1)", "S:SetShadowOffset(1, -1)", "S:SetSpacing(2)", "S:SetWordWrap(false)",
        "S:SetMaxLines(2)", "S:SetTextScale(1.5)", "S:SetDrawLayer('ARTWORK', 2)", "S:SetRotation(1)",
        "X:SetTexture('Interface\\\\One')", "X:SetAtlas('groupfinder-icon-class-mage')", "X:SetColorTexture(0, 1, 0)",
        "X:SetTexCoord(0, 0.5, 0, 0.5)", "X:SetVertexColor(0, 0, 1)", "X:SetDesaturated(true)", "X:SetBlendMode('ADD')",
        "X:SetRotation(0.5)", "X:SetHorizTile(true)", "X:SetVertTile(true)",
        "X:SetGradient('HORIZONTAL', CreateColor(1, 0, 0, 1), CreateColor(0, 0, 1, 1))", "X:SetDrawLayer('OVERLAY', 1)",
        "X:SetRadialProgressBarPercent(0.5)", "X:ClearRadialProgressBar()", "X:SetToDefaults()",
        "Bar:SetStatusBarTexture('Interface\\\\Bar')", "Bar:SetMinMaxValues(0, 10)", "Bar:SetValue(4)",
        "Bar:SetStatusBarColor(1, 1, 0)", "Bar:SetStatusBarDesaturated(true)", "Btn:SetText('Go')", "Btn:Disable()",
        "Btn:Enable()", "Btn:SetButtonState('PUSHED')", "Btn:LockHighlight()", "Btn:UnlockHighlight()",
        "Btn:SetHighlightTexture('Interface\\\\Glow')",
        "Box:SetBackdrop(BACKDROP_TOOLTIP_16_16_5555)", "Box:SetBackdropColor(1, 0, 0, 1)",
        "Box:SetBackdropBorderColor(0, 1, 0, 1)", "Box:ClearBackdrop()",
        "Msg:AddMessage('one')", "Msg:SetJustifyH('LEFT')", "Msg:SetInsertMode('TOP')", "Msg:Clear()",
        "Scroll:SetScrollChild(Child)", "Scroll:SetScrollChild(nil)",
        "Tip:SetOwner(P, 'ANCHOR_RIGHT')", "Tip:AddLine('line')", "Tip:AddDoubleLine('a', 'b')", "Tip:SetText('x')",
        "Tip:ClearLines()", "Tip:SetPadding(1, 2)", "Tip:ClearPadding()",
    };
    for (const char* change : changes) {
        ASSERT_EQ(run_lua(world, "CLEAR_MARKS() BEFORE = LOOKS()"), "nil") << change;
        EXPECT_EQ(run_lua(world, change), "nil") << change;
        EXPECT_EQ(evaluate(world, "UNMARKED(BEFORE)"), "") << change;
    }
}

// A write no mark follows (an addon's own write into a frame table) still
// reaches the screen: each sync digests its share of the unmarked tables.
TEST_F(WorldOperations, VisibleSyncFindsUnmarkedWritesWithinAFewSyncs) {
    ASSERT_EQ(run_lua(world, "A = CreateFrame('Frame', 'A', UIParent) A:SetSize(100, 50) A:SetPoint('CENTER')"), "nil");
    FrameLayoutDag frames;
    sync_visible_frames(world, frames);
    ASSERT_EQ(run_lua(world, "rawset(A, '_width', 321)"), "nil");
    int syncs = 0;
    while (std::as_const(frames).find("A")->width != 321.0f && syncs < 64) {
        sync_visible_frames(world, frames);
        ++syncs;
    }
    EXPECT_EQ(std::as_const(frames).find("A")->width, 321.0f);
    EXPECT_LE(syncs, 8);
}

// The visible sync asks no listed frame for its mark while the bootstrap's
// count of marks stands still, which holds only if every mark a listed
// frame can carry moved the count since the last sync. Each case leaves A's
// table marked in another way before its change; the change's width must
// be in the record at the very next sync, whichever sync of the verified
// share's cycle it is.
TEST_F(WorldOperations, VisibleSyncReadsAMarkedListedFrameAtTheNextSync) {
    ASSERT_EQ(run_lua(world, R"(
H = CreateFrame('Frame', 'H', UIParent) H:Hide()
A = CreateFrame('Frame', 'A', UIParent) A:SetSize(10, 10) A:SetPoint('CENTER')
W = 10
function NEXT_WIDTH() W = W + 1 return W end)"),
              "nil");
    FrameLayoutDag frames;
    const auto width = [&] { return std::as_const(frames).find("A")->width; };
    struct Case {
        const char* name;
        // Run before a sync that keeps the marks when `kept`.
        const char* before;
        bool kept;
        // The change; `host_mark` marks A from the host after it.
        const char* change;
        bool host_mark;
    };
    const Case cases[] = {
        {"a method's write", "", false, "A:SetWidth(NEXT_WIDTH())", false},
        {"the host's mark after a raw write", "", false, "rawset(A, '_width', NEXT_WIDTH())", true},
        {"a mark the last sync kept", "A:SetWidth(NEXT_WIDTH())", true, "A:SetWidth(NEXT_WIDTH())", false},
        {"a mark made while A was not listed", "A:SetParent(H) A:SetWidth(NEXT_WIDTH())", false,
         "A:SetParent(UIParent) A:SetWidth(NEXT_WIDTH())", false},
    };
    for (const Case& c : cases) {
        for (int cycle = 0; cycle < 8; ++cycle) {
            for (int idle = 0; idle <= cycle % 3; ++idle) sync_visible_frames(world, frames);
            ASSERT_EQ(run_lua(world, c.before), "nil") << c.name;
            world.set_change_marks_kept(c.kept);
            sync_visible_frames(world, frames);
            world.set_change_marks_kept(false);
            ASSERT_EQ(run_lua(world, c.change), "nil") << c.name;
            if (c.host_mark) mark_global_frame_changed(world.state(), "A");
            sync_visible_frames(world, frames);
            EXPECT_EQ(width(), std::stof(evaluate(world, "W"))) << c.name << " at cycle " << cycle;
        }
    }
}

// A frame whose read asks the bootstrap's functions (a bar's fill, a scroll
// child, an edit box) keeps its read mark for its own fields, but the
// answers depend on other tables or on fields no write marks: each change
// below must be in the record at the very next sync, whichever sync of the
// verified share's cycle it is, while the table read stays unmarked.
TEST_F(WorldOperations, VisibleSyncAsksTheLuaAnswersOfUnmarkedFramesAtEverySync) {
    ASSERT_EQ(run_lua(world, R"(
Bar = CreateFrame('StatusBar', 'Bar', UIParent) Bar:SetSize(50, 10) Bar:SetPoint('TOP')
Bar:SetStatusBarTexture('Interface\\Bar') Bar:SetMinMaxValues(0, 100) Bar:SetValue(0)
Scroll = CreateFrame('ScrollFrame', 'Scroll', UIParent) Scroll:SetSize(40, 40) Scroll:SetPoint('LEFT')
Child = CreateFrame('Frame', 'Child') Child:SetSize(40, 400) Scroll:SetScrollChild(Child)
Edit = CreateFrame('EditBox', 'Edit', UIParent) Edit:SetSize(80, 20) Edit:SetPoint('BOTTOM') Edit:SetText('abcdefgh')
N = 0
function STEP() N = N + 1 return N end)"),
              "nil");
    const std::string fill_id = evaluate(world, "Bar:GetStatusBarTexture()._dagId");
    FrameLayoutDag frames;
    const auto record = [&](const std::string& id) -> const FrameRecord& { return *std::as_const(frames).find(id); };
    struct Case {
        const char* change;
        // What the record shows after it, as Lua computes it.
        const char* expected;
        std::function<std::string()> seen;
    };
    const Case cases[] = {
        {"Bar:SetValue(STEP())", "N",
         [&] {
             const auto* bar = std::get_if<BarPlacement>(&record(fill_id).placement.value());
             return bar ? fmt::format("{}", std::lround(bar->fraction * 100)) : "none";
         }},
        {"Scroll:SetVerticalScroll(STEP())", "N",
         [&] {
             const auto* scroll = std::get_if<ScrollPlacement>(&record("Child").placement.value());
             return scroll ? fmt::format("{}", scroll->b) : "none";
         }},
        {"rawset(Edit, '_cursor', STEP() % 8)", "N % 8",
         [&] {
             const auto* edit = std::get_if<EditBoxState>(&record("Edit").widget.value());
             return edit ? fmt::format("{}", edit->cursor) : "none";
         }},
    };
    for (int sync = 0; sync < 3; ++sync) sync_visible_frames(world, frames);
    for (const Case& c : cases) {
        for (int cycle = 0; cycle < 8; ++cycle) {
            ASSERT_EQ(run_lua(world, c.change), "nil") << c.change;
            sync_visible_frames(world, frames);
            EXPECT_EQ(c.seen(), evaluate(world, c.expected)) << c.change << " at cycle " << cycle;
        }
    }
}

// What a record shows of the fields the changes below touch, widgets' state included.
std::string describe(const FrameRecord& r) {
    std::string widget = "-";
    if (r.widget) {
        if (const auto* edit = std::get_if<EditBoxState>(&*r.widget)) {
            widget = fmt::format("edit {} focus {}", edit->text, edit->focus);
        } else if (const auto* check = std::get_if<CheckButtonState>(&*r.widget)) {
            widget = fmt::format("check {} {}", check->checked, check->enabled);
        } else if (const auto* slider = std::get_if<SliderState>(&*r.widget)) {
            widget = fmt::format("slider {} {} {}", slider->min, slider->max, slider->value);
        } else {
            widget = "scroll box";
        }
    }
    std::string anchors;
    for (const Anchor& anchor : r.anchors) anchors += fmt::format("{},{};", anchor.x, anchor.y);
    return fmt::format("{} {} parent {} shown {} size {}x{} alpha {} level {} anchors {} text {} events {} scripts {} "
                       "status {} widget {}",
                       r.name, static_cast<int>(r.frame_type), r.parent.value_or("-"), r.shown, r.width, r.height,
                       r.alpha, r.level, anchors, r.text.value_or("-"), fmt::join(r.events, ","),
                       fmt::join(r.scripts, ","), r.status_bar ? (*r.status_bar)[2] : -1.0f, widget);
}

std::vector<std::string> describe(const FrameLayoutDag& store) {
    std::vector<std::string> records;
    for (const auto& [name, record] : store.frames()) records.push_back(describe(record));
    return records;
}

// A reload reads every frame of the state set up ahead on its worker, and
// after the reload only the frames marked as changed, new, or read through
// Lua code (an edit box's focus answers from state outside its table). The
// store must end as a read of every frame leaves one, even when the visible
// sync of drawn frames read some of the marked frames in between: it reads
// a hidden frame's geometry only, so it must leave the marks for the later
// read.
TEST_F(WorldOperations, ReadingTheFramesChangedSinceAFullReadLeavesWhatAFullReadLeaves) {
    ASSERT_EQ(run_lua(world, R"(
P = CreateFrame('Frame', 'P', UIParent) P:SetSize(100, 100) P:SetPoint('CENTER')
Gone = CreateFrame('Frame', 'Gone', P) Gone:SetAllPoints()
S = P:CreateFontString('S', 'OVERLAY') S:SetPoint('CENTER') S:SetText('before')
Bar = CreateFrame('StatusBar', 'Bar', P) Bar:SetSize(50, 10) Bar:SetPoint('TOP') Bar:SetMinMaxValues(0, 10)
Slide = CreateFrame('Slider', 'Slide', P) Slide:SetMinMaxValues(0, 10) Slide:SetValue(1)
Check = CreateFrame('CheckButton', 'Check', P)
One = CreateFrame('EditBox', 'One', P) One:SetText('one')
Two = CreateFrame('EditBox', 'Two', P) Two:SetText('two')
One:SetFocus()
for i = 1, 50 do CreateFrame('Frame', 'Still' .. i, P):SetSize(i, i) end)"),
              "nil");
    FrameLayoutDag store;
    world.set_change_marks_kept(true);
    const std::optional<FrameReadPoint> point = sync_frames_and_clear_marks(world, store);
    ASSERT_TRUE(point);
    EXPECT_EQ(evaluate(world, "tostring(next(__SKV_CHANGED_FRAMES))"), "nil");
    EXPECT_FALSE(point->calling_lua.empty());

    const char* const changes[] = {
        "P:SetSize(120, 90) P:SetAlpha(0.5)",
        "Gone:Hide() Gone:SetAlpha(0.25) Gone:SetSize(7, 8)",
        "S:SetText('after')",
        "Bar:SetValue(4)",
        "Slide:SetValue(6)",
        "Check:SetChecked(true)",
        "Two:SetFocus()",
        "P:RegisterEvent('PLAYER_LOGIN') P:SetScript('OnEvent', function() end)",
        "New = CreateFrame('Frame', 'New', P) New:SetSize(3, 4) New:SetPoint('LEFT')",
        "New:SetParent(UIParent) Gone:SetParent(UIParent)",
    };
    for (const char* change : changes) {
        ASSERT_EQ(run_lua(world, change), "nil") << change;
        sync_visible_frames(world, store);
    }
    ASSERT_TRUE(sync_frames_changed_since(world, store, *point));
    world.set_change_marks_kept(false);
    FrameLayoutDag full;
    sync_frames_from_lua(world, full);
    EXPECT_EQ(describe(store), describe(full));
    EXPECT_EQ(evaluate(world, "tostring(next(__SKV_CHANGED_FRAMES))"), "nil");

    // Once a bridge function is another's, no mark can vouch for a read.
    ASSERT_EQ(run_lua(world, "local own = __SKV_PlacementOf function __SKV_PlacementOf(t) return own(t) end"), "nil");
    EXPECT_FALSE(sync_frames_changed_since(world, store, *point));
    EXPECT_FALSE(sync_frames_and_clear_marks(world, store));
}

TEST(CompanionSavedVariables, RunsTextOnlyWithoutLibraries) {
    auto parsed = parse_companion_saved_variables("SKV_CompanionDB = { data = { x = 5 } }");
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->errors.size(), 1u);
    EXPECT_FALSE(parse_companion_saved_variables("\x1bLua").has_value());
    const auto no_library = parse_companion_saved_variables("SKV_CompanionDB = { data = { x = string.rep('a', 3) } }");
    ASSERT_FALSE(no_library.has_value());
    EXPECT_NE(no_library.error().find("string"), std::string::npos) << no_library.error();
    EXPECT_FALSE(parse_companion_saved_variables("local s = ('a'):rep(10)").has_value());
    EXPECT_FALSE(parse_companion_saved_variables("os.exit(1)").has_value());
    const auto runaway = parse_companion_saved_variables("while true do end", std::chrono::milliseconds(200));
    ASSERT_FALSE(runaway.has_value());
    EXPECT_NE(runaway.error().find("time limit"), std::string::npos) << runaway.error();
    std::string huge = "SKV_CompanionDB = { data = { x = {";
    for (int i = 0; i < 200000; ++i) huge += "1,";
    huge += "} } }";
    const auto capped = parse_companion_saved_variables(huge, std::chrono::milliseconds(10'000), 1 << 20);
    ASSERT_FALSE(capped.has_value());
    EXPECT_NE(capped.error().find("memory"), std::string::npos) << capped.error();
    EXPECT_TRUE(parse_companion_saved_variables(huge).has_value());
    auto empty = parse_companion_saved_variables("");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->errors.empty());
    const auto ok = parse_companion_saved_variables("SKV_CompanionDB = nil\nSKV_RecordedTimelinesDB = nil\n");
    EXPECT_TRUE(ok.has_value());
}

}  // namespace
}  // namespace skv::lua
