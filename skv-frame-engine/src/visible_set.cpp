#include "skv/frame_engine/visible_set.h"

#include <cstdint>

#include "structure_memo.h"

namespace skv {

namespace {

enum Answer : std::uint8_t { kUnknown = 0, kHidden = 1, kShown = 2 };

class ShownWalker {
public:
    explicit ShownWalker(const FrameLayoutDag& store) : store_(store), answers_(store.size(), kUnknown) {}

    // Whether the record and its ancestors are shown; every record the walk
    // passes gets the walk's answer.
    bool shown(std::uint32_t index) {
        walked_.clear();
        bool answer = true;
        for (int depth = 0;; ++depth) {
            if (answers_[index] != kUnknown) {
                answer = answers_[index] == kShown;
                break;
            }
            walked_.push_back(index);
            const FrameRecord& record = store_.record_at(index);
            if (!record.shown) {
                answer = false;
                break;
            }
            if (record.name == "UIParent" || !record.parent || depth + 1 >= kMaxParentWalk) break;
            index = store_.index_of(*record.parent);
            if (index == FrameLayoutDag::kNoFrame) break;
        }
        for (std::uint32_t walked : walked_) answers_[walked] = answer ? kShown : kHidden;
        return answer;
    }

private:
    const FrameLayoutDag& store_;
    std::vector<Answer> answers_;
    std::vector<std::uint32_t> walked_;
};

}  // namespace

std::vector<std::uint32_t> effectively_shown_records(const FrameLayoutDag& store,
                                                     const std::vector<std::uint32_t>& first_walked) {
    StructureMemo& memo = store.structure_memo();
    memo.follow(store);
    if (const std::vector<std::uint32_t>* kept = memo.visible(first_walked)) return *kept;
    ShownWalker walker(store);
    for (const std::uint32_t index : first_walked) {
        if (index < store.size()) walker.shown(index);
    }
    // Every name the first walks reached is a record of the store, so the
    // pass over the store in name order gives the whole answer, sorted.
    std::vector<std::uint32_t> shown;
    for (const std::uint32_t index : store.name_order()) {
        if (walker.shown(index)) shown.push_back(index);
    }
    memo.keep_visible(first_walked, shown);
    return shown;
}

std::vector<std::uint32_t> effectively_shown_records(const FrameLayoutDag& store,
                                                     const std::vector<std::string>& first_walked) {
    std::vector<std::uint32_t> indices;
    indices.reserve(first_walked.size());
    for (const std::string& name : first_walked) {
        if (const std::uint32_t index = store.index_of(name); index != FrameLayoutDag::kNoFrame) indices.push_back(index);
    }
    return effectively_shown_records(store, indices);
}

std::vector<std::string> effectively_shown_frames(const FrameLayoutDag& store,
                                                  const std::vector<std::string>& first_walked) {
    std::vector<std::string> names;
    for (const std::uint32_t index : effectively_shown_records(store, first_walked)) {
        names.push_back(store.record_at(index).name);
    }
    return names;
}

}  // namespace skv
