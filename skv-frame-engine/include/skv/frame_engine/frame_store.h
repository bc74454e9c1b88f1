#pragma once
// The frame store: every frame record of the Lua world, keyed by frame id,
// and the short walks up a frame's parent chain that answer whether it is
// shown, how transparent it is, who owns a region and which frames are its
// children. The UI thread owns the store; it needs no lock.

#include <functional>
#include <map>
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

class FrameLayoutDag {
public:
    // The frame the user is inspecting; the application checks that it is a
    // key of the frames before it sets it.
    std::string selected;
    // The records the engine itself created, in name order.
    std::vector<std::string> builtin_frames;

    FrameLayoutDag() = default;
    FrameLayoutDag(const FrameLayoutDag& other);
    FrameLayoutDag& operator=(const FrameLayoutDag& other);
    FrameLayoutDag(FrameLayoutDag&& other) noexcept;
    FrameLayoutDag& operator=(FrameLayoutDag&& other) noexcept;

    // In ascending byte order of the names; a record's name equals its key.
    const FrameMap& frames() const { return frames_; }

    const FrameRecord* find(std::string_view name) const;
    FrameRecord* find(std::string_view name);
    // Inserts the record under its name or replaces the one there.
    FrameRecord& upsert(FrameRecord record);

private:
    struct IndexSlot {
        std::size_t hash = 0;
        FrameMap::value_type* entry = nullptr;
    };

    void rebuild_index();
    void index_insert(FrameMap::value_type* entry);
    FrameMap::value_type* index_find(std::string_view name) const;

    FrameMap frames_;
    // Layout looks every frame of a pass up by name, tens of thousands per
    // drawn frame. A flat open-addressed table beside the ordered map answers
    // with one probe into a compact array instead of a walk down the tree;
    // it points into the map's nodes, which never move, and records are
    // never removed, so it only ever grows.
    std::vector<IndexSlot> index_;
};

// Whether the frame and its ancestors up to UIParent are shown. A name the
// store lacks ends the walk as shown.
bool frame_is_shown(const FrameLayoutDag& store, std::string_view name);

// The answers of one batch of frame_is_shown_memo questions.
using ShownMemo = std::unordered_map<std::string, bool, NameHash, std::equal_to<>>;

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
