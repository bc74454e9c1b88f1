#pragma once
// The frame store: every frame record of the Lua world, keyed by frame id,
// and the short walks up a frame's parent chain that answer whether it is
// shown, how transparent it is, who owns a region and which frames are its
// children. The UI thread owns the store; it needs no lock.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "skv/frame_engine/frame_record.h"

namespace skv {

// Walks up a parent chain stop after this many frames, so a parent cycle in
// the data cannot hang them.
inline constexpr int kMaxParentWalk = 64;

// Hashes std::string and std::string_view alike, so that maps keyed by
// names can be asked with a view and no copy.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
};

using FrameMap = std::map<std::string, FrameRecord, std::less<>>;

// What layout keeps of earlier passes over a store; see anchor_layout.
class LayoutCache;
// What the visible set and children questions keep; see visible_set.
class StructureMemo;

class FrameLayoutDag {
public:
    // The frame the user is inspecting; the application checks that it is a
    // key of the frames before it sets it.
    std::string selected;
    // The records the engine itself created, in name order.
    std::vector<std::string> builtin_frames;

    // Numbers the store gives its records in insertion order; a record keeps
    // its number while the store lives, since records are never removed.
    static constexpr std::uint32_t kNoFrame = UINT32_MAX;

    FrameLayoutDag();
    ~FrameLayoutDag();
    FrameLayoutDag(const FrameLayoutDag& other);
    FrameLayoutDag& operator=(const FrameLayoutDag& other);
    FrameLayoutDag(FrameLayoutDag&& other) noexcept;
    FrameLayoutDag& operator=(FrameLayoutDag&& other) noexcept;

    // In ascending byte order of the names; a record's name equals its key.
    const FrameMap& frames() const { return frames_; }

    const FrameRecord* find(std::string_view name) const;
    // A record handed out for change counts as changed for layout from this
    // call on; change it before the next layout, and ask again afterwards.
    FrameRecord* find(std::string_view name);
    // Inserts the record under its name or replaces the one there.
    FrameRecord& upsert(FrameRecord record);

    // The record's number, or kNoFrame when the store has no such name.
    std::uint32_t index_of(std::string_view name) const;
    const FrameRecord& record_at(std::uint32_t index) const { return entries_[index]->second; }
    // index_of for a caller that asks for the names of one list in the same
    // order again and again, `place` being the name's place in the list:
    // the visible sync asks for a thousand names every drawn frame, and the
    // probes into the index miss the cache. The number the place had last
    // is taken when the name's 64-bit hash matches the one it had then, as
    // the sync's digests take a matching 64-bit digest for an unchanged
    // table.
    std::uint32_t index_of_at(std::string_view name, std::size_t place);
    std::size_t size() const { return entries_.size(); }
    // Every record's number in ascending byte order of the names. Kept
    // between calls and made again only after records were added, so a pass
    // over the store in name order costs no look-up by name.
    const std::vector<std::uint32_t>& name_order() const;

    // Layout's memo of earlier passes over this store. The store tells it
    // which records were handed out for change and drops it when a record
    // is added. Layout runs on the thread that owns the store, so the memo
    // needs no lock even though layout takes the store read-only.
    LayoutCache& layout_cache() const;

    // A mark the reader that copied the record from its source leaves
    // beside it, so that the next read can tell an unchanged source and
    // skip the copy; 0 = none. Handing the record out for change drops the
    // mark, since the record may then differ from what was read.
    std::uint64_t read_mark(std::uint32_t index) const {
        return index < read_marks_.size() ? read_marks_[index] : 0;
    }
    void set_read_mark(std::uint32_t index, std::uint64_t mark);

    // Grows at every hand-out of a record for change and every new record;
    // changed_at is its value at the record's last one, so a memo that
    // noted the serial can find the records changed since by number.
    std::uint64_t change_serial() const { return change_serial_; }
    std::uint64_t changed_at(std::uint32_t index) const { return changed_at_[index]; }

    // The memo of the visible set and children questions over this store;
    // like the layout memo, it lives on the thread that owns the store.
    StructureMemo& structure_memo() const;

    // A stamp no other store shows: a new store and a copy take one afresh,
    // a move carries it along. Within one lineage records keep their
    // numbers and are never removed, so a memo that noted the lineage and
    // the serial can trust changed_at for the records it read.
    std::uint64_t lineage() const { return lineage_; }

private:
    // The low bits of the name's hash place the slot and filter the probes;
    // the entry spares a second look-up on the way to the record.
    struct IndexSlot {
        std::uint32_t hash = 0;
        std::uint32_t index = kNoFrame;
        FrameMap::value_type* entry = nullptr;
    };
    struct PlaceHint {
        std::uint64_t hash = 0;
        std::uint32_t index = kNoFrame;
    };

    void rebuild_index();
    void index_insert(std::uint32_t index);
    const IndexSlot* index_find(std::string_view name) const;
    void note_changed(std::uint32_t index);

    FrameMap frames_;
    // The map's entries by number; the map's nodes never move.
    std::vector<FrameMap::value_type*> entries_;
    // Layout looks every frame of a pass up by name, tens of thousands per
    // drawn frame. A flat open-addressed table beside the ordered map answers
    // with one probe into a compact array instead of a walk down the tree;
    // records are never removed, so it only ever grows.
    std::vector<IndexSlot> index_;
    // See index_of_at; a copy numbers its records afresh and starts without.
    std::vector<PlaceHint> place_hints_;
    mutable std::unique_ptr<LayoutCache> layout_cache_;
    // See name_order; complete when it numbers every record, since records
    // are never removed.
    mutable std::vector<std::uint32_t> name_order_;
    // See read_mark; by record number, shorter when the last ones have none.
    std::vector<std::uint64_t> read_marks_;
    std::uint64_t change_serial_ = 0;
    std::vector<std::uint64_t> changed_at_;
    mutable std::unique_ptr<StructureMemo> structure_memo_;
    std::uint64_t lineage_ = 0;
};

// Whether the frame and its ancestors up to UIParent are shown. A name the
// store lacks ends the walk as shown.
bool frame_is_shown(const FrameLayoutDag& store, std::string_view name);

// The answers of one batch of frame_is_shown_memo questions over one store,
// by frame name. The screen asks thousands of them every drawn frame, so
// the answers of the store's records are kept by record number.
class ShownMemo {
public:
    // The answer stored for the name, if there is one.
    std::optional<bool> find(std::string_view name) const;
    // The answer stored for the name, which must have one.
    bool at(std::string_view name) const { return find(name).value(); }

private:
    friend bool frame_is_shown_memo(const FrameLayoutDag& store, std::string_view name, ShownMemo& memo);

    enum Answer : std::uint8_t { kUnknown = 0, kHidden = 1, kShown = 2 };

    const FrameLayoutDag* store_ = nullptr;
    std::vector<Answer> by_index_;
    // Names the store lacks, answered shown.
    std::unordered_map<std::string, bool, NameHash, std::equal_to<>> missing_;
    // The walk of the current question, reused.
    std::vector<std::uint32_t> walk_;
};

// frame_is_shown with a caller-owned memo that also receives the answer of
// every ancestor visited.
bool frame_is_shown_memo(const FrameLayoutDag& store, std::string_view name, ShownMemo& memo);

// The product of the alphas (each clamped to 0..1) from the frame up to the
// first frame that ignores its parent's alpha, or to UIParent.
float effective_alpha(const FrameLayoutDag& store, std::string_view name);

// For a region with a parent in the store, the parent; otherwise the record.
const FrameRecord& owning_frame(const FrameLayoutDag& store, const FrameRecord& record);

// The shown records whose parent is the name, in name order.
std::vector<const FrameRecord*> frame_children(const FrameLayoutDag& store, std::string_view name);

}  // namespace skv
