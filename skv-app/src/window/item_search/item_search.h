#pragma once
// The item picker the world panels share: a field that searches the names
// of the mounted client's items, a short list of hits in their quality
// colours, and a click that picks one. The lower-cased names are kept in one
// index per application that follows the mounted catalog; each picker keeps
// its own query and the result of its last search.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/app/common/palette.h"
#include "skv/casc/game_catalog.h"

namespace skv {

// At most this many hits are listed.
inline constexpr std::size_t kItemSearchHitCap = 50;
// A trimmed query shorter than this searches nothing.
inline constexpr std::size_t kItemSearchMinLetters = 2;

struct ItemNameEntry {
    std::string lower_name;
    std::uint32_t id = 0;
    bool operator==(const ItemNameEntry&) const = default;
};

// The lower-cased names of one catalog's items, by item ID. The catalog is
// held weakly: the index must not keep a replaced catalog's memory alive,
// only know whether the catalog it was built from is the current one.
struct ItemNameIndex {
    std::vector<ItemNameEntry> entries;
    std::weak_ptr<const Db2GameCatalog> catalog;
};

struct ItemSearchResult {
    // At most kItemSearchHitCap IDs, in display order.
    std::vector<std::uint32_t> ids;
    std::size_t total = 0;
    bool operator==(const ItemSearchResult&) const = default;
};

// One picker's field and the result of its last search, answered again
// while the text and the index's length stay the same.
struct ItemSearchState {
    struct Cache {
        std::string query;
        std::size_t index_size = 0;
        // None: the query was too short to search.
        std::optional<ItemSearchResult> result;
    };
    std::string query;
    std::optional<Cache> cache;
};

// The index's entries for this catalog, rebuilt first when the index was
// built from another catalog (or none).
const std::vector<ItemNameEntry>& sorted_item_names(ItemNameIndex& index,
                                                    const std::shared_ptr<const Db2GameCatalog>& catalog);

// None for a trimmed query under two letters; else the best hits and the
// number of matches: an item whose ID the query is first, then names ranked
// by where the query occurs in them (the whole name, its start, the start of
// a word, elsewhere), then by length, bytes and ID.
std::optional<ItemSearchResult> search_items_by_name(ItemSearchState& state, const std::vector<ItemNameEntry>& entries,
                                                     const Db2GameCatalog& catalog);

// The line under the field for the result of the query (none when it was
// too short to search): why nothing is listed, or that the list is cut.
std::optional<std::string> item_search_note(std::string_view query, const std::optional<ItemSearchResult>& result);

// The colour the game gives items of that quality, from the catalog's global
// colours; the theme's text colour where it has none.
Rgba item_quality_colour(const Db2GameCatalog& catalog, std::uint32_t quality);

// What the picker says in place of its field when the catalog holds no
// items: without an install, that one is needed; with one mounted, that it
// has no item tables, since mounting again would change nothing.
std::string_view item_names_missing_note(bool install_mounted);

// Draws the picker; answers the item clicked in this frame, if any, after
// which the field is empty again.
std::optional<ItemInfo> show_item_search(const char* id, ItemSearchState& state, ItemNameIndex& index,
                                         const std::shared_ptr<const Db2GameCatalog>& catalog, bool install_mounted);

}  // namespace skv
