/*
 * Pins the fixed table that ties each client target to its key, folder, product code and display
 * name. The tests go from target to text and back from key or product, so both directions must
 * agree.
 */
#include "skv/core/client_target.h"

#include <gtest/gtest.h>

namespace skv {
namespace {

TEST(ClientTarget, EachTargetHasItsKeyFolderProductAndName) {
    struct Case { ClientTarget target; const char* key; const char* folder; const char* product; const char* name; };
    const Case cases[] = {
        {ClientTarget::Retail, "retail", "_retail_", "wow", "Retail"},
        {ClientTarget::Ptr, "ptr", "_ptr_", "wowt", "PTR"},
        {ClientTarget::Xptr, "xptr", "_xptr_", "wowxptr", "Experimental PTR"},
        {ClientTarget::Beta, "beta", "_beta_", "wow_beta", "Beta"},
        {ClientTarget::Forever, "forever", "_forever_", "wowf", "Forever"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // The position in kClientTargets is checked too, so reordering that list fails here even
        // if every name stays right.
        EXPECT_EQ(kClientTargets[i], c.target) << "listing order";
        EXPECT_EQ(client_target_key(c.target), c.key);
        EXPECT_EQ(client_target_folder(c.target), c.folder);
        EXPECT_EQ(client_target_product(c.target), c.product);
        EXPECT_EQ(client_target_display_name(c.target), c.name);
        EXPECT_EQ(client_target_from_key(c.key), c.target);
        EXPECT_EQ(client_target_from_product(c.product), c.target);
    }
}

TEST(ClientTarget, KeysAndProductsAreCaseSensitive) {
    // Lookups match the whole text exactly. A display name, a folder name, other capitals or a
    // trailing space gives no target instead of a near match.
    for (const char* text : {"Retail", "PTR", "", "classic", "_retail_", "WOW", "wow "}) {
        EXPECT_EQ(client_target_from_key(text), std::nullopt) << text;
        EXPECT_EQ(client_target_from_product(text), std::nullopt) << text;
    }
}

}  // namespace
}  // namespace skv
