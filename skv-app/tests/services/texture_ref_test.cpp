/*
 * Checks the one-line label of a texture source: its kind, then the file path, the atlas name or
 * the colour's four components rounded to two decimals, so that 0.996 reads 1.00.
 */
#include "skv/app/common/texture_ref.h"

#include <gtest/gtest.h>

namespace skv {
namespace {

TEST(TextureRef, NamesTheFileTheAtlasOrTheColour) {
    const std::pair<TextureSource, std::string> cases[] = {
        {TextureFile{"Interface\\Icons\\INV_Misc_QuestionMark"}, "Texture: Interface\\Icons\\INV_Misc_QuestionMark"},
        {TextureAtlas{"UI-HUD-Minimap"}, "Atlas: UI-HUD-Minimap"},
        {TextureColor{{1.0f, 0.5f, 0.0f, 0.25f}}, "ColorTexture: (1.00, 0.50, 0.00, 0.25)"},
        {TextureColor{{0.3f, 0.996f, 1.0f, 0.0f}}, "ColorTexture: (0.30, 1.00, 1.00, 0.00)"},
    };
    for (const auto& [texture, text] : cases) EXPECT_EQ(describe_texture_ref(texture), text);
}

}  // namespace
}  // namespace skv
