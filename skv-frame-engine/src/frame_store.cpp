#include "skv/frame_engine/frame_store.h"

#include <algorithm>

namespace skv {

FrameLayoutDag::FrameLayoutDag(const FrameLayoutDag& other)
    : selected(other.selected), builtin_frames(other.builtin_frames), frames_(other.frames_) {
    rebuild_index();
}

FrameLayoutDag& FrameLayoutDag::operator=(const FrameLayoutDag& other) {
    if (this == &other) return *this;
    selected = other.selected;
    builtin_frames = other.builtin_frames;
    frames_ = other.frames_;
    rebuild_index();
    return *this;
}

FrameLayoutDag::FrameLayoutDag(FrameLayoutDag&& other) noexcept
    : selected(std::move(other.selected)),
      builtin_frames(std::move(other.builtin_frames)),
      frames_(std::move(other.frames_)),
      index_(std::move(other.index_)) {
    other.frames_.clear();
    other.index_.clear();
}

FrameLayoutDag& FrameLayoutDag::operator=(FrameLayoutDag&& other) noexcept {
    if (this == &other) return *this;
    selected = std::move(other.selected);
    builtin_frames = std::move(other.builtin_frames);
    frames_ = std::move(other.frames_);
    index_ = std::move(other.index_);
    other.frames_.clear();
    other.index_.clear();
    return *this;
}

void FrameLayoutDag::rebuild_index() {
    index_.clear();
    for (auto& entry : frames_) index_insert(&entry);
}

void FrameLayoutDag::index_insert(FrameMap::value_type* entry) {
    // At most half full, so probes stay short.
    if ((frames_.size() + 1) * 2 > index_.size()) {
        std::vector<IndexSlot> old = std::move(index_);
        index_.assign(std::max<std::size_t>(64, old.size() * 2), IndexSlot{});
        for (const IndexSlot& slot : old) {
            if (slot.entry == nullptr) continue;
            std::size_t at = slot.hash & (index_.size() - 1);
            while (index_[at].entry != nullptr) at = (at + 1) & (index_.size() - 1);
            index_[at] = slot;
        }
    }
    const std::size_t hash = NameHash()(entry->first);
    std::size_t at = hash & (index_.size() - 1);
    while (index_[at].entry != nullptr) at = (at + 1) & (index_.size() - 1);
    index_[at] = IndexSlot{hash, entry};
}

FrameMap::value_type* FrameLayoutDag::index_find(std::string_view name) const {
    if (index_.empty()) return nullptr;
    const std::size_t hash = NameHash()(name);
    for (std::size_t at = hash & (index_.size() - 1);; at = (at + 1) & (index_.size() - 1)) {
        const IndexSlot& slot = index_[at];
        if (slot.entry == nullptr) return nullptr;
        if (slot.hash == hash && slot.entry->first == name) return slot.entry;
    }
}

const FrameRecord* FrameLayoutDag::find(std::string_view name) const {
    FrameMap::value_type* entry = index_find(name);
    return entry == nullptr ? nullptr : &entry->second;
}

FrameRecord* FrameLayoutDag::find(std::string_view name) {
    FrameMap::value_type* entry = index_find(name);
    return entry == nullptr ? nullptr : &entry->second;
}

FrameRecord& FrameLayoutDag::upsert(FrameRecord record) {
    if (FrameRecord* existing = find(record.name)) {
        *existing = std::move(record);
        return *existing;
    }
    std::string key = record.name;
    auto [it, inserted] = frames_.emplace(std::move(key), std::move(record));
    index_insert(&*it);
    return it->second;
}

bool frame_is_shown(const FrameLayoutDag& store, std::string_view name) {
    std::string_view current = name;
    for (int walked = 0; walked < kMaxParentWalk; ++walked) {
        const FrameRecord* record = store.find(current);
        if (record == nullptr) return true;
        if (!record->shown) return false;
        if (current == "UIParent" || !record->parent) return true;
        current = *record->parent;
    }
    return true;
}

bool frame_is_shown_memo(const FrameLayoutDag& store, std::string_view name, ShownMemo& memo) {
    // Every shown frame of the chain gets the answer of the frame that ends
    // the chain, so the walk collects them and stores that one answer for all.
    std::vector<std::string_view> visited;
    std::string_view current = name;
    bool answer = true;
    for (int depth = 0;; ++depth) {
        if (auto it = memo.find(current); it != memo.end()) {
            answer = it->second;
            break;
        }
        visited.push_back(current);
        const FrameRecord* record = store.find(current);
        if (record == nullptr) {
            answer = true;
            break;
        }
        if (!record->shown) {
            answer = false;
            break;
        }
        if (current == "UIParent" || !record->parent || depth >= kMaxParentWalk) {
            answer = true;
            break;
        }
        current = *record->parent;
    }
    for (std::string_view visited_name : visited) memo.insert_or_assign(std::string(visited_name), answer);
    return answer;
}

float effective_alpha(const FrameLayoutDag& store, std::string_view name) {
    if (store.frames().empty()) return 1.0f;
    float alpha = 1.0f;
    std::string_view current = name;
    for (int walked = 0; walked < kMaxParentWalk; ++walked) {
        const FrameRecord* record = store.find(current);
        if (record == nullptr) break;
        alpha *= std::clamp(record->alpha, 0.0f, 1.0f);
        if (record->ignore_parent_alpha || current == "UIParent" || !record->parent) break;
        current = *record->parent;
    }
    return alpha;
}

const FrameRecord& owning_frame(const FrameLayoutDag& store, const FrameRecord& record) {
    if (is_region_type(record.frame_type) && record.parent) {
        if (const FrameRecord* parent = store.find(*record.parent)) return *parent;
    }
    return record;
}

std::vector<const FrameRecord*> frame_children(const FrameLayoutDag& store, std::string_view name) {
    std::vector<const FrameRecord*> children;
    for (const auto& [key, record] : store.frames()) {
        if (record.shown && record.parent && *record.parent == name) children.push_back(&record);
    }
    return children;
}

}  // namespace skv
