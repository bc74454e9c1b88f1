// One paint pass of the game screen's draw list into the recording painter:
// a thousand and five thousand regions of the kinds an addon's frames use
// (backdrops, file textures stretched, tiled, rotated and as radial bars,
// solid colours), their textures already in the library as in every
// repaint after the first.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "skv/app/paint/recording_painter.h"
#include "skv/app/paint/region_paint.h"
#include "skv/app/paint/texture_library.h"
#include "skv/app/devlog/devlog.h"
#include "skv/frame_engine/draw_list.h"

namespace skv {
namespace {

namespace fs = std::filesystem;

// Takes the place of a graphics upload and drops the pixels, so the benchmark measures painting
// without a device. Handles count up from 1: textures stay distinct, and none gets the value 0.
class NoUpload final : public TextureUploader {
public:
    Result<TextureHandle, std::string> upload(std::string_view, std::uint32_t, std::uint32_t,
                                              std::span<const std::uint8_t>) override {
        return TextureHandle{++count_};
    }
    void release(TextureHandle) override {}

private:
    std::uintptr_t count_ = 0;
};

// An uncompressed 32 × 32 BLP2.
std::string blp_32() {
    std::string file = {'B', 'L', 'P', '2', 1, 0, 0, 0, 3, 8, 0, 0};
    // The pixels start after these 148 + 1024 = 1172 bytes.
    file.resize(148 + 1024, '\0');
    // Writes the low byte first: 1172 is 0x494 and becomes 94 04 00 00.
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) file[at + i] = static_cast<char>(v >> (8 * i));
    };
    put32(12, 32);
    put32(16, 32);
    // Must run before the pixels are appended, because the file's size at this point is the offset
    // where they begin.
    put32(20, static_cast<std::uint32_t>(file.size()));
    put32(84, 32 * 32 * 4);
    file.append(32 * 32 * 4, '\x7f');
    return file;
}

// Owns the art on disk and the records, rectangles and names that a paint pass reads. The folder
// is a fixed path that the destructor deletes, so two Screens must not be alive at once.
struct Screen {
    fs::path folder = fs::temp_directory_path() / "skv-region-paint-bench";
    TextureLibrary textures{std::make_unique<NoUpload>()};
    DevLog log;
    FrameLayoutDag store;
    SolvedRects layout;
    std::set<std::string, std::less<>> names;

    explicit Screen(int regions) {
        fs::create_directories(folder / "Art");
        for (const char* name : {"Bar", "Bg", "Edge"})
            std::ofstream(folder / "Art" / (std::string(name) + ".blp")) << blp_32();
        textures.set_roots({{{"Bench", folder}}, nullptr, nullptr});
        for (int i = 0; i < regions; ++i) add_region(i);
    }
    ~Screen() {
        std::error_code ec;
        // The error_code overload reports failure without throwing, which a destructor must not
        // do.
        fs::remove_all(folder, ec);
    }

    void add_region(int i) {
        const std::string name = "Region" + std::to_string(i);
        // Of ten regions one is a backdrop, six use a file texture (1 is plainly stretched) and
        // three are solid colours, so 1000 regions give 100, 600 and 300.
        const int kind = i % 10;
        FrameRecord record = new_frame_record(name, kind == 0 ? FrameType::Frame : FrameType::Texture, std::nullopt);
        if (kind == 0) {
            Backdrop backdrop;
            backdrop.bg_file = "Interface\\AddOns\\Bench\\Art\\Bg";
            backdrop.edge_file = "Interface\\AddOns\\Bench\\Art\\Edge";
            backdrop.tile = true;
            backdrop.tile_size = 16;
            backdrop.edge_size = 16;
            backdrop.insets = {4, 4, 4, 4};
            record.backdrop = backdrop;
        } else if (kind <= 6) {
            record.texture = TextureFile{"Interface\\AddOns\\Bench\\Art\\Bar"};
            record.horiz_tile = kind == 2 || kind == 3;
            if (kind == 4) record.rotation = 0.5f;
            if (kind == 5) record.radial = RadialState{0.6f, 0.1f, std::nullopt, false};
            if (kind == 6) record.tex_coords = std::array<float, 4>{0.1f, 0.9f, 0.0f, 1.0f};
        } else {
            record.texture = TextureColor{{0.2f, 0.4f, 0.6f, 0.8f}};
        }
        LayoutRect rect;
        // With the benchmark's scale of 0.5 and offset of 10, the furthest right edge is (1799 +
        // 120) / 2 + 10 = 969.5 and the lowest bottom edge (999 + 40) / 2 + 10 = 529.5. The
        // unrotated rectangles thus stay inside the clip of 970 by 550, and moving them further
        // out would change the work measured.
        rect.left = static_cast<float>((i * 37) % 1800);
        rect.top = static_cast<float>((i * 53) % 1000);
        rect.width = 120;
        rect.height = 40;
        layout[name] = rect;
        names.insert(name);
        store.upsert(std::move(record));
    }
};

// The Screen is built before the timed loop, so writing the art and filling the store don't count.
// Building the draw list does count, as it happens in each pass.
void BM_PaintDrawList(benchmark::State& state) {
    Screen screen(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        RecordingPaintTarget target;
        RegionPaintContext context{screen.textures, screen.log, screen.store, screen.layout};
        context.transform = {10, 10, 0.5f};
        context.clip = {10, 10, 970, 550};
        const Painter painter(target, context.clip);
        for (const FrameRecord* record : build_draw_list(screen.store, screen.names)) {
            paint_region(context, painter, *record);
        }
        benchmark::DoNotOptimize(target.shapes.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PaintDrawList)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace skv
