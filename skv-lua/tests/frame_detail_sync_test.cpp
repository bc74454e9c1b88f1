/*
 * Checks how frame tables in Lua are copied into a FrameLayoutDag, and how single Lua result rows
 * become C++ values. The sync tests define a Lua global that answers a list of frames and a list
 * of child rows; sync_frame_detail stores the first and returns the second. The reader tests push
 * one Lua value, read it at the stack top and pop it again, so that each read starts from the same
 * stack level.
 */
#include "skv/lua/frames/frame_detail_sync.h"

#include <gtest/gtest.h>

#include "frame_test_world.h"

namespace skv::lua {
namespace {

using testing::kFrameBootstrap;
using testing::push_lua_value;
using testing::run_lua;

// A stand-in for the frame model's detail sync set: the frame, its
// ancestors and the frames they anchor to, and the frame's children.
constexpr const char* kDetailSyncSet = R"(
function __SKV_FrameDetailSyncSet(id)
  local frame = __SKV_FRAMES_BY_ID[id]
  if not frame then return nil end
  local list, seen = {}, {}
  local function add(t)
    if t and not seen[t] then
      seen[t] = true
      list[#list + 1] = t
      if t._parent then add(__SKV_FRAMES_BY_ID[t._parent]) end
      for _, p in ipairs(t._points or {}) do add(__SKV_FRAMES_BY_ID[p[2]]) end
    end
  end
  add(frame)
  local children = {}
  for _, t in ipairs(__SKV_FRAMES) do
    if t._parent == id then children[#children + 1] = { t._dagId, t._type, t._shown ~= false } end
  end
  return list, children
end
MakeFrame({ _dagId = "P1" })
MakeFrame({ _dagId = "P2" })
MakeFrame({ _dagId = "Other", _parent = "P2" })
MakeFrame({ _dagId = "F", _parent = "P1", _points = { { nil, "Other" } } })
MakeFrame({ _dagId = "Kid", _parent = "F", _type = "Texture", _shown = false })
)";

TEST(FrameDetailSync, SyncsTheFrameAndWhatPlacesIt) {
    World world(kFrameBootstrap);
    ASSERT_EQ(run_lua(world, kDetailSyncSet), "");
    FrameLayoutDag store;
    // For an unknown id the Lua function answers nil, which gives no result and leaves the store
    // untouched.
    EXPECT_FALSE(sync_frame_detail(world, store, "Missing"));
    EXPECT_TRUE(store.frames().empty());

    auto children = sync_frame_detail(world, store, "F");
    ASSERT_TRUE(children);
    EXPECT_EQ(*children, (std::vector<FrameChildEntry>{{"Kid", FrameType::Texture, false}}));
    // F brings in its parent P1 and its anchor Other, and Other brings in its parent P2. Kid is
    // reported as a child row but not stored, since it has no part in placing F.
    for (const char* name : {"F", "P1", "Other", "P2"}) EXPECT_NE(store.find(name), nullptr) << name;
    EXPECT_EQ(store.find("Kid"), nullptr);
}

TEST(FrameDetailSync, WithoutTheGlobalOrWhenItFailsAnswersNone) {
    World world(kFrameBootstrap);
    FrameLayoutDag store;
    EXPECT_FALSE(sync_frame_detail(world, store, "F"));
    ASSERT_EQ(run_lua(world, "function __SKV_FrameDetailSyncSet() error('no') end"), "");
    EXPECT_FALSE(sync_frame_detail(world, store, "F"));
    // The entry 1 is not a frame table and is passed over. The missing second result counts as no
    // children, so the answer is an empty vector, which differs from the nullopt of the two
    // failures above.
    ASSERT_EQ(run_lua(world, "function __SKV_FrameDetailSyncSet() return { 1, { _dagId = 'Q' } } end"), "");
    EXPECT_EQ(sync_frame_detail(world, store, "Q"), std::vector<FrameChildEntry>{});
    EXPECT_NE(store.find("Q"), nullptr);
}

TEST(FrameDetailSync, SyncsFramesByIdSkippingUnknownOnes) {
    World world(kFrameBootstrap);
    ASSERT_EQ(run_lua(world, kDetailSyncSet), "");
    FrameLayoutDag store;
    sync_frames_by_id(world, store, {"P1", "Nope", "Kid"});
    // Only P1 and Kid are stored. Kid's parent F would make it three, so this also shows that
    // ancestors are not pulled in here.
    EXPECT_EQ(store.frames().size(), 2u);
}

TEST(FrameDetailSync, ReadsResultRows) {
    World world(kFrameBootstrap);
    lua_State* L = world.state();
    struct ChildCase {
        const char* row;
        std::optional<FrameChildEntry> expected;
    };
    // Only the id is required: a row without one, or one that is not a table, gives nullopt. A
    // missing or unknown type reads as Frame, a missing shown value as false, and 1 as true, as in
    // Lua's own truth test.
    const ChildCase children[] = {
        {"{ 'F1', 'Texture', false }", FrameChildEntry{"F1", FrameType::Texture, false}},
        {"{ 'F2' }", FrameChildEntry{"F2", FrameType::Frame, false}},
        {"{ 'F3', 'Gizmo', 1 }", FrameChildEntry{"F3", FrameType::Frame, true}},
        {"{ nil, 'Button', true }", std::nullopt},
        {"'F4'", std::nullopt},
    };
    for (const ChildCase& c : children) {
        push_lua_value(world, c.row);
        EXPECT_EQ(read_frame_child_entry(L, -1), c.expected) << c.row;
        lua_pop(L, 1);
    }
    // A second value that is not a string is dropped, and the match keeps its id.
    push_lua_value(world, "{ 'Id', 5 }");
    EXPECT_EQ(read_frame_id_match(L, -1), (FrameIdMatch{"Id", std::nullopt}));
    lua_pop(L, 1);
    push_lua_value(world, "{ 'Id', 'Addon' }");
    EXPECT_EQ(read_frame_id_match(L, -1), (FrameIdMatch{"Id", "Addon"}));
    lua_pop(L, 1);
    push_lua_value(world, "{ _dagId = 'M' }");
    EXPECT_EQ(read_mask_id(L, -1), "M");
    lua_pop(L, 1);
}

TEST(FrameDetailSync, ReadsEditModeSystemEntries) {
    World world(kFrameBootstrap);
    lua_State* L = world.state();
    push_lua_value(world, R"({
  { system = 1, index = 2, name = "Bar", frame = "MainMenuBar", shown = true, barEnabled = false,
    visibility = { setting = 3, label = "Visible", value = 1,
                   options = { { value = 0, text = "Always" }, { text = "no value" }, { value = 2 } } } },
  { index = 4 },
  setmetatable({ system = 5 }, { __index = function(t, k) if k == "index" then error("boom") end end }),
  { system = 6, visibility = { setting = 1 } },
})");
    // An absolute index keeps pointing at the list while the loop pushes entries above it.
    int list = lua_gettop(L);
    std::vector<EditModeSystemFrame> read;
    for (int i = 1; i <= 4; ++i) {
        lua_rawgeti(L, list, i);
        if (auto frame = read_edit_mode_system_frames(L, -1)) read.push_back(std::move(*frame));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    // Four entries go in and three come out, because the one without a system is dropped. Stopping
    // here on a wrong count keeps the indexing below within bounds.
    ASSERT_EQ(read.size(), 3u);
    // The option without a value is left out, and the one without a text is kept with an empty
    // text.
    EditModeSystemFrame first{1, 2, "Bar", "MainMenuBar", true, false,
                              EditModeVisibilitySetting{3, "Visible", 1, {{0, "Always"}, {2, ""}}}};
    EXPECT_EQ(read[0], first);
    // The metatable raises when index is looked up, yet the entry survives with index 0 and
    // defaults for the other fields.
    EXPECT_EQ(read[1], (EditModeSystemFrame{5, 0, "", std::nullopt, false, std::nullopt, std::nullopt}));
    EXPECT_EQ(read[2].system, 6);
    EXPECT_FALSE(read[2].visibility);
}

TEST(FrameDetailSync, ReadsAFramePartByKey) {
    World world(kFrameBootstrap);
    lua_State* L = world.state();
    push_lua_value(world, "{ A = { _width = 3, _points = { {} } }, B = 'no' }");
    auto part = read_frame_part_by_key(L, -1, {}, "A");
    ASSERT_TRUE(part);
    EXPECT_EQ(part->width, 3.0f);
    // The point table is empty, so the anchor falls back to UIParent.
    EXPECT_EQ(part->anchors.at(0).relative_to, "UIParent");
    // A key that holds a string and a key that is absent both answer none.
    EXPECT_FALSE(read_frame_part_by_key(L, -1, {}, "B"));
    EXPECT_FALSE(read_frame_part_by_key(L, -1, {}, "C"));
    lua_pop(L, 1);
}

}  // namespace
}  // namespace skv::lua
