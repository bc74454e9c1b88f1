#pragma once
// What the store's structure answers, kept between questions: which records
// are shown with all their ancestors, and which records are a record's
// children. The game screen asks for the one and the inspector for the
// other every drawn frame, over tens of thousands of records, while from one
// drawn frame to the next hardly any record is shown, hidden, re-parented
// or added. The memo keeps each record's shown flag and parent (as a record
// number) and, at each question, compares them again for the records handed
// out for change since the last one; any difference, or a new record, drops
// the answers.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "skv/frame_engine/frame_store.h"

namespace skv {

class StructureMemo {
public:
    // Brings the memo up to date with the store.
    void follow(const FrameLayoutDag& store);

    // The visible set kept for walks that began with these records, if any.
    const std::vector<std::uint32_t>* visible(const std::vector<std::uint32_t>& first_walked) const;
    void keep_visible(const std::vector<std::uint32_t>& first_walked, const std::vector<std::uint32_t>& visible);

    // Every record whose parent is the record at `index`, shown or not, in
    // name order.
    std::span<const std::uint32_t> children(const FrameLayoutDag& store, std::uint32_t index);

private:
    static std::uint64_t structure_key(const FrameLayoutDag& store, std::uint32_t index);
    void drop_answers();

    std::uint64_t serial_ = 0;
    // By record number: the parent's record number shifted up one bit, and
    // the shown flag in the lowest.
    std::vector<std::uint64_t> keys_;
    bool visible_known_ = false;
    std::vector<std::uint32_t> first_walked_;
    std::vector<std::uint32_t> visible_;
    // The children of record i are children_[child_starts_[i]] up to
    // children_[child_starts_[i + 1]]; empty when not known.
    std::vector<std::uint32_t> child_starts_;
    std::vector<std::uint32_t> children_;
};

}  // namespace skv
