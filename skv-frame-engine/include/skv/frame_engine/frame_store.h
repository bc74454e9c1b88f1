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

struct FrameLayoutDag {
    // The frame the user is inspecting; the application checks that it is a
    // key of frames before it sets it.
    std::string selected;
    // The records the engine itself created, in name order.
    std::vector<std::string> builtin_frames;
    // In ascending byte order of the names; a record's name equals its key.
    std::map<std::string, FrameRecord, std::less<>> frames;

    const FrameRecord* find(std::string_view name) const;
    FrameRecord* find(std::string_view name);
    // Inserts the record under its name or replaces the one there.
    FrameRecord& upsert(FrameRecord record);
};

// Whether the frame and its ancestors up to UIParent are shown. A name the
// store lacks ends the walk as shown.
bool frame_is_shown(const FrameLayoutDag& store, std::string_view name);

// The answers of one batch of frame_is_shown_memo questions.
using ShownMemo = std::unordered_map<std::string, bool>;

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
