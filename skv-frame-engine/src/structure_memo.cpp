#include "structure_memo.h"

namespace skv {

namespace {

// Parent keys of records without a parent; a parent the store lacks is
// FrameLayoutDag::kNoFrame.
constexpr std::uint64_t kParentlessKey = FrameLayoutDag::kNoFrame - 1ULL;

}  // namespace

std::uint64_t StructureMemo::structure_key(const FrameLayoutDag& store, std::uint32_t index) {
    const FrameRecord& record = store.record_at(index);
    const std::uint64_t parent = record.parent ? store.index_of(*record.parent) : kParentlessKey;
    return parent << 1 | (record.shown ? 1 : 0);
}

void StructureMemo::drop_answers() {
    visible_known_ = false;
    first_walked_.clear();
    visible_.clear();
    child_starts_.clear();
    children_.clear();
}

void StructureMemo::follow(const FrameLayoutDag& store) {
    const auto count = static_cast<std::uint32_t>(store.size());
    if (keys_.size() != count) {
        // A new record may be the parent some records named before it came.
        keys_.resize(count);
        for (std::uint32_t i = 0; i < count; ++i) keys_[i] = structure_key(store, i);
        drop_answers();
    } else if (store.change_serial() != serial_) {
        bool changed = false;
        for (std::uint32_t i = 0; i < count; ++i) {
            if (store.changed_at(i) <= serial_) continue;
            const std::uint64_t key = structure_key(store, i);
            if (key != keys_[i]) {
                keys_[i] = key;
                changed = true;
            }
        }
        if (changed) drop_answers();
    }
    serial_ = store.change_serial();
}

const std::vector<std::uint32_t>* StructureMemo::visible(const std::vector<std::uint32_t>& first_walked) const {
    // Walks cut short by the depth limit answer by the order they began in.
    if (!visible_known_ || first_walked != first_walked_) return nullptr;
    return &visible_;
}

void StructureMemo::keep_visible(const std::vector<std::uint32_t>& first_walked,
                                 const std::vector<std::uint32_t>& visible) {
    visible_known_ = true;
    first_walked_ = first_walked;
    visible_ = visible;
}

std::span<const std::uint32_t> StructureMemo::children(const FrameLayoutDag& store, std::uint32_t index) {
    const auto count = static_cast<std::uint32_t>(keys_.size());
    if (index >= count) return {};
    if (child_starts_.empty()) {
        child_starts_.assign(count + 2, 0);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint64_t parent = keys_[i] >> 1;
            if (parent < count) ++child_starts_[parent + 2];
        }
        for (std::uint32_t i = 2; i < count + 2; ++i) child_starts_[i] += child_starts_[i - 1];
        children_.assign(child_starts_[count + 1], 0);
        // Filled in name order; each parent's next free slot is its start,
        // kept one place further up until the fill is done.
        for (const std::uint32_t child : store.name_order()) {
            const std::uint64_t parent = keys_[child] >> 1;
            if (parent < count) children_[child_starts_[parent + 1]++] = child;
        }
        child_starts_.pop_back();
    }
    const std::uint32_t begin = child_starts_[index];
    const std::uint32_t end = child_starts_[index + 1];
    return {children_.data() + begin, end - begin};
}

}  // namespace skv
