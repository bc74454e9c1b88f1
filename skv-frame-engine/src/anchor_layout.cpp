#include "skv/frame_engine/anchor_layout.h"

#include <fmt/format.h>

#include <algorithm>

#include "layout_cache.h"
#include "skv/frame_engine/anchor_order.h"

namespace skv {

namespace {

constexpr std::string_view kUIParent = "UIParent";

LayoutFrameState& state_of(LayoutPass& pass, std::string_view name) { return pass.frames.at(name); }

const LayoutNode* node_of(LayoutPass& pass, LayoutFrameState& state, std::string_view name) {
    if (!state.node_read) {
        state.node_read = true;
        state.node = pass.source->layout_node(name);
    }
    return state.node ? &*state.node : nullptr;
}

const LayoutNode* node_of(LayoutPass& pass, std::string_view name) { return node_of(pass, state_of(pass, name), name); }

float effective_scale(LayoutPass& pass, LayoutFrameState& state, const LayoutNode& own, std::string_view name) {
    if (state.scale_known) return state.scale;
    float scale = 1.0f;
    std::string_view current = name;
    for (int walked = 0; walked < kMaxParentWalk; ++walked) {
        if (current == kUIParent) break;
        const LayoutNode* node = walked == 0 ? &own : node_of(pass, current);
        if (node == nullptr) break;
        if (node->scale > 0.0f) scale *= node->scale;
        if (node->ignore_parent_scale || node->parent == nullptr) break;
        current = *node->parent;
    }
    state.scale_known = true;
    state.scale = scale;
    return scale;
}

LayoutRect centred(const ScreenRect& rect, float scale) {
    const float cx = rect.left + rect.width / 2.0f;
    const float cy = rect.top + rect.height / 2.0f;
    return LayoutRect{cx, cy, cx, cy, rect.left, rect.top, rect.width, rect.height, scale};
}

ScreenRect screen_rect_of(const LayoutRect& rect) { return {rect.left, rect.top, rect.width, rect.height}; }

const std::string& placement_target(const Placement& placement) {
    return std::visit([](const auto& p) -> const std::string& { return p.target; }, placement);
}

LayoutRect line_rect(const LinePlacement& line, const LayoutRect& from, const LayoutRect& to, float s) {
    ScreenPoint start = anchor_point_position(screen_rect_of(from), line.point);
    start.x += line.a * s;
    start.y -= line.b * s;
    ScreenPoint end = anchor_point_position(screen_rect_of(to), line.point2);
    end.x += line.c * s;
    end.y -= line.d * s;
    const float half = std::max(line.thickness, 0.0f) * s / 2.0f;
    const float left = std::min(start.x, end.x) - half;
    const float top = std::min(start.y, end.y) - half;
    const float width = std::max(start.x, end.x) + half - left;
    const float height = std::max(start.y, end.y) + half - top;
    return LayoutRect{start.x, start.y, end.x, end.y, left, top, width, height, s};
}

// Scroll, bar and thumb placements, which depend on one target.
LayoutRect single_target_rect(const Placement& placement, const LayoutRect& r, float s, float w, float h) {
    if (const auto* scroll = std::get_if<ScrollPlacement>(&placement)) {
        return centred({r.left - scroll->a * s, r.top - scroll->b * s, w, h}, s);
    }
    if (const auto* bar = std::get_if<BarPlacement>(&placement)) {
        const float f = std::clamp(bar->fraction, 0.0f, 1.0f);
        if (!bar->vertical && !bar->reverse) return centred({r.left, r.top, r.width * f, r.height}, s);
        if (!bar->vertical) return centred({r.left + r.width * (1.0f - f), r.top, r.width * f, r.height}, s);
        if (!bar->reverse) return centred({r.left, r.top + r.height * (1.0f - f), r.width, r.height * f}, s);
        return centred({r.left, r.top, r.width, r.height * f}, s);
    }
    const auto& thumb = std::get<ThumbPlacement>(placement);
    const float f = std::clamp(thumb.fraction, 0.0f, 1.0f);
    if (!thumb.vertical) {
        return centred({r.left + f * std::max(r.width - w, 0.0f), r.top + (r.height - h) / 2.0f, w, h}, s);
    }
    return centred({r.left + (r.width - w) / 2.0f, r.top + f * std::max(r.height - h, 0.0f), w, h}, s);
}

// One frame whose resolution waits for the frames it depends on. The
// resolver keeps these on a stack of its own instead of recursing, so a
// chain of any length costs heap, not thread stack. Handle is how the pass
// finds the frame's memos again.
template <class Handle>
struct ResolveTask {
    enum class Stage { Start, FirstTarget, SecondTarget, Anchors };

    std::string_view name;
    Handle handle{};
    // The pass's memo of the frame's node, which stays put while the pass
    // lives; a cold pass stacks a task for every link of a chain.
    const LayoutNode* node = nullptr;
    float s = 1.0f;
    float w = 0.0f;
    float h = 0.0f;
    Stage stage = Stage::Start;
    std::optional<LayoutRect> first_target;
    std::size_t anchor = 0;
    bool awaiting_anchor = false;

    std::optional<float> left, h_centre, right, top, v_centre, bottom;
    bool applied = false;
    ScreenPoint anchor_point;
    ScreenPoint target_point;
    // Where a pass that looks its records up once keeps the record numbers
    // of the frames this one depends on.
    std::uint32_t links = 0;
};

// A rectangle the resolver found, with the handle of its frame.
template <class Handle>
struct Resolved {
    std::optional<LayoutRect> rect;
    Handle handle{};
};

// What a task asks for next: a frame's rectangle, or nothing more because
// its own answer is ready. `dependency` says which of the frames the task
// depends on it is: an anchor's number, or for the targets of a placement
// the anchor count and the one after it.
struct TaskStep {
    const std::string* needs = nullptr;
    std::optional<LayoutRect> answer;
    std::size_t dependency = 0;
};

TextSize measure_text_of(TextMeasurer* measurer, const LayoutNode& node, std::optional<float> wrap_width) {
    if (measurer != nullptr) return measurer->measure(*node.text, *node.text_style, wrap_width);
    return estimate_text_size(*node.text, *node.text_style, wrap_width);
}

// The scaled own size of a node (step 6 of a resolution).
template <class Task>
void size_task(Task& task, TextMeasurer* measurer) {
    const LayoutNode& node = *task.node;
    TextSize text_size;
    if (node.text != nullptr) text_size = measure_text_of(measurer, node, std::nullopt);
    task.w = std::max(node.width > 0.0f ? node.width : text_size.width, 0.0f) * task.s;
    task.h = std::max(node.height > 0.0f ? node.height : text_size.height, 0.0f) * task.s;
}

template <class Pass, class Task, class Result>
void apply_anchor(Pass& pass, Task& task, const Anchor& anchor, const Result& resolved) {
    const std::optional<LayoutRect>& relative = resolved.rect;
    if (!relative) {
        if (anchor.relative_to != kUIParent && !pass.node_exists(resolved.handle)) {
            pass.errors.push_back(AnchorError::missing_target(anchor.relative_to));
        }
        return;
    }
    ScreenPoint reference = pass.node_collapsed(resolved.handle)
                                ? ScreenPoint{relative->anchor_x, relative->anchor_y}
                                : anchor_point_position(screen_rect_of(*relative), anchor.relative_point);
    const float px = reference.x + anchor.x * task.s;
    const float py = reference.y - anchor.y * task.s;
    const int index = static_cast<int>(anchor.point);
    switch (index % 3) {
        case 0: task.left = px; break;
        case 1: task.h_centre = px; break;
        default: task.right = px; break;
    }
    switch (index / 3) {
        case 0: task.top = py; break;
        case 1: task.v_centre = py; break;
        default: task.bottom = py; break;
    }
    if (!task.applied) {
        task.applied = true;
        task.anchor_point = {px, py};
        task.target_point = reference;
    }
}

// Position and extent along one axis from its three slots.
std::pair<float, float> axis_extent(const std::optional<float>& near, const std::optional<float>& centre,
                                    const std::optional<float>& far, float size) {
    if (near && far) return {*near, *far - *near};
    if (near) return {*near, size};
    if (far) return {*far - size, size};
    return {centre.value_or(0.0f) - size / 2.0f, size};
}

// The shift that brings the clamp rectangle's far edge inside the screen,
// unless that pushes its near edge off the other side.
float clamp_shift(float near, float far, float screen) {
    float shift = far > screen ? screen - far : 0.0f;
    if (near + shift < 0.0f) shift = -near;
    return shift;
}

template <class Pass, class Task>
std::optional<LayoutRect> finish_anchors(Pass& pass, Task& task) {
    if (!task.applied) return std::nullopt;
    const LayoutNode& node = *task.node;
    const float s = task.s;
    LayoutRect rect;
    std::tie(rect.left, rect.width) = axis_extent(task.left, task.h_centre, task.right, task.w);
    float h = task.h;
    if (node.text != nullptr && !(node.height > 0.0f)) {
        h = measure_text_of(pass.measurer, node, rect.width / std::max(s, 0.000001f)).height * s;
    }
    std::tie(rect.top, rect.height) = axis_extent(task.top, task.v_centre, task.bottom, h);
    rect.width = std::max(rect.width, 0.0f);
    rect.height = std::max(rect.height, 0.0f);
    rect.anchor_x = task.anchor_point.x;
    rect.anchor_y = task.anchor_point.y;
    rect.target_x = task.target_point.x;
    rect.target_y = task.target_point.y;
    rect.scale = s;
    if (node.clamp_insets) {
        const Insets& insets = *node.clamp_insets;
        const float shift_x = clamp_shift(rect.left + insets[0] * s, rect.left + rect.width + insets[1] * s,
                                          pass.screen_width);
        const float shift_y = clamp_shift(rect.top - insets[2] * s, rect.top + rect.height - insets[3] * s,
                                          pass.screen_height);
        rect.left += shift_x;
        rect.anchor_x += shift_x;
        rect.top += shift_y;
        rect.anchor_y += shift_y;
    }
    return rect;
}

// Runs the task until it needs another frame's rectangle or has its own.
// incoming carries the rectangle it asked for last.
template <class Pass, class Task, class Result>
TaskStep advance(Pass& pass, Task& task, const Result* incoming) {
    using Stage = typename Task::Stage;
    const LayoutNode& node = *task.node;
    while (true) {
        switch (task.stage) {
            case Stage::Start:
                if (node.placement != nullptr) {
                    task.stage = Stage::FirstTarget;
                    return {&placement_target(*node.placement), std::nullopt, node.anchors.size()};
                }
                task.stage = Stage::Anchors;
                break;
            case Stage::FirstTarget: {
                const std::optional<LayoutRect> target = incoming->rect;
                incoming = nullptr;
                if (const auto* line = std::get_if<LinePlacement>(&*node.placement)) {
                    if (target) {
                        task.first_target = target;
                        task.stage = Stage::SecondTarget;
                        return {&line->target2, std::nullopt, node.anchors.size() + 1};
                    }
                } else if (target) {
                    return {nullptr, single_target_rect(*node.placement, *target, task.s, task.w, task.h)};
                }
                task.stage = Stage::Anchors;
                break;
            }
            case Stage::SecondTarget: {
                const std::optional<LayoutRect> target = incoming->rect;
                incoming = nullptr;
                if (target) {
                    const auto& line = std::get<LinePlacement>(*node.placement);
                    return {nullptr, line_rect(line, *task.first_target, *target, task.s)};
                }
                task.stage = Stage::Anchors;
                break;
            }
            case Stage::Anchors:
                if (task.awaiting_anchor) {
                    task.awaiting_anchor = false;
                    apply_anchor(pass, task, node.anchors[task.anchor], *incoming);
                    incoming = nullptr;
                    ++task.anchor;
                }
                while (task.anchor < node.anchors.size()) {
                    const Anchor& anchor = node.anchors[task.anchor];
                    if (pass.names_itself(task, task.anchor)) {
                        pass.errors.push_back(AnchorError::cycle(std::string(pass.name_of(task))));
                        ++task.anchor;
                        continue;
                    }
                    task.awaiting_anchor = true;
                    return {&anchor.relative_to, std::nullopt, task.anchor};
                }
                return {nullptr, finish_anchors(pass, task)};
        }
    }
}

// The resolution of one name with the pass's stack of waiting frames. A pass
// supplies begin (an answer that needs no work, or a new task on the stack),
// begin_dependency (the same for a frame the top task depends on), finish
// (memoise a task's answer) and the look-ups apply_anchor and advance make;
// `begin` makes the first step.
template <class Pass, class Begin>
std::optional<LayoutRect> run_resolution(Pass& pass, Begin&& begin) {
    auto& stack = pass.stack;
    stack.clear();
    if (auto immediate = begin()) return immediate->rect;

    typename Pass::Result incoming;
    bool has_incoming = false;
    while (!stack.empty()) {
        TaskStep step = advance(pass, stack.back(), has_incoming ? &incoming : nullptr);
        has_incoming = false;
        if (step.needs == nullptr) {
            incoming = pass.finish(stack.back(), step.answer);
            has_incoming = true;
            stack.pop_back();
            continue;
        }
        // The needed name lives in the node source's data, which stays put
        // while the stack grows.
        if (auto immediate = pass.begin_dependency(*step.needs, step.dependency)) {
            incoming = *immediate;
            has_incoming = true;
        }
    }
    return incoming.rect;
}

// The resolution over a node source, memoised by name for one pass.
struct NamedResolution {
    using Task = ResolveTask<LayoutFrameState*>;
    using Result = Resolved<LayoutFrameState*>;

    LayoutPass& layout;
    std::vector<AnchorError>& errors;
    TextMeasurer* measurer;
    float screen_width;
    float screen_height;
    std::vector<Task> stack;

    explicit NamedResolution(LayoutPass& pass)
        : layout(pass),
          errors(pass.errors),
          measurer(pass.measurer),
          screen_width(pass.screen_width),
          screen_height(pass.screen_height) {}

    bool node_exists(LayoutFrameState* state) { return node_of(layout, *state, state->name) != nullptr; }
    bool names_itself(const Task& task, std::size_t anchor) const {
        return task.node->anchors[anchor].relative_to == task.name;
    }
    std::string_view name_of(const Task& task) const { return task.name; }
    bool node_collapsed(LayoutFrameState* state) {
        const LayoutNode* node = node_of(layout, *state, state->name);
        return node != nullptr && node->collapsed;
    }

    std::optional<Result> begin(std::string_view name) {
        LayoutFrameState& state = layout.frames.at(name);
        if (state.rect_known) return Result{state.rect, &state};
        if (name == kUIParent) {
            state.rect_known = true;
            state.rect = centred({0.0f, 0.0f, screen_width, screen_height}, 1.0f);
            return Result{state.rect, &state};
        }
        if (state.visiting) {
            errors.push_back(AnchorError::cycle(std::string(name)));
            return Result{std::nullopt, &state};
        }
        const LayoutNode* node = node_of(layout, state, name);
        if (node == nullptr) {
            state.rect_known = true;
            return Result{std::nullopt, &state};
        }
        state.visiting = true;
        Task task;
        task.name = state.name;
        task.handle = &state;
        task.node = node;
        task.s = effective_scale(layout, state, *node, name);
        size_task(task, measurer);
        stack.push_back(std::move(task));
        return std::nullopt;
    }

    std::optional<Result> begin_dependency(std::string_view name, std::size_t) { return begin(name); }

    Result finish(Task& task, const std::optional<LayoutRect>& answer) {
        LayoutFrameState& done = *task.handle;
        done.visiting = false;
        done.rect_known = true;
        done.rect = answer;
        return Result{answer, &done};
    }
};

// The resolution over the store by record number, with the memos of the
// store's layout cache. With `keep`, every record a frame's answer reads is
// remembered together with what was read of it, so that a later pass can
// forget exactly the answers a change touches.
struct StoreResolution {
    using Task = ResolveTask<std::uint32_t>;
    using Result = Resolved<std::uint32_t>;
    static constexpr std::uint32_t kNone = FrameLayoutDag::kNoFrame;

    const FrameLayoutDag& store;
    LayoutCache& cache;
    std::vector<AnchorError> errors;
    TextMeasurer* measurer;
    float screen_width;
    float screen_height;
    bool keep;
    std::uint32_t ui_parent;
    std::vector<Task> stack;

    StoreResolution(const FrameLayoutDag& s, LayoutCache& c, TextMeasurer* m, float w, float h, bool k)
        : store(s),
          cache(c),
          measurer(m),
          screen_width(w),
          screen_height(h),
          keep(k),
          ui_parent(s.index_of(kUIParent)) {}

    bool node_exists(std::uint32_t index) const { return index != kNone; }
    bool node_collapsed(std::uint32_t index) const {
        if (index == kNone) return false;
        const LayoutCacheEntry& entry = cache.entry(index);
        if (entry.links_known) return entry.collapsed;
        const FrameRecord& record = store.record_at(index);
        return record.collapses_layout && !record.shown;
    }
    // The links hold the record number of each anchor's target, and a name
    // is the task's own exactly when its number is.
    bool names_itself(const Task& task, std::size_t anchor) const {
        return cache.link(task.links + static_cast<std::uint32_t>(anchor)) == task.handle;
    }
    // Only an error names the frame, so the task leaves its record alone.
    std::string_view name_of(const Task& task) const { return store.record_at(task.handle).name; }

    // The frame `reader` reads record `index`.
    void reads(std::uint32_t index, std::uint32_t reader) {
        if (!keep) return;
        cache.note_read(index, store.record_at(index));
        if (reader != kNone && reader != index) cache.add_dependent(index, reader);
    }

    // The record's number is looked up once, by the cache's links; the
    // walk reads every ancestor it multiplies in.
    float effective_scale(std::uint32_t index, const LayoutNode& own) {
        LayoutCacheEntry& entry = cache.entry(index);
        if (entry.scale_known) return entry.scale;
        float scale = 1.0f;
        std::uint32_t current = index;
        const LayoutNode* node = &own;
        for (int walked = 0; walked < kMaxParentWalk; ++walked) {
            if (current == ui_parent) break;
            if (walked > 0) {
                reads(current, index);
                node = &cache.node_of(current, store);
            }
            if (node->scale > 0.0f) scale *= node->scale;
            if (node->ignore_parent_scale || node->parent == nullptr) break;
            cache.links_of(current, store);
            current = cache.entry(current).parent_link;
            if (current == kNone) break;
        }
        entry.scale_known = true;
        entry.scale = scale;
        return scale;
    }

    // A frame the top task depends on, by the record number its links hold.
    std::optional<Result> begin_dependency(std::string_view name, std::size_t dependency) {
        const Task& asking = stack.back();
        return begin_at(name, cache.link(asking.links + static_cast<std::uint32_t>(dependency)), asking.handle);
    }

    // `index` is the record of the name, read by `reader`.
    std::optional<Result> begin_at(std::string_view name, std::uint32_t index, std::uint32_t reader) {
        if (index != kNone) reads(index, reader);
        // With UIParent in the store, its name and its number agree.
        if (ui_parent != kNone ? index == ui_parent : name == kUIParent) {
            // The screen, whatever UIParent's record says; it need not have one.
            return Result{centred({0.0f, 0.0f, screen_width, screen_height}, 1.0f), index};
        }
        if (index == kNone) return Result{std::nullopt, kNone};
        LayoutCacheEntry& entry = cache.entry(index);
        if (entry.rect_known) return Result{entry.rect, index};
        if (entry.visiting) {
            errors.push_back(AnchorError::cycle(std::string(name)));
            return Result{std::nullopt, index};
        }
        entry.visiting = true;
        // Built in place: a task is a few hundred bytes, and a cold pass
        // makes one for every frame it meets.
        Task& task = stack.emplace_back();
        task.handle = index;
        task.node = &cache.node_of(index, store);
        task.links = cache.links_of(index, store);
        task.s = effective_scale(index, *task.node);
        size_task(task, measurer);
        return std::nullopt;
    }

    Result finish(Task& task, const std::optional<LayoutRect>& answer) {
        LayoutCacheEntry& done = cache.entry(task.handle);
        done.visiting = false;
        done.rect_known = true;
        done.rect = answer;
        return Result{answer, task.handle};
    }
};

}  // namespace

LayoutFrameState& LayoutMemo::at(std::string_view name) {
    const std::size_t hash = NameHash()(name);
    if (!slots_.empty()) {
        for (std::size_t at = hash & (slots_.size() - 1);; at = (at + 1) & (slots_.size() - 1)) {
            const Slot& slot = slots_[at];
            if (slot.state == nullptr) break;
            if (slot.hash == hash && slot.state->name == name) return *slot.state;
        }
    }
    if ((size_ + 1) * 2 > slots_.size()) grow(std::max<std::size_t>(64, slots_.size() * 2));
    std::pmr::polymorphic_allocator<> allocator(arena_);
    char* stored = allocator.allocate_object<char>(name.size() == 0 ? 1 : name.size());
    std::copy(name.begin(), name.end(), stored);
    auto* state = allocator.new_object<LayoutFrameState>();
    state->name = std::string_view(stored, name.size());
    std::size_t at = hash & (slots_.size() - 1);
    while (slots_[at].state != nullptr) at = (at + 1) & (slots_.size() - 1);
    slots_[at] = Slot{hash, state};
    ++size_;
    return *state;
}

LayoutFrameState* LayoutMemo::find(std::string_view name) const {
    if (slots_.empty()) return nullptr;
    const std::size_t hash = NameHash()(name);
    for (std::size_t at = hash & (slots_.size() - 1);; at = (at + 1) & (slots_.size() - 1)) {
        const Slot& slot = slots_[at];
        if (slot.state == nullptr) return nullptr;
        if (slot.hash == hash && slot.state->name == name) return slot.state;
    }
}

void LayoutMemo::reserve(std::size_t count) {
    std::size_t capacity = 64;
    while (capacity < count * 2) capacity *= 2;
    if (capacity > slots_.size()) grow(capacity);
}

void LayoutMemo::grow(std::size_t capacity) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(capacity, Slot{});
    for (const Slot& slot : old) {
        if (slot.state == nullptr) continue;
        std::size_t at = slot.hash & (capacity - 1);
        while (slots_[at].state != nullptr) at = (at + 1) & (capacity - 1);
        slots_[at] = slot;
    }
}

std::string AnchorError::text() const {
    switch (kind) {
        case Kind::AnchorCycleDetected:
            return fmt::format("Circular SetPoint anchor dependency detected involving frame '{}'", frame);
        case Kind::MissingAnchorTarget:
            return fmt::format("Referenced anchor parent frame '{}' does not exist", frame);
    }
    return frame;
}

LayoutNode layout_node_from_record(const FrameRecord& record) {
    static const TextStyle kDefaultStyle;
    LayoutNode node;
    node.anchors = record.anchors;
    node.parent = record.parent ? &*record.parent : nullptr;
    node.width = record.width;
    node.height = record.height;
    node.scale = record.scale;
    node.ignore_parent_scale = record.ignore_parent_scale;
    node.placement = record.placement ? &*record.placement : nullptr;
    node.clamp_insets = record.clamp_insets;
    if (record.frame_type == FrameType::FontString && record.text && !record.text->empty()) {
        node.text = &*record.text;
        node.text_style = record.text_style ? &*record.text_style : &kDefaultStyle;
    }
    node.collapsed = record.collapses_layout && !record.shown;
    return node;
}

LayoutNode layout_node_from_geometry(const FrameGeometry& geometry) {
    LayoutNode node;
    node.anchors = geometry.anchors;
    node.parent = geometry.parent ? &*geometry.parent : nullptr;
    node.width = geometry.width;
    node.height = geometry.height;
    node.scale = geometry.scale;
    node.ignore_parent_scale = geometry.ignore_parent_scale;
    node.placement = geometry.placement ? &*geometry.placement : nullptr;
    node.clamp_insets = geometry.clamp_insets;
    if (geometry.text && !geometry.text->empty()) {
        node.text = &*geometry.text;
        node.text_style = &geometry.text_style;
    }
    node.collapsed = geometry.collapsed;
    return node;
}

std::optional<LayoutNode> StoreNodeSource::layout_node(std::string_view name) {
    const FrameRecord* record = store_.find(name);
    if (record == nullptr) return std::nullopt;
    return layout_node_from_record(*record);
}

LayoutPass new_layout_pass(std::unique_ptr<LayoutNodeSource> source, float screen_width, float screen_height) {
    LayoutPass pass;
    pass.source = std::move(source);
    pass.screen_width = screen_width;
    pass.screen_height = screen_height;
    return pass;
}

LayoutPass new_layout_pass(const FrameLayoutDag& store, float screen_width, float screen_height) {
    return new_layout_pass(std::make_unique<StoreNodeSource>(store), screen_width, screen_height);
}

std::optional<LayoutRect> resolve_frame_rect(LayoutPass& pass, std::string_view name) {
    NamedResolution resolution(pass);
    return run_resolution(resolution, [&] { return resolution.begin(name); });
}

namespace {

// Lays out the records that `each_record` hands to its callback, by number,
// in name order.
template <typename EachRecord>
LayoutResult layout_records(const FrameLayoutDag& store, float screen_width, float screen_height,
                            TextMeasurer* measurer, EachRecord each_record, LayoutResult result = {}) {
    // The estimate without a measurer never changes; a measurer's answers
    // are kept only while it vouches for them.
    const std::optional<std::uint64_t> revision = measurer != nullptr ? measurer->answers_revision()
                                                                      : std::optional<std::uint64_t>(0);
    LayoutCache& cache = store.layout_cache();
    cache.begin_pass(store, screen_width, screen_height, measurer, revision);
    StoreResolution resolution(store, cache, measurer, screen_width, screen_height, revision.has_value());
    // The names come in order, and the entries of the result handed in are
    // taken over in step: those before `next` are this pass's, so an entry
    // whose frame is placed again keeps its node and its name.
    auto& rects = result.rects;
    auto next = rects.begin();
    each_record([&](std::uint32_t index) {
        const std::string& name = store.record_at(index).name;
        const LayoutCacheEntry& entry = cache.entry(index);
        std::optional<LayoutRect> rect =
            entry.rect_known ? entry.rect : run_resolution(resolution, [&] {
                return resolution.begin_at(name, index, StoreResolution::kNone);
            });
        int order = 1;
        while (next != rects.end() && (order = next->first.compare(name)) < 0) next = rects.erase(next);
        if (next != rects.end() && order == 0) {
            if (!rect) {
                next = rects.erase(next);
                return;
            }
            next->second = *rect;
            ++next;
        } else if (rect) {
            rects.emplace_hint(next, name, *rect);
        }
    });
    rects.erase(next, rects.end());
    result.errors = std::move(resolution.errors);
    cache.end_pass(revision.has_value() && result.errors.empty());
    return result;
}

}  // namespace

LayoutResult layout_frames(const FrameLayoutDag& store, float screen_width, float screen_height,
                           TextMeasurer* measurer, const std::set<std::string, std::less<>>& names) {
    return layout_records(store, screen_width, screen_height, measurer, [&](const auto& lay_out) {
        for (const std::string& name : names) {
            const std::uint32_t index = store.index_of(name);
            if (index != FrameLayoutDag::kNoFrame) lay_out(index);
        }
    });
}

LayoutResult layout_frames(const FrameLayoutDag& store, float screen_width, float screen_height,
                           TextMeasurer* measurer, const std::vector<std::uint32_t>& records, LayoutResult recycled) {
    return layout_records(
        store, screen_width, screen_height, measurer,
        [&](const auto& lay_out) {
            for (const std::uint32_t index : records) {
                if (index < store.size()) lay_out(index);
            }
        },
        std::move(recycled));
}

Result<std::vector<std::string>, AnchorError> layout_all_frames(const FrameLayoutDag& store) {
    AnchorGraph graph;
    graph.names.reserve(store.size());
    graph.first_target.reserve(store.size() + 1);
    for (const auto& [name, record] : store.frames()) {
        graph.names.push_back(name);
        for (const Anchor& anchor : record.anchors) graph.targets.push_back(anchor.relative_to);
        graph.first_target.push_back(static_cast<std::uint32_t>(graph.targets.size()));
    }
    auto ordered = order_by_anchors(graph);
    if (!ordered) return unexpected(ordered.error());
    std::vector<std::string> order;
    order.reserve(ordered->size());
    for (const std::uint32_t index : *ordered) order.emplace_back(graph.names[index]);
    return order;
}

std::pair<bool, bool> anchor_stretch_axes(const FrameRecord& record) {
    bool left = false, right = false, top = false, bottom = false;
    for (const Anchor& anchor : record.anchors) {
        const int index = static_cast<int>(anchor.point);
        left |= index % 3 == 0;
        right |= index % 3 == 2;
        top |= index / 3 == 0;
        bottom |= index / 3 == 2;
    }
    return {left && right, top && bottom};
}

}  // namespace skv
