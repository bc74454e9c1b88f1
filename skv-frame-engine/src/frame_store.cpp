#include "skv/frame_engine/frame_store.h"

#include <algorithm>

namespace skv {

const FrameRecord* FrameLayoutDag::find(std::string_view name) const {
    auto it = frames.find(name);
    return it == frames.end() ? nullptr : &it->second;
}

FrameRecord* FrameLayoutDag::find(std::string_view name) {
    auto it = frames.find(name);
    return it == frames.end() ? nullptr : &it->second;
}

FrameRecord& FrameLayoutDag::upsert(FrameRecord record) {
    std::string key = record.name;
    return frames.insert_or_assign(std::move(key), std::move(record)).first->second;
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
        if (auto it = memo.find(std::string(current)); it != memo.end()) {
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
    if (store.frames.empty()) return 1.0f;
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
    for (const auto& [key, record] : store.frames) {
        if (record.shown && record.parent && *record.parent == name) children.push_back(&record);
    }
    return children;
}

}  // namespace skv
