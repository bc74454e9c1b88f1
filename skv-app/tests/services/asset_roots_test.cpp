/*
 * Checks how a game path or FileDataID becomes font bytes or a texture, first from an addon's own
 * folder and then from a mounted install. Most tests build an AddonFiles fixture, look paths up
 * with no install, then call mount() and look again to see which answers change. The roots live in
 * the fixture's TextureLibrary, so a mount is seen by the next call to roots(). The last two tests
 * cover the library's cache, its failure log and its releases, and then a whole App handing its
 * roots to fonts and textures and dropping them on reload.
 */
#include "skv/app/paint/asset_roots.h"

#include <gtest/gtest.h>

#include "canvas_fixture.h"
#include "skv/app/model/app.h"
#include "skv/app/model/app_commands.h"
#include "skv/app/model/reload_actions.h"
#include "skv/casc/casc_builder.h"
#include "skv/casc/casc_storage.h"
#include "skv/lua/world/world.h"
#include "source_dir.h"

namespace skv {
namespace {

using testing::CanvasFixture;

// Folds both outcomes into one string, so a table row can expect either content or an error. The
// "error: " prefix keeps a failure from matching a file that holds the same words.
std::string text_of(const Result<std::vector<std::uint8_t>, std::string>& read) {
    return read ? std::string(read->begin(), read->end()) : "error: " + read.error();
}

// The same folding for images: a decoded texture becomes its size, such as "2x1", which is enough
// to tell the test files apart.
std::string size_of(const Result<DecodedTexture, std::string>& image) {
    return image ? std::to_string(image->width) + "x" + std::to_string(image->height) : "error: " + image.error();
}

// An addon folder with a good font, a good texture and a broken one, plus two files next to the
// folder that a path climbing out of the addon would hit. Each texture has its own size, so a
// result shows which file was read.
struct AddonFiles : CanvasFixture {
    AddonFiles() {
        addon_file("Fonts/font.ttf", "addon font");
        addon_file("Art/Icon.blp", testing::blp_file(2, 1, {1, 2, 3, 255}));
        // The magic is right but the header is cut short, so the file is found and then fails to
        // decode. That differs from a file that isn't there.
        addon_file("Art/Broken.blp", "BLP2 but nothing else");
        // Beside the addon's folder: nothing may reach these through it.
        temp.write("AddOns/secret.blp", testing::blp_file(1, 1, {0, 0, 0, 255}));
        temp.write("AddOns/secret.ttf", "secret");
    }

    const AssetRoots& roots() { return textures.roots(); }

    // Mounts an install holding the files, with FileDataIDs from 100 on.
    void mount(const std::map<std::string, Bytes>& files) {
        // IDs are handed out in the map's sorted key order, not in the order a test lists the
        // files. The first key gets 100, the next 101.
        auto built = build_casc_install(temp.path() / "wow", casc_files_from_map(files, 100));
        // A failed ASSERT leaves only this function. The test that called it goes on with the
        // roots it had before.
        ASSERT_TRUE(built) << built.error().text();
        auto storage = open_casc_storage(built->data_folder, built->build_key);
        ASSERT_TRUE(storage) << storage.error().text();
        // Starts from a copy of the current roots, so the addon folders stay known and only the
        // storage changes.
        AssetRoots mounted = roots();
        mounted.storage = std::make_shared<const CascStorage>(std::move(*storage));
        textures.set_roots(std::move(mounted));
    }
};

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Covers who owns a path. A file under a known addon is answered from that addon's folder alone;
// other paths go to the install, or give the no-source error while none is mounted.
TEST(ReadInterfaceFile, ReadsAddonFilesWhateverTheirCaseAndElseAsksTheInstall) {
    AddonFiles files;
    // The error names the file on disk, with the folder's real spelling, not the game path that
    // was asked for.
    const std::string missing = (files.temp.path() / "AddOns" / "MyAddon" / "Fonts" / "none.ttf").string();
    struct Case {
        const char* path;
        std::string read;
    };
    const std::string no_source = "error: " + std::string(kNoAssetSourceText);
    // The two climbing game paths fail differently. The one through MyAddon names a known addon
    // first and is refused for leaving its folder, while "AddOns\..\secret.ttf" names no known
    // addon and is treated as an install path.
    const Case unmounted[] = {
        {"interface/addons/MYADDON/fonts/Font.TTF", "addon font"},
        {"Fonts\\FRIZQT__.TTF", no_source},
        {"Interface\\AddOns\\", "error: empty font path"},
        {"Interface\\AddOns\\OtherAddon\\x.ttf", no_source},
        {"Interface\\AddOns\\MyAddon\\Fonts\\none.ttf", "error: " + missing + ": No such file or directory"},
        // Out of the addon's folder: refused, or not found on disk at all.
        {"Interface\\AddOns\\MyAddon\\..\\secret.ttf",
         "error: 'Interface\\AddOns\\MyAddon\\..\\secret.ttf' leaves the folder of the addon 'MyAddon'"},
        {"Interface\\AddOns\\..\\secret.ttf", no_source},
        {(files.temp.path() / "AddOns" / "secret.ttf").string().c_str(), no_source},
    };
    for (const Case& c : unmounted) EXPECT_EQ(text_of(read_interface_file(c.path, files.roots())), c.read) << c.path;

    // The install gets its own none.ttf under the addon's path, so falling through to it would
    // show up as "install copy".
    files.mount({{"Interface\\AddOns\\OtherAddon\\x.ttf", bytes_of("install font")},
                 {"Interface\\AddOns\\MyAddon\\Fonts\\none.ttf", bytes_of("install copy")}});
    EXPECT_EQ(text_of(read_interface_file("Interface\\AddOns\\OtherAddon\\x.ttf", files.roots())), "install font");
    // A known addon's file is never looked for in the install.
    EXPECT_EQ(text_of(read_interface_file("Interface\\AddOns\\MyAddon\\Fonts\\none.ttf", files.roots())),
              "error: " + missing + ": No such file or directory");
    // With storage mounted the failure comes from searching it, so the error can no longer be the
    // one for having no source at all.
    const auto absent = read_interface_file("Fonts\\FRIZQT__.TTF", files.roots());
    ASSERT_FALSE(absent);
    EXPECT_NE(absent.error(), kNoAssetSourceText);
    // The reader made from the roots must follow the same rules as the direct call, including
    // ignoring case.
    EXPECT_EQ(text_of((*make_asset_file_reader(files.roots()))("INTERFACE/ADDONS/myaddon/FONTS/FONT.ttf")),
              "addon font");
}

// Texture references are looser than font paths: the extension may be missing or wrong, and a
// plain number is a FileDataID. A path that climbs out of the addon isn't refused by name here but
// ends in the no-source error.
TEST(ReadTextureImage, FindsAddonTexturesLikeTheGameAndNeverOutsideTheAddon) {
    AddonFiles files;
    const std::string no_source = "error: " + std::string(kNoAssetSourceText);
    const std::string broken = (files.temp.path() / "AddOns" / "MyAddon" / "Art" / "Broken.blp").string();
    struct Case {
        std::string reference;
        std::string image;
    };
    // The first two rows reach the same Icon.blp, one without an extension and one asking for
    // .tga. "136235" can be answered by an install only, so it has no source yet.
    const Case cases[] = {
        {"interface/addons/myaddon/art/icon", "2x1"},
        {"Interface\\AddOns\\MyAddon\\Art\\Icon.tga", "2x1"},
        {"  ", "error: empty texture path"},
        {"136235", no_source},
        {"Interface\\AddOns\\MyAddon\\Art\\Broken", "error: " + broken + ": Invalid BLP2 texture header"},
        {"Interface\\AddOns\\MyAddon\\..\\secret", no_source},
        {"Interface\\AddOns\\MyAddon\\Art\\..\\..\\secret", no_source},
        {"C:\\secret", no_source},
        {(files.temp.path() / "AddOns" / "secret").string(), no_source},
    };
    for (const Case& c : cases)
        EXPECT_EQ(size_of(read_texture_image(files.roots(), c.reference)), c.image) << c.reference;

    // The install's copy of Broken is a valid 4x4 texture. If a decoding failure fell back to the
    // install, the result would be "4x4" and not the header error.
    files.mount({{"Interface\\AddOns\\MyAddon\\Art\\Broken.blp", bytes_of(testing::blp_file(4, 4, {0, 0, 0, 255}))},
                 {"Interface\\Icons\\Gem.blp", bytes_of(testing::blp_file(8, 8, {0, 0, 0, 255}))}});
    EXPECT_EQ(size_of(read_texture_image(files.roots(), "Interface\\AddOns\\MyAddon\\Art\\Broken")),
              "error: " + broken + ": Invalid BLP2 texture header");
    EXPECT_EQ(size_of(read_texture_image(files.roots(), "interface/icons/gem")), "8x8");
    // Sorted, the AddOns path comes before the Icons path, so Broken has ID 100 and Gem has 101.
    EXPECT_EQ(size_of(read_texture_image(files.roots(), "101")), "8x8");
}

// Pins down the library's cache: a loaded texture is uploaded once, a failure is remembered and
// logged once, and clear() forgets both.
TEST(TextureLibrary, UploadsPremultipliedAndLogsAFailureOncePerLoad) {
    AddonFiles files;
    files.addon_file("Art/Half.blp", testing::blp_file(1, 1, {255, 128, 0, 128}));
    TextureEntry half = files.textures.load_texture(files.log, "Interface\\AddOns\\MyAddon\\Art\\Half");
    ASSERT_TRUE(half);
    EXPECT_EQ(files.textures.load_texture(files.log, "Interface\\AddOns\\MyAddon\\Art\\Half")->handle, half->handle);
    ASSERT_EQ(files.uploads.uploads.size(), 1u);
    EXPECT_EQ(files.uploads.uploads[0].name, "tex:Interface\\AddOns\\MyAddon\\Art\\Half");
    // Colours are multiplied by alpha before upload: 255 * 128 / 255 = 128 and 128 * 128 / 255 =
    // 64, while alpha itself stays 128.
    EXPECT_EQ(files.uploads.uploads[0].pixels, (std::vector<std::uint8_t>{128, 64, 0, 128}));

    // The first try logs the failure and the next two are answered from the remembered result,
    // which keeps a texture asked for on every paint from flooding the log.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(files.textures.load_texture(files.log, "   "));
    ASSERT_EQ(files.log.entries.size(), 1u);
    EXPECT_EQ(files.log.entries[0].text, "Texture '   ' could not be loaded: empty texture path");

    // Just one handle is released, since the failed entry never had one. The failure is forgotten
    // as well, so the next try logs it again.
    files.textures.clear();
    EXPECT_EQ(files.uploads.released, std::vector<TextureHandle>{half->handle});
    EXPECT_FALSE(files.textures.load_texture(files.log, "   "));
    ASSERT_EQ(files.log.entries.size(), 2u);
    EXPECT_EQ(files.log.entries[1].text, files.log.entries[0].text);
}

// Runs a real App instead of the fixture. The fonts work as soon as the app exists, while a
// texture library put in later needs update_asset_roots() before it can find addon files.
TEST(UpdateAssetRoots, GivesTheAppsAddonsToTheFramesFontsAndToTheTexturesAndEmptiesThemOnReload) {
    testing::TempFolder temp;
    temp.write("ws/Demo/Demo.toc", "## Interface: 110200\n");
    temp.write("ws/Demo/Art/Dot.blp", testing::blp_file(1, 1, {255, 255, 255, 255}));
    // Copies a real font, because the store has to load it. temp.write() has already created an
    // empty file to get the folder and path, hence overwrite_existing.
    std::filesystem::copy_file(testing::source_dir() / "skv-app/assets/fonts/SairaSemiCondensed_600SemiBold.ttf",
                               temp.write("ws/Demo/Fonts/Face.ttf", ""),
                               std::filesystem::copy_options::overwrite_existing);
    std::unique_ptr<App> app =
        new_app_state(temp.path() / "data", std::nullopt, (temp.path() / "ws" / "Demo").string(), FirstLoad::Skip);
    const bool font_loads = app->world->stores().font_cache.write(
        [](FontStore& fonts) { return fonts.font_for_path("interface/addons/demo/fonts/face.ttf").has_value(); });
    EXPECT_TRUE(font_loads);
    // A missing game font leaves the window's text face and its icon face.
    const std::size_t fallbacks = app->world->stores().font_cache.write(
        [](FontStore& fonts) { return fonts.fonts_for_style(TextStyle{}).size(); });
    EXPECT_EQ(fallbacks, 2u);

    testing::UploadLog uploads;
    // The new library starts without roots. Until the next line passes it the app's, the addon
    // texture below couldn't be found.
    app->textures = std::make_unique<TextureLibrary>(std::make_unique<testing::FakeUploader>(uploads));
    update_asset_roots(asset_roots_of(*app), app->textures.get(), app->world.get());
    EXPECT_TRUE(app->textures->load_texture(app->dev_log, "Interface\\AddOns\\Demo\\Art\\Dot"));
    EXPECT_EQ(app->textures->size(), 1u);
    reload_ui(*app);
    // The reload must release the one texture uploaded above; otherwise its handle would outlive
    // the library's entry.
    EXPECT_EQ(uploads.released.size(), 1u);
}

}  // namespace
}  // namespace skv
