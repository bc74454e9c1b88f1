#include "canvas/canvas_tooltip.h"

#include <gtest/gtest.h>

#include "canvas_fixture.h"
#include "skv/lua/world/ui_state_readers.h"

namespace skv {
namespace {

using testing::CanvasFixture;

// A box's bounds as the mesh painted for it.
PaintRect bounds_of(const Mesh& mesh) {
    PaintRect r = {1e9f, 1e9f, -1e9f, -1e9f};
    for (const PaintVertex& v : mesh.vertices) {
        r = {std::min(r.min_x, v.position.x), std::min(r.min_y, v.position.y), std::max(r.max_x, v.position.x),
             std::max(r.max_y, v.position.y)};
    }
    return r;
}

TEST(CanvasTooltip, PlacesTheBoxByAnchorTypeOwnerAndOwnPoint) {
    struct Case {
        const char* label;
        std::string anchor_type;
        std::optional<std::string> owner;
        float zoom;
        std::array<float, 4> padding;
        PaintPoint top_left;
        PaintPoint size;
        std::optional<PaintPoint> pointer;
        std::string tooltip = "GameTooltip";
    };
    // Without lines the box is 20 units plus its padding each way; the
    // screen is 1000 × 800 points.
    const Case cases[] = {
        {"hidden owner: default corner", "ANCHOR_RIGHT", "Hidden", 1, {}, {967, 700}, {20, 20}},
        {"hidden owner at zoom 2", "ANCHOR_RIGHT", "Hidden", 2, {}, {934, 600}, {40, 40}},
        {"laid-out owner", "ANCHOR_RIGHT", "Owner", 1, {}, {150, 180}, {20, 20}},
        {"other letter case", "anchor_right", "Owner", 1, {}, {967, 700}, {20, 20}},
        {"cursor without pointer", "ANCHOR_CURSOR", std::nullopt, 1, {}, {512, 412}, {20, 20}},
        {"own SetPoint", "ANCHOR_NONE", std::nullopt, 1, {}, {105, 235}, {20, 20}},
        {"padding right, bottom, left, top", "ANCHOR_RIGHT", "Hidden", 1, {1, 2, 3, 4}, {963, 694}, {24, 26}},
        {"cursor at the pointer", "ANCHOR_CURSOR", "Owner", 1, {}, {312, 212}, {20, 20}, PaintPoint{300, 200}},
        {"none without a point of its own", "ANCHOR_NONE", std::nullopt, 1, {}, {967, 700}, {20, 20}, std::nullopt,
         "ItemRefTooltip"},
    };
    for (const Case& c : cases) {
        CanvasFixture fixture;
        fixture.add(new_frame_record("Owner", FrameType::Frame, std::nullopt), 100, 200, 50, 30);
        fixture.store.upsert(new_frame_record("Hidden", FrameType::Frame, std::nullopt));
        FrameRecord tooltip = new_frame_record("GameTooltip", FrameType::Frame, std::nullopt);
        tooltip.anchors.push_back({AnchorPoint::TopLeft, "Owner", AnchorPoint::BottomLeft, 5, -5});
        fixture.store.upsert(std::move(tooltip));
        RegionPaintContext context = fixture.context();
        context.transform.zoom = c.zoom;
        lua::TooltipState state;
        state.name = c.tooltip;
        state.anchor_type = c.anchor_type;
        state.owner = c.owner;
        state.padding = c.padding;
        TooltipScreen screen;
        screen.screen = {0, 0, 1000, 800};
        screen.pointer = c.pointer;

        RecordingPaintTarget target;
        paint_tooltip(context, Painter(target, context.clip), state, screen);
        ASSERT_EQ(target.meshes().size(), 1u) << c.label;
        const PaintRect box = bounds_of(target.meshes()[0]->mesh);
        EXPECT_NEAR(box.min_x, c.top_left.x, 1e-3) << c.label;
        EXPECT_NEAR(box.min_y, c.top_left.y, 1e-3) << c.label;
        EXPECT_NEAR(box.width(), c.size.x, 1e-3) << c.label;
        EXPECT_NEAR(box.height(), c.size.y, 1e-3) << c.label;
    }
}

// Ten points a byte of text at one point per UI unit, as high as its font.
struct LineDelegate final : RegionDelegate {
    void paint_font_string(const Painter&, const FontStringPaint& text) override {
        painted.push_back({std::string(text.text), text.box, text.style->justify_h, text.style->font_size});
    }
    EditBoxText edit_box_text_style(const FrameRecord&, const PaintRect& rect, float) override { return {{}, rect}; }
    PaintPoint measure_font_string(std::string_view text, const TextStyle& style, float scale) override {
        return {10.0f * static_cast<float>(text.size()) * scale, style.font_size * scale};
    }
    void paint_stand_in_frame(const Painter&, const FrameRecord&, const PaintRect&, float) override {}

    struct Painted {
        std::string text;
        PaintRect box;
        JustifyH justify;
        float font_size;
        bool operator==(const Painted&) const = default;
    };
    std::vector<Painted> painted;
};

TEST(CanvasTooltip, SizesTheBoxByItsLinesAndPaintsThemInsideThePadding) {
    using enum JustifyH;
    struct Case {
        const char* label;
        std::vector<lua::TooltipLine> lines;
        std::array<float, 4> padding;
        PaintPoint size;
        std::vector<LineDelegate::Painted> painted;
    };
    const lua::TooltipLine title = {"Title", std::nullopt, {1, 1, 1}, {1, 1, 1}};
    // At the default corner of a 1000 × 800 screen the box's top-left is
    // (987 − W, 720 − H).
    const Case cases[] = {
        {"one line: no line gap",
         {title},
         {},
         {70, 34},
         {{"Title", {927, 696, 977, 710}, Left, 14}}},
        {"an empty right text adds no gap and paints nothing",
         {title, {"Ab", "", {1, 1, 1}, {1, 1, 1}}},
         {},
         {70, 48},
         {{"Title", {927, 682, 977, 696}, Left, 14}, {"Ab", {927, 698, 977, 710}, Left, 12}}},
        {"a double line is 20 wider than its texts",
         {title, {"Ab", "Cdef", {1, 1, 1}, {1, 1, 1}}},
         {},
         {100, 48},
         {{"Title", {897, 682, 977, 696}, Left, 14},
          {"Ab", {897, 698, 977, 710}, Left, 12},
          {"Cdef", {897, 698, 977, 710}, Right, 12}}},
        {"padding right, bottom, left, top widens the box and moves the text",
         {title},
         {1, 2, 3, 4},
         {74, 40},
         {{"Title", {926, 694, 976, 708}, Left, 14}}},
    };
    for (const Case& c : cases) {
        CanvasFixture fixture;
        LineDelegate text;
        RegionPaintContext context = fixture.context();
        context.delegate = &text;
        lua::TooltipState state;
        state.name = "GameTooltip";
        state.lines = c.lines;
        state.padding = c.padding;
        TooltipScreen screen;
        screen.screen = {0, 0, 1000, 800};

        RecordingPaintTarget target;
        paint_tooltip(context, Painter(target, context.clip), state, screen);
        ASSERT_EQ(target.meshes().size(), 1u) << c.label;
        const PaintRect box = bounds_of(target.meshes()[0]->mesh);
        EXPECT_NEAR(box.width(), c.size.x, 1e-3) << c.label;
        EXPECT_NEAR(box.height(), c.size.y, 1e-3) << c.label;
        EXPECT_NEAR(box.min_x, 987 - c.size.x, 1e-3) << c.label;
        EXPECT_NEAR(box.min_y, 720 - c.size.y, 1e-3) << c.label;
        EXPECT_EQ(text.painted, c.painted) << c.label;
    }
}

// With the client's storage open the game's own tooltip art is drawn; an
// install that lacks it (the one built from the public UI source) gets the
// flat box, not text on nothing.
TEST(CanvasTooltip, AStorageWithoutTheTooltipArtGetsTheFlatBox) {
    CanvasFixture fixture;
    RegionPaintContext context = fixture.context();
    lua::TooltipState state;
    state.name = "GameTooltip";
    state.anchor_type = "ANCHOR_RIGHT";
    TooltipScreen screen;
    screen.screen = {0, 0, 1000, 800};
    screen.storage_open = true;

    RecordingPaintTarget target;
    paint_tooltip(context, Painter(target, context.clip), state, screen);
    ASSERT_EQ(target.meshes().size(), 1u);
    const Mesh& mesh = target.meshes()[0]->mesh;
    EXPECT_EQ(mesh.texture, TextureHandle{});
    const PaintRect box = bounds_of(mesh);
    EXPECT_NEAR(box.min_x, 967, 1e-3);
    EXPECT_NEAR(box.min_y, 700, 1e-3);
    EXPECT_NEAR(box.width(), 20, 1e-3);
    EXPECT_NEAR(box.height(), 20, 1e-3);
}

TEST(CanvasTooltip, AnchorTypesMapToTooltipAndOwnerPoints) {
    using enum AnchorPoint;
    EXPECT_EQ(tooltip_anchor_points("ANCHOR_RIGHT"), (std::pair{BottomLeft, TopRight}));
    EXPECT_EQ(tooltip_anchor_points("ANCHOR_BOTTOMLEFT"), (std::pair{TopRight, BottomLeft}));
    EXPECT_EQ(tooltip_anchor_points("ANCHOR_CURSOR"), std::nullopt);
    EXPECT_EQ(tooltip_anchor_points("Anchor_Top"), std::nullopt);
}

}  // namespace
}  // namespace skv
