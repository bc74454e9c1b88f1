#pragma once
// What the game screen's painting tests share: an uploader that keeps what
// it was given, small texture files, and a frame store with its layout.

#include <cstdint>
#include <string>
#include <vector>

#include "skv/app/paint/recording_painter.h"
#include "skv/app/paint/region_paint.h"
#include "skv/app/paint/texture_library.h"
#include "skv/app/devlog/devlog.h"
#include "temp_folder.h"

namespace skv::testing {

struct Upload {
    std::string name;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

struct UploadLog {
    std::vector<Upload> uploads;
    std::vector<TextureHandle> released;
};

class FakeUploader final : public TextureUploader {
public:
    explicit FakeUploader(UploadLog& log) : log_(log) {}
    Result<TextureHandle, std::string> upload(std::string_view name, std::uint32_t width, std::uint32_t height,
                                              std::span<const std::uint8_t> pixels) override {
        log_.uploads.push_back({std::string(name), width, height, {pixels.begin(), pixels.end()}});
        return TextureHandle{log_.uploads.size()};
    }
    void release(TextureHandle handle) override { log_.released.push_back(handle); }

private:
    UploadLog& log_;
};

// An uncompressed BLP2 of the given straight RGBA pixels, rows from the top.
inline std::string blp_pixels(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& rgba) {
    std::string file = {'B', 'L', 'P', '2', 1, 0, 0, 0, 3, 8, 0, 0};
    file.resize(148 + 1024, '\0');
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) file[at + i] = static_cast<char>(v >> (8 * i));
    };
    put32(12, width);
    put32(16, height);
    put32(20, static_cast<std::uint32_t>(file.size()));
    put32(84, width * height * 4);
    for (std::uint32_t i = 0; i < width * height; ++i) {
        for (int c : {2, 1, 0, 3}) file.push_back(static_cast<char>(rgba[i * 4 + c]));
    }
    return file;
}

// An uncompressed BLP2 of one colour (straight RGBA).
inline std::string blp_file(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> rgba) {
    std::vector<std::uint8_t> pixels;
    for (std::uint32_t i = 0; i < width * height; ++i) pixels.insert(pixels.end(), rgba.begin(), rgba.end());
    return blp_pixels(width, height, pixels);
}

// A store, its layout at scale 1 and a texture library over one addon,
// "MyAddon", whose folder the test fills.
struct CanvasFixture {
    CanvasFixture() : textures(std::make_unique<FakeUploader>(uploads)) {
        AssetRoots roots;
        roots.addons.push_back({"MyAddon", temp.path() / "AddOns" / "MyAddon"});
        std::filesystem::create_directories(roots.addons.back().folder);
        textures.set_roots(std::move(roots));
    }

    std::filesystem::path addon_file(const std::string& relative, std::string_view bytes) {
        return temp.write(std::filesystem::path("AddOns") / "MyAddon" / relative, bytes);
    }

    // A record with its laid-out rectangle.
    FrameRecord& add(FrameRecord record, float left, float top, float width, float height) {
        LayoutRect rect;
        rect.left = left;
        rect.top = top;
        rect.width = width;
        rect.height = height;
        layout[record.name] = rect;
        return store.upsert(std::move(record));
    }

    RegionPaintContext context() {
        RegionPaintContext c{textures, log, store, layout};
        c.clip = {-10000, -10000, 10000, 10000};
        c.hover_top = hover_top;
        c.hover_rest = hover_rest;
        return c;
    }

    // The meshes that painting the named record adds.
    std::vector<Mesh> paint(const std::string& name) {
        RecordingPaintTarget target;
        RegionPaintContext c = context();
        paint_region(c, Painter(target, c.clip), *store.find(name));
        std::vector<Mesh> meshes;
        for (const RecordedMesh* mesh : target.meshes()) meshes.push_back(mesh->mesh);
        return meshes;
    }

    TempFolder temp;
    UploadLog uploads;
    TextureLibrary textures;
    DevLog log;
    FrameLayoutDag store;
    SolvedRects layout;
    std::string hover_top;
    std::vector<std::string> hover_rest;
};

}  // namespace skv::testing
