#include "skv/casc/casc_file_source.h"

#include <gtest/gtest.h>

#include "casc_test_support.h"
#include "skv/casc/casc_builder.h"

namespace skv {
namespace {

// A whole road: a synthetic install is resolved as the retail client, its
// storage opened from the resolved record and read through the game file
// cache, which remembers a missing file but not a transient failure.
TEST(CascFileSource, ResolvedInstallServesTheGameFileCache) {
    test::TempDir dir;
    auto files = casc_files_from_map({{"Interface\\AddOns\\Blizzard_X\\Blizzard_X.toc", test::bytes_of("## Title: X\n")}});
    auto built = build_casc_install(dir.path() / "install", files);
    ASSERT_TRUE(built) << built.error().text();

    auto install = resolve_client_install(built->install_root, "retail");
    ASSERT_TRUE(install) << install.error().text();
    auto storage = open_casc_storage(*install);
    ASSERT_TRUE(storage) << storage.error().text();

    auto source = std::make_shared<CascGameFileSource>(std::make_shared<const CascStorage>(std::move(*storage)));
    CachedInstallFiles cache(source, "retail");
    EXPECT_EQ(cache.read_game_file("interface/addons/blizzard_x/BLIZZARD_X.toc"), "## Title: X\n");
    EXPECT_TRUE(cache.game_file_exists("Interface/AddOns/Blizzard_X/Blizzard_X.toc"));
    EXPECT_EQ(cache.read_game_file("Interface/AddOns/Missing.toc"), std::nullopt);
    auto dirty = cache.take_file_cache_if_dirty();
    ASSERT_TRUE(dirty);
    EXPECT_TRUE(dirty->contains("interface\\addons\\missing.toc"));
}

}  // namespace
}  // namespace skv
