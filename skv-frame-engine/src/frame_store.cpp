/*
 * Keeps frame records by name and numbers them, so that memos, change serials and read marks can
 * be filed by number. A name is hashed into an open-addressing index whose slot gives the number
 * and the entry; a non-const look-up or an upsert also stamps the record as changed and informs
 * the layout cache. Copying numbers the records afresh and drops the memos, while moving hands
 * everything over and leaves the source empty. The free functions follow parent names through the
 * store to answer visibility, opacity and ownership, and list a frame's shown children.
 */
#include "skv/frame_engine/frame_store.h"

#include <algorithm>
#include <atomic>

#include "layout_cache.h"
#include "structure_memo.h"

namespace skv {

namespace {

std::atomic<std::uint64_t> last_store_lineage{0};

// fetch_add returns the value before the addition, so the first lineage is 1. Relaxed order is
// enough because the numbers only have to differ and publish no other data.
std::uint64_t new_store_lineage() { return last_store_lineage.fetch_add(1, std::memory_order_relaxed) + 1; }

}  // namespace

FrameLayoutDag::FrameLayoutDag() : lineage_(new_store_lineage()) {}
FrameLayoutDag::~FrameLayoutDag() = default;

// A copy starts without layout memos: they belong to the store they were
// computed over.
FrameLayoutDag::FrameLayoutDag(const FrameLayoutDag& other)
    : selected(other.selected), builtin_frames(other.builtin_frames), frames_(other.frames_),
      lineage_(new_store_lineage()) {
    // Numbers follow the iteration order of frames_, not the order in which the other store gained
    // its records, so a number taken from that store may mean a different record here.
    rebuild_index();
}

FrameLayoutDag& FrameLayoutDag::operator=(const FrameLayoutDag& other) {
    if (this == &other) return *this;
    lineage_ = new_store_lineage();
    selected = other.selected;
    builtin_frames = other.builtin_frames;
    frames_ = other.frames_;
    // Both memos are filed by record number, and rebuild_index is about to give the numbers out
    // again.
    layout_cache_.reset();
    structure_memo_.reset();
    rebuild_index();
    return *this;
}

FrameLayoutDag::FrameLayoutDag(FrameLayoutDag&& other) noexcept
    : selected(std::move(other.selected)),
      builtin_frames(std::move(other.builtin_frames)),
      frames_(std::move(other.frames_)),
      entries_(std::move(other.entries_)),
      index_(std::move(other.index_)),
      place_hints_(std::move(other.place_hints_)),
      layout_cache_(std::move(other.layout_cache_)),
      name_order_(std::move(other.name_order_)),
      read_marks_(std::move(other.read_marks_)),
      change_serial_(other.change_serial_),
      changed_at_(std::move(other.changed_at_)),
      structure_memo_(std::move(other.structure_memo_)),
      lineage_(other.lineage_) {
    // Emptied, it is a new store.
    other.lineage_ = new_store_lineage();
    // A moved-from container is valid but its contents are unspecified; clearing them all leaves a
    // source whose lists agree that it has no records.
    other.changed_at_.clear();
    other.frames_.clear();
    other.entries_.clear();
    other.index_.clear();
    other.place_hints_.clear();
    other.name_order_.clear();
    other.read_marks_.clear();
}

FrameLayoutDag& FrameLayoutDag::operator=(FrameLayoutDag&& other) noexcept {
    // A self-move would otherwise reach the clears below and empty the store.
    if (this == &other) return *this;
    selected = std::move(other.selected);
    builtin_frames = std::move(other.builtin_frames);
    frames_ = std::move(other.frames_);
    // The entries and the index slots hold addresses of elements in frames_, so the three have to
    // move together.
    entries_ = std::move(other.entries_);
    index_ = std::move(other.index_);
    place_hints_ = std::move(other.place_hints_);
    layout_cache_ = std::move(other.layout_cache_);
    name_order_ = std::move(other.name_order_);
    read_marks_ = std::move(other.read_marks_);
    change_serial_ = other.change_serial_;
    changed_at_ = std::move(other.changed_at_);
    structure_memo_ = std::move(other.structure_memo_);
    lineage_ = other.lineage_;
    other.lineage_ = new_store_lineage();
    other.changed_at_.clear();
    other.frames_.clear();
    other.entries_.clear();
    other.index_.clear();
    other.place_hints_.clear();
    other.name_order_.clear();
    other.read_marks_.clear();
    return *this;
}

void FrameLayoutDag::rebuild_index() {
    // Records are numbered afresh, and a copy's records are not what the
    // marks' reader left.
    read_marks_.clear();
    name_order_.clear();
    entries_.clear();
    index_.clear();
    place_hints_.clear();
    // All records share one new serial, higher than any this store gave before.
    changed_at_.assign(frames_.size(), ++change_serial_);
    entries_.reserve(frames_.size());
    for (auto& entry : frames_) {
        entries_.push_back(&entry);
        index_insert(static_cast<std::uint32_t>(entries_.size() - 1));
    }
}

// The record must already be in entries_ and its name not yet in the index: the size test counts
// it, its name is read from there, and no duplicate is looked for.
void FrameLayoutDag::index_insert(std::uint32_t index) {
    // At most half full, so probes stay short.
    if (entries_.size() * 2 > index_.size()) {
        std::vector<IndexSlot> old = std::move(index_);
        // The 33rd record makes 66 > 64 and doubles 64 slots to 128. Starting at 64 and doubling
        // keeps the size a power of two, which the masks with size - 1 need.
        index_.assign(std::max<std::size_t>(64, old.size() * 2), IndexSlot{});
        for (const IndexSlot& slot : old) {
            if (slot.entry == nullptr) continue;
            // The kept hash spares reading the names again: hash 100 belongs at slot 36 of 64 and
            // at slot 100 of 128.
            std::size_t at = slot.hash & (index_.size() - 1);
            while (index_[at].entry != nullptr) at = (at + 1) & (index_.size() - 1);
            index_[at] = slot;
        }
    }
    const auto hash = static_cast<std::uint32_t>(NameHash()(entries_[index]->first));
    std::size_t at = hash & (index_.size() - 1);
    while (index_[at].entry != nullptr) at = (at + 1) & (index_.size() - 1);
    index_[at] = IndexSlot{hash, index, entries_[index]};
}

const FrameLayoutDag::IndexSlot* FrameLayoutDag::index_find(std::string_view name) const {
    if (index_.empty()) return nullptr;
    const auto hash = static_cast<std::uint32_t>(NameHash()(name));
    // The probe ends because at least half the slots are empty. Stopping at the first empty one is
    // right as long as slots are never emptied one by one.
    for (std::size_t at = hash & (index_.size() - 1);; at = (at + 1) & (index_.size() - 1)) {
        const IndexSlot& slot = index_[at];
        if (slot.entry == nullptr) return nullptr;
        // Comparing hashes first avoids following the pointer to the record for most slots that
        // hold another name.
        if (slot.hash == hash && slot.entry->first == name) return &slot;
    }
}

const std::vector<std::uint32_t>& FrameLayoutDag::name_order() const {
    // Records are added but not removed, so an equal size means the kept order is still complete.
    if (name_order_.size() != entries_.size()) {
        name_order_.clear();
        name_order_.reserve(entries_.size());
        for (const auto& entry : frames_) name_order_.push_back(index_of(entry.first));
    }
    return name_order_;
}

std::uint32_t FrameLayoutDag::index_of(std::string_view name) const {
    const IndexSlot* slot = index_find(name);
    return slot == nullptr ? kNoFrame : slot->index;
}

// Serves callers that ask for the same names at the same places again: a hint that still fits
// answers without probing the index.
std::uint32_t FrameLayoutDag::index_of_at(std::string_view name, std::size_t place) {
    const std::uint64_t hash = NameHash()(name);
    if (place < place_hints_.size()) {
        const PlaceHint& hint = place_hints_[place];
        // A name that was missing before left kNoFrame, which is no valid number, so it is looked
        // up again in case its record has been added.
        if (hint.hash == hash && hint.index < entries_.size()) return hint.index;
    } else {
        place_hints_.resize(place + 1);
    }
    const std::uint32_t index = index_of(name);
    place_hints_[place] = PlaceHint{hash, index};
    return index;
}

// Runs before the caller writes to the record, so the layout cache merely queues the number and
// compares the values when its next pass begins.
void FrameLayoutDag::note_changed(std::uint32_t index) {
    if (layout_cache_) layout_cache_->note_changed(index);
    if (index < read_marks_.size()) read_marks_[index] = 0;
    changed_at_[index] = ++change_serial_;
}

void FrameLayoutDag::set_read_mark(std::uint32_t index, std::uint64_t mark) {
    if (index >= entries_.size()) return;
    // Records not marked yet read 0, the same value note_changed puts back.
    if (index >= read_marks_.size()) read_marks_.resize(entries_.size(), 0);
    read_marks_[index] = mark;
}

StructureMemo& FrameLayoutDag::structure_memo() const {
    if (!structure_memo_) structure_memo_ = std::make_unique<StructureMemo>();
    return *structure_memo_;
}

LayoutCache& FrameLayoutDag::layout_cache() const {
    if (!layout_cache_) layout_cache_ = std::make_unique<LayoutCache>();
    return *layout_cache_;
}

const FrameRecord* FrameLayoutDag::find(std::string_view name) const {
    const IndexSlot* slot = index_find(name);
    return slot == nullptr ? nullptr : &slot->entry->second;
}

// Counts as a change even if the caller writes nothing, so readers should go through the const
// overload. Fetch the pointer again for later writes: one made after the next layout pass has
// begun is not noticed.
FrameRecord* FrameLayoutDag::find(std::string_view name) {
    const IndexSlot* slot = index_find(name);
    if (slot == nullptr) return nullptr;
    note_changed(slot->index);
    return &slot->entry->second;
}

FrameRecord& FrameLayoutDag::upsert(FrameRecord record) {
    // The record is replaced as a whole but keeps its number and address, and find has already
    // noted the change.
    if (FrameRecord* existing = find(record.name)) {
        *existing = std::move(record);
        return *existing;
    }
    // A new record may be the missing anchor target or parent of frames
    // whose answers layout keeps, so it forgets them all.
    if (layout_cache_) layout_cache_->drop_answers();
    // Copied first, because the record that holds the name is moved into the map by the same call.
    std::string key = record.name;
    auto [it, inserted] = frames_.emplace(std::move(key), std::move(record));
    // Relies on frames_ keeping its elements in place as it grows. The entry, its serial and its
    // index slot are added together so that one number fits all three.
    entries_.push_back(&*it);
    changed_at_.push_back(++change_serial_);
    index_insert(static_cast<std::uint32_t>(entries_.size() - 1));
    return it->second;
}

// A frame is shown if no record on its parent chain is hidden, UIParent included. A missing record
// ends the chain as shown, and the cap ends a cycle of parents.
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

// Only reports what the memo holds; nullopt means not worked out yet. A name the store now has is
// answered by number, even if it was once kept as missing.
std::optional<bool> ShownMemo::find(std::string_view name) const {
    if (store_ != nullptr) {
        const std::uint32_t index = store_->index_of(name);
        if (index != FrameLayoutDag::kNoFrame) {
            if (index >= by_index_.size() || by_index_[index] == kUnknown) return std::nullopt;
            return by_index_[index] == kShown;
        }
    }
    if (auto it = missing_.find(name); it != missing_.end()) return it->second;
    return std::nullopt;
}

// Only the store's address is compared, so the memo must be dropped by its owner once a frame's
// shown flag or parent changes.
bool frame_is_shown_memo(const FrameLayoutDag& store, std::string_view name, ShownMemo& memo) {
    if (memo.store_ != &store) {
        memo = ShownMemo();
        memo.store_ = &store;
    }
    if (memo.by_index_.size() < store.size()) memo.by_index_.resize(store.size(), ShownMemo::kUnknown);
    // Every shown frame of the chain gets the answer of the frame that ends
    // the chain, so the walk collects them and stores that one answer for all.
    std::vector<std::uint32_t>& walk = memo.walk_;
    walk.clear();
    std::string_view current = name;
    std::uint32_t index = store.index_of(current);
    bool answer = true;
    for (int depth = 0;; ++depth) {
        if (index == FrameLayoutDag::kNoFrame) {
            auto [it, inserted] = memo.missing_.try_emplace(std::string(current), true);
            answer = it->second;
            break;
        }
        if (memo.by_index_[index] != ShownMemo::kUnknown) {
            answer = memo.by_index_[index] == ShownMemo::kShown;
            break;
        }
        // With A in B in C and C hidden, the walk collects all three and marks them hidden; a
        // later question about B then ends at its first look-up.
        walk.push_back(index);
        const FrameRecord& record = store.record_at(index);
        if (!record.shown) {
            answer = false;
            break;
        }
        if (current == "UIParent" || !record.parent || depth >= kMaxParentWalk) {
            answer = true;
            break;
        }
        current = *record.parent;
        index = store.index_of(current);
    }
    for (const std::uint32_t visited : walk) memo.by_index_[visited] = answer ? ShownMemo::kShown : ShownMemo::kHidden;
    return answer;
}

float effective_alpha(const FrameLayoutDag& store, std::string_view name) {
    if (store.frames().empty()) return 1.0f;
    float alpha = 1.0f;
    std::string_view current = name;
    for (int walked = 0; walked < kMaxParentWalk; ++walked) {
        const FrameRecord* record = store.find(current);
        if (record == nullptr) break;
        // The frame's own alpha counts before the test for ignoring the parent's. A frame at 0.5
        // in a parent at 0.5 gives 0.25, or 0.5 if it ignores the parent.
        alpha *= std::clamp(record->alpha, 0.0f, 1.0f);
        if (record->ignore_parent_alpha || current == "UIParent" || !record->parent) break;
        current = *record->parent;
    }
    return alpha;
}

// Goes up one step at most. A region whose parent is absent from the store stands for itself, so
// the result may refer to the argument and live no longer than it does.
const FrameRecord& owning_frame(const FrameLayoutDag& store, const FrameRecord& record) {
    if (is_region_type(record.frame_type) && record.parent) {
        if (const FrameRecord* parent = store.find(*record.parent)) return *parent;
    }
    return record;
}

std::vector<const FrameRecord*> frame_children(const FrameLayoutDag& store, std::string_view name) {
    std::vector<const FrameRecord*> children;
    const std::uint32_t index = store.index_of(name);
    if (index == FrameLayoutDag::kNoFrame) {
        // The memo is filed by number and a missing parent has none, yet records may still name
        // it, so every record is checked.
        for (const auto& [key, record] : store.frames()) {
            if (record.shown && record.parent && *record.parent == name) children.push_back(&record);
        }
        return children;
    }
    StructureMemo& memo = store.structure_memo();
    memo.follow(store);
    for (const std::uint32_t child : memo.children(store, index)) {
        const FrameRecord& record = store.record_at(child);
        // The memo's list is filtered here, so hidden children are left out in both branches.
        if (record.shown) children.push_back(&record);
    }
    return children;
}

}  // namespace skv
