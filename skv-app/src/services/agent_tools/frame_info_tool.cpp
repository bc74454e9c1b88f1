/*
 * Answers a question about a frame, given its id or a part of it, with either one frame's full
 * description or a list of matches. frame_info_answer tries the exact id first, then the engine's
 * built-in frames, then a single match that differs only in letter case, and otherwise lists what
 * contains the text. The frame store is a copy that has to be synced from the Lua world before it
 * is read, so each path syncs the ids it is about to describe or list; built-in frames named
 * exactly are read from the store as they are.
 */
#include "skv/app/agent_tools/frame_info_tool.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "skv/app/common/texture_ref.h"
#include "skv/core/display_settings.h"
#include "skv/core/name_rules.h"
#include "skv/frame_engine/anchor_layout.h"
#include "skv/frame_engine/frame_store.h"
#include "skv/lua/callbacks/frame_callbacks.h"
#include "skv/lua/frames/frame_detail_sync.h"
#include "skv/lua/frames/frame_queries.h"
#include "skv/lua/frames/locked_font_measurer.h"
#include "skv/lua/world/world.h"
#include "skv/core/ascii_text.h"

namespace skv {

namespace {

// The description carries this many children at most.
constexpr std::size_t kMaxChildren = 100;

using ChildList = std::vector<lua::FrameChildEntry>;

// The simulated screen in UI units, as layout takes it.
struct UiScreen {
    float width = 0.0f;
    float height = 0.0f;
};

UiScreen ui_screen_of(const DisplaySettings& display) {
    const lua::UiSize size = lua::ui_size_of(display);
    return {static_cast<float>(size.width), static_cast<float>(size.height)};
}

// A float as the exact double it widens to; NaN and the infinities as null.
JsonValue float_json(float value) {
    // JSON has no spelling for NaN or an infinity.
    if (!std::isfinite(value)) return JsonValue();
    return JsonValue(static_cast<double>(value));
}

JsonValue optional_text_json(const std::optional<std::string>& text) { return text ? JsonValue(*text) : JsonValue(); }

JsonValue text_list_json(const std::vector<std::string>& texts) {
    JsonArray list;
    list.reserve(texts.size());
    for (const std::string& text : texts) list.emplace_back(text);
    return list;
}

// With a screen 768 units high, a rect at top 100 with height 50 gets bottom 768 - 100 - 50 = 618.
// A frame without a rect gives null, not an empty object.
JsonValue rect_json(const std::optional<LayoutRect>& rect, const UiScreen& screen) {
    if (!rect) return JsonValue();
    JsonObject object;
    object.set("left", float_json(rect->left));
    // Layout measures from the top; the agent reads UI units from the bottom
    // edge, as the game's own GetRect does.
    object.set("bottom", float_json(screen.height - rect->top - rect->height));
    object.set("width", float_json(rect->width));
    object.set("height", float_json(rect->height));
    object.set("effective_scale", float_json(rect->scale));
    return object;
}

// Takes the children Lua reported when there are any to take, and otherwise searches the store for
// records that name this id as their parent. A reported list that is empty still counts as an
// answer, so the store is not searched then.
ChildList children_of(const FrameLayoutDag& store, const std::string& id, std::optional<ChildList> from_lua) {
    ChildList children;
    if (from_lua) {
        for (lua::FrameChildEntry& child : *from_lua) {
            // A frame listed as its own child is left out, here and in the search below.
            if (child.id != id) children.push_back(std::move(child));
        }
    } else {
        for (const auto& [name, record] : store.frames()) {
            if (record.parent == id && name != id) children.push_back({name, record.frame_type, record.shown});
        }
    }
    // Sorting by id makes the answer independent of the order of the source, and decides which
    // children survive the cut at kMaxChildren.
    std::stable_sort(children.begin(), children.end(),
                     [](const lua::FrameChildEntry& a, const lua::FrameChildEntry& b) { return a.id < b.id; });
    return children;
}

// Expects the caller to have synced the store for this id already; it only reads the store.
// Optional facts such as parent and addon are written as null when absent, while text, texture,
// more_children and rect_note are left out altogether.
Result<JsonValue, std::string> describe_frame(lua::World& world, const FrameLayoutDag& store, const std::string& id,
                                              std::optional<ChildList> from_lua) {
    const FrameRecord* record = store.find(id);
    if (record == nullptr) return unexpected(fmt::format("`{}` has no frame in the layout yet: reload, then ask again", id));

    const UiScreen screen = ui_screen_of(world.get_display_metrics());
    lua::LockedFontMeasurer measurer(world.stores().font_cache);
    // Declared outside the block so that the rect outlives the layout pass, which ends with the
    // block.
    std::optional<LayoutRect> rect;
    {
        // The anchor errors the pass records are the game screen's to log.
        LayoutPass pass = new_layout_pass(store, screen.width, screen.height);
        pass.measurer = &measurer;
        rect = resolve_frame_rect(pass, id);
    }
    const ChildList children = children_of(store, id, std::move(from_lua));

    JsonObject description;
    description.set("id", id);
    description.set("type", frame_type_name(record->frame_type));
    description.set("parent", optional_text_json(record->parent));
    description.set("addon", optional_text_json(record->addon));
    description.set("created_at", record->source.empty() ? JsonValue() : JsonValue(record->source));
    description.set("shown", record->shown);
    description.set("visible", frame_is_shown(store, id));
    description.set("strata", frame_strata_name(record->strata));
    description.set("level", record->level);
    // These are the width and height the record holds; the rect further down carries the size that
    // layout resolved, and the two can differ.
    description.set("size", JsonArray{float_json(record->width), float_json(record->height)});
    description.set("scale", float_json(record->scale));
    description.set("alpha", float_json(effective_alpha(store, id)));
    JsonArray anchors;
    for (const Anchor& anchor : record->anchors) anchors.emplace_back(format_anchor(anchor));
    description.set("anchors", std::move(anchors));
    description.set("rect", rect_json(rect, screen));
    description.set("events", text_list_json(record->events));
    description.set("scripts", text_list_json(record->scripts));
    JsonArray child_list;
    for (std::size_t i = 0; i < children.size() && i < kMaxChildren; ++i) {
        JsonObject child;
        child.set("id", children[i].id);
        child.set("shown", children[i].shown);
        child.set("type", frame_type_name(children[i].frame_type));
        child_list.emplace_back(std::move(child));
    }
    description.set("children", std::move(child_list));
    // The cut is reported, not silent: with 130 children, 100 are listed and more_children is 30.
    if (children.size() > kMaxChildren) {
        description.set("more_children", static_cast<std::uint64_t>(children.size() - kMaxChildren));
    }
    if (record->text) description.set("text", *record->text);
    if (record->texture) description.set("texture", describe_texture_ref(*record->texture));
    // The null rect alone would not tell the agent why, so a note goes with it.
    if (!rect) {
        description.set("rect_note",
                        "No rect: it has no anchors, or they don't resolve (the dev log names a bad anchor).");
    }
    return JsonValue(std::move(description));
}

// The addons' frames first, then Blizzard's and those no addon owns; each
// group in byte order of id.
void sort_candidates(std::vector<lua::FrameIdMatch>& candidates) {
    // Rank 0 needs an owner that is not a Blizzard addon; a frame without an owner gets rank 1.
    auto addon_rank = [](const lua::FrameIdMatch& match) {
        return match.addon && !is_blizzard_addon(*match.addon) ? 0 : 1;
    };
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](const lua::FrameIdMatch& a, const lua::FrameIdMatch& b) {
                         const int rank_a = addon_rank(a);
                         const int rank_b = addon_rank(b);
                         if (rank_a != rank_b) return rank_a < rank_b;
                         return a.id < b.id;
                     });
}

// Lists the matches in sorted order up to the limit, with the total beside them. The candidates
// are taken by value because they are sorted here.
JsonValue frame_listing(lua::World& world, FrameLayoutDag& store, std::vector<lua::FrameIdMatch> candidates,
                        std::uint64_t limit) {
    sort_candidates(candidates);
    const auto found = static_cast<std::uint64_t>(candidates.size());
    // With 30 matches and a limit of 20, listed is 20 and found stays 30, which selects the last
    // of the notes below.
    const std::size_t listed = static_cast<std::size_t>(std::min<std::uint64_t>(found, limit));
    std::vector<std::string> ids;
    ids.reserve(listed);
    for (std::size_t i = 0; i < listed; ++i) ids.push_back(candidates[i].id);
    // Only the ids that will be listed are synced, and this has to come before the loop, which
    // reads type and shown from the store.
    lua::sync_frames_by_id(world, store, ids);

    JsonArray frames;
    frames.reserve(listed);
    for (std::size_t i = 0; i < listed; ++i) {
        // An id can still have no record after the sync; its entry then stays in the list with a
        // null type and shown.
        const FrameRecord* record = store.find(candidates[i].id);
        JsonObject entry;
        entry.set("id", candidates[i].id);
        entry.set("type", record ? JsonValue(frame_type_name(record->frame_type)) : JsonValue());
        entry.set("addon", optional_text_json(candidates[i].addon));
        entry.set("shown", record ? JsonValue(record->shown) : JsonValue());
        frames.emplace_back(std::move(entry));
    }
    std::string note;
    if (found == 0) {
        note = "No frame's id contains that. An anonymous frame's id is `<parent>.<Type><n>`.";
    } else if (found <= listed) {
        // listed never exceeds found, so this branch means that every match is in the list.
        note = "Ask with a full id for its details.";
    } else {
        note = fmt::format("The first {} of {} frames; ask with more of the id, or a full one for its details.", listed,
                           found);
    }
    JsonObject listing;
    listing.set("found", found);
    listing.set("frames", std::move(frames));
    listing.set("note", std::move(note));
    return listing;
}

}  // namespace

Result<JsonValue, std::string> frame_info_answer(lua::World& world, FrameLayoutDag& store, std::string_view name,
                                                 std::uint64_t limit) {
    const std::string id(name);
    // An empty result means that Lua gave no detail for this exact id. A frame without children
    // still yields a list, an empty one, and is described here.
    if (std::optional<ChildList> children = lua::sync_frame_detail(world, store, id)) {
        return describe_frame(world, store, id, std::move(children));
    }
    const auto& engine_frames = store.builtin_frames;
    // Built-in frames are described from the store alone; passing no child list makes children_of
    // search the store. A built-in name without a record falls through to the search.
    if (std::find(engine_frames.begin(), engine_frames.end(), id) != engine_frames.end() && store.find(id) != nullptr) {
        return describe_frame(world, store, id, std::nullopt);
    }

    std::vector<lua::FrameIdMatch> candidates = lua::frame_ids_matching(world, name);
    const std::string needle = ascii::lowered(name);
    for (const std::string& engine_id : engine_frames) {
        // Both sides are lowered, so the match ignores case. An empty name is found in each id and
        // so brings in all the built-in frames.
        if (ascii::lowered(engine_id).find(needle) == std::string::npos) continue;
        // The Lua search may have returned this id already, and a second entry would inflate the
        // count and spoil the single match below.
        const bool known = std::any_of(candidates.begin(), candidates.end(),
                                       [&](const lua::FrameIdMatch& match) { return match.id == engine_id; });
        if (known) continue;
        const FrameRecord* record = store.find(engine_id);
        candidates.push_back({engine_id, record ? record->addon : std::nullopt});
    }

    // Points into candidates, which must not grow or be reordered while this is in use.
    const lua::FrameIdMatch* folded = nullptr;
    std::size_t folded_count = 0;
    for (const lua::FrameIdMatch& candidate : candidates) {
        if (!ascii::equals_ignoring_case(candidate.id, needle)) continue;
        folded = &candidate;
        ++folded_count;
    }
    // Two ids that differ only in case, such as MyFrame and myframe, are ambiguous when asked for
    // as MYFRAME, so they go to the listing instead.
    if (folded_count == 1) {
        const std::string folded_id = folded->id;
        // The id found may belong to a built-in frame; if the sync then yields no list, the
        // children come from the store.
        return describe_frame(world, store, folded_id, lua::sync_frame_detail(world, store, folded_id));
    }
    return frame_listing(world, store, std::move(candidates), limit);
}

}  // namespace skv
