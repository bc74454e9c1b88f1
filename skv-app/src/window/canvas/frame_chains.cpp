/*
 * Builds pointer chains by repeated hit tests: each name appended makes the filter skip that
 * frame, so the next test can reach one beneath it.
 */
#include "canvas/frame_chains.h"

#include <algorithm>

namespace skv {

bool click_filter(const FrameRecord& frame) { return frame.mouse_enabled; }

bool wheel_filter(const FrameRecord& frame) { return frame.mouse_wheel_enabled; }

FrameFilter chain_filter(const std::vector<std::string>& names) {
    // Holds the list by reference, so the list must outlive the filter, and names added later are
    // excluded too.
    return [&names](const FrameRecord& frame) {
        return frame.mouse_enabled && std::find(names.begin(), names.end(), frame.name) == names.end();
    };
}

std::vector<std::string> walk_frame_chain(const FrameLayoutDag& store, const FrameHitTest& hit_test,
                                          ChainPropagation propagation) {
    std::vector<std::string> chain;
    // The filter reads the chain as it grows.
    const FrameFilter filter = chain_filter(chain);
    while (const FrameRecord* frame = hit_test(filter)) {
        // A hit test that ignored the filter would otherwise walk forever.
        if (std::find(chain.begin(), chain.end(), frame->name) != chain.end()) break;
        chain.push_back(frame->name);
        // The propagation flags come from the store's record; a frame missing there stays in the
        // chain but ends it.
        const FrameRecord* stored = store.find(frame->name);
        if (!stored) break;
        const bool propagates =
            propagation == ChainPropagation::Motion ? stored->propagate_mouse_motion : stored->propagate_mouse_clicks;
        // If A propagates and B beneath it does not, the result is A, B.
        if (!propagates) break;
    }
    return chain;
}

}  // namespace skv
