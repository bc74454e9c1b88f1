#pragma once
// A small workspace addon that draws what a saved frame can be checked for
// (a backdrop with a green border on blue, a red texture, a light string in
// a font of its own), the saved frame read back pixel by pixel, and the
// checks of that frame. The window tests use them, and so does the check
// of the Windows program's window, through skv-window-fixture.

#include <stb_image.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "skv/app/common/palette.h"
#include "test_support.h"

namespace skv::test {

// A frame the window saved, read back pixel by pixel.
class SavedFrame {
public:
    explicit SavedFrame(const std::filesystem::path& png) {
        const std::string bytes = read_file(png);
        stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                                static_cast<int>(bytes.size()), &width_, &height_, nullptr, 4);
        pixels_.reset(pixels);
    }
    bool loaded() const { return pixels_ != nullptr; }
    int width() const { return width_; }
    int height() const { return height_; }

    // The colour at (x, y) from the top left, without alpha.
    Rgba at(int x, int y) const {
        const stbi_uc* p = pixels_.get() + (static_cast<std::size_t>(y) * width_ + x) * 4;
        return {p[0], p[1], p[2], 255};
    }

private:
    struct Free {
        void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
    };
    std::unique_ptr<stbi_uc, Free> pixels_;
    int width_ = 0, height_ = 0;
};

// The smallest rectangle holding every pixel that passes the test.
struct PixelBox {
    int min_x = INT32_MAX, min_y = INT32_MAX, max_x = -1, max_y = -1;
    int count = 0;
    bool empty() const { return count == 0; }
    int centre_x() const { return (min_x + max_x) / 2; }
    int centre_y() const { return (min_y + max_y) / 2; }
};

template <class Frame, class Test>
PixelBox pixels_where(const Frame& frame, int left, int top, int right, int bottom, Test&& test) {
    PixelBox box;
    for (int y = std::max(top, 0); y < std::min(bottom, frame.height()); ++y) {
        for (int x = std::max(left, 0); x < std::min(right, frame.width()); ++x) {
            if (!test(frame.at(x, y))) continue;
            box.min_x = std::min(box.min_x, x);
            box.min_y = std::min(box.min_y, y);
            box.max_x = std::max(box.max_x, x);
            box.max_y = std::max(box.max_y, y);
            ++box.count;
        }
    }
    return box;
}

inline bool colour_near(Rgba a, Rgba b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// An uncompressed 32-bit TGA of one colour, top row first.
inline std::string tga_file(int width, int height, std::array<std::uint8_t, 4> rgba) {
    std::string file(18, '\0');
    file[2] = 2;
    file[12] = static_cast<char>(width & 0xFF);
    file[13] = static_cast<char>(width >> 8);
    file[14] = static_cast<char>(height & 0xFF);
    file[15] = static_cast<char>(height >> 8);
    file[16] = 32;
    file[17] = 0x28;
    for (int i = 0; i < width * height; ++i) {
        for (int c : {2, 1, 0, 3}) file.push_back(static_cast<char>(rgba[c]));
    }
    return file;
}

inline constexpr const char* kFixtureLua = R"lua(
local panel = CreateFrame("Frame", "FixturePanel", UIParent, "BackdropTemplate")
panel:SetSize(600, 300)
panel:SetPoint("CENTER")
panel:SetBackdrop({
    bgFile = "Interface\\AddOns\\Fixture\\bg",
    edgeFile = "Interface\\AddOns\\Fixture\\edge",
    edgeSize = 24,
    insets = { left = 6, right = 6, top = 6, bottom = 6 },
})
local red = panel:CreateTexture(nil, "ARTWORK")
red:SetSize(96, 96)
red:SetPoint("LEFT", panel, "LEFT", 60, 0)
red:SetTexture("Interface\\AddOns\\Fixture\\red")
local label = panel:CreateFontString("FixtureLabel", "OVERLAY")
label:SetFont("Interface\\AddOns\\Fixture\\font.ttf", 40)
label:SetPoint("RIGHT", panel, "RIGHT", -60, 0)
label:SetTextColor(1, 1, 1)
label:SetText("Skarvel")
)lua";

// The fixture addon as the workspace of a data folder `dir / "data"`; `font`
// is a free font file that stands in for the game's own.
inline void write_fixture_addon(const std::filesystem::path& dir, const std::filesystem::path& font) {
    const std::filesystem::path addon = dir / "ws" / "Fixture";
    write_file(addon / "Fixture.toc", "## Interface: 110200\n## Title: Fixture\nFixture.lua\n");
    write_file(addon / "Fixture.lua", kFixtureLua);
    write_file(addon / "red.tga", tga_file(32, 32, {255, 0, 0, 255}));
    write_file(addon / "bg.tga", tga_file(8, 8, {0, 0, 255, 255}));
    write_file(addon / "edge.tga", tga_file(128, 16, {0, 255, 0, 255}));
    std::filesystem::copy_file(font, addon / "font.ttf");
    // The companion question was answered at setup, so its card stays off
    // the dock's controls.
    write_file(dir / "data" / "user_prefs.json",
               "{\"setup_complete\": true, \"companion_permission\": {\"granted\": false, \"at\": 1, "
               "\"version\": 1}, \"active_workspace_path\": " +
                   json_path_text(addon) + "}");
}

inline constexpr Rgba kFixtureGreen{0, 255, 0, 255};
inline constexpr Rgba kFixtureRed{255, 0, 0, 255};

// What a frame with the fixture addon on the game screen lacks, one
// sentence each; none when the addon's frames are drawn.
inline std::vector<std::string> fixture_addon_faults(const SavedFrame& saved) {
    std::vector<std::string> faults;
    const int w = saved.width(), h = saved.height();

    // The backdrop's border in the edge file's green, its background blue.
    const PixelBox border = pixels_where(saved, 0, 0, w, h, [](Rgba c) { return colour_near(c, kFixtureGreen, 24); });
    if (border.empty()) return {"No pixel is the backdrop border's green."};
    if (border.max_x - border.min_x <= 100)
        faults.push_back(fmt::format("The green border is {} pixels wide.", border.max_x - border.min_x));
    if (!colour_near(saved.at(border.min_x + 2, border.centre_y()), kFixtureGreen, 24))
        faults.push_back("The border's left edge is not green.");
    if (!colour_near(saved.at(border.max_x - 2, border.centre_y()), kFixtureGreen, 24))
        faults.push_back("The border's right edge is not green.");

    // The red texture, red at its centre, in the left half of the panel.
    const PixelBox red = pixels_where(saved, border.min_x, border.min_y, border.max_x, border.max_y,
                                      [](Rgba c) { return colour_near(c, kFixtureRed, 24); });
    if (red.empty()) {
        faults.push_back("No pixel inside the border is the texture's red.");
    } else {
        if (!colour_near(saved.at(red.centre_x(), red.centre_y()), kFixtureRed, 8))
            faults.push_back("The red texture's centre is not red.");
        if (red.max_x >= border.centre_x()) faults.push_back("The red texture reaches the panel's right half.");
    }

    // The string's light glyph pixels on the blue background, right of the middle.
    const PixelBox text = pixels_where(saved, border.centre_x(), border.min_y + 10, border.max_x - 10,
                                       border.max_y - 10, [](Rgba c) { return c.r > 150 && c.g > 150; });
    if (text.count <= 30) faults.push_back(fmt::format("The string has {} light pixels.", text.count));

    // The display label above the screen, up and to the left of the centred
    // panel: its resolution's warm grey text, apart from the stand-ins'
    // bluish labels there.
    const PixelBox label = pixels_where(saved, 0, 0, border.min_x, border.min_y,
                                        [](Rgba c) { return c.r > 90 && c.r >= c.g && c.r > c.b + 10; });
    if (label.count <= 20) faults.push_back(fmt::format("The display label has {} warm grey pixels.", label.count));
    return faults;
}

}  // namespace skv::test
