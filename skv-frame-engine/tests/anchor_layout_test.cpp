#include "skv/frame_engine/anchor_layout.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <map>
#include <random>
#include <string>
#include <utility>

namespace skv {
namespace {

using Names = std::set<std::string, std::less<>>;

constexpr float kScreenW = 1920.0f;
constexpr float kScreenH = 1080.0f;

FrameRecord& add(FrameLayoutDag& store, const std::string& name, float width = 0, float height = 0,
                 FrameType type = FrameType::Frame, std::optional<std::string> parent = "UIParent") {
    FrameRecord& record = store.upsert(new_frame_record(name, type, std::move(parent)));
    record.width = width;
    record.height = height;
    return record;
}

void anchor(FrameRecord& record, AnchorPoint point, std::string relative_to, AnchorPoint relative_point, float x = 0,
            float y = 0) {
    record.anchors.push_back(Anchor{point, std::move(relative_to), relative_point, x, y});
}

FrameLayoutDag store_with_uiparent() {
    FrameLayoutDag store;
    add(store, "UIParent", 1, 1, FrameType::Frame, std::nullopt);
    return store;
}

LayoutResult layout(const FrameLayoutDag& store, Names names, TextMeasurer* measurer = nullptr) {
    return layout_frames(store, kScreenW, kScreenH, measurer, names);
}

void expect_rect(const LayoutResult& result, const std::string& name, float left, float top, float width,
                 float height) {
    auto it = result.rects.find(name);
    ASSERT_NE(it, result.rects.end()) << name << " has no rectangle";
    EXPECT_FLOAT_EQ(it->second.left, left) << name;
    EXPECT_FLOAT_EQ(it->second.top, top) << name;
    EXPECT_FLOAT_EQ(it->second.width, width) << name;
    EXPECT_FLOAT_EQ(it->second.height, height) << name;
}

// Every text measures 10 units per byte and 12 high per line at the wrap
// width, so tests can tell which width a measurement was asked for.
class FixedMeasurer : public TextMeasurer {
public:
    TextSize measure(std::string_view text, const TextStyle&, std::optional<float> wrap) override {
        asked.push_back(wrap);
        const float width = 10.0f * static_cast<float>(text.size());
        std::uint32_t lines = 1;
        if (wrap && *wrap > 0 && width > *wrap) lines = static_cast<std::uint32_t>(std::ceil(width / *wrap));
        return {width, 12.0f * static_cast<float>(lines), lines};
    }
    std::vector<std::optional<float>> asked;
};

TEST(AnchorLayoutTest, FramesWithoutAnchorsHaveNoRectangle) {
    FrameLayoutDag store = store_with_uiparent();
    add(store, "Loose", 100, 50);
    const LayoutResult result = layout(store, {"Loose", "UIParent", "NotThere"});
    EXPECT_EQ(result.rects.count("Loose"), 0u);
    EXPECT_EQ(result.rects.count("NotThere"), 0u);
    EXPECT_TRUE(result.errors.empty());
    expect_rect(result, "UIParent", 0, 0, kScreenW, kScreenH);
    EXPECT_FLOAT_EQ(result.rects.at("UIParent").anchor_x, 960);
}

TEST(AnchorLayoutTest, CentreAnchorsAndYOffsetsMoveUpwards) {
    FrameLayoutDag store = store_with_uiparent();
    anchor(add(store, "A", 100, 50), AnchorPoint::Center, "UIParent", AnchorPoint::Center);
    anchor(add(store, "B", 100, 50), AnchorPoint::Center, "UIParent", AnchorPoint::Center, 10, 20);
    const LayoutResult result = layout(store, {"A", "B"});
    expect_rect(result, "A", 910, 515, 100, 50);
    expect_rect(result, "B", 920, 495, 100, 50);
    const LayoutRect& b = result.rects.at("B");
    EXPECT_FLOAT_EQ(b.anchor_x, 970);
    EXPECT_FLOAT_EQ(b.anchor_y, 520);
    EXPECT_FLOAT_EQ(b.target_x, 960);
    EXPECT_FLOAT_EQ(b.target_y, 540);
}

TEST(AnchorLayoutTest, OppositeAnchorsFixTheSizeAndOthersKeepTheOwnSize) {
    FrameLayoutDag store = store_with_uiparent();
    FrameRecord& fill = add(store, "Fill", 5, 5);
    anchor(fill, AnchorPoint::TopLeft, "UIParent", AnchorPoint::TopLeft);
    anchor(fill, AnchorPoint::BottomRight, "UIParent", AnchorPoint::BottomRight, -10, 10);
    FrameRecord& mixed = add(store, "Mixed", 100, 40);
    anchor(mixed, AnchorPoint::TopLeft, "UIParent", AnchorPoint::TopLeft, 30, -5);
    anchor(mixed, AnchorPoint::Top, "UIParent", AnchorPoint::Top);
    const LayoutResult result = layout(store, {"Fill", "Mixed"});
    expect_rect(result, "Fill", 0, 0, 1910, 1070);
    expect_rect(result, "Mixed", 30, 0, 100, 40);
}

TEST(AnchorLayoutTest, ScaleIsInheritedFromParentsWithPositiveScales) {
    FrameLayoutDag store = store_with_uiparent();
    store.find("UIParent")->scale = 3.0f;  // UIParent's own scale is never used
    add(store, "Outer", 10, 10).scale = 0.5f;
    anchor(*store.find("Outer"), AnchorPoint::TopLeft, "UIParent", AnchorPoint::TopLeft);
    struct Case {
        const char* name;
        float scale;
        bool ignore_parent;
        float expected;
    };
    const Case cases[] = {{"Double", 2.0f, false, 1.0f},
                          {"Zero", 0.0f, false, 0.5f},
                          {"Negative", -1.0f, false, 0.5f},
                          {"Ignoring", 2.0f, true, 2.0f}};
    Names names;
    for (const Case& c : cases) {
        FrameRecord& record = add(store, c.name, 10, 10, FrameType::Frame, "Outer");
        record.scale = c.scale;
        record.ignore_parent_scale = c.ignore_parent;
        anchor(record, AnchorPoint::TopLeft, "Outer", AnchorPoint::TopLeft, 4, 0);
        names.insert(c.name);
    }
    const LayoutResult result = layout(store, names);
    for (const Case& c : cases) {
        const LayoutRect& rect = result.rects.at(c.name);
        EXPECT_FLOAT_EQ(rect.scale, c.expected) << c.name;
        EXPECT_FLOAT_EQ(rect.width, 10 * c.expected) << c.name;
        EXPECT_FLOAT_EQ(rect.left, 4 * c.expected) << c.name;
    }
}

TEST(AnchorLayoutTest, CyclesAndMissingTargetsAreReported) {
    FrameLayoutDag store = store_with_uiparent();
    anchor(add(store, "A", 10, 10), AnchorPoint::Center, "B", AnchorPoint::Center);
    anchor(add(store, "B", 10, 10), AnchorPoint::Center, "A", AnchorPoint::Center);
    FrameRecord& c = add(store, "C", 10, 10);
    anchor(c, AnchorPoint::TopLeft, "Nope", AnchorPoint::TopLeft);
    anchor(c, AnchorPoint::TopLeft, "UIParent", AnchorPoint::TopLeft, 5, -5);
    anchor(add(store, "Self", 10, 10), AnchorPoint::Center, "Self", AnchorPoint::Center);

    const LayoutResult result = layout(store, {"A", "B", "C", "Self"});
    EXPECT_EQ(result.rects.count("A"), 0u);
    EXPECT_EQ(result.rects.count("B"), 0u);
    EXPECT_EQ(result.rects.count("Self"), 0u);
    expect_rect(result, "C", 5, 5, 10, 10);
    ASSERT_EQ(result.errors.size(), 3u);
    EXPECT_EQ(result.errors[0], AnchorError::cycle("A"));
    EXPECT_EQ(result.errors[1], AnchorError::missing_target("Nope"));
    EXPECT_EQ(result.errors[2], AnchorError::cycle("Self"));
    EXPECT_EQ(result.errors[0].text(), "Circular SetPoint anchor dependency detected involving frame 'A'");
    EXPECT_EQ(result.errors[1].text(), "Referenced anchor parent frame 'Nope' does not exist");
}

TEST(AnchorLayoutTest, AnchorToAFrameWithoutRectangleIsSkippedSilently) {
    FrameLayoutDag store = store_with_uiparent();
    add(store, "Unplaced", 10, 10);
    anchor(add(store, "Follower", 10, 10), AnchorPoint::Center, "Unplaced", AnchorPoint::Center);
    const LayoutResult result = layout(store, {"Follower"});
    EXPECT_TRUE(result.rects.empty());
    EXPECT_TRUE(result.errors.empty());
}

TEST(AnchorLayoutTest, CollapsedHiddenFramesCountAsTheirAnchorPoint) {
    FrameLayoutDag store = store_with_uiparent();
    FrameRecord& hidden = add(store, "Hidden", 100, 40);
    anchor(hidden, AnchorPoint::TopLeft, "UIParent", AnchorPoint::TopLeft, 50, -60);
    hidden.shown = false;
    hidden.collapses_layout = true;
    anchor(add(store, "Below", 20, 20), AnchorPoint::Top, "Hidden", AnchorPoint::Bottom);
    LayoutResult result = layout(store, {"Below"});
    expect_rect(result, "Below", 40, 60, 20, 20);

    store.find("Hidden")->collapses_layout = false;
    result = layout(store, {"Below"});
    expect_rect(result, "Below", 90, 100, 20, 20);
}

TEST(AnchorLayoutTest, FontStringsTakeTheirSizeFromTheirText) {
    FrameLayoutDag store = store_with_uiparent();
    add(store, "Box", 200, 30);
    anchor(*store.find("Box"), AnchorPoint::TopLeft, "UIParent", AnchorPoint::TopLeft);
    FrameRecord& label = add(store, "Label", 0, 0, FrameType::FontString, "Box");
    label.text = std::string(25, 'x');
    anchor(label, AnchorPoint::TopLeft, "Box", AnchorPoint::TopLeft);
    FrameRecord& across = add(store, "Across", 0, 0, FrameType::FontString, "Box");
    across.text = std::string(25, 'x');
    across.scale = 2.0f;
    anchor(across, AnchorPoint::Left, "Box", AnchorPoint::Left);
    anchor(across, AnchorPoint::Right, "Box", AnchorPoint::Right);

    FixedMeasurer measurer;
    const LayoutResult result = layout(store, {"Across", "Label"}, &measurer);
    // Label: unwrapped width 250, then wrapped at that same width: one line.
    expect_rect(result, "Label", 0, 0, 250, 12);
    // Across: 200 units wide at scale 2 wraps at 100: three lines of 12, scaled.
    const LayoutRect& wrapped = result.rects.at("Across");
    EXPECT_FLOAT_EQ(wrapped.width, 200);
    EXPECT_FLOAT_EQ(wrapped.height, 72);
    EXPECT_NE(std::find(measurer.asked.begin(), measurer.asked.end(), std::optional<float>(100.0f)),
              measurer.asked.end());

    // Without a measurer the font-free estimate applies: 6 units per
    // character at the default size 12.
    const LayoutResult estimated = layout(store, {"Label"});
    expect_rect(estimated, "Label", 0, 0, 150, 12);
}

TEST(AnchorLayoutTest, ClampedFramesAreMovedOntoTheScreen) {
    FrameLayoutDag store = store_with_uiparent();
    const std::pair<const char*, float> cases[] = {{"Right", 1900}, {"Left", -30}};
    for (const auto& [name, left] : cases) {
        FrameRecord& record = add(store, name, 100, 100);
        record.clamp_insets = Insets{0, 0, 0, 0};
        anchor(record, AnchorPoint::TopLeft, "UIParent", AnchorPoint::TopLeft, left, 0);
    }
    FrameRecord& wide = add(store, "Wide", 2000, 10);
    wide.clamp_insets = Insets{0, 0, 0, 0};
    anchor(wide, AnchorPoint::TopLeft, "UIParent", AnchorPoint::TopLeft, 100, 0);
    FrameRecord& low = add(store, "Low", 10, 10);
    low.clamp_insets = Insets{0, 0, 0, 0};
    anchor(low, AnchorPoint::TopLeft, "UIParent", AnchorPoint::TopLeft, 0, -1075);

    const LayoutResult result = layout(store, {"Left", "Low", "Right", "Wide"});
    expect_rect(result, "Right", 1820, 0, 100, 100);
    EXPECT_FLOAT_EQ(result.rects.at("Right").anchor_x, 1820);
    EXPECT_FLOAT_EQ(result.rects.at("Right").target_x, 0);
    expect_rect(result, "Left", 0, 0, 100, 100);
    expect_rect(result, "Wide", 0, 0, 2000, 10);
    expect_rect(result, "Low", 0, 1070, 10, 10);
}

TEST(AnchorLayoutTest, PlacementsFollowTheirTargets) {
    FrameLayoutDag store = store_with_uiparent();
    anchor(add(store, "Bar", 200, 20), AnchorPoint::TopLeft, "UIParent", AnchorPoint::TopLeft);
    struct Case {
        const char* name;
        bool vertical;
        bool reverse;
        ScreenRect expected;
    };
    const Case cases[] = {{"Fill", false, false, {0, 0, 50, 20}},
                          {"FillReversed", false, true, {150, 0, 50, 20}},
                          {"FillVertical", true, false, {0, 15, 200, 5}},
                          {"FillVerticalReversed", true, true, {0, 0, 200, 5}}};
    Names names;
    for (const Case& c : cases) {
        add(store, c.name, 1, 1, FrameType::Texture, "Bar").placement = BarPlacement{"Bar", 0.25f, c.vertical, c.reverse};
        names.insert(c.name);
    }
    add(store, "Thumb", 20, 20, FrameType::Texture, "Bar").placement = ThumbPlacement{"Bar", 1.0f, false};
    add(store, "Scrolled", 30, 30, FrameType::Frame, "Bar").placement = ScrollPlacement{"Bar", 5, 7};
    add(store, "Line", 0, 0, FrameType::Texture).placement =
        LinePlacement{"UIParent", 0, 0, AnchorPoint::TopLeft, "UIParent", 0, 0, AnchorPoint::Center, 2};
    // A placement whose target doesn't resolve falls back to the anchors.
    FrameRecord& fallback = add(store, "Fallback", 10, 10, FrameType::Texture);
    fallback.placement = BarPlacement{"Nowhere", 1.0f, false, false};
    anchor(fallback, AnchorPoint::TopLeft, "UIParent", AnchorPoint::TopLeft, 3, -4);
    names.insert({"Thumb", "Scrolled", "Line", "Fallback"});

    const LayoutResult result = layout(store, names);
    for (const Case& c : cases) {
        expect_rect(result, c.name, c.expected.left, c.expected.top, c.expected.width, c.expected.height);
    }
    expect_rect(result, "Thumb", 180, 0, 20, 20);
    expect_rect(result, "Scrolled", -5, -7, 30, 30);
    expect_rect(result, "Line", -1, -1, 962, 542);
    const LayoutRect& line = result.rects.at("Line");
    EXPECT_FLOAT_EQ(line.anchor_x, 0);
    EXPECT_FLOAT_EQ(line.anchor_y, 0);
    EXPECT_FLOAT_EQ(line.target_x, 960);
    EXPECT_FLOAT_EQ(line.target_y, 540);
    expect_rect(result, "Fallback", 3, 4, 10, 10);
}

TEST(AnchorLayoutTest, AChainOfAHundredThousandFramesResolvesWithoutRecursion) {
    constexpr int kLength = 100'000;
    FrameLayoutDag store = store_with_uiparent();
    anchor(add(store, "C0", 1, 1), AnchorPoint::TopLeft, "UIParent", AnchorPoint::TopLeft);
    for (int i = 1; i < kLength; ++i) {
        anchor(add(store, fmt::format("C{}", i), 1, 1), AnchorPoint::TopLeft, fmt::format("C{}", i - 1),
               AnchorPoint::TopLeft, 0.01f, 0);
    }
    const std::string last = fmt::format("C{}", kLength - 1);
    const LayoutResult result = layout(store, {last});
    ASSERT_EQ(result.rects.count(last), 1u);
    EXPECT_NEAR(result.rects.at(last).left, 0.01 * (kLength - 1), 1.0);
    EXPECT_TRUE(result.errors.empty());

    // The same chain closed into a loop reports the cycle instead of
    // overflowing.
    anchor(*store.find("C0"), AnchorPoint::TopLeft, last, AnchorPoint::TopLeft);
    store.find("C0")->anchors.erase(store.find("C0")->anchors.begin());
    const LayoutResult looped = layout(store, {last});
    EXPECT_EQ(looped.rects.count(last), 0u);
    ASSERT_EQ(looped.errors.size(), 1u);
    EXPECT_EQ(looped.errors[0], AnchorError::cycle(last));

    EXPECT_FALSE(layout_all_frames(store).has_value());
    store.find("C0")->anchors.clear();
    auto order = layout_all_frames(store);
    ASSERT_TRUE(order.has_value());
    EXPECT_EQ(order->size(), static_cast<std::size_t>(kLength) + 1);
}

TEST(AnchorLayoutTest, AllFramesComeAfterTheFramesTheyAnchorTo) {
    FrameLayoutDag store = store_with_uiparent();
    anchor(add(store, "A"), AnchorPoint::Center, "C", AnchorPoint::Center);
    anchor(add(store, "B"), AnchorPoint::Center, "UIParent", AnchorPoint::Center);
    anchor(add(store, "C"), AnchorPoint::Center, "B", AnchorPoint::Center);
    auto order = layout_all_frames(store);
    ASSERT_TRUE(order.has_value());
    EXPECT_EQ(*order, (std::vector<std::string>{"UIParent", "B", "C", "A"}));

    anchor(*store.find("B"), AnchorPoint::Center, "A", AnchorPoint::Center);
    auto cycle = layout_all_frames(store);
    ASSERT_FALSE(cycle.has_value());
    EXPECT_EQ(cycle.error(), AnchorError::cycle("A"));

    // UIParent is the screen: its own points, even one naming itself (as
    // Blizzard's UIParent:SetPoint("TOPLEFT", 0, y) leaves it) or a frame
    // anchored to it, close no loop.
    store.find("B")->anchors.clear();
    anchor(*store.find("B"), AnchorPoint::Center, "UIParent", AnchorPoint::Center);
    anchor(*store.find("UIParent"), AnchorPoint::TopLeft, "UIParent", AnchorPoint::TopLeft);
    anchor(*store.find("UIParent"), AnchorPoint::BottomRight, "A", AnchorPoint::BottomRight);
    auto rooted = layout_all_frames(store);
    ASSERT_TRUE(rooted.has_value());
    EXPECT_EQ(*rooted, (std::vector<std::string>{"UIParent", "B", "C", "A"}));

    FrameLayoutDag no_root;
    anchor(add(no_root, "Lonely"), AnchorPoint::Center, "UIParent", AnchorPoint::Center);
    auto missing = layout_all_frames(no_root);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), AnchorError::missing_target("UIParent"));
}

// Frames kept as geometry, the way the Lua side's frame tables are read,
// counting how often the pass asks for each.
class GeometrySource : public LayoutNodeSource {
public:
    explicit GeometrySource(std::map<std::string, FrameGeometry, std::less<>> frames, std::map<std::string, int>& asks)
        : frames_(std::move(frames)), asks_(asks) {}
    std::optional<LayoutNode> layout_node(std::string_view name) override {
        ++asks_[std::string(name)];
        auto it = frames_.find(name);
        if (it == frames_.end()) return std::nullopt;
        return layout_node_from_geometry(it->second);
    }

private:
    std::map<std::string, FrameGeometry, std::less<>> frames_;
    std::map<std::string, int>& asks_;
};

TEST(AnchorLayoutTest, OtherNodeSourcesResolveByTheSameRulesAndAreAskedOncePerName) {
    FrameGeometry box;
    box.parent = "UIParent";
    box.width = 100;
    box.height = 50;
    box.scale = 2;
    box.anchors.push_back(Anchor{AnchorPoint::TopLeft, "UIParent", AnchorPoint::TopLeft, 10, -20});
    FrameGeometry label;
    label.parent = "Box";
    label.text = "abcd";
    label.anchors.push_back(Anchor{AnchorPoint::Left, "Box", AnchorPoint::Left, 0, 0});
    label.anchors.push_back(Anchor{AnchorPoint::Right, "Box", AnchorPoint::Right, 0, 0});
    FrameGeometry ghost;
    ghost.anchors.push_back(Anchor{AnchorPoint::Center, "Nobody", AnchorPoint::Center, 0, 0});

    std::map<std::string, int> asks;
    LayoutPass pass = new_layout_pass(
        std::make_unique<GeometrySource>(
            std::map<std::string, FrameGeometry, std::less<>>{{"Box", box}, {"Label", label}, {"Ghost", ghost}}, asks),
        1365.333f, 768.0f);
    const auto rect = resolve_frame_rect(pass, "Label");
    ASSERT_TRUE(rect.has_value());
    EXPECT_FLOAT_EQ(rect->left, 20);
    EXPECT_FLOAT_EQ(rect->width, 200);
    EXPECT_FLOAT_EQ(rect->scale, 2);
    // "abcd" estimated at size 12 is 24 wide: no wrap at 100, one line of 12.
    EXPECT_FLOAT_EQ(rect->height, 24);
    const auto box_rect = resolve_frame_rect(pass, "Box");
    ASSERT_TRUE(box_rect.has_value());
    EXPECT_FLOAT_EQ(box_rect->top, 40);
    EXPECT_FALSE(resolve_frame_rect(pass, "Ghost").has_value());
    EXPECT_FALSE(resolve_frame_rect(pass, "Ghost").has_value());
    EXPECT_EQ(pass.errors, std::vector<AnchorError>{AnchorError::missing_target("Nobody")});
    for (const auto& [name, count] : asks) EXPECT_EQ(count, 1) << name;
}

// Measures like FixedMeasurer and counts the measurements, one per frame
// resolved when every text frame has its own height. It vouches for its
// answers until told they changed, so layout may keep them.
class CountingMeasurer : public TextMeasurer {
public:
    TextSize measure(std::string_view text, const TextStyle&, std::optional<float> wrap) override {
        ++count;
        const float width = 10.0f * static_cast<float>(text.size());
        std::uint32_t lines = 1;
        if (wrap && *wrap > 0 && width > *wrap) lines = static_cast<std::uint32_t>(std::ceil(width / *wrap));
        return {width, 12.0f * static_cast<float>(lines), lines};
    }
    std::optional<std::uint64_t> answers_revision() const override { return revision; }
    // The measurements since the last look.
    int take() { return std::exchange(count, 0); }

    int count = 0;
    std::uint64_t revision = new_measurer_revision();
};

// The layout of the names with nothing kept from earlier calls: a copy of
// the store starts with no memos.
LayoutResult fresh_layout(const FrameLayoutDag& store, float width, float height, TextMeasurer* measurer,
                          const Names& names) {
    const FrameLayoutDag copy = store;
    return layout_frames(copy, width, height, measurer, names);
}

void expect_same_layout(const LayoutResult& got, const LayoutResult& want, const std::string& context) {
    EXPECT_EQ(got.errors, want.errors) << context;
    ASSERT_EQ(got.rects.size(), want.rects.size()) << context;
    for (const auto& [name, rect] : want.rects) {
        auto it = got.rects.find(name);
        ASSERT_NE(it, got.rects.end()) << context << ": " << name;
        const LayoutRect& g = it->second;
        EXPECT_TRUE(g.left == rect.left && g.top == rect.top && g.width == rect.width && g.height == rect.height &&
                    g.anchor_x == rect.anchor_x && g.anchor_y == rect.anchor_y && g.target_x == rect.target_x &&
                    g.target_y == rect.target_y && g.scale == rect.scale)
            << context << ": " << name;
    }
}

// A ten-link chain of labels A0..A9 from UIParent and a five-link chain
// B0..B4 beside it, each label sized so that resolving it measures once.
FrameLayoutDag two_label_chains(Names& names) {
    FrameLayoutDag store = store_with_uiparent();
    for (const char* chain : {"A", "B"}) {
        const int length = chain[0] == 'A' ? 10 : 5;
        for (int i = 0; i < length; ++i) {
            const std::string name = fmt::format("{}{}", chain, i);
            FrameRecord& label = add(store, name, 40, 12, FrameType::FontString);
            label.text = "label";
            anchor(label, AnchorPoint::TopLeft, i == 0 ? "UIParent" : fmt::format("{}{}", chain, i - 1),
                   AnchorPoint::BottomLeft, 1, -2);
            names.insert(name);
        }
    }
    return store;
}

TEST(AnchorLayoutTest, KeptLayoutsResolveExactlyTheFramesAChangeReaches) {
    Names names;
    FrameLayoutDag store = two_label_chains(names);
    CountingMeasurer measurer;
    const auto relayout = [&] {
        const LayoutResult result = layout(store, names, &measurer);
        expect_same_layout(result, fresh_layout(store, kScreenW, kScreenH, &measurer, names), "kept");
        measurer.take();  // the fresh layout's own measurements
        return result;
    };
    const auto resolved_by = [&](const auto& change) {
        change();
        measurer.take();
        const LayoutResult result = layout(store, names, &measurer);
        const int count = measurer.take();
        expect_same_layout(result, fresh_layout(store, kScreenW, kScreenH, &measurer, names), "after change");
        measurer.take();
        return count;
    };

    relayout();
    EXPECT_EQ(resolved_by([] {}), 0);
    // A size change moves the frame and every frame below it in its chain.
    EXPECT_EQ(resolved_by([&] { store.find("A5")->height = 30; }), 5);
    // A record handed out but left alone, or changed where layout doesn't
    // look, moves nothing.
    EXPECT_EQ(resolved_by([&] { (void)store.find("A2"); }), 0);
    EXPECT_EQ(resolved_by([&] { store.find("A2")->alpha = 0.5f; }), 0);
    // Hiding counts only for a frame that collapses when hidden; its own
    // text is measured again along with the frames it moves.
    EXPECT_EQ(resolved_by([&] { store.find("A7")->shown = false; }), 0);
    EXPECT_EQ(resolved_by([&] { store.find("A7")->collapses_layout = true; }), 3);
    EXPECT_EQ(resolved_by([&] { store.find("B3")->anchors[0].x = 9; }), 2);
    EXPECT_EQ(resolved_by([&] { store.find("B4")->text = "longer label"; }), 1);
    // The scale comes down the parent chain: a child of B0 moves with it.
    EXPECT_EQ(resolved_by([&] { store.find("A9")->parent = "B0"; }), 1);
    EXPECT_EQ(resolved_by([&] { store.find("B0")->scale = 2; }), 6);
    // A new record, another screen or other measurements start afresh.
    EXPECT_EQ(resolved_by([&] { add(store, "Unrelated", 5, 5); }), 15);
    EXPECT_EQ(resolved_by([] {}), 0);
    EXPECT_EQ(resolved_by([&] { measurer.revision = new_measurer_revision(); }), 15);
    const LayoutResult wide = layout_frames(store, 2560, 1440, &measurer, names);
    EXPECT_EQ(measurer.take(), 15);
    expect_same_layout(wide, fresh_layout(store, 2560, 1440, &measurer, names), "wide");
}

TEST(AnchorLayoutTest, LayoutsFollowRetargetedNamesAndRecordsAddedUnderNamesLookedUpBefore) {
    // Layout looks up the names a record gives once and keeps them across
    // passes, also across those that start over; whatever the measurer,
    // a changed name, or a record added under a name the store lacked,
    // must be seen by the next call.
    CountingMeasurer vouching;
    FixedMeasurer not_vouching;
    for (TextMeasurer* measurer : std::initializer_list<TextMeasurer*>{&vouching, &not_vouching, nullptr}) {
        FrameLayoutDag store = store_with_uiparent();
        anchor(add(store, "A", 10, 10), AnchorPoint::TopLeft, "UIParent", AnchorPoint::TopLeft, 5, -5);
        anchor(add(store, "C", 10, 10), AnchorPoint::TopLeft, "UIParent", AnchorPoint::TopLeft, 50, -50);
        anchor(add(store, "B", 10, 10, FrameType::Frame, "Late"), AnchorPoint::TopLeft, "A", AnchorPoint::BottomRight);
        FrameRecord& scrolled = add(store, "D", 10, 10);
        anchor(scrolled, AnchorPoint::TopLeft, "UIParent", AnchorPoint::TopLeft);
        scrolled.placement = ScrollPlacement{"Later", 3, 4};
        const Names names{"A", "B", "C", "D"};
        float width = kScreenW;
        const auto check = [&](const std::string& context) {
            const LayoutResult got = layout_frames(store, width, kScreenH, measurer, names);
            expect_same_layout(got, fresh_layout(store, width, kScreenH, measurer, names), context);
            return got;
        };
        check("first");
        store.find("B")->anchors[0].relative_to = "C";
        check("retargeted");
        store.find("B")->anchors[0].relative_to = "A";
        width = 1280.0f;
        check("retargeted and resized");
        add(store, "Late", 10, 10).scale = 2;
        EXPECT_EQ(check("parent added").rects.at("B").scale, 2.0f);
        anchor(add(store, "Later", 10, 10), AnchorPoint::TopLeft, "UIParent", AnchorPoint::TopLeft, 100, -100);
        EXPECT_EQ(check("placement target added").rects.at("D").left, 97.0f);
    }
}

TEST(AnchorLayoutTest, AnchorErrorsAreReportedByEveryCall) {
    Names names;
    FrameLayoutDag store = two_label_chains(names);
    CountingMeasurer measurer;
    layout(store, names, &measurer);
    store.find("B2")->anchors[0].relative_to = "Ghost";
    store.find("A4")->anchors[0].relative_to = "A6";
    for (int call = 0; call < 3; ++call) {
        const LayoutResult result = layout(store, names, &measurer);
        EXPECT_EQ(result.errors, (std::vector<AnchorError>{AnchorError::cycle("A4"), AnchorError::missing_target("Ghost")}));
        EXPECT_EQ(result.rects.count("A6"), 0u);
        EXPECT_EQ(result.rects.count("B4"), 0u);
        expect_same_layout(result, fresh_layout(store, kScreenW, kScreenH, &measurer, names), "with errors");
    }
    // Mended, the chains are placed again and then kept.
    store.find("B2")->anchors[0].relative_to = "B1";
    store.find("A4")->anchors[0].relative_to = "A3";
    const LayoutResult mended = layout(store, names, &measurer);
    EXPECT_TRUE(mended.errors.empty());
    EXPECT_EQ(mended.rects.size(), names.size());
    measurer.take();
    layout(store, names, &measurer);
    EXPECT_EQ(measurer.take(), 0);
}

// Random stores changed at random between calls: every call must answer as
// a layout that keeps nothing, and as the pass over the store by name.
TEST(AnchorLayoutTest, KeptLayoutsMatchFreshLayoutsUnderRandomChanges) {
    for (const unsigned seed : {1u, 2u, 3u, 4u}) {
        std::mt19937 random(seed);
        const auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
        const auto pick = [&](int count) { return static_cast<int>(random() % static_cast<unsigned>(count)); };
        const AnchorPoint points[] = {AnchorPoint::TopLeft, AnchorPoint::Top,        AnchorPoint::TopRight,
                                      AnchorPoint::Left,    AnchorPoint::Center,     AnchorPoint::Right,
                                      AnchorPoint::BottomLeft, AnchorPoint::Bottom, AnchorPoint::BottomRight};
        int frame_count = 120;
        const auto name_of = [](int i) { return fmt::format("F{}", i); };
        // Earlier frames, so that most calls have no errors and keep their
        // answers; while `breaking`, also later frames (possible cycles) and
        // names the store lacks.
        bool breaking = false;
        const auto target_for = [&](int i) -> std::string {
            if (breaking && chance(30)) return chance(50) ? "Ghost" : name_of(pick(frame_count));
            if (i == 0 || chance(15)) return "UIParent";
            return name_of(pick(i));
        };
        const auto randomise_anchors = [&](FrameRecord& record, int i) {
            record.anchors.clear();
            const int count = pick(4);
            for (int a = 0; a < count; ++a) {
                record.anchors.push_back(Anchor{points[pick(9)], target_for(i), points[pick(9)],
                                                static_cast<float>(pick(41) - 20), static_cast<float>(pick(41) - 20)});
            }
        };
        const auto randomise_frame = [&](FrameRecord& record, int i) {
            record.frame_type = chance(30) ? FrameType::FontString : FrameType::Frame;
            record.text = chance(80) ? std::optional<std::string>(std::string(1 + pick(30), 'x')) : std::nullopt;
            record.width = chance(30) ? 0.0f : static_cast<float>(10 + pick(100));
            record.height = chance(30) ? 0.0f : static_cast<float>(10 + pick(50));
            const float scales[] = {1.0f, 1.0f, 0.5f, 2.0f, 0.0f, -1.0f};
            record.scale = scales[pick(6)];
            record.ignore_parent_scale = chance(10);
            record.parent = chance(5) ? std::optional<std::string>("Gone")
                                      : std::optional<std::string>(i == 0 ? "UIParent" : target_for(i));
            record.shown = chance(80);
            record.collapses_layout = chance(20);
            record.clamp_insets = chance(10) ? std::optional<Insets>(Insets{1, -1, -1, 1}) : std::nullopt;
            record.placement.reset();
            if (chance(10)) {
                const std::string target = target_for(i);
                switch (pick(4)) {
                    case 0: record.placement = BarPlacement{target, 0.3f, chance(50), chance(50)}; break;
                    case 1: record.placement = ThumbPlacement{target, 0.6f, chance(50)}; break;
                    case 2: record.placement = ScrollPlacement{target, 3, 4}; break;
                    default:
                        record.placement = LinePlacement{target, 1, 2, AnchorPoint::Center, target_for(i), 3, 4,
                                                         AnchorPoint::TopLeft, 2};
                }
            }
            randomise_anchors(record, i);
        };

        FrameLayoutDag store = store_with_uiparent();
        for (int i = 0; i < frame_count; ++i) randomise_frame(add(store, name_of(i)), i);
        CountingMeasurer measurer;
        float width = kScreenW;
        float height = kScreenH;
        int kept_calls = 0;
        std::vector<int> broken;
        // Each round's layout is also built over the round before's, which
        // placed other frames at other places; it starts with names this
        // store never places and a stale rectangle.
        LayoutResult recycled;
        recycled.rects = {{"Aaa", LayoutRect{}}, {"F1", LayoutRect{1, 2, 3, 4, 5, 6, 7, 8, 9}}, {"Zzz", LayoutRect{}}};
        for (int round = 0; round < 150; ++round) {
            const std::string context = fmt::format("seed {} round {}", seed, round);
            const int changes = pick(4);
            for (int c = 0; c < changes; ++c) {
                const int i = pick(frame_count);
                FrameRecord& record = *store.find(name_of(i));
                switch (pick(8)) {
                    case 0: randomise_anchors(record, i); break;
                    case 1: record.width = static_cast<float>(pick(120)); break;
                    case 2: record.shown = !record.shown; break;
                    case 3: record.collapses_layout = !record.collapses_layout; break;
                    case 4: record.scale = chance(50) ? 1.0f : 1.5f; break;
                    case 5: record.parent = target_for(i); break;
                    case 6: randomise_frame(record, i); break;
                    default: break;  // handed out, left alone
                }
            }
            // Now and then a frame breaks for a few rounds.
            if (!broken.empty() && chance(40)) {
                for (const int i : broken) randomise_frame(*store.find(name_of(i)), i);
                broken.clear();
            } else if (chance(8)) {
                broken.push_back(pick(frame_count));
                breaking = true;
                randomise_anchors(*store.find(name_of(broken.back())), broken.back());
                breaking = false;
            }
            if (chance(4)) {
                randomise_frame(add(store, name_of(frame_count)), frame_count);
                ++frame_count;
            }
            if (chance(4)) width = width == kScreenW ? 1280.0f : kScreenW;
            Names names{"UIParent", "Nobody"};
            for (int i = 0; i < frame_count; ++i) {
                if (chance(60)) names.insert(name_of(i));
            }

            measurer.take();
            const LayoutResult kept = layout_frames(store, width, height, &measurer, names);
            const int measured = measurer.take();
            if (measured == 0) ++kept_calls;
            expect_same_layout(kept, fresh_layout(store, width, height, &measurer, names), context);

            LayoutPass pass = new_layout_pass(store, width, height);
            pass.measurer = &measurer;
            LayoutResult by_name;
            for (const std::string& name : names) {
                if (std::as_const(store).find(name) == nullptr) continue;
                if (auto rect = resolve_frame_rect(pass, name)) by_name.rects.emplace(name, *rect);
            }
            by_name.errors = std::move(pass.errors);
            expect_same_layout(kept, by_name, context + " by name");

            std::vector<std::uint32_t> records;
            for (const std::string& name : names) {
                const std::uint32_t index = store.index_of(name);
                if (index != FrameLayoutDag::kNoFrame) records.push_back(index);
            }
            recycled = layout_frames(store, width, height, &measurer, records, std::move(recycled));
            expect_same_layout(recycled, kept, context + " over the round before's");
            if (HasFailure()) return;
        }
        // The calls that measured nothing took every answer from earlier ones.
        EXPECT_GT(kept_calls, 0) << "seed " << seed;
    }
}

TEST(AnchorLayoutTest, StretchAxesNeedOppositePoints) {
    FrameRecord record = new_frame_record("F", FrameType::Texture, std::nullopt);
    anchor(record, AnchorPoint::TopLeft, "P", AnchorPoint::TopLeft);
    EXPECT_EQ(anchor_stretch_axes(record), std::make_pair(false, false));
    anchor(record, AnchorPoint::Right, "P", AnchorPoint::Right);
    EXPECT_EQ(anchor_stretch_axes(record), std::make_pair(true, false));
    anchor(record, AnchorPoint::Bottom, "P", AnchorPoint::Bottom);
    EXPECT_EQ(anchor_stretch_axes(record), std::make_pair(true, true));
}

}  // namespace
}  // namespace skv
