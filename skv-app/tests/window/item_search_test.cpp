/*
 * Tests the item picker from its name index up to a mouse click. Small catalogs built in memory
 * pass through sorted_item_names, which keeps a sorted index per catalog, and
 * search_items_by_name, which ranks the matches and caches them in the search state. Further tests
 * cover the notes shown beside the list and the quality colours. The last one drives the widget
 * itself through headless frames.
 */
#include "item_search/item_search.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <memory>
#include <string>
#include <vector>

#include "headless_gui.h"
#include "skv/casc/game_catalog.h"

namespace skv {
namespace {

// emplace keeps the first entry, so an id given twice would hold its first name.
std::shared_ptr<Db2GameCatalog> catalog_of(const std::vector<std::pair<std::uint32_t, std::string>>& items) {
    auto catalog = std::make_shared<Db2GameCatalog>();
    for (const auto& [id, name] : items) {
        ItemInfo item;
        item.id = id;
        item.name = name;
        item.item_level = 100 + id;
        catalog->items.emplace(id, item);
    }
    return catalog;
}

std::optional<ItemSearchResult> search(const std::shared_ptr<Db2GameCatalog>& catalog, std::string query) {
    // A fresh index and state for each search, so no case can be answered from the cache of the
    // one before.
    ItemNameIndex index;
    ItemSearchState state;
    state.query = std::move(query);
    return search_items_by_name(state, sorted_item_names(index, catalog), *catalog);
}

TEST(ItemSearch, RanksWholeNameThenStartThenWordThenInside) {
    const auto catalog = catalog_of({{1, "Greatsword"},
                                     {2, "Dark Sword"},
                                     {3, "Sword of Light"},
                                     {4, "Sword"},
                                     {5, "Sword of Night"},
                                     {6, "   "},
                                     {7, "Axe"},
                                     {8, "Blade (sword)"},
                                     {42, "Bread"},
                                     {12, "Helm 12"},
                                     {13, "Ring -42"}});
    struct Case {
        std::string query;
        std::vector<std::uint32_t> ids;
        std::size_t total;
    };
    // Within one rank the shorter name wins: "Dark Sword" (10 characters) comes before "Blade
    // (sword)" (13), although B sorts before D. For "sword" the order is thus 4 as the whole name,
    // 3 and 5 at the start, 2 and 8 at a word, 1 inside.
    const std::vector<Case> cases = {
        // Rank 0, 1 (same length: by bytes), 2 after a blank or "(", 3 inside.
        {"sword", {4, 3, 5, 2, 8, 1}, 6},
        {"SWORD", {4, 3, 5, 2, 8, 1}, 6},
        {"  sword \t", {4, 3, 5, 2, 8, 1}, 6},
        // An item's ID comes first even when its name lacks the digits, and
        // once only when it has them.
        {"42", {42, 13}, 2},
        {"+42", {42}, 1},
        {"12", {12}, 1},
        // A minus sign is no number: only names holding it.
        {"-42", {13}, 1},
        {"zz", {}, 0},
    };
    for (const Case& c : cases) {
        const auto result = search(catalog, c.query);
        ASSERT_TRUE(result) << c.query;
        EXPECT_EQ(result->ids, c.ids) << c.query;
        EXPECT_EQ(result->total, c.total) << c.query;
    }
    // Length is measured without the surrounding blanks, and digits get no exception: "4" is
    // refused even though item 4 exists.
    for (const std::string too_short : {"A", " a ", "4", "", "   "})
        EXPECT_FALSE(search(catalog, too_short)) << too_short;
}

TEST(ItemSearch, KeepsTheBestFiftyOfManyMatches) {
    std::vector<std::pair<std::uint32_t, std::string>> items;
    // Longer names first in ID order, so the kept fifty must be picked out.
    for (std::uint32_t i = 0; i < 120; ++i) items.emplace_back(1000 + i, std::string(120 - i, 'x') + " stone");
    // Matches nothing, so the total stays at 120 of 121 items.
    items.emplace_back(77, "Pebble");
    const auto catalog = catalog_of(items);

    const auto result = search(catalog, "stone");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->total, 120u);
    ASSERT_EQ(result->ids.size(), 50u);
    // The fifty shortest names run from id 1119 down to 1070.
    for (std::size_t i = 0; i < 50; ++i) EXPECT_EQ(result->ids[i], 1119 - i);
    EXPECT_EQ(item_search_note("stone", result), "The first 50 of 120 matches; type more to narrow them.");

    items.emplace_back(10, "Ten stones");
    const auto with_id = catalog_of(items);
    // "10" is item 10's ID and the name of none; "1" would be too short.
    const auto by_id = search(with_id, "10");
    ASSERT_TRUE(by_id);
    // Ids match as whole numbers only: 1000 to 1119 also begin with the digits 10 or 11, yet none
    // of them is found.
    EXPECT_EQ(by_id->ids, std::vector<std::uint32_t>{10});
    const auto both = search(with_id, "stone");
    ASSERT_TRUE(both);
    // "Ten stones" joins the 120 earlier matches; the total counts all of them while the list
    // stays at fifty.
    EXPECT_EQ(both->total, 121u);
    EXPECT_EQ(both->ids.size(), 50u);
}

TEST(ItemSearch, NotesSayWhyNothingOrNotAllIsListed) {
    EXPECT_EQ(item_search_note("A", std::nullopt), "Type at least 2 letters.");
    // A blank field is no failed search, so it gets no hint about length.
    EXPECT_EQ(item_search_note("  ", std::nullopt), std::nullopt);
    EXPECT_EQ(item_search_note("zz", ItemSearchResult{{}, 0}), "No item's name contains that.");
    // Two listed out of two leaves nothing to explain.
    EXPECT_EQ(item_search_note("ab", ItemSearchResult{{1, 2}, 2}), std::nullopt);
}

// Without items the picker says why: no install, or a mounted one without
// item tables, where mounting one would change nothing.
TEST(ItemSearch, SaysWhyItHasNoItemsToSearch) {
    EXPECT_EQ(item_names_missing_note(false), "Item names come from the install: mount one to search items by name.");
    EXPECT_EQ(item_names_missing_note(true), "The mounted install has no item tables to search items by name in.");
}

TEST(ItemSearch, IndexIsBuiltOncePerCatalogAndDoesNotKeepItAlive) {
    auto first = catalog_of({{2, "Sword"}, {1, "Axe"}, {3, " "}});
    ItemNameIndex index;
    const auto& entries = sorted_item_names(index, first);
    // Names are lowercased and sorted, and the blank name of item 3 is left out.
    EXPECT_EQ(entries, (std::vector<ItemNameEntry>{{"axe", 1}, {"sword", 2}}));

    // The same catalog answers the entries as they are, without a rebuild.
    index.entries.push_back({"marker", 99});
    // Two real entries and the marker; a rebuild would have dropped the marker and given 2.
    EXPECT_EQ(sorted_item_names(index, first).size(), 3u);

    // Another instance, even with equal contents, rebuilds.
    auto second = catalog_of({{2, "Sword"}, {1, "Axe"}});
    // `first` is still alive, so the second catalog is certain to have another address.
    EXPECT_EQ(sorted_item_names(index, second).size(), 2u);
    std::weak_ptr<Db2GameCatalog> gone = second;
    second.reset();
    // The test held the only shared owner. Had the index kept one as well, the catalog would
    // outlive the reset.
    EXPECT_TRUE(gone.expired());
    EXPECT_TRUE(sorted_item_names(index, nullptr).empty());
}

TEST(ItemSearch, AnswersTheCachedResultWhileTextAndIndexLengthHold) {
    const auto catalog = catalog_of({{1, "Sword"}, {2, "Axe"}});
    ItemNameIndex index;
    ItemSearchState state;
    state.query = "sw";
    const auto& entries = sorted_item_names(index, catalog);
    ASSERT_EQ(search_items_by_name(state, entries, *catalog)->ids, std::vector<std::uint32_t>{1});
    // Plants an answer the search could not give, since "Axe" has no "sw" in it. Getting it back
    // proves that the cache replied.
    state.cache->result->ids = {2};
    EXPECT_EQ(search_items_by_name(state, entries, *catalog)->ids, std::vector<std::uint32_t>{2});

    // Another index length searches again.
    const auto bigger = catalog_of({{1, "Sword"}, {2, "Axe"}, {3, "Swordfish"}});
    // The query is unchanged, so only the index growing from two entries to three can discard the
    // planted answer.
    EXPECT_EQ(search_items_by_name(state, sorted_item_names(index, bigger), *bigger)->ids,
              (std::vector<std::uint32_t>{1, 3}));
}

TEST(ItemSearch, QualityColoursComeFromTheCatalog) {
    Db2GameCatalog catalog;
    catalog.global_colors = {{"ITEM_EPIC_COLOR", 0xFFA335EEu}, {"ITEM_POOR_COLOR", 0xFF9D9D9Du}};
    // Catalog colours carry an alpha byte on top, which the expected colour does not: 0xFFA335EE
    // is compared as A335EE.
    EXPECT_EQ(item_quality_colour(catalog, 4), rgb(0xA335EE));
    EXPECT_EQ(item_quality_colour(catalog, 0), rgb(0x9D9D9D));
    // Quality 3 has no colour in this catalog, and neither has 9; both get the same default.
    EXPECT_EQ(item_quality_colour(catalog, 3), rgb(0xECE6DA));
    EXPECT_EQ(item_quality_colour(catalog, 9), rgb(0xECE6DA));
}

TEST(ItemSearch, ClickingAHitAnswersItOnceAndEmptiesTheField) {
    const std::shared_ptr<const Db2GameCatalog> catalog = catalog_of({{1, "Sword"}, {2, "Sword of Light"}});
    test::HeadlessGui gui;
    ItemNameIndex index;
    ItemSearchState state;
    state.query = "sword";
    std::vector<std::optional<ItemInfo>> answers;
    // Mouse state is set before the frame begins because NewFrame is where the toolkit turns it
    // into hovers and clicks. Each frame's answer is kept, so a repeated one would show up.
    const auto frame = [&](bool down, ImVec2 mouse) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = mouse;
        io.MouseDown[0] = down;
        test::HeadlessGui::begin_frame();
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize({400, 400});
        ImGui::Begin("picker");
        answers.push_back(show_item_search("loot_item_search", state, index, catalog, true));
        ImGui::End();
        test::HeadlessGui::end_frame();
    };
    // The list window exists only once a frame has drawn it; the mouse stays outside so that
    // nothing is hovered yet.
    frame(false, {-1, -1});
    const ImGuiWindow* list = nullptr;
    for (const ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
        // A child window's full name also contains its parent's, so the widget's id is looked for
        // inside the name.
        if (std::string_view(window->Name).find("loot_item_search") != std::string_view::npos) list = window;
    }
    ASSERT_NE(list, nullptr);
    const ImVec2 first_row{list->InnerRect.Min.x + 20, list->InnerRect.Min.y + 6};
    // Hover, press and release take a frame each, as a click needs the button seen down and then
    // up over the same row. The last frame shows that the answer is not given twice.
    frame(false, first_row);
    frame(true, first_row);
    frame(false, first_row);
    frame(false, first_row);
    std::vector<std::uint32_t> picked;
    for (const auto& answer : answers) {
        if (answer) picked.push_back(answer->id);
    }
    // "Sword" is the whole name and so tops the list, ahead of "Sword of Light".
    EXPECT_EQ(picked, std::vector<std::uint32_t>{1});
    EXPECT_TRUE(state.query.empty());
    EXPECT_FALSE(state.cache);
}

}  // namespace
}  // namespace skv
