#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace skv::lua {

// What the last walk of the visible frames found, kept so that a drawn
// frame in which no frame read changed its shown state or parent, and the
// tree did not change, takes the same list again instead of walking every
// visible frame and reading each one's shown state and id. The walk's list itself stays in Lua (the
// bootstrap's kept list); this holds what the host read of it.
struct VisibleSyncMemo {
    // How a frame's `_shown` read at the walk: the walk goes into a frame
    // only when it is true, and the answer leaves out only a false one.
    enum class Shown : std::uint8_t { Other, False, True };

    struct Entry {
        // The frame's record, or the store's kNoFrame while it has none.
        std::uint32_t index;
        // The parent table (by address) and shown state at the walk: a
        // frame whose either changed since may have changed the list.
        const void* parent;
        Shown shown;
    };

    // Valid only for the Lua state, the kept list and the store it was
    // made for: a reload brings a new state, a new list or a new store.
    bool valid = false;
    std::uint64_t vm_generation = 0;
    const void* list = nullptr;
    const void* store = nullptr;
    const void* first_record = nullptr;
    // The bootstrap's count of moves within the frame tree at the walk.
    double tree_moves = -1;
    // The bootstrap's count of marks when the last sync left no listed
    // frame marked; none when it may have left marks (they were kept, or
    // the count is unknown). While the count stays, no listed frame has a
    // mark, and the sync asks none of them for one.
    std::optional<double> mark_count;
    // By place in the list, from 0.
    std::vector<Entry> entries;
    // The answer: the records of the listed frames not hidden, in list order.
    std::vector<std::uint32_t> shown_records;
};

}  // namespace skv::lua
