/*
 * Turns laid-out frames into what a renderer needs: a back-to-front list, rectangles moved by
 * animations, clip rectangles, alpha gradients and wrapped texture coordinates. The draw list
 * gathers one sort key per record and sorts by it. The animation, clip and gradient functions
 * climb the parent links instead, and stop after kMaxParentWalk steps so that a loop of parents
 * still ends. Nothing here changes the store; the draw list holds pointers to the store's own
 * records, so it is usable only while those records stay in place.
 */
#include "skv/frame_engine/draw_list.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <unordered_map>

namespace skv {

namespace {

// Fields are compared in the order tie() lists them, so a later one matters only when the earlier
// ones are equal. Strata, level and creation of the owner come first, which keeps the regions of
// one frame together; a region of an owner at level 2 is listed before one at level 3, whatever
// their layers. Adding a field means adding it to tie() as well.
struct DrawKey {
    std::uint8_t strata;
    std::uint32_t level;
    std::uint64_t owner_creation;
    std::int8_t layer;
    std::int8_t sub_level;
    std::uint64_t creation;
    std::string_view name;
    std::size_t position;

    // Holds references to the members, so the tuple must not outlive the key.
    auto tie() const { return std::tie(strata, level, owner_creation, layer, sub_level, creation, name, position); }
    bool operator<(const DrawKey& other) const { return tie() < other.tie(); }
};

}  // namespace

namespace {

// `entries` gives the names, through `name_of`, in ascending byte order.
template <typename Entries, typename NameOf>
std::vector<const FrameRecord*> draw_list_of(const FrameLayoutDag& store, const Entries& entries, NameOf name_of) {
    std::vector<std::pair<DrawKey, const FrameRecord*>> keyed;
    std::size_t position = 0;
    for (const auto& entry : entries) {
        const std::string& name = name_of(entry);
        // The root takes no place in the list, and names without a record are passed over in the
        // same way.
        if (name == "UIParent") continue;
        const FrameRecord* record = store.find(name);
        if (record == nullptr) continue;
        // A region sorts by the strata, level and creation index of the frame that owns it, not by
        // its own.
        const FrameRecord& owner = owning_frame(store, *record);
        const bool region = is_region_type(record->frame_type);
        // Anything that is not a region gets layer -1, which puts it before its regions with a
        // layer of 0 or more, so a frame lies beneath them. The position is unique per key and
        // settles what would otherwise be a tie.
        keyed.push_back({DrawKey{static_cast<std::uint8_t>(owner.strata), owner.level, owner.creation_index,
                                 region ? static_cast<std::int8_t>(record->draw_layer) : std::int8_t{-1},
                                 region ? record->sub_level : std::int8_t{0}, record->creation_index,
                                 record->name, position++},
                         record});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const FrameRecord*> list;
    list.reserve(keyed.size());
    for (const auto& entry : keyed) list.push_back(entry.second);
    return list;
}

}  // namespace

std::vector<const FrameRecord*> build_draw_list(const FrameLayoutDag& store,
                                                const std::set<std::string, std::less<>>& names) {
    return draw_list_of(store, names, [](const std::string& name) -> const std::string& { return name; });
}

std::vector<const FrameRecord*> build_draw_list(const FrameLayoutDag& store,
                                                const std::map<std::string, LayoutRect, std::less<>>& rects) {
    return draw_list_of(store, rects, [](const auto& entry) -> const std::string& { return entry.first; });
}

std::optional<std::map<std::string, LayoutRect, std::less<>>> apply_anim_transforms(const FrameLayoutDag& store,
                                                                                    const LayoutResult& layout) {
    // The keys view the names inside the records, and the values point into the records too. Only
    // frames with a rectangle are entered, which the lookup of the reference rectangle below
    // relies on.
    std::unordered_map<std::string_view, const AnimTransform*> transforms;
    for (const auto& [name, rect] : layout.rects) {
        const FrameRecord* record = store.find(name);
        if (record != nullptr && record->anim_transform) transforms.emplace(record->name, &*record->anim_transform);
    }
    if (transforms.empty()) return std::nullopt;

    std::map<std::string, LayoutRect, std::less<>> rects = layout.rects;
    for (auto& [name, rect] : rects) {
        std::string_view current = name;
        for (int walked = 0; walked < kMaxParentWalk; ++walked) {
            const FrameRecord* record = store.find(current);
            if (record == nullptr) break;
            if (auto found = transforms.find(current); found != transforms.end()) {
                const AnimTransform& t = *found->second;
                // The reference rectangle as it stands now: ancestors earlier
                // in name order have already been moved.
                const LayoutRect reference = rects.find(current)->second;
                // The pivot is a point of the reference rectangle, shifted by the origin offsets.
                // Top grows downward while the transform's y grows upward, hence the minus signs
                // for y.
                const ScreenPoint origin = anchor_point_position(
                    {reference.left, reference.top, reference.width, reference.height}, t.origin_point);
                const float px = origin.x + t.origin_x * reference.scale;
                const float py = origin.y - t.origin_y * reference.scale;
                // Scaling about the pivot, then moving. With left 100, width 100, pivot 150,
                // scale_x 2, offset_x 10 and reference scale 1, left becomes (100 - 150) * 2 + 150
                // + 10 = 60 and the width 200, so the centre moves from 150 to 160.
                rect.left = (rect.left - px) * t.scale_x + px + t.offset_x * reference.scale;
                rect.top = (rect.top - py) * t.scale_y + py - t.offset_y * reference.scale;
                rect.width *= t.scale_x;
                rect.height *= t.scale_y;
            }
            if (!record->parent) break;
            current = *record->parent;
        }
    }
    return rects;
}

// The walk begins at the parent, so a frame's own clips_children does not clip the frame itself.
// Nullopt means that no ancestor clips, which differs from a rectangle of zero size, where nothing
// is left to show.
std::optional<ScreenRect> frame_clip_rect(const FrameLayoutDag& store, std::string_view name,
                                          const std::map<std::string, LayoutRect, std::less<>>& rects) {
    const FrameRecord* record = store.find(name);
    if (record == nullptr || !record->parent) return std::nullopt;
    std::optional<ScreenRect> clip;
    std::string_view current = *record->parent;
    for (int walked = 0; walked < kMaxParentWalk; ++walked) {
        const FrameRecord* ancestor = store.find(current);
        if (ancestor == nullptr) break;
        if (ancestor->clips_children) {
            ScreenRect own;
            if (auto it = rects.find(current); it != rects.end()) {
                own = {it->second.left, it->second.top, it->second.width, it->second.height};
            }
            if (!clip) {
                clip = own;
            } else {
                // Intersects with the clip so far. Spans 0 to 100 and 60 to 160 leave left 60 and
                // width 40; spans 0 to 50 and 80 to 120 would give 50 - 80 = -30, which is held at
                // 0.
                const float left = std::max(clip->left, own.left);
                const float top = std::max(clip->top, own.top);
                const float right = std::min(clip->left + clip->width, own.left + own.width);
                const float bottom = std::min(clip->top + clip->height, own.top + own.height);
                clip = ScreenRect{left, top, std::max(right - left, 0.0f), std::max(bottom - top, 0.0f)};
            }
        }
        if (!ancestor->parent) break;
        current = *ancestor->parent;
    }
    return clip;
}

// Gradients are listed from the frame outward. A frame that ignores its parent's alpha still adds
// its own gradient before the walk stops.
std::vector<std::pair<std::string, std::array<float, 4>>> alpha_gradient_chain(const FrameLayoutDag& store,
                                                                               std::string_view name) {
    std::vector<std::pair<std::string, std::array<float, 4>>> chain;
    std::string_view current = name;
    for (int walked = 0; walked < kMaxParentWalk; ++walked) {
        const FrameRecord* record = store.find(current);
        if (record == nullptr) break;
        if (record->alpha_gradient) chain.emplace_back(record->name, *record->alpha_gradient);
        if (record->ignore_parent_alpha || current == "UIParent" || !record->parent) break;
        current = *record->parent;
    }
    return chain;
}

std::optional<float> wrap_texture_coordinate(WrapMode mode, float coordinate) {
    // Both ends count as inside, so under Repeat exactly 1.0 stays 1.0, while 2.0 wraps to 0.
    if (coordinate >= 0.0f && coordinate <= 1.0f) return coordinate;
    switch (mode) {
        case WrapMode::Clamp: return std::clamp(coordinate, 0.0f, 1.0f);
        case WrapMode::Repeat: {
            // fmod keeps the sign of its input: 1.25 gives 0.25, but -0.25 stays -0.25 and needs
            // the added 1 to become 0.75.
            const float r = std::fmod(coordinate, 1.0f);
            return r < 0.0f ? r + 1.0f : r;
        }
        case WrapMode::Mirror: {
            // The pattern repeats every 2 units and runs backwards in the second: 1.25 gives 0.75,
            // and -0.25 becomes 1.75 and then 0.25.
            float m = std::fmod(coordinate, 2.0f);
            if (m < 0.0f) m += 2.0f;
            return m > 1.0f ? 2.0f - m : m;
        }
        // No coordinate in the texture stands for the outside in these modes, so the caller is
        // told so by nullopt.
        case WrapMode::ClampToBlackAdditive:
        case WrapMode::ClampToWhite: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace skv
