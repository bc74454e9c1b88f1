// The game screen's per-frame work on a large generated world: 30,000 frames
// in 30 anchor chains of 1,000, a font string on every twentieth frame,
// and about 3,000 of them visible. Also the text measure cache's hits and misses
// with a real TrueType face.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "skv/frame_engine/anchor_layout.h"
#include "skv/frame_engine/draw_list.h"
#include "skv/frame_engine/font_store.h"
#include "skv/frame_engine/standard_ui.h"
#include "skv/frame_engine/visible_set.h"

namespace {

using Names = std::set<std::string, std::less<>>;

constexpr int kChains = 30;
constexpr int kChainLength = 1000;
constexpr float kScreenW = 1920.0f;
constexpr float kScreenH = 1080.0f;

struct World {
    skv::FrameLayoutDag store;
    // Every shown frame and font string, the set the Lua side would report.
    Names candidates;
};

const World& generated_world() {
    static const World world = [] {
        World w;
        w.store = skv::bootstrap_standard_ui();
        int creation = 0;
        for (int chain = 0; chain < kChains; ++chain) {
            for (int link = 0; link < kChainLength; ++link) {
                const std::string name = fmt::format("Chain{}_{}", chain, link);
                const std::string previous = fmt::format("Chain{}_{}", chain, link - 1);
                skv::FrameRecord frame = skv::new_frame_record(name, skv::FrameType::Frame, "UIParent");
                frame.width = 40;
                frame.height = 12;
                frame.creation_index = static_cast<std::uint64_t>(creation++);
                frame.level = static_cast<std::uint32_t>(link % 7);
                if (link == 0) {
                    frame.anchors.push_back(
                        {skv::AnchorPoint::TopLeft, "UIParent", skv::AnchorPoint::TopLeft, 60.0f * chain, -10});
                } else {
                    frame.anchors.push_back({skv::AnchorPoint::TopLeft, previous, skv::AnchorPoint::TopLeft, 0.05f, -1});
                }
                // Every tenth frame is hidden; the candidates at 9 mod 20 hang
                // below one, so the screen's filter drops them and about 3,000
                // of the 4,500 candidates stay visible.
                frame.shown = link % 10 != 5;
                if (link % 20 == 9) frame.parent = fmt::format("Chain{}_{}", chain, link - 4);
                w.store.upsert(frame);
                if (link % 20 == 0) {
                    skv::FrameRecord label =
                        skv::new_frame_record(name + "Text", skv::FrameType::FontString, name);
                    label.text = fmt::format("|cffffd100Item {}|r: quest step {} of the chain", link, chain);
                    label.creation_index = static_cast<std::uint64_t>(creation++);
                    label.anchors.push_back({skv::AnchorPoint::Left, name, skv::AnchorPoint::Left, 2, 0});
                    label.anchors.push_back({skv::AnchorPoint::Right, name, skv::AnchorPoint::Right, -2, 0});
                    w.store.upsert(label);
                    w.candidates.insert(label.name);
                }
                if (link % 10 == 9) w.candidates.insert(name);
            }
        }
        return w;
    }();
    return world;
}

std::shared_ptr<const skv::AssetFileReader> dejavu_source() {
    const std::filesystem::path path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::ifstream in(path, std::ios::binary);
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(in),
                                                             std::istreambuf_iterator<char>());
    return std::make_shared<const skv::AssetFileReader>(
        [bytes](std::string_view) -> skv::Result<std::vector<std::uint8_t>, std::string> {
            if (bytes->empty()) return skv::unexpected(std::string("DejaVu Sans is not installed"));
            return *bytes;
        });
}

// The screen's filter: the candidates whose whole parent chain is shown.
Names visible_frames(const World& world) {
    Names visible;
    skv::ShownMemo memo;
    for (const std::string& name : world.candidates) {
        if (skv::frame_is_shown_memo(world.store, name, memo)) visible.insert(name);
    }
    return visible;
}

void BM_LayoutVisibleFrames(benchmark::State& state) {
    const World& world = generated_world();
    const Names visible = visible_frames(world);
    skv::FontStore fonts;
    fonts.set_font_source(dejavu_source());
    std::size_t rects = 0;
    for (auto _ : state) {
        skv::LayoutResult result = skv::layout_frames(world.store, kScreenW, kScreenH, &fonts, visible);
        rects = result.rects.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["visible"] = static_cast<double>(visible.size());
    state.counters["rects"] = static_cast<double>(rects);
}
BENCHMARK(BM_LayoutVisibleFrames)->Unit(benchmark::kMillisecond);

void BM_LayoutVisibleFramesCold(benchmark::State& state) {
    // The first layout after the screen was resized, or after a record was
    // added: nothing kept, so every chain is resolved from its root. The
    // screen height flips by one unit each time so that no pass finds the
    // answers of the one before.
    const World& world = generated_world();
    const Names visible = visible_frames(world);
    skv::FontStore fonts;
    fonts.set_font_source(dejavu_source());
    float height = kScreenH;
    std::size_t rects = 0;
    for (auto _ : state) {
        height = height == kScreenH ? kScreenH + 1.0f : kScreenH;
        skv::LayoutResult result = skv::layout_frames(world.store, kScreenW, height, &fonts, visible);
        rects = result.rects.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["visible"] = static_cast<double>(visible.size());
    state.counters["rects"] = static_cast<double>(rects);
}
BENCHMARK(BM_LayoutVisibleFramesCold)->Unit(benchmark::kMillisecond);

void BM_PerFramePath(benchmark::State& state) {
    // What the game screen does every drawn frame: filter the visible set,
    // lay it out and order it for drawing.
    const World& world = generated_world();
    skv::FontStore fonts;
    fonts.set_font_source(dejavu_source());
    for (auto _ : state) {
        const Names visible = visible_frames(world);
        skv::LayoutResult result = skv::layout_frames(world.store, kScreenW, kScreenH, &fonts, visible);
        auto order = skv::build_draw_list(world.store, visible);
        auto moved = skv::apply_anim_transforms(world.store, result);
        benchmark::DoNotOptimize(order);
        benchmark::DoNotOptimize(moved);
    }
}
BENCHMARK(BM_PerFramePath)->Unit(benchmark::kMillisecond);

void BM_PerFramePathWithChanges(benchmark::State& state) {
    // The per-frame path after the screen's visible sync: every visible
    // record is handed out for writing (unchanged), and one frame halfway
    // down a chain moves, which moves the 500 frames below it.
    skv::FrameLayoutDag store = generated_world().store;
    const Names candidates = generated_world().candidates;
    skv::FontStore fonts;
    fonts.set_font_source(dejavu_source());
    const std::string moving = "Chain7_500";
    float offset = 0.0f;
    for (auto _ : state) {
        Names visible;
        skv::ShownMemo memo;
        for (const std::string& name : candidates) {
            if (skv::frame_is_shown_memo(store, name, memo)) visible.insert(name);
        }
        for (const std::string& name : visible) benchmark::DoNotOptimize(store.find(name));
        offset = offset == 0.0f ? 1.0f : 0.0f;
        store.find(moving)->anchors[0].x = offset;
        skv::LayoutResult result = skv::layout_frames(store, kScreenW, kScreenH, &fonts, visible);
        auto order = skv::build_draw_list(store, visible);
        auto moved = skv::apply_anim_transforms(store, result);
        benchmark::DoNotOptimize(order);
        benchmark::DoNotOptimize(moved);
    }
}
BENCHMARK(BM_PerFramePathWithChanges)->Unit(benchmark::kMillisecond);

// The set the game screen lays out, found afresh every drawn frame.
void BM_EffectivelyShownFrames(benchmark::State& state) {
    const World& world = generated_world();
    const std::vector<std::string> reported(world.candidates.begin(), world.candidates.end());
    for (auto _ : state) {
        auto names = skv::effectively_shown_frames(world.store, reported);
        benchmark::DoNotOptimize(names);
    }
}
BENCHMARK(BM_EffectivelyShownFrames)->Unit(benchmark::kMillisecond);

void BM_LayoutAllFrames(benchmark::State& state) {
    const World& world = generated_world();
    for (auto _ : state) {
        auto order = skv::layout_all_frames(world.store);
        if (!order.has_value()) state.SkipWithError("the generated world has an anchor error");
        benchmark::DoNotOptimize(order);
    }
}
BENCHMARK(BM_LayoutAllFrames)->Unit(benchmark::kMillisecond);

void BM_MeasureCacheHit(benchmark::State& state) {
    skv::FontStore fonts;
    fonts.set_font_source(dejavu_source());
    skv::TextStyle style;
    style.font_size = 14;
    const std::string text = "|cffffd100Quest|r: bring 10 |Hitem:2589|h[Linen Cloth]|h to the tailor";
    (void)fonts.measure_text_size(text, style, 120.0f);
    for (auto _ : state) benchmark::DoNotOptimize(fonts.measure_text_size(text, style, 120.0f));
}
BENCHMARK(BM_MeasureCacheHit);

void BM_MeasureCacheMiss(benchmark::State& state) {
    skv::FontStore fonts;
    fonts.set_font_source(dejavu_source());
    skv::TextStyle style;
    style.font_size = 14;
    std::uint64_t counter = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string text =
            fmt::format("|cffffd100Quest|r: bring {} |Hitem:2589|h[Linen Cloth]|h to the tailor", counter++);
        state.ResumeTiming();
        benchmark::DoNotOptimize(fonts.measure_text_size(text, style, 120.0f));
    }
}
BENCHMARK(BM_MeasureCacheMiss);

void BM_MeasureEstimate(benchmark::State& state) {
    skv::TextStyle style;
    style.font_size = 14;
    const std::string text = "|cffffd100Quest|r: bring 10 |Hitem:2589|h[Linen Cloth]|h to the tailor";
    for (auto _ : state) benchmark::DoNotOptimize(skv::estimate_text_size(text, style, 120.0f));
}
BENCHMARK(BM_MeasureEstimate);

}  // namespace
