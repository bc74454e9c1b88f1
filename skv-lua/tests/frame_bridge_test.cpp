/*
 * Checks how Lua frame tables turn into FrameRecords in a FrameLayoutDag. Tests of single tables
 * go through read_expression, which pushes a table, finds the snapshot and placement functions and
 * calls read_frame_table; read_one wraps that in a fresh world and store and returns the record
 * named F. The sync tests make their frames with MakeFrame and copy them with
 * sync_frames_from_lua, sometimes twice to see what a later sync changes. The remaining tests hold
 * the digest, the geometry read and the ordering by anchors to the same rules as the full read.
 * Helpers that push Lua values save the stack top first and restore it afterwards.
 */
#include "skv/lua/frames/frame_bridge.h"

#include <gtest/gtest.h>
#include <lua5.1/lua.hpp>

#include <cstdio>

#include "frame_test_world.h"
#include "frames/frame_table_values.h"

namespace skv::lua {
namespace {

using testing::kFrameBootstrap;
using testing::push_lua_value;
using testing::run_lua;

// Reads the frame table that the Lua expression makes, with the snapshot
// and placement functions the world defines.
void read_expression(World& world, FrameLayoutDag& store, const std::string& expression, bool hidden_only = false) {
    lua_State* L = world.state();
    int top = lua_gettop(L);
    push_lua_value(world, expression);
    // An absolute index, because the next call pushes functions above the table and a relative
    // index would then point at something else.
    int table = lua_gettop(L);
    // The struct refers to the functions by stack position, so they have to stay on the stack
    // until the read is over.
    BridgeFunctions functions = push_bridge_functions(L);
    read_frame_table(store, L, table, functions, hidden_only);
    // Drops the table and the functions together, however many were pushed.
    lua_settop(L, top);
}

// The expression must give its table the id F. The setup runs after the bootstrap and may
// therefore replace the functions it defined. The record is returned by value, since the store it
// comes from ends with this call, and a missing one becomes an empty record so that the caller's
// checks can go on without a null pointer.
FrameRecord read_one(const std::string& expression, const std::string& setup = "") {
    World world(kFrameBootstrap);
    EXPECT_EQ(run_lua(world, setup), "");
    FrameLayoutDag store;
    read_expression(world, store, expression);
    const FrameRecord* record = store.find("F");
    EXPECT_NE(record, nullptr) << expression;
    return record ? *record : FrameRecord{};
}

// Field names read outside a sync come from strings the state keeps by the
// names' addresses: a name written where another stood is read as itself.
TEST(FrameBridge, AFieldNameAtAReusedAddressIsReadAsWritten) {
    World world(kFrameBootstrap);
    lua_State* L = world.state();
    const int top = lua_gettop(L);
    push_lua_value(world, "{ _width = 10, _alpha = 0.5 }");
    const int table = lua_gettop(L);
    // One buffer holds all three names in turn, so its address stays the same while the text
    // changes. A lookup that trusted the address alone would answer 10 for "_alpha" as well.
    char name[16] = "_width";
    EXPECT_EQ(table_values::float_field(L, table, name), 10.0f);
    std::snprintf(name, sizeof name, "_alpha");
    EXPECT_EQ(table_values::float_field(L, table, name), 0.5f);
    std::snprintf(name, sizeof name, "_scale");
    // The third name is absent from the table: the answer must be empty, not a value left from
    // either earlier name.
    EXPECT_EQ(table_values::float_field(L, table, name), std::nullopt);
    lua_settop(L, top);
}

TEST(FrameBridge, SkipsTablesWithoutAUsableId) {
    World world(kFrameBootstrap);
    FrameLayoutDag store;
    // The ids are an empty string, a table, none at all, and a byte that cannot occur in UTF-8.
    // Each table is skipped without an error and leaves no record.
    for (const char* table : {"{ _dagId = '' }", "{ _dagId = {} }", "{}", "{ _dagId = '\\255' }"}) {
        read_expression(world, store, table);
    }
    EXPECT_TRUE(store.frames().empty());
}

// Covers defaults, conversions and precedence, with a new world for every case so that no field
// carries over from one table to the next.
TEST(FrameBridge, ReadsValuesByTheirRules) {
    struct Case {
        const char* table;
        // A plain function pointer, so the lambdas below cannot capture anything. An ASSERT inside
        // one leaves that lambda alone, and the loop goes on with the next case.
        void (*check)(const FrameRecord&);
    };
    const Case cases[] = {
        {"{ _dagId = 'F', _level = 2.5, _subLevel = 200 }",
         [](const FrameRecord& r) {
             // 2.5 is not a whole number, so the level falls back to its default of 1 instead of
             // being rounded. The sub-level of 200 is likewise refused and becomes 0, not the
             // nearest permitted value.
             EXPECT_EQ(r.level, 1u);
             EXPECT_EQ(r.sub_level, 0);
             EXPECT_EQ(r.creation_index, 0u);
             EXPECT_EQ(r.source, "LuaRuntime:1");
             EXPECT_EQ(r.strata, FrameStrata::Medium);
             EXPECT_TRUE(r.shown);
             EXPECT_FALSE(r.text_style);
         }},
        {"{ _dagId = 'F', _level = -1, _subLevel = '-3', _creationIndex = '7', _width = '12.5', _strata = 'dialog' }",
         [](const FrameRecord& r) {
             // A negative level also falls back to 1. Numbers written as strings are accepted, as
             // the next three checks show, and the strata name is matched without regard to case.
             EXPECT_EQ(r.level, 1u);
             EXPECT_EQ(r.sub_level, -3);
             EXPECT_EQ(r.creation_index, 7u);
             EXPECT_EQ(r.width, 12.5f);
             EXPECT_EQ(r.strata, FrameStrata::Dialog);
         }},
        {"{ _dagId = 'F', _texture = '', _atlas = 'coin' }",
         [](const FrameRecord& r) { EXPECT_EQ(std::get<TextureAtlas>(*r.texture).name, "coin"); }},
        {"{ _dagId = 'F', _texture = '', _atlas = '', _colorTexture = { 1, 0, 0 } }",
         [](const FrameRecord& r) {
             // Empty strings count as absent, so the choice falls from the texture to the atlas
             // and from there to the colour. A colour of three components gets an alpha of 1.
             EXPECT_EQ(std::get<TextureColor>(*r.texture).color, (Color{1, 0, 0, 1}));
         }},
        {"{ _dagId = 'F', _animTexOffset = { 0.25, 0 } }",
         [](const FrameRecord& r) {
             // The offset is added to the default range of 0 to 1 on each axis: 0 + 0.25 and 1 +
             // 0.25 across, with 0 and 1 unchanged down.
             EXPECT_EQ(r.tex_coords, (std::array<float, 4>{0.25f, 1.25f, 0, 1}));
         }},
        {"{ _dagId = 'F', _texCoord = { 0.5, 1, 0, 1 }, _animTexCoord = { 0, 0.5, 0, 0.5 } }",
         [](const FrameRecord& r) {
             // Animated coordinates replace the static ones; the two are not combined.
             EXPECT_EQ(r.tex_coords, (std::array<float, 4>{0, 0.5f, 0, 0.5f}));
         }},
        {"{ _dagId = 'F', _gradient = { 'HORIZONTAL', { 1, 0, 0, 1 }, { 0, 0, 1, 1 } } }",
         [](const FrameRecord& r) {
             Color red{1, 0, 0, 1}, blue{0, 0, 1, 1};
             // The first colour of a horizontal gradient goes to elements 0 and 2, and that of a
             // vertical one to elements 2 and 3. Swapping the two colours in the vertical case
             // would turn the gradient upside down. With one colour missing there is no gradient
             // at all.
             EXPECT_EQ(r.gradient, (std::array<Color, 4>{red, blue, red, blue}));
         }},
        {"{ _dagId = 'F', _gradient = { 'VERTICAL', { 1, 0, 0, 1 }, { 0, 0, 1, 1 } } }",
         [](const FrameRecord& r) {
             Color red{1, 0, 0, 1}, blue{0, 0, 1, 1};
             EXPECT_EQ(r.gradient, (std::array<Color, 4>{blue, blue, red, red}));
         }},
        {"{ _dagId = 'F', _gradient = { 'VERTICAL', { 1, 0, 0, 1 } } }",
         [](const FrameRecord& r) { EXPECT_FALSE(r.gradient); }},
        {"{ _dagId = 'F', _desaturation = 2 }", [](const FrameRecord& r) { EXPECT_EQ(r.desaturation, 1.0f); }},
        {"{ _dagId = 'F', _desaturated = true }", [](const FrameRecord& r) { EXPECT_EQ(r.desaturation, 1.0f); }},
        {"{ _dagId = 'F', _blendMode = 'add' }", [](const FrameRecord& r) { EXPECT_TRUE(r.additive_blend); }},
        {"{ _dagId = 'F', _blendMode = 'BLEND' }", [](const FrameRecord& r) { EXPECT_FALSE(r.additive_blend); }},
        {"{ _dagId = 'F', backdropInfo = { bgFile = 'x' } }", [](const FrameRecord& r) { EXPECT_FALSE(r.backdrop); }},
        {"{ _dagId = 'F', _backdropApplied = true, _backdropColor = { 0, 0, 0 },"
         " backdropInfo = { bgFile = 'bg', edgeFile = '', insets = { left = 2, bottom = 3 } } }",
         [](const FrameRecord& r) {
             // The backdropInfo table is not enough by itself: the case before this one has it
             // without _backdropApplied and gets no backdrop.
             ASSERT_TRUE(r.backdrop);
             EXPECT_EQ(r.backdrop->bg_file, "bg");
             EXPECT_FALSE(r.backdrop->edge_file);
             // The order is left, right, top, bottom, and sides the table leaves out are 0.
             EXPECT_EQ(r.backdrop->insets, (Insets{2, 0, 0, 3}));
             EXPECT_EQ(r.backdrop->backdrop_color, (Color{0, 0, 0, 1}));
             EXPECT_TRUE(r.backdrop->tile_edge);
         }},
        {"{ _dagId = 'F', _events = { PLAYER_LOGIN = true, ADDON_LOADED = false, [1] = true },"
         " _scripts = { OnShow = print, OnClick = false } }",
         [](const FrameRecord& r) {
             // An event needs a string key and a true value, so both the false entry and the
             // numeric key are left out.
             EXPECT_EQ(r.events, std::vector<std::string>{"PLAYER_LOGIN"});
             // Scripts go by their keys: OnClick is listed although its value is false. The names
             // come out in alphabetical order, which matters because Lua promises no order when
             // walking a table.
             EXPECT_EQ(r.scripts, (std::vector<std::string>{"OnClick", "OnShow"}));
         }},
        {"{ _dagId = 'F', _parent = 'P', _points = { { 'TOPLEFT' }, 'junk', { 'LEFT', 'X', 'RIGHT', 3, '-4' } } }",
         [](const FrameRecord& r) {
             // The string among the three entries is passed over without ending the list, so two
             // anchors remain.
             ASSERT_EQ(r.anchors.size(), 2u);
             // An anchor that names no target uses the frame's parent, and one that names no
             // relative point repeats its own point.
             EXPECT_EQ(r.anchors[0].relative_to, "P");
             EXPECT_EQ(r.anchors[0].relative_point, AnchorPoint::TopLeft);
             EXPECT_EQ(r.anchors[1].relative_to, "X");
             EXPECT_EQ(r.anchors[1].relative_point, AnchorPoint::Right);
             EXPECT_EQ(r.anchors[1].y, -4.0f);
             EXPECT_EQ(r.parent, "P");
         }},
        {"{ _dagId = 'F', _points = { {} } }",
         [](const FrameRecord& r) {
             // With neither a target nor a parent the anchor goes to UIParent, and an absent point
             // means Center.
             EXPECT_EQ(r.anchors.at(0).relative_to, "UIParent");
             EXPECT_EQ(r.anchors.at(0).point, AnchorPoint::Center);
         }},
        {"{ _dagId = 'F', _type = 'EditBox', _font = { 'Fonts\\\\ARIALN.TTF', 10, 'OUTLINE' }, _textScale = 2,"
         " _text = 'hi', _maxLines = 2.5 }",
         [](const FrameRecord& r) {
             ASSERT_TRUE(r.text_style);
             EXPECT_EQ(r.text_style->font_path, "Fonts\\ARIALN.TTF");
             // The font size is multiplied by the text scale: 10 * 2 = 20.
             EXPECT_EQ(r.text_style->font_size, 20.0f);
             EXPECT_EQ(r.text_style->font_flags, "OUTLINE");
             // The default justification depends on the type: an edit box starts at the left,
             // whereas the texture in the next case is centred.
             EXPECT_EQ(r.text_style->justify_h, JustifyH::Left);
             // A fractional line count is not cut to 2 but falls back to 0.
             EXPECT_EQ(r.text_style->max_lines, 0u);
             EXPECT_EQ(r.text, "hi");
         }},
        {"{ _dagId = 'F', _type = 'Texture', _font = { '', -1 } }",
         [](const FrameRecord& r) {
             // A _font table is enough to give even a texture a text style. Its empty path is
             // treated as absent and its negative size becomes the default of 12.
             ASSERT_TRUE(r.text_style);
             EXPECT_FALSE(r.text_style->font_path);
             EXPECT_EQ(r.text_style->font_size, 12.0f);
             EXPECT_EQ(r.text_style->justify_h, JustifyH::Center);
         }},
        {"{ _dagId = 'F', _alpha = 0.5, _animAlpha = 0.25, _rotation = 1, _animRotation = 0.5, _rotationPivot = { 0 },"
         " _alphaGradient = { -1, 2 }, _animRadialPercent = 0.3, _sbMin = 0, _sbMax = 10 }",
         [](const FrameRecord& r) {
             // The animated alpha takes the place of the static one, since a product would give
             // 0.125. The animated rotation is added instead: 1 + 0.5 = 1.5.
             EXPECT_EQ(r.alpha, 0.25f);
             EXPECT_EQ(r.rotation, 1.5f);
             // The missing second coordinate of the pivot defaults to the middle, 0.5, not to 0.
             EXPECT_EQ(r.rotation_pivot, (std::array<float, 2>{0, 0.5f}));
             // Negative entries are raised to 0, values above 1 are kept, and missing entries are
             // 0.
             EXPECT_EQ(r.alpha_gradient, (std::array<float, 4>{0, 2, 0, 0}));
             ASSERT_TRUE(r.radial);
             EXPECT_EQ(r.radial->percent, 0.3f);
             EXPECT_FALSE(r.radial->end_offset);
             // A minimum and a maximum alone do not make a status bar.
             EXPECT_FALSE(r.status_bar);
         }},
        {"{ _dagId = 'F', _masks = { { _dagId = 'M1' }, { _dagId = 5 }, 'x', { _dagId = 'M2' } }, _wrapH = 'REPEAT',"
         " _clamped = true, _clampInsets = { 1, 2 }, _animTransform = { scaleX = 2, originPoint = 'TOP' } }",
         [](const FrameRecord& r) {
             // Masks are taken by string ids in list order. The numeric id is not converted to
             // text, and the entry that is no table is ignored.
             EXPECT_EQ(r.mask_ids, (std::vector<std::string>{"M1", "M2"}));
             EXPECT_EQ(r.wrap_h, WrapMode::Repeat);
             EXPECT_EQ(r.wrap_v, WrapMode::Clamp);
             EXPECT_EQ(r.clamp_insets, (Insets{1, 2, 0, 0}));
             ASSERT_TRUE(r.anim_transform);
             EXPECT_EQ(r.anim_transform->scale_x, 2.0f);
             // A scale that the transform leaves out is 1, so setting scaleX alone does not
             // collapse the other axis.
             EXPECT_EQ(r.anim_transform->scale_y, 1.0f);
             EXPECT_EQ(r.anim_transform->origin_point, AnchorPoint::Top);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        c.check(read_one(c.table));
    }
}

// The setup makes the two hook functions return fields of the table itself, so each expression can
// state directly what the hooks answer.
TEST(FrameBridge, ReadsWidgetSnapshotsAndPlacements) {
    const std::string setup = R"(
function __SKV_WidgetSnapshot(t) return t.snap end
function __SKV_PlacementOf(t) if t.boom then error("boom") end return t.place end
)";
    // Widget kinds are matched with their exact case, unlike the strata names, so 'editbox' gives
    // no widget.
    EXPECT_FALSE(read_one("{ _dagId = 'F', snap = { kind = 'editbox' } }", setup).widget);
    auto box = read_one("{ _dagId = 'F', snap = { kind = 'EditBox', highlightFrom = 3, highlightTo = 3, text = 'ab',"
                        " cursor = 2 } }",
                        setup);
    ASSERT_TRUE(box.widget);
    const auto& edit = std::get<EditBoxState>(*box.widget);
    // A highlight from 3 to 3 covers no characters and is read as no highlight.
    EXPECT_FALSE(edit.highlight);
    EXPECT_EQ(edit.text, "ab");
    EXPECT_EQ(edit.cursor, 2u);
    EXPECT_EQ(edit.highlight_color, (Color{1, 1, 1, 0.35f}));

    auto scroll = read_one("{ _dagId = 'F', snap = { kind = 'ScrollBox', total = 3, rows = { { id = 'a', click = 1 },"
                           " 'skip', { text = 't' } } } }",
                           setup);
    const auto& rows = std::get<ScrollBoxState>(*scroll.widget).rows;
    // The string between the two row tables is dropped, and the later row moves up to index 1.
    ASSERT_EQ(rows.size(), 2u);
    // The flag follows Lua's truth rule, under which the number 1 is true.
    EXPECT_TRUE(rows[0].click);
    EXPECT_EQ(rows[1].text, "t");

    // A line needs both of its ends; with target2 missing there is no placement.
    EXPECT_FALSE(read_one("{ _dagId = 'F', place = { kind = 'line', target = 'A' } }", setup).placement);
    // An error raised by the placement function is contained: the frame is still recorded, as
    // read_one requires, but without a placement.
    EXPECT_FALSE(read_one("{ _dagId = 'F', boom = true, snap = { kind = 'Slider' } }", setup).placement);
    auto line = read_one("{ _dagId = 'F', place = { kind = 'line', target = 'A', target2 = 'B', point2 = 'TOP' } }", setup);
    ASSERT_TRUE(line.placement);
    EXPECT_EQ(std::get<LinePlacement>(*line.placement).point2, AnchorPoint::Top);
    EXPECT_EQ(std::get<LinePlacement>(*line.placement).thickness, 1.0f);
    auto bar = read_one("{ _dagId = 'F', place = { kind = 'bar', target = 'A', a = 0.5, reverse = true } }", setup);
    // The bar's fraction comes from the field named a.
    EXPECT_EQ(std::get<BarPlacement>(*bar.placement).fraction, 0.5f);
    EXPECT_TRUE(std::get<BarPlacement>(*bar.placement).reverse);
}

// UIParent's table says "UIParent" in `_parent` as every root's does; its
// record names no parent, while the other roots' keep theirs.
TEST(FrameBridge, ARecordNamesNoParentWhereTheTableNamesItself) {
    World world(kFrameBootstrap);
    FrameLayoutDag store;
    read_expression(world, store, "{ _dagId = 'UIParent', _parent = 'UIParent', _points = { {} } }");
    read_expression(world, store, "{ _dagId = 'Root', _parent = 'UIParent' }");
    ASSERT_NE(store.find("UIParent"), nullptr);
    EXPECT_EQ(store.find("UIParent")->parent, std::nullopt);
    // The anchor's fallback target is still UIParent, even though the record is UIParent's own and
    // has no parent.
    EXPECT_EQ(store.find("UIParent")->anchors.at(0).relative_to, "UIParent");
    EXPECT_EQ(store.find("Root")->parent, "UIParent");

    // The frame is known by now, so the hidden flag takes the shorter refresh, which has to apply
    // the same parent rule as the full read.
    read_expression(world, store, "{ _dagId = 'UIParent', _parent = 'UIParent', _shown = false }", true);
    EXPECT_EQ(store.find("UIParent")->parent, std::nullopt);

    lua_State* L = world.state();
    const int top = lua_gettop(L);
    push_lua_value(world, "{ _dagId = 'UIParent', _parent = 'UIParent' }");
    // The geometry read is a third way to the parent field. Default BridgeFunctions are passed, as
    // no hook is wanted here.
    EXPECT_EQ(read_frame_geometry(L, lua_gettop(L), BridgeFunctions{}).parent, std::nullopt);
    lua_settop(L, top);
}

TEST(FrameBridge, RereadReplacesFieldsButKeepsNameSourceAndAddon) {
    World world(kFrameBootstrap);
    FrameLayoutDag store;
    read_expression(world, store, "{ _dagId = 'F', _source = 'a.lua:3', _addon = 'A', _alpha = 0.5, _texture = 'x' }");
    // The second table omits the alpha, the texture and the addon on purpose. The first two return
    // to their defaults, while the addon survives along with the first source.
    read_expression(world, store, "{ _dagId = 'F', _source = 'b.lua:9' }");
    const FrameRecord& record = *store.find("F");
    EXPECT_EQ(record.source, "a.lua:3");
    EXPECT_EQ(record.addon, "A");
    EXPECT_EQ(record.alpha, 1.0f);
    EXPECT_FALSE(record.texture);
}

// The engine's own frames (UIParent, WorldFrame) are declared again by the
// game's UI: its file takes the place of "Engine", and no later read moves
// a source a file gave.
TEST(FrameBridge, AFrameTheEngineMadeTakesTheSourceOfItsDeclaration) {
    World world(kFrameBootstrap);
    FrameLayoutDag store;
    read_expression(world, store, "{ _dagId = 'F', _source = 'Engine' }");
    EXPECT_EQ(store.find("F")->source, "Engine");
    // An empty source does not count as a declaration, so "Engine" stays in place until a real one
    // arrives.
    read_expression(world, store, "{ _dagId = 'F', _source = '' }");
    EXPECT_EQ(store.find("F")->source, "Engine");
    read_expression(world, store, "{ _dagId = 'F', _source = 'Blizzard_UIParent/Mainline/UIParent.xml:30' }");
    EXPECT_EQ(store.find("F")->source, "Blizzard_UIParent/Mainline/UIParent.xml:30");
    read_expression(world, store, "{ _dagId = 'F', _source = 'b.lua:9' }");
    EXPECT_EQ(store.find("F")->source, "Blizzard_UIParent/Mainline/UIParent.xml:30");
}

// The second read differs from the first in both kinds of fields, so the checks can tell which
// ones a hidden refresh copies and which it leaves alone.
TEST(FrameBridge, HiddenRefreshTouchesOnlyGeometry) {
    World world(kFrameBootstrap);
    FrameLayoutDag store;
    read_expression(world, store, "{ _dagId = 'F', _type = 'FontString', _text = 'a', _alpha = 0.5, _texture = 'x' }");
    read_expression(world, store,
                    "{ _dagId = 'F', _type = 'FontString', _shown = false, _alpha = 0.1, _width = 7,"
                    " _points = { { nil, 'Z' } } }",
                    true);
    const FrameRecord& known = *store.find("F");
    EXPECT_FALSE(known.shown);
    // The table now says 0.1, but the refresh leaves the old alpha as it was; the width and
    // anchors below do follow the table.
    EXPECT_EQ(known.alpha, 0.5f);
    EXPECT_TRUE(known.texture);
    EXPECT_EQ(known.width, 7.0f);
    EXPECT_EQ(known.anchors.at(0).relative_to, "Z");
    // Text is refreshed along with the geometry. The new table has no _text, so the old one is
    // cleared, while the texture, equally absent from it, is kept.
    EXPECT_FALSE(known.text);

    // A hidden frame new to the store is read in full.
    read_expression(world, store, "{ _dagId = 'G', _shown = false, _alpha = 0.1 }", true);
    EXPECT_EQ(store.find("G")->alpha, 0.1f);
}

// The digest stands for everything a read sees of the table that is drawn:
// each statement changes the global frame table F (or what it names) and
// says whether the screen would show the change.
TEST(FrameBridge, DigestFollowsEveryDrawnValueAReadSees) {
    World world(kFrameBootstrap);
    ASSERT_EQ(run_lua(world, R"(
G = { _dagId = 'G', _width = 5 }
F = { _dagId = 'F', _shown = true, _width = 10, _points = { { 'TOPLEFT', G, nil, 1, 2 } },
      _font = { 'Fonts\\A.ttf', 12 }, _color = { 1, 1, 1, 1 }, backdropInfo = { insets = { left = 1 } },
      _scripts = { OnShow = function() end }, _text = 'one', mine = 1 })"),
              "");
    lua_State* L = world.state();
    // Each call makes a new FrameTableDigests, so no state of an earlier digest can hide a change.
    // The top is saved before it is made, and restoring it drops whatever was pushed since.
    const auto digest = [&](BridgeFunctions functions = {}) {
        const int top = lua_gettop(L);
        FrameTableDigests digests(L);
        push_lua_value(world, "F");
        const std::optional<std::uint64_t> answer = digests.digest(lua_gettop(L), functions);
        lua_settop(L, top);
        return answer;
    };
    struct Case {
        const char* change;
        bool seen;
    };
    // The changes add up, and their order matters. The width given as '11' follows the number 11
    // and must still be seen, because the digest tells a string from a number. The last case puts
    // a new _color table with the contents the old one has by then, and is not seen: contents
    // count, not the table's identity.
    const Case cases[] = {
        {"F._shown = false", true},
        {"F._width = 11", true},
        {"F._width = '11'", true},
        {"F._points[1][4] = 3", true},
        {"F._points[1][2] = 'G'", true},
        {"F._points[2] = { 'BOTTOM' }", true},
        {"F._font[2] = 14", true},
        {"F._color[1] = 0.5", true},
        {"F.backdropInfo.insets.left = 2", true},
        {"F._alpha = 0.5", true},
        {"F._text = 'two'", true},
        {"F._text = nil", true},
        {"F._texture = 'Interface\\\\One'", true},
        // What a read never looks at.
        {"F.mine = 2", false},
        {"F.OnLoad = function() end", false},
        {"G._width = 6", false},
        {"F._scripts.OnShow = function() end", false},
        {"F._scripts.OnHide = function() end", false},
        {"F._events = { PLAYER_LOGIN = true }", false},
        {"F._mouseEnabled = true", false},
        {"F._color = { 0.5, 1, 1, 1 }", false},
    };
    std::optional<std::uint64_t> before = digest();
    ASSERT_TRUE(before);
    for (const Case& c : cases) {
        ASSERT_EQ(run_lua(world, c.change), "") << c.change;
        const std::optional<std::uint64_t> after = digest();
        ASSERT_TRUE(after) << c.change;
        // One comparison covers both directions: a drawn change has to alter the digest, and an
        // undrawn one has to leave it equal.
        EXPECT_EQ(*after != *before, c.seen) << c.change;
        // Each statement is measured against the state just before it, not against the first one,
        // so an earlier change cannot pass for a later one.
        before = after;
    }

    // Tables too deep to digest, and reads that would call Lua code, give none.
    ASSERT_EQ(run_lua(world, "function __SKV_PlacementOf(t) end"), "");
    lua_pushstring(L, "__SKV_PlacementOf");
    lua_rawget(L, LUA_GLOBALSINDEX);
    // The second member is the stack index of the placement function. The two calls differ in the
    // last flag alone: without it the read would have to call that function, and no digest is
    // given.
    EXPECT_FALSE(digest(BridgeFunctions{0, lua_gettop(L), false, false}));
    EXPECT_TRUE(digest(BridgeFunctions{0, lua_gettop(L), false, true}));
    lua_pop(L, 1);
    // The number sits inside five nested tables. An empty answer means that the frame has to be
    // read; it is not a digest that could be compared.
    ASSERT_EQ(run_lua(world, "F._font = { { { { { 1 } } } } }"), "");
    EXPECT_FALSE(digest());
}

TEST(FrameBridge, SyncCopiesEveryFrameInCreationOrder) {
    World world(kFrameBootstrap);
    FrameLayoutDag store;
    sync_frames_from_lua(world, store);
    EXPECT_TRUE(store.frames().empty());
    // The list holds a string, a second table named A and an entry beyond a gap. The string is
    // skipped, the later A replaces the values of the earlier one, and the walk ends before the
    // entry at 10, which leaves two records.
    ASSERT_EQ(run_lua(world, R"(
MakeFrame({ _dagId = "A", _width = 1 })
__SKV_FRAMES[#__SKV_FRAMES + 1] = "not a table"
MakeFrame({ _dagId = "B" })
MakeFrame({ _dagId = "A", _width = 2 })
__SKV_FRAMES[10] = { _dagId = "AfterAGap" }
)"),
              "");
    sync_frames_from_lua(world, store);
    EXPECT_EQ(store.frames().size(), 2u);
    EXPECT_EQ(store.find("A")->width, 2.0f);
    // When the list is no table, the sync changes nothing: the two records from before are kept,
    // not cleared.
    EXPECT_EQ(run_lua(world, "__SKV_FRAMES = 5"), "");
    sync_frames_from_lua(world, store);
    EXPECT_EQ(store.frames().size(), 2u);
}

// Reading the frames' anchors straight from their tables answers as laying
// out the store that a read of every frame makes: the same count, the same
// first missing target or cycle, a later table of a name standing for the
// earlier one and for the engine's own frame of that name.
TEST(FrameBridge, OrderingByAnchorsFromTheTablesAnswersAsTheStoresLayout) {
    struct Case {
        std::string frames;
        // Either the full error text or one of two markers: "count" for success and "cycle" for an
        // error whose wording is not spelled out here.
        std::string answer;
    };
    const std::vector<Case> cases = {
        {R"(MakeFrame({ _dagId = "A", _points = { { "TOPLEFT", "UIParent", nil, 1, 1 } } })
MakeFrame({ _dagId = "B", _parent = "A", _points = { { "TOPLEFT", nil, nil, 0, 0 } } }))",
         "count"},
        {R"(MakeFrame({ _dagId = "A", _points = { { "TOPLEFT", "Nowhere", nil, 0, 0 } } }))",
         "Referenced anchor parent frame 'Nowhere' does not exist"},
        {R"(MakeFrame({ _dagId = "A", _points = { { "TOPLEFT", "B", nil, 0, 0 } } })
MakeFrame({ _dagId = "B", _points = { { "TOPLEFT", "A", nil, 0, 0 } } }))",
         "cycle"},
        {R"(MakeFrame({ _dagId = "A", _points = { { "TOPLEFT", "Gone", nil, 0, 0 } } })
MakeFrame({ _dagId = "A", _points = { { "TOPLEFT", "UIParent", nil, 0, 0 } } })
MakeFrame({ _dagId = "" })
MakeFrame({ _dagId = "UIParent", _points = { { "TOPLEFT", "A", nil, 0, 0 } } }))",
         "count"},
    };
    for (const Case& c : cases) {
        World world(kFrameBootstrap);
        ASSERT_EQ(run_lua(world, c.frames), "") << c.frames;
        // This store holds just the engine's UIParent and is never synced, so the ordering has to
        // find the other frames in the Lua tables. The second store starts out the same but
        // receives a full sync, and its layout serves as the reference.
        FrameLayoutDag builtin;
        builtin.upsert(new_frame_record("UIParent", FrameType::Frame, std::nullopt));
        FrameLayoutDag full;
        full.upsert(new_frame_record("UIParent", FrameType::Frame, std::nullopt));
        sync_frames_from_lua(world, full);
        const auto laid_out = layout_all_frames(full);
        const auto ordered = order_frames_by_anchors(world, builtin);
        // An ASSERT, because the branches below dereference one side or the other according to
        // this shared outcome.
        ASSERT_EQ(ordered.has_value(), laid_out.has_value()) << c.frames;
        if (laid_out) {
            EXPECT_EQ(c.answer, "count") << c.frames;
            // A successful ordering returns a number, which must equal the count of frames laid
            // out. In the last case that includes UIParent and A, whose tables name each other as
            // targets and which still give a count, not a cycle.
            EXPECT_EQ(*ordered, laid_out->size()) << c.frames;
        } else {
            EXPECT_EQ(ordered.error(), laid_out.error()) << c.frames;
            // For a cycle it is enough that both ways report the same error; the missing target is
            // also compared with its literal message.
            if (c.answer != "cycle") {
                EXPECT_EQ(laid_out.error().text(), c.answer) << c.frames;
            }
        }
    }
}

TEST(FrameBridge, SyncReadsFramesRightWhileLuaReadsFramesInsideIt) {
    // The snapshot function asks the host for a rectangle, which reads frame
    // tables in a host function's own stack frame in the middle of the sync.
    World world(kFrameBootstrap);
    // The snapshot compares the rectangle it gets in the middle of the sync with the table's own
    // size. Widths of 10 * i and heights of i differ from frame to frame, so a value taken from
    // the wrong table or stack slot would turn checked to false.
    ASSERT_EQ(run_lua(world, R"(
function __SKV_WidgetSnapshot(t)
  local left, bottom, width, height = __host_region_rect(t)
  return { kind = "CheckButton", checked = width == t._width and height == t._height, label = t._label }
end
for i = 1, 20 do
  MakeFrame({ _dagId = "F" .. i, _width = 10 * i, _height = i, _label = "L" .. i, _alpha = 0.5,
              _points = { { "TOPLEFT", "UIParent", nil, i, -i } } })
end
)"),
              "");
    FrameLayoutDag store;
    sync_frames_from_lua(world, store);
    ASSERT_EQ(store.frames().size(), 20u);
    for (int i = 1; i <= 20; ++i) {
        const FrameRecord& record = *store.find("F" + std::to_string(i));
        EXPECT_EQ(record.width, 10.0f * static_cast<float>(i));
        EXPECT_EQ(record.alpha, 0.5f);
        ASSERT_EQ(record.anchors.size(), 1u);
        EXPECT_EQ(record.anchors[0].x, static_cast<float>(i));
        ASSERT_TRUE(record.widget) << record.name;
        const auto& check = std::get<CheckButtonState>(*record.widget);
        // This holds only if the nested call saw the right frame; the label check after it shows
        // that the outer read also stayed with the same table.
        EXPECT_TRUE(check.checked) << record.name;
        EXPECT_EQ(check.label, "L" + std::to_string(i));
    }
}

TEST(FrameBridge, SyncReadsOnlyEachTablesOwnCurrentFields) {
    // Each frame of a sync is read from one walk of its keys once the keys
    // are known: the walk must see what the field reads saw, a false
    // value, a field gone since the last sync, no field of a metatable, and
    // whatever the placement function changed, geometry included, but
    // nothing that the snapshot function changes after it.
    World world(kFrameBootstrap);
    // The Warm frames come first so that their field names are already known when A, B and C are
    // read. C's placement hook clears _late, so it rewrites the table once, during the first sync.
    // A also has list, boolean and unknown string keys, which the walk must pass over.
    ASSERT_EQ(run_lua(world, R"(
function __SKV_PlacementOf(t)
  if t._late then t._alpha, t._width, t._points, t._late = 0.3, 40, { { "TOP" } }, nil end
end
function __SKV_WidgetSnapshot(t)
  if t._renamed then t._addon = t._renamed end
end
local inherited = { __index = { _alpha = 0.25, _mouseEnabled = true, _texture = "inherited", _level = 9 } }
for i = 1, 3 do
  MakeFrame({ _dagId = "Warm" .. i, _alpha = 0.5, _mouseEnabled = true, _texture = "w", _level = 4,
              _clamped = true, _clampInsets = { 1, 2, 3, 4 }, _addon = "Warm" })
end
A = MakeFrame({ _dagId = "A", _alpha = 0.5, _mouseEnabled = true, _texture = "a", _level = 4, _shown = false,
                [1] = "list part", [true] = "odd key", addonField = {}, _addon = "Own" })
B = MakeFrame(setmetatable({ _dagId = "B", _mouseEnabled = false, _clamped = false }, inherited))
C = MakeFrame({ _dagId = "C", _late = true, _alpha = 0.9, _renamed = "Renamed", _addon = "Own" })
)"),
              "");
    FrameLayoutDag store;
    sync_frames_from_lua(world, store);
    // These pointers are used again after the second sync, so the test also relies on records
    // being updated in place.
    const FrameRecord* a = store.find("A");
    const FrameRecord* b = store.find("B");
    const FrameRecord* c = store.find("C");
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->alpha, 0.5f);
    EXPECT_TRUE(a->mouse_enabled);
    EXPECT_FALSE(a->shown);
    EXPECT_EQ(a->level, 4u);
    EXPECT_EQ(a->addon, "Own");
    // The metatable offers 0.25, but fields are read raw, so a value that B does not hold itself
    // takes its default. The same goes for its texture and level.
    EXPECT_EQ(b->alpha, 1.0f);
    EXPECT_FALSE(b->mouse_enabled);
    EXPECT_FALSE(b->texture);
    EXPECT_EQ(b->level, 1u);
    EXPECT_FALSE(b->clamp_insets);
    // The placement hook changed 0.9 to 0.3 before the fields were read; the width of 40 and the
    // TOP anchor also come from it.
    EXPECT_EQ(c->alpha, 0.3f);
    EXPECT_EQ(c->width, 40.0f);
    ASSERT_EQ(c->anchors.size(), 1u);
    EXPECT_EQ(c->anchors[0].point, AnchorPoint::Top);
    EXPECT_EQ(c->addon, "Renamed");
    EXPECT_TRUE(store.find("Warm3")->clamp_insets);

    // Setting a field to nil removes its key, so the walk no longer meets it. The next sync must
    // then restore the default and not leave the value of the first one.
    ASSERT_EQ(run_lua(world, R"(
A._alpha, A._mouseEnabled, A._texture, A._level, A._shown = nil, false, nil, nil, nil
B._alpha, B._mouseEnabled = 0.75, nil
)"),
              "");
    sync_frames_from_lua(world, store);
    EXPECT_EQ(a->alpha, 1.0f);
    EXPECT_FALSE(a->mouse_enabled);
    // An absent _shown means shown, so removing the false value makes the frame visible again.
    EXPECT_TRUE(a->shown);
    EXPECT_FALSE(a->texture);
    EXPECT_EQ(a->level, 1u);
    EXPECT_EQ(b->alpha, 0.75f);
    // B's own false is gone and the metatable says true, yet the raw read finds nothing and the
    // default of false applies.
    EXPECT_FALSE(b->mouse_enabled);
}

}  // namespace
}  // namespace skv::lua
