#pragma once
// What layout keeps between calls over one store. The game screen lays the
// same frames out every drawn frame, and long anchor chains make each of
// them depend on hundreds of others; keeping the answers and forgetting
// only those that read a changed record turns a pass over the whole store
// into a look-up per requested frame.
//
// An answer is kept only while everything it was computed from stays the
// same: the screen size, the text measurer's answers, the set of records
// (any new record drops every answer, since a missing anchor target or
// parent may have appeared) and the layout inputs of every record it read.
// A pass that reports an anchor error keeps no answer, because the errors
// of a pass depend on the order in which it meets the frames. What layout
// read of the records, and the record numbers of the names they give,
// depend on the records alone and outlive the answers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "skv/frame_engine/anchor_layout.h"
#include "skv/frame_engine/frame_record.h"
#include "skv/frame_engine/heap_optional.h"

namespace skv {

// The fields of a record that layout reads, as layout reads them.
struct LayoutInputs {
    std::vector<Anchor> anchors;
    std::optional<std::string> parent;
    float width = 0.0f;
    float height = 0.0f;
    float scale = 1.0f;
    bool ignore_parent_scale = false;
    // On the heap, as in the record: few records have either, and the
    // cache keeps inputs for every record of the store.
    HeapOptional<Placement> placement;
    std::optional<Insets> clamp_insets;
    // A font string's non-empty text and the style layout measures it with.
    std::optional<std::string> text;
    HeapOptional<TextStyle> text_style;
    bool collapsed = false;

    bool operator==(const LayoutInputs&) const = default;
};

// Copies what layout reads of the record into `kept`, reusing the memory
// `kept` already holds: a cold pass remembers every record it reads, and
// fresh copies of tens of thousands of anchor lists cost more than the
// resolution itself.
void assign_layout_inputs(LayoutInputs& kept, const FrameRecord& record);
bool same_layout_inputs(const LayoutInputs& kept, const FrameRecord& record);

// One record's memos, by the record's number in the store.
struct LayoutCacheEntry {
    // The frame that read this record, with the serial its answer had then.
    struct Dependent {
        std::uint32_t frame = 0;
        std::uint32_t serial = 0;
    };

    bool rect_known = false;
    bool scale_known = false;
    bool visiting = false;
    // Queued in the cache's list of records handed out for change.
    bool queued = false;
    // The cache holds what a kept answer read of the record.
    bool inputs_kept = false;
    // The record numbers of the frames the record names are known.
    bool links_known = false;
    // Some name of the record was not in the store when it was linked.
    bool links_missing = false;
    std::optional<LayoutRect> rect;
    float scale = 1.0f;
    // Grows whenever the answers are forgotten, so that the dependents
    // lists can tell a registration of an earlier answer from a live one.
    std::uint32_t serial = 0;
    // The frames whose kept answers read this record; stale ones are
    // dropped when the list is walked or has doubled since it was last
    // compacted.
    std::vector<Dependent> dependents;
    std::uint32_t compacted_size = 0;
    // The parent's record number; kNoFrame when the store has no parent.
    std::uint32_t parent_link = FrameLayoutDag::kNoFrame;
    // Where the record numbers of its anchor targets start in the cache's
    // links, in anchor order, followed by those of its placement targets.
    std::uint32_t links_at = 0;
    std::uint32_t links_count = 0;
    // The store's size when it was linked: records are never removed, so
    // a missing name can only have been added when the size has changed.
    std::uint32_t links_store_size = 0;
    // Hidden and collapsing, as the record was when it was linked: known
    // exactly while the links are.
    bool collapsed = false;
    // The cache holds the record's node, which points into the kept
    // inputs: it stands exactly while they do.
    bool node_kept = false;
};

class LayoutCache {
public:
    // Makes the entries fit a pass over the store: everything is dropped
    // unless the earlier answers were kept under the same screen and
    // measurer and the store gained no record since; then the records
    // handed out for change are compared with what was read of them.
    void begin_pass(const FrameLayoutDag& store, float screen_width, float screen_height,
                    const TextMeasurer* measurer, std::optional<std::uint64_t> measurer_revision);
    // After the pass: whether its answers stand for the next one.
    void end_pass(bool keep);
    // The store gained a record, which may be the missing anchor target or
    // parent of frames whose answers are kept: the next pass starts over.
    void drop_answers() { kept_ = false; }

    // The store hands a record out for change.
    void note_changed(std::uint32_t index);

    LayoutCacheEntry& entry(std::uint32_t index) { return entries_[index]; }
    // Records that a kept answer of `frame` read record `index`.
    void add_dependent(std::uint32_t index, std::uint32_t frame);
    // Remembers what layout read of the record, once per kept reading.
    void note_read(std::uint32_t index, const FrameRecord& record);
    // Looks the names of the record's parent, anchor targets and placement
    // targets up in the store once, so that resolving its anchors again
    // costs no name look-up; gives where its links start. They are kept
    // while the record's inputs are and no record is added to a store that
    // lacked one of the names.
    std::uint32_t links_of(std::uint32_t index, const FrameLayoutDag& store);
    std::uint32_t link(std::uint32_t at) const { return links_[at]; }
    // The record's layout node. A cold pass meets tens of thousands of
    // records scattered over the heap, and reading each of them again
    // costs more than the rest of its resolution: a record whose inputs
    // are kept is read through those, made in the order the first pass
    // met them, and its node lies beside the others. The node of any other
    // record points into the record and serves one pass.
    const LayoutNode& node_of(std::uint32_t index, const FrameLayoutDag& store);

private:
    // Entries without answers for a store of `size` records; `keeping`
    // makes room for the inputs a kept pass remembers.
    void drop_all(std::size_t size, bool keeping);
    void drop_links(LayoutCacheEntry& entry);
    // Forgets the answers of the frame and of every frame that read it.
    void forget(std::uint32_t index);

    bool kept_ = false;
    float screen_width_ = 0.0f;
    float screen_height_ = 0.0f;
    const TextMeasurer* measurer_ = nullptr;
    std::uint64_t measurer_revision_ = 0;
    std::vector<LayoutCacheEntry> entries_;
    // What layout last read of each record whose entry says inputs_kept:
    // every change of such a record is queued, so they stay true to the
    // records across passes, answers kept or not. The others hold the
    // memory of earlier readings.
    std::vector<LayoutInputs> inputs_;
    // By record number; those whose entry says node_kept are current.
    std::vector<LayoutNode> nodes_;
    // The record numbers the entries' links_at point into. A record whose
    // inputs changed gets a new stretch; the stale ones are dropped, with
    // all the others, once they outweigh the live ones.
    std::vector<std::uint32_t> links_;
    std::size_t stale_links_ = 0;
    std::vector<std::uint32_t> queued_;
    std::vector<std::uint32_t> work_;
};

}  // namespace skv
