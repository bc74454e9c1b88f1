#pragma once
// What layout keeps between calls over one store. The game screen lays the
// same frames out every drawn frame, and long anchor chains make each of
// them depend on hundreds of others; keeping the answers and forgetting
// only those that read a changed record turns a pass over the whole store
// into a look-up per requested frame.
//
// An answer is kept only while everything it was computed from stays the
// same: the screen size, the text measurer's answers, the set of records
// (any new record drops everything, since a missing anchor target or parent
// may have appeared) and the layout inputs of every record it read. A pass
// that reports an anchor error keeps nothing, because the errors of a pass
// depend on the order in which it meets the frames.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "skv/frame_engine/anchor_layout.h"
#include "skv/frame_engine/frame_record.h"

namespace skv {

// The fields of a record that layout reads, as layout reads them.
struct LayoutInputs {
    std::vector<Anchor> anchors;
    std::optional<std::string> parent;
    float width = 0.0f;
    float height = 0.0f;
    float scale = 1.0f;
    bool ignore_parent_scale = false;
    std::optional<Placement> placement;
    std::optional<Insets> clamp_insets;
    // A font string's non-empty text and the style layout measures it with.
    std::optional<std::string> text;
    std::optional<TextStyle> text_style;
    bool collapsed = false;

    bool operator==(const LayoutInputs&) const = default;
};

LayoutInputs layout_inputs_of(const FrameRecord& record);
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

    // The store hands a record out for change.
    void note_changed(std::uint32_t index);

    LayoutCacheEntry& entry(std::uint32_t index) { return entries_[index]; }
    // Records that a kept answer of `frame` read record `index`.
    void add_dependent(std::uint32_t index, std::uint32_t frame);
    // Remembers what layout read of the record, once per kept reading.
    void note_read(std::uint32_t index, const FrameRecord& record);

private:
    // Clean entries for a store of `size` records; `keeping` makes room for
    // the inputs a kept pass remembers.
    void drop_all(std::size_t size, bool keeping);
    // Forgets the answers of the frame and of every frame that read it.
    void forget(std::uint32_t index);

    bool kept_ = false;
    float screen_width_ = 0.0f;
    float screen_height_ = 0.0f;
    const TextMeasurer* measurer_ = nullptr;
    std::uint64_t measurer_revision_ = 0;
    std::vector<LayoutCacheEntry> entries_;
    // What the kept answers read of each record; absent for records no
    // kept answer read since they last changed.
    std::vector<std::optional<LayoutInputs>> inputs_;
    std::vector<std::uint32_t> queued_;
    std::vector<std::uint32_t> work_;
};

}  // namespace skv
