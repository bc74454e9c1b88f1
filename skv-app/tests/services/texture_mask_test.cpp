/*
 * Checks how mask textures cut the alpha of a painted texture: finding a mask's image and place,
 * composing the masked pixels, and uploading and reusing the result. Some tests call the resolving
 * and composing functions directly with small images made here. Others paint a scene through a
 * canvas fixture and read the recorded uploads, where a composition's name begins with
 * tex:masked:. The fixture keeps its textures between repaints, so the number of uploads tells
 * whether a composition was reused, and the order of paints in a test matters.
 */
#include "skv/app/paint/texture_mask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "canvas_fixture.h"
#include "skv/casc/game_catalog.h"

namespace skv {
namespace {

using testing::CanvasFixture;

// The whole image, untrimmed. The corners go row by row: both of v = 0 first, then both of v = 1.
constexpr UvCorners kFullUvs = {{{0, 0}, {1, 0}, {0, 1}, {1, 1}}};

// Builds a white image from one alpha per pixel, row by row. The list must hold width times height
// values, since nothing here checks its length.
DecodedTexture image_of(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& alphas) {
    DecodedTexture image;
    image.width = width;
    image.height = height;
    for (std::uint8_t alpha : alphas) image.pixels.insert(image.pixels.end(), {255, 255, 255, alpha});
    return image;
}

DecodedTexture solid(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> rgba) {
    DecodedTexture image;
    image.width = width;
    image.height = height;
    for (std::uint32_t i = 0; i < width * height; ++i)
        image.pixels.insert(image.pixels.end(), rgba.begin(), rgba.end());
    return image;
}

// Reads one RGBA pixel from tightly packed rows. In an image 128 wide, pixel (64, 64) starts at
// byte (64 * 128 + 64) * 4 = 33024. The coordinates must lie inside the image, as there is no
// range check.
std::array<std::uint8_t, 4> pixel_at(const std::vector<std::uint8_t>& pixels, std::uint32_t width, std::uint32_t x,
                                     std::uint32_t y) {
    const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
    return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
}

// A mask with the same wrap mode on both axes. The tests that compose directly pass the decoded
// image beside it, so the file name is a filler there; the cache test replaces it with a real
// path.
ResolvedMask mask_over(ScreenRect placement, WrapMode wrap = WrapMode::Clamp) {
    ResolvedMask mask;
    mask.file = "mask";
    mask.placement = placement;
    mask.wrap_h = wrap;
    mask.wrap_v = wrap;
    return mask;
}

// A 100 × 100 frame with a red texture "Bar" over it, masked by "Mask".
struct MaskedRegion : CanvasFixture {
    // Bar names the mask "Mask" before any such record exists; each test adds it through mask().
    // The file stored as Art/Base.blp is addressed by its game path, without the extension.
    MaskedRegion() {
        addon_file("Art/Base.blp", testing::blp_file(64, 64, {255, 0, 0, 255}));
        add(new_frame_record("Frame", FrameType::Frame, std::nullopt), 0, 0, 100, 100);
        FrameRecord bar = new_frame_record("Bar", FrameType::Texture, "Frame");
        bar.texture = TextureFile{"Interface\\AddOns\\MyAddon\\Art\\Base"};
        bar.mask_ids = {"Mask"};
        add(std::move(bar), 0, 0, 100, 100);
    }
    // Adds the mask over the same 100 by 100 area as Bar and returns the reference that add gives,
    // so that a test can still change the record, for instance hide it.
    FrameRecord& mask(std::string file) {
        FrameRecord mask = new_frame_record("Mask", FrameType::MaskTexture, "Frame");
        mask.texture = TextureFile{std::move(file)};
        return add(std::move(mask), 0, 0, 100, 100);
    }
    // Finds the first composed upload, or null when nothing was masked. The pointer leads into the
    // fixture's upload list, so it is used before another paint can add to that list.
    const testing::Upload* masked_upload() const {
        for (const testing::Upload& upload : uploads.uploads) {
            if (upload.name.starts_with("tex:masked:")) return &upload;
        }
        return nullptr;
    }
};

TEST(TextureMask, CircleMaskComposesAtTheMaskSizeWithTransparentCorners) {
    MaskedRegion fixture;
    std::vector<std::uint8_t> circle;
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            // Distances are measured from pixel centres. The corner pixel has dx = dy = -63.5, and
            // 8064.5 is more than 4096, so it is transparent; pixel (64, 64) has 0.5 for both and
            // is opaque.
            const float dx = static_cast<float>(x) + 0.5f - 64.0f;
            const float dy = static_cast<float>(y) + 0.5f - 64.0f;
            const std::uint8_t alpha = dx * dx + dy * dy <= 64.0f * 64.0f ? 255 : 0;
            circle.insert(circle.end(), {255, 255, 255, alpha});
        }
    }
    fixture.addon_file("Art/Circle.blp", testing::blp_pixels(128, 128, circle));
    fixture.mask("Interface\\AddOns\\MyAddon\\Art\\Circle");

    const std::vector<Mesh> meshes = fixture.paint("Bar");
    const testing::Upload* upload = fixture.masked_upload();
    ASSERT_NE(upload, nullptr);
    // The base is 64 pixels a side and the mask 128. Composing at the larger size keeps the
    // circle's edge as fine as the mask draws it.
    EXPECT_EQ(upload->width, 128u);
    EXPECT_EQ(upload->height, 128u);
    for (auto [x, y] : {std::pair{0u, 0u}, {127u, 0u}, {0u, 127u}, {127u, 127u}}) {
        EXPECT_EQ(pixel_at(upload->pixels, 128, x, y)[3], 0) << x << ", " << y;
    }
    EXPECT_EQ(pixel_at(upload->pixels, 128, 64, 64), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
    // The composition is drawn over the region once, its UVs spanning it.
    ASSERT_EQ(meshes.size(), 1u);
    // Handles count uploads from 1, so the number of uploads is the handle of the newest one, the
    // composition.
    EXPECT_EQ(meshes[0].texture, TextureHandle{fixture.uploads.uploads.size()});
    EXPECT_EQ(meshes[0].vertices[3].uv, (PaintPoint{1, 1}));

    // A second repaint reuses the composition.
    const std::size_t uploads = fixture.uploads.uploads.size();
    fixture.paint("Bar");
    EXPECT_EQ(fixture.uploads.uploads.size(), uploads);
}

TEST(TextureMask, WrapModesDecideBeyondAMaskOverTheLeftHalf) {
    // Alpha falls along the mask's width; its right edge column is 64.
    const DecodedTexture mask_image = image_of(4, 1, {255, 255, 128, 64});
    const DecodedTexture base = solid(64, 64, {0, 0, 255, 255});
    struct Case {
        const char* wrap;
        std::uint8_t right_half_alpha;
    };
    // The mask ends at 50 of 100. Column 48 of 64 lies near 76, beyond the mask, where the wrap
    // mode decides: 0 for black, 255 for white, and the edge column's 64 for a plain clamp. Column
    // 2 lies near 4, inside the mask's first column, and keeps 255 in each mode.
    for (const Case& c : {Case{"CLAMPTOBLACK", 0}, Case{"CLAMPTOWHITE", 255}, Case{"CLAMP", 64}}) {
        const std::vector<ResolvedMask> masks = {mask_over({0, 0, 50, 100}, parse_texture_wrap_mode(c.wrap))};
        const DecodedTexture out = compose_masked_image(base, 0.0f, kFullUvs, {0, 0, 100, 100}, masks, {&mask_image});
        ASSERT_EQ(out.width, 64u) << c.wrap;
        EXPECT_EQ(pixel_at(out.pixels, 64, 48, 32)[3], c.right_half_alpha) << c.wrap;
        EXPECT_EQ(pixel_at(out.pixels, 64, 2, 32)[3], 255) << c.wrap;
    }
}

TEST(TextureMask, ChangedMasksComposeAgainAndUnchangedOnesAreReused) {
    MaskedRegion fixture;
    fixture.addon_file("Art/Circle.blp", testing::blp_file(4, 4, {255, 255, 255, 128}));
    fixture.mask("Interface\\AddOns\\MyAddon\\Art\\Circle");
    const auto masked_uploads = [&] {
        return std::count_if(fixture.uploads.uploads.begin(), fixture.uploads.uploads.end(),
                             [](const testing::Upload& upload) { return upload.name.starts_with("tex:masked:"); });
    };
    fixture.paint("Bar");
    ASSERT_EQ(masked_uploads(), 1);
    fixture.paint("Bar");
    EXPECT_EQ(masked_uploads(), 1);
    struct Change {
        const char* label;
        std::function<void()> apply;
    };
    // Each entry alters one property that a composition depends on. The changes add up and are not
    // undone, so each step is a state not composed before and must bring exactly one new upload;
    // the second paint of that state must bring none.
    const Change changes[] = {
        {"tex coords", [&] { fixture.store.find("Mask")->tex_coords = std::array<float, 4>{0, 0.5f, 0, 1}; }},
        {"position", [&] { fixture.layout["Mask"].left = 10; }},
        {"size", [&] { fixture.layout["Mask"].width = 60; }},
        {"horizontal wrap", [&] { fixture.store.find("Mask")->wrap_h = WrapMode::ClampToWhite; }},
        {"vertical wrap", [&] { fixture.store.find("Mask")->wrap_v = WrapMode::Repeat; }},
    };
    long long expected = 1;
    for (const Change& change : changes) {
        change.apply();
        fixture.paint("Bar");
        EXPECT_EQ(masked_uploads(), ++expected) << change.label;
        fixture.paint("Bar");
        EXPECT_EQ(masked_uploads(), expected) << change.label;
    }
}

TEST(TextureMask, ComposesAtMostFiveHundredTwelvePixelsASide) {
    const DecodedTexture mask_image = image_of(1, 1, {255});
    const std::vector<ResolvedMask> masks = {mask_over({0, 0, 10, 10})};
    struct Case {
        std::uint32_t width, height;
        std::uint32_t want_width, want_height;
    };
    // Each side is limited on its own, without keeping the proportions: 600 by 10 becomes 512 by
    // 10, and 3 by 513 becomes 3 by 512.
    for (const Case& c : {Case{600, 700, 512, 512}, Case{600, 10, 512, 10}, Case{3, 513, 3, 512}}) {
        const DecodedTexture base = solid(c.width, c.height, {0, 255, 0, 255});
        const DecodedTexture out = compose_masked_image(base, 0.0f, kFullUvs, {0, 0, 10, 10}, masks, {&mask_image});
        EXPECT_EQ(out.width, c.want_width) << c.width << " x " << c.height;
        EXPECT_EQ(out.height, c.want_height) << c.width << " x " << c.height;
        EXPECT_EQ(out.pixels.size(), std::size_t{c.want_width} * c.want_height * 4);
    }
}

TEST(TextureMask, ResolvesShownLaidOutMasksOfAFileOrAKnownAtlas) {
    Db2GameCatalog catalog;
    // The atlas is stored under its lower-case name and covers the right half and upper half of
    // file 100, which the resolved mask names as the text "100".
    catalog.atlases["ring"] = AtlasInfo{"Ring", 100, 32, 32, 0.5f, 1.0f, 0.0f, 0.5f, false, false};
    struct Case {
        const char* label;
        std::function<void(FrameRecord& mask, testing::CanvasFixture& fixture)> setup;
        std::optional<std::string> file;
        MaskUvRect uv;
    };
    // Tex coords are left, right, top, bottom, and count within the atlas: 0 to 0.5 of a span from
    // 0.5 to 1 gives 0.5 to 0.75. The quad's pairs run down the left side and then the right, and
    // here name the whole atlas. A case without a file must not resolve at all.
    const Case cases[] = {
        {"a file through its tex coords",
         [](FrameRecord& m, testing::CanvasFixture&) { m.tex_coords = std::array<float, 4>{0.25f, 0.75f, 0, 0.5f}; },
         "Art\\Mask",
         {0.25f, 0.75f, 0, 0.5f}},
        {"an atlas in other letter case, its tex coords inside the atlas",
         [](FrameRecord& m, testing::CanvasFixture&) {
             m.texture = TextureAtlas{"RING"};
             m.tex_coords = std::array<float, 4>{0, 0.5f, 0, 1};
         },
         "100",
         {0.5f, 0.75f, 0, 0.5f}},
        {"an atlas through a tex quad",
         [](FrameRecord& m, testing::CanvasFixture&) {
             m.texture = TextureAtlas{"Ring"};
             m.tex_quad = std::array<float, 8>{0, 0, 0, 1, 1, 0, 1, 1};
         },
         "100",
         {0.5f, 1.0f, 0, 0.5f}},
        {"an atlas the catalog lacks", [](FrameRecord& m, testing::CanvasFixture&) { m.texture = TextureAtlas{"x"}; },
         std::nullopt},
        {"a solid colour", [](FrameRecord& m, testing::CanvasFixture&) { m.texture = TextureColor{}; }, std::nullopt},
        {"a plain texture", [](FrameRecord& m, testing::CanvasFixture&) { m.frame_type = FrameType::Texture; },
         std::nullopt},
        {"a hidden parent", [](FrameRecord&, testing::CanvasFixture& f) { f.store.find("Frame")->shown = false; },
         std::nullopt},
        {"no width", [](FrameRecord&, testing::CanvasFixture& f) { f.layout["Mask"].width = 0; }, std::nullopt},
    };
    for (const Case& c : cases) {
        testing::CanvasFixture fixture;
        fixture.add(new_frame_record("Frame", FrameType::Frame, std::nullopt), 0, 0, 100, 100);
        FrameRecord mask = new_frame_record("Mask", FrameType::MaskTexture, "Frame");
        mask.texture = TextureFile{"Art\\Mask"};
        mask.wrap_h = WrapMode::Repeat;
        mask.wrap_v = WrapMode::ClampToWhite;
        // The setup runs after the mask is stored, on the stored record, so a case can change the
        // mask, its parent or its layout just before it is resolved.
        c.setup(fixture.add(std::move(mask), 10, 20, 30, 40), fixture);
        const std::optional<ResolvedMask> resolved = resolve_mask(fixture.store, fixture.layout, &catalog, "Mask");
        ASSERT_EQ(resolved.has_value(), c.file.has_value()) << c.label;
        if (!resolved) continue;
        EXPECT_EQ(resolved->file, *c.file) << c.label;
        EXPECT_FLOAT_EQ(resolved->uv.left, c.uv.left) << c.label;
        EXPECT_FLOAT_EQ(resolved->uv.right, c.uv.right) << c.label;
        EXPECT_FLOAT_EQ(resolved->uv.top, c.uv.top) << c.label;
        EXPECT_FLOAT_EQ(resolved->uv.bottom, c.uv.bottom) << c.label;
        const ScreenRect& at = resolved->placement;
        EXPECT_EQ((std::array<float, 4>{at.left, at.top, at.width, at.height}), (std::array<float, 4>{10, 20, 30, 40}))
            << c.label;
        // The two axes were given different modes, so a mix-up of horizontal and vertical would
        // show.
        EXPECT_EQ(resolved->wrap_h, WrapMode::Repeat) << c.label;
        EXPECT_EQ(resolved->wrap_v, WrapMode::ClampToWhite) << c.label;
    }
}

TEST(TextureMask, MasksMultiply) {
    const DecodedTexture half = image_of(1, 1, {128});
    const DecodedTexture base = solid(8, 8, {255, 255, 255, 255});
    const std::vector<ResolvedMask> masks = {mask_over({0, 0, 10, 10}), mask_over({0, 0, 10, 10})};
    const DecodedTexture out = compose_masked_image(base, 0.0f, kFullUvs, {0, 0, 10, 10}, masks, {&half, &half});
    // Alphas multiply as fractions of 255: 128 * 128 / 255 is 64.25, stored as 64.
    EXPECT_EQ(pixel_at(out.pixels, out.width, 4, 4)[3], 64);
}

TEST(TextureMask, UnusableMasksLeaveTheTextureUnmaskedAndAMissingFileIsLoggedOnce) {
    MaskedRegion fixture;
    // The mask image has alpha 0, so a hidden mask that was applied by mistake would blank the
    // texture.
    fixture.addon_file("Art/Circle.blp", testing::blp_file(4, 4, {255, 255, 255, 0}));
    FrameRecord& hidden = fixture.mask("Interface\\AddOns\\MyAddon\\Art\\Circle");
    hidden.shown = false;
    fixture.paint("Bar");
    EXPECT_EQ(fixture.masked_upload(), nullptr);

    // The mask now points at a file that doesn't exist. Bar must still be drawn, with handle 1,
    // its own unmasked texture from the first paint, and two repaints may log the failure once.
    fixture.mask("Interface\\AddOns\\MyAddon\\Art\\Missing");
    for (int repaint = 0; repaint < 2; ++repaint) {
        const std::vector<Mesh> meshes = fixture.paint("Bar");
        ASSERT_EQ(meshes.size(), 1u);
        EXPECT_EQ(meshes[0].texture, TextureHandle{1});
    }
    EXPECT_EQ(fixture.masked_upload(), nullptr);
    ASSERT_EQ(fixture.log.entries.size(), 1u);
    EXPECT_TRUE(fixture.log.entries[0].text.starts_with(
        "Texture 'Interface\\AddOns\\MyAddon\\Art\\Missing' could not be loaded for masking: "))
        << fixture.log.entries[0].text;
}

TEST(TextureMask, EmptiedCacheReleasesItsTextures) {
    MaskedRegion fixture;
    fixture.addon_file("Art/Circle.blp", testing::blp_file(1, 1, {255, 255, 255, 255}));
    MaskedTextures masked;
    testing::UploadLog log;
    testing::FakeUploader uploader(log);
    ResolvedMask mask = mask_over({0, 0, 1, 1});
    mask.file = "Interface\\AddOns\\MyAddon\\Art\\Circle";
    // The loop composes kMaxMaskedTextures + 2 times. The last one finds kMaxMaskedTextures + 1
    // textures held, releases them all and leaves itself as the one entry.
    for (std::size_t i = 0; i <= kMaxMaskedTextures + 1; ++i) {
        // Each offset of the mask is a composition of its own.
        mask.placement.left = static_cast<float>(i);
        ASSERT_TRUE(masked.compose_masked_texture(fixture.textures.roots(), uploader, fixture.log,
                                                  "Interface\\AddOns\\MyAddon\\Art\\Base", 0.0f, kFullUvs, {0, 0, 1, 1},
                                                  {mask}));
    }
    EXPECT_EQ(log.uploads.size(), kMaxMaskedTextures + 2);
    EXPECT_EQ(log.released.size(), kMaxMaskedTextures + 1);
    EXPECT_EQ(masked.masked_count(), 1u);
    // Clearing releases that last texture too, so that uploads and releases balance.
    masked.clear(uploader);
    EXPECT_EQ(log.released.size(), kMaxMaskedTextures + 2);
}

}  // namespace
}  // namespace skv
