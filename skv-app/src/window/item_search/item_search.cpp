/*
 * Draws an item picker and runs the search behind it. Each frame the drawing function edits the
 * query, brings the shared name index up to date with the mounted catalog, searches that index and
 * lists the hits as clickable rows. A search lower-cases the query as the index did its names,
 * ranks the matches and keeps the best of them. The result is cached in the picker's own state, so
 * a still field costs no new search. A click returns a copy of the item and empties the field.
 */
#include "item_search/item_search.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>
#include <tuple>

#include "theme/theme.h"
#include "theme/themed_widgets.h"
#include "skv/casc/catalog_globals.h"
#include "skv/core/unicode_text.h"

namespace skv {

namespace {

constexpr FontId kItemNoteFont{FontFamily::Proportional, 11.5f};
constexpr FontId kItemHitFont{FontFamily::Proportional, 11.0f};
constexpr float kHitListMaxHeight = 160.0f;

// The item's quality number is the index here, so the order matters: quality 4 reads
// ITEM_EPIC_COLOR, and 9 or more has no name.
constexpr std::array<std::string_view, 9> kQualityColourNames = {"ITEM_POOR_COLOR",     "ITEM_STANDARD_COLOR",
                                                                 "ITEM_GOOD_COLOR",     "ITEM_SUPERIOR_COLOR",
                                                                 "ITEM_EPIC_COLOR",     "ITEM_LEGENDARY_COLOR",
                                                                 "ITEM_ARTIFACT_COLOR", "ITEM_ACCOUNTWIDE_COLOR",
                                                                 "ITEM_WOW_TOKEN_COLOR"};

// The name is a view into the index's entry, so a match is valid only while the entries stay
// unchanged.
struct ItemMatch {
    std::string_view lower_name;
    int rank = 3;
    std::uint32_t id = 0;
};

// The smaller tuple is the better hit. The ID comes last so that items sharing a name still have
// one fixed order.
bool ranks_before(const ItemMatch& a, const ItemMatch& b) {
    return std::tuple(a.rank, a.lower_name.size(), a.lower_name, a.id) <
           std::tuple(b.rank, b.lower_name.size(), b.lower_name, b.id);
}

// Counts characters, not bytes: "é" takes two bytes in UTF-8 but counts as one letter towards the
// minimum.
std::size_t count_characters(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); at = unicode::next_char_offset(text, at)) ++count;
    return count;
}

// Decimal digits with an optional leading "+", within 32 bits.
std::optional<std::uint32_t> read_item_id_query(std::string_view text) {
    // The "+" lets a one-digit ID reach the two-character minimum: "7" is too short to search,
    // "+7" finds item 7.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Digits must fill the whole text: "12x" stops early and 4294967296 overflows, so both are
    // searched as names only.
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// 0 the whole name, 1 the name's start, 2 a word's start, 3 elsewhere.
int match_rank(std::string_view name, std::size_t at, std::size_t query_size) {
    // For the query "axe": "axe" gives 0, "axe of dawn" 1, "battle axe" 2 and "poleaxe" 3.
    // Returning here for position 0 also keeps the look at the preceding byte below in bounds.
    if (at == 0) return name.size() == query_size ? 0 : 1;
    constexpr std::string_view kWordStarts = " -\":'(";
    return kWordStarts.find(name[at - 1]) != std::string_view::npos ? 2 : 3;
}

// None means the query was too short, which callers tell apart from a result with a total of 0.
std::optional<ItemSearchResult> run_search(std::string_view typed, const std::vector<ItemNameEntry>& entries,
                                           const Db2GameCatalog& catalog) {
    const std::string query = unicode::to_lower_full(unicode::trim(typed));
    if (count_characters(query) < kItemSearchMinLetters) return std::nullopt;

    std::optional<std::uint32_t> id_hit = read_item_id_query(query);
    // A number that is no item's ID still goes on as plain text to find in names.
    if (id_hit && !catalog.items.contains(*id_hit)) id_hit.reset();

    std::vector<ItemMatch> matches;
    for (const ItemNameEntry& entry : entries) {
        // The ID hit is added separately, so its name must not list or count it a second time.
        if (id_hit && entry.id == *id_hit) continue;
        const std::size_t at = entry.lower_name.find(query);
        if (at == std::string::npos) continue;
        matches.push_back({entry.lower_name, match_rank(entry.lower_name, at, query.size()), entry.id});
    }

    ItemSearchResult result;
    result.total = matches.size() + (id_hit ? 1 : 0);
    if (id_hit) result.ids.push_back(*id_hit);
    // A short query can match most of the catalog: only the kept hits are
    // sorted, after the best of them have been picked out.
    const std::size_t keep = std::min(matches.size(), kItemSearchHitCap - result.ids.size());
    // With 3000 name matches and an ID hit, 49 names are kept and the total is 3001.
    const auto kept_end = matches.begin() + static_cast<std::ptrdiff_t>(keep);
    if (keep < matches.size()) std::nth_element(matches.begin(), kept_end, matches.end(), ranks_before);
    std::sort(matches.begin(), kept_end, ranks_before);
    for (auto it = matches.begin(); it != kept_end; ++it) result.ids.push_back(it->id);
    return result;
}

void item_note_line(std::string_view text) { themed_label(kItemNoteFont, palette::kFaintText, text, true); }

// One hit as a clickable line in its quality colour; answers the click.
bool hit_row(const ItemInfo& item, const Db2GameCatalog& catalog) {
    ImFont* face = theme_font(kItemHitFont);
    if (face == nullptr) face = ImGui::GetFont();
    ImGui::PushFont(face);
    // Scales the face from the size it was loaded at to the wanted one: a face of 22 gets 0.5 to
    // show at 11.
    ImGui::SetWindowFontScale(kItemHitFont.size / face->FontSize);
    ImGui::PushStyleColor(ImGuiCol_Text, item_quality_colour(catalog, item.quality).packed());
    // ImGui hides what follows "##" but hashes the whole label, and the item ID in it keeps items
    // of the same name apart.
    const bool clicked = ImGui::Selectable(
        fmt::format("{} \u00B7 ilvl {} \u00B7 {}##{}", item.name, item.item_level, item.id, item.id).c_str());
    if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    ImGui::PopStyleColor();
    ImGui::SetWindowFontScale(1.0f);
    ImGui::PopFont();
    return clicked;
}

}  // namespace

// The returned reference is to the index's own vector, whose contents change when a call with
// another catalog rebuilds it.
const std::vector<ItemNameEntry>& sorted_item_names(ItemNameIndex& index,
                                                    const std::shared_ptr<const Db2GameCatalog>& catalog) {
    // Compares ownership, not addresses, which works even after the old catalog has been freed. An
    // index never built and a null catalog count as the same, giving empty entries.
    const bool same_catalog = !index.catalog.owner_before(catalog) && !catalog.owner_before(index.catalog);
    if (same_catalog) return index.entries;
    index.entries.clear();
    if (catalog) {
        index.entries.reserve(catalog->items.size());
        for (const auto& [id, item] : catalog->items) {
            if (unicode::trim(item.name).empty()) continue;
            index.entries.push_back({unicode::to_lower_full(item.name), id});
        }
        std::sort(index.entries.begin(), index.entries.end(),
                  [](const ItemNameEntry& a, const ItemNameEntry& b) { return a.id < b.id; });
    }
    index.catalog = catalog;
    return index.entries;
}

std::optional<ItemSearchResult> search_items_by_name(ItemSearchState& state, const std::vector<ItemNameEntry>& entries,
                                                     const Db2GameCatalog& catalog) {
    // The text is compared untrimmed, so an added space searches again. A "too short" answer is
    // cached as well.
    if (state.cache && state.cache->query == state.query && state.cache->index_size == entries.size()) {
        return state.cache->result;
    }
    std::optional<ItemSearchResult> result = run_search(state.query, entries, catalog);
    state.cache = ItemSearchState::Cache{state.query, entries.size(), result};
    return result;
}

std::optional<std::string> item_search_note(std::string_view query, const std::optional<ItemSearchResult>& result) {
    if (!result) {
        if (unicode::trim(query).empty()) return std::nullopt;
        return fmt::format("Type at least {} letters.", kItemSearchMinLetters);
    }
    if (result->total == 0) return "No item's name contains that.";
    // The list is shorter than the total only when the cap cut it, as in 50 of 3001.
    if (result->ids.size() < result->total) {
        return fmt::format("The first {} of {} matches; type more to narrow them.", result->ids.size(), result->total);
    }
    return std::nullopt;
}

Rgba item_quality_colour(const Db2GameCatalog& catalog, std::uint32_t quality) {
    if (quality >= kQualityColourNames.size()) return palette::kText;
    const std::optional<std::uint32_t> packed = find_global_color(catalog, kQualityColourNames[quality]);
    if (!packed) return palette::kText;
    // Only the low 24 bits are used: 0xFFA335EE becomes 0xA335EE.
    return rgb(*packed & 0xFFFFFFu);
}

std::string_view item_names_missing_note(bool install_mounted) {
    return install_mounted ? "The mounted install has no item tables to search items by name in."
                           : "Item names come from the install: mount one to search items by name.";
}

std::optional<ItemInfo> show_item_search(const char* id, ItemSearchState& state, ItemNameIndex& index,
                                         const std::shared_ptr<const Db2GameCatalog>& catalog, bool install_mounted) {
    if (!catalog || catalog->items.empty()) {
        item_note_line(item_names_missing_note(install_mounted));
        return std::nullopt;
    }
    ImGui::PushID(id);
    ImGui::SetNextItemWidth(-1.0f);
    themed_text_edit(state.query, fmt::format("Search {} items by name", catalog->items.size()));
    std::optional<ItemInfo> picked;
    std::optional<ItemSearchResult> result;
    // Checked before the call so that the index is not built until some picker has a query long
    // enough to use it.
    if (count_characters(unicode::trim(state.query)) >= kItemSearchMinLetters) {
        result = search_items_by_name(state, sorted_item_names(index, catalog), *catalog);
    }
    if (result && result->total > 0) {
        const float row_height = ImGui::GetTextLineHeightWithSpacing();
        // Fits the rows plus the padding above and below, up to the cap: at 17 per row and a
        // padding of 8, three hits take 67, while nine would take 169 and get 160, with the rest
        // scrolled.
        const float height = std::min(kHitListMaxHeight, row_height * static_cast<float>(result->ids.size()) +
                                                             2 * ImGui::GetStyle().WindowPadding.y);
        if (ImGui::BeginChild(id, ImVec2(0.0f, height), false)) {
            for (const std::uint32_t hit : result->ids) {
                const auto found = catalog->items.find(hit);
                if (found == catalog->items.end()) continue;
                // The loop runs on after a click, so the remaining rows are still drawn in this
                // frame.
                if (hit_row(found->second, *catalog)) picked = found->second;
            }
        }
        // ImGui requires this call even when BeginChild returned false.
        ImGui::EndChild();
    }
    if (const std::optional<std::string> line = item_search_note(state.query, result)) item_note_line(*line);
    ImGui::PopID();
    // Cleared only after the note is drawn, since the note must describe the query that gave this
    // frame's hits.
    if (picked) {
        state.query.clear();
        state.cache.reset();
    }
    return picked;
}

}  // namespace skv
