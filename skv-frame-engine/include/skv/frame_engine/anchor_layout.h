#pragma once
// Anchor resolution: the anchors, sizes, scales and engine placements of
// frames turned into screen rectangles, and the dependency order of a whole
// store. Resolution asks a node source for each frame's layout data; the
// store is one source, and the Lua side's live frame tables can be another,
// so that both answer with the same rules.

#include <map>
#include <memory>
#include <memory_resource>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "skv/core/result.h"
#include "skv/frame_engine/frame_record.h"
#include "skv/frame_engine/frame_store.h"
#include "skv/frame_engine/text_layout.h"

namespace skv {

struct LayoutRect {
    // A point of the frame itself: its first applied anchor's own point; for
    // a line the start; otherwise the centre.
    float anchor_x = 0.0f;
    float anchor_y = 0.0f;
    // The point of the relative frame the first applied anchor refers to; for
    // a line the end; otherwise the centre.
    float target_x = 0.0f;
    float target_y = 0.0f;
    // UI units, y growing downwards from the top of the screen.
    float left = 0.0f;
    float top = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    // The frame's effective scale.
    float scale = 1.0f;

    bool operator==(const LayoutRect&) const = default;
};

struct AnchorError {
    enum class Kind { AnchorCycleDetected, MissingAnchorTarget };

    Kind kind = Kind::AnchorCycleDetected;
    std::string frame;

    static AnchorError cycle(std::string frame) { return {Kind::AnchorCycleDetected, std::move(frame)}; }
    static AnchorError missing_target(std::string frame) { return {Kind::MissingAnchorTarget, std::move(frame)}; }

    std::string text() const;
    bool operator==(const AnchorError&) const = default;
};

struct LayoutResult {
    // In the order they were found.
    std::vector<AnchorError> errors;
    // Only the requested frames that resolved.
    std::map<std::string, LayoutRect, std::less<>> rects;
};

// The geometry of one frame as a node source that has no record to point
// into (the Lua side's frame tables) keeps it for the length of a pass.
struct FrameGeometry {
    std::vector<Anchor> anchors;
    std::optional<std::string> parent;
    float width = 0.0f;
    float height = 0.0f;
    float scale = 1.0f;
    bool ignore_parent_scale = false;
    std::optional<Placement> placement;
    std::optional<Insets> clamp_insets;
    // A font string's non-empty text, with its style.
    std::optional<std::string> text;
    TextStyle text_style;
    // Hidden and collapsing: counts as a point for the frames anchored to it.
    bool collapsed = false;
};

// What layout reads of one frame, taken once per name and pass. It points
// into data that its node source keeps unchanged while the pass lives, so a
// pass over thousands of frames copies no anchors, names or texts.
struct LayoutNode {
    std::span<const Anchor> anchors;
    // Null when the frame has no parent.
    const std::string* parent = nullptr;
    float width = 0.0f;
    float height = 0.0f;
    float scale = 1.0f;
    bool ignore_parent_scale = false;
    const Placement* placement = nullptr;
    std::optional<Insets> clamp_insets;
    // Null unless the frame is a font string with a non-empty text.
    const std::string* text = nullptr;
    const TextStyle* text_style = nullptr;
    bool collapsed = false;
};

// A record's node: the text only of a font string with a non-empty text, the
// default style when it has none.
LayoutNode layout_node_from_record(const FrameRecord& record);
LayoutNode layout_node_from_geometry(const FrameGeometry& geometry);

// Where a pass gets its nodes; asked at most once per name and pass. The
// data a node points into must stay unchanged while the source lives.
class LayoutNodeSource {
public:
    virtual ~LayoutNodeSource() = default;
    // Nothing when the source has no frame of that name.
    virtual std::optional<LayoutNode> layout_node(std::string_view name) = 0;
};

// The store as a node source; the store must outlive the pass and not change.
class StoreNodeSource final : public LayoutNodeSource {
public:
    explicit StoreNodeSource(const FrameLayoutDag& store) : store_(store) {}
    std::optional<LayoutNode> layout_node(std::string_view name) override;

private:
    const FrameLayoutDag& store_;
};

// One name's memos within a pass.
struct LayoutFrameState {
    // The name, kept in the pass's arena.
    std::string_view name;
    // The node memo: read = the source was asked; node absent = no frame.
    bool node_read = false;
    std::optional<LayoutNode> node;
    // The rect memo, negative answers included.
    bool rect_known = false;
    std::optional<LayoutRect> rect;
    // The scale memo.
    bool scale_known = false;
    float scale = 1.0f;
    // Resolution in progress.
    bool visiting = false;
};

// The memos of a pass by name: a flat open-addressed table over entries in
// the pass's arena. A pass meets every frame of a long anchor chain, so this
// is the hottest table of a drawn frame; entries never move, and the
// resolver holds on to them while the table grows.
class LayoutMemo {
public:
    explicit LayoutMemo(std::pmr::memory_resource* arena) : arena_(arena) {}

    // The entry of the name, made empty when the name is new.
    LayoutFrameState& at(std::string_view name);
    LayoutFrameState* find(std::string_view name) const;
    std::size_t size() const { return size_; }
    void reserve(std::size_t count);

private:
    struct Slot {
        std::size_t hash = 0;
        LayoutFrameState* state = nullptr;
    };

    void grow(std::size_t capacity);

    std::pmr::memory_resource* arena_;
    std::vector<Slot> slots_;
    std::size_t size_ = 0;
};

// The state of one layout call. Its memos live in an arena of the pass that
// is released whole when the pass ends: single allocations and frees of tens
// of thousands of entries would cost more than the layout itself.
struct LayoutPass {
    LayoutPass() = default;
    LayoutPass(LayoutPass&&) = default;
    LayoutPass& operator=(LayoutPass&&) = delete;

    std::vector<AnchorError> errors;
    std::unique_ptr<LayoutNodeSource> source;
    std::unique_ptr<std::pmr::monotonic_buffer_resource> arena = std::make_unique<std::pmr::monotonic_buffer_resource>();
    // The node, rect and scale memos and the in-progress marks, by name.
    LayoutMemo frames{arena.get()};
    // None: the font-free estimate.
    TextMeasurer* measurer = nullptr;
    float screen_width = 0.0f;
    float screen_height = 0.0f;
};

LayoutPass new_layout_pass(const FrameLayoutDag& store, float screen_width, float screen_height);
LayoutPass new_layout_pass(std::unique_ptr<LayoutNodeSource> source, float screen_width, float screen_height);

// The frame's rectangle, or nothing when it cannot be placed. Dependencies
// are resolved with a stack of our own, so anchor chains of any length
// cannot exhaust the thread's stack.
std::optional<LayoutRect> resolve_frame_rect(LayoutPass& pass, std::string_view name);

// The rectangles of the named frames; names the store lacks are dropped.
// The answers are those of a pass that starts from nothing, but the store
// keeps them between calls (see FrameLayoutDag::layout_cache): a call
// resolves only the frames whose inputs changed since the one before, as
// long as the screen size, the measurer's answers and the set of records
// stay the same and the earlier call reported no anchor error.
LayoutResult layout_frames(const FrameLayoutDag& store, float screen_width, float screen_height,
                           TextMeasurer* measurer, const std::set<std::string, std::less<>>& names);
// The same for the store's records of these numbers, given in name order.
// The answer is built in `recycled`, an earlier answer whose contents it
// replaces: rectangles of frames placed again reuse their entries, so a
// repaint that places the same frames allocates nothing for them.
LayoutResult layout_frames(const FrameLayoutDag& store, float screen_width, float screen_height,
                           TextMeasurer* measurer, const std::vector<std::uint32_t>& records,
                           LayoutResult recycled = {});

// Every frame name ordered after the frames it is anchored to, or the first
// anchor cycle or missing anchor target.
Result<std::vector<std::string>, AnchorError> layout_all_frames(const FrameLayoutDag& store);

// Whether the anchors fix the width (a left-column and a right-column point)
// and the height (a top-row and a bottom-row point).
std::pair<bool, bool> anchor_stretch_axes(const FrameRecord& record);

}  // namespace skv
