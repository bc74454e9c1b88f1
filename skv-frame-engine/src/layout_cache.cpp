#include "layout_cache.h"

#include <algorithm>

#include "skv/frame_engine/frame_store.h"

namespace skv {

namespace {

// The record's text as layout reads it: only a font string's non-empty text.
bool reads_text(const FrameRecord& record) {
    return record.frame_type == FrameType::FontString && record.text && !record.text->empty();
}

// The style layout measures the text with: the default when it has none.
const TextStyle& text_style_read(const FrameRecord& record) {
    static const TextStyle kDefaultStyle;
    return record.text_style ? *record.text_style : kDefaultStyle;
}

}  // namespace

void assign_layout_inputs(LayoutInputs& kept, const FrameRecord& record) {
    kept.anchors = record.anchors;
    kept.parent = record.parent;
    kept.width = record.width;
    kept.height = record.height;
    kept.scale = record.scale;
    kept.ignore_parent_scale = record.ignore_parent_scale;
    kept.placement = record.placement;
    kept.clamp_insets = record.clamp_insets;
    if (reads_text(record)) {
        kept.text = *record.text;
        kept.text_style = text_style_read(record);
    } else {
        kept.text.reset();
        kept.text_style.reset();
    }
    kept.collapsed = record.collapses_layout && !record.shown;
}

// Floats compare by value: a NaN never equals itself, so a record holding
// one always counts as changed, which only costs a resolution.
bool same_layout_inputs(const LayoutInputs& kept, const FrameRecord& record) {
    if (kept.width != record.width || kept.height != record.height || kept.scale != record.scale ||
        kept.ignore_parent_scale != record.ignore_parent_scale ||
        kept.collapsed != (record.collapses_layout && !record.shown) || kept.parent != record.parent ||
        kept.anchors != record.anchors || kept.placement != record.placement ||
        kept.clamp_insets != record.clamp_insets) {
        return false;
    }
    if (!reads_text(record)) return !kept.text && !kept.text_style;
    return kept.text && *kept.text == *record.text && kept.text_style && *kept.text_style == text_style_read(record);
}

void LayoutCache::begin_pass(const FrameLayoutDag& store, float screen_width, float screen_height,
                             const TextMeasurer* measurer, std::optional<std::uint64_t> measurer_revision) {
    const bool same_key = kept_ && measurer_revision.has_value() && entries_.size() == store.size() &&
                          screen_width_ == screen_width && screen_height_ == screen_height &&
                          measurer_ == measurer && *measurer_revision == measurer_revision_;
    screen_width_ = screen_width;
    screen_height_ = screen_height;
    measurer_ = measurer;
    measurer_revision_ = measurer_revision.value_or(0);
    // The kept inputs and the links outlive the answers: they depend on the
    // records alone, so a pass that starts over after a resize neither
    // copies nor looks up a record it read before.
    for (const std::uint32_t index : queued_) {
        LayoutCacheEntry& entry = entries_[index];
        entry.queued = false;
        if (entry.inputs_kept && !same_layout_inputs(inputs_[index], store.record_at(index))) {
            entry.inputs_kept = false;
            entry.node_kept = false;
            drop_links(entry);
            if (same_key) forget(index);
        }
    }
    queued_.clear();
    if (!same_key) drop_all(store.size(), measurer_revision.has_value());
    if (stale_links_ * 2 > links_.size()) {
        for (LayoutCacheEntry& entry : entries_) entry.links_known = false;
        links_.clear();
        stale_links_ = 0;
    }
}

void LayoutCache::end_pass(bool keep) { kept_ = keep; }

void LayoutCache::drop_all(std::size_t size, bool keeping) {
    // Cleans the answers in place: the lists keep their memory, so a pass
    // that starts over allocates next to nothing.
    entries_.resize(size);
    for (LayoutCacheEntry& entry : entries_) {
        entry.rect_known = false;
        entry.scale_known = false;
        entry.visiting = false;
        entry.rect.reset();
        entry.scale = 1.0f;
        entry.serial = 0;
        entry.dependents.clear();
        entry.compacted_size = 0;
        // Nothing tells a change of a record whose inputs are not kept.
        if (!entry.inputs_kept) drop_links(entry);
    }
    if (keeping && inputs_.size() < size) {
        // The kept nodes point into the inputs, which may move.
        inputs_.resize(size);
        for (LayoutCacheEntry& entry : entries_) entry.node_kept = false;
    }
    if (nodes_.size() < size) nodes_.resize(size);
}

void LayoutCache::drop_links(LayoutCacheEntry& entry) {
    if (!entry.links_known) return;
    entry.links_known = false;
    stale_links_ += entry.links_count;
}

void LayoutCache::note_changed(std::uint32_t index) {
    // Nothing kept read a record without remembered inputs.
    if (index >= entries_.size() || !entries_[index].inputs_kept || entries_[index].queued) return;
    entries_[index].queued = true;
    queued_.push_back(index);
}

void LayoutCache::note_read(std::uint32_t index, const FrameRecord& record) {
    LayoutCacheEntry& entry = entries_[index];
    if (entry.inputs_kept) return;
    assign_layout_inputs(inputs_[index], record);
    entry.inputs_kept = true;
}

std::uint32_t LayoutCache::links_of(std::uint32_t index, const FrameLayoutDag& store) {
    LayoutCacheEntry& entry = entries_[index];
    // A name the store lacked may have been added since.
    if (entry.links_known && (!entry.links_missing || entry.links_store_size == store.size())) {
        return entry.links_at;
    }
    drop_links(entry);
    const FrameRecord& record = store.record_at(index);
    const std::size_t at = links_.size();
    for (const Anchor& anchor : record.anchors) links_.push_back(store.index_of(anchor.relative_to));
    if (record.placement) {
        std::visit([&](const auto& placement) { links_.push_back(store.index_of(placement.target)); },
                   *record.placement);
        if (const auto* line = std::get_if<LinePlacement>(&*record.placement)) {
            links_.push_back(store.index_of(line->target2));
        }
    }
    entry.parent_link = record.parent ? store.index_of(*record.parent) : FrameLayoutDag::kNoFrame;
    entry.links_at = static_cast<std::uint32_t>(at);
    entry.links_count = static_cast<std::uint32_t>(links_.size() - at);
    entry.links_missing = std::find(links_.begin() + static_cast<std::ptrdiff_t>(at), links_.end(),
                                    FrameLayoutDag::kNoFrame) != links_.end() ||
                          (record.parent && entry.parent_link == FrameLayoutDag::kNoFrame);
    entry.links_store_size = static_cast<std::uint32_t>(store.size());
    entry.collapsed = record.collapses_layout && !record.shown;
    entry.links_known = true;
    return entry.links_at;
}

const LayoutNode& LayoutCache::node_of(std::uint32_t index, const FrameLayoutDag& store) {
    LayoutCacheEntry& entry = entries_[index];
    LayoutNode& node = nodes_[index];
    if (entry.node_kept) return node;
    if (!entry.inputs_kept) {
        node = layout_node_from_record(store.record_at(index));
        return node;
    }
    const LayoutInputs& inputs = inputs_[index];
    node = LayoutNode{};
    node.anchors = inputs.anchors;
    node.parent = inputs.parent ? &*inputs.parent : nullptr;
    node.width = inputs.width;
    node.height = inputs.height;
    node.scale = inputs.scale;
    node.ignore_parent_scale = inputs.ignore_parent_scale;
    node.placement = inputs.placement ? &*inputs.placement : nullptr;
    node.clamp_insets = inputs.clamp_insets;
    if (inputs.text) {
        node.text = &*inputs.text;
        node.text_style = &*inputs.text_style;
    }
    node.collapsed = inputs.collapsed;
    entry.node_kept = true;
    return node;
}

void LayoutCache::add_dependent(std::uint32_t index, std::uint32_t frame) {
    LayoutCacheEntry& entry = entries_[index];
    const std::uint32_t serial = entries_[frame].serial;
    if (!entry.dependents.empty()) {
        const LayoutCacheEntry::Dependent& last = entry.dependents.back();
        if (last.frame == frame && last.serial == serial) return;
    }
    entry.dependents.push_back({frame, serial});
    // A frame resolved again registers again; drop the registrations of
    // answers since forgotten whenever the list has doubled.
    if (entry.dependents.size() >= 16 && entry.dependents.size() >= 2 * std::size_t{entry.compacted_size}) {
        std::erase_if(entry.dependents, [this](const LayoutCacheEntry::Dependent& d) {
            return entries_[d.frame].serial != d.serial;
        });
        entry.compacted_size = static_cast<std::uint32_t>(entry.dependents.size());
    }
}

void LayoutCache::forget(std::uint32_t index) {
    work_.clear();
    work_.push_back(index);
    while (!work_.empty()) {
        LayoutCacheEntry& entry = entries_[work_.back()];
        work_.pop_back();
        entry.rect_known = false;
        entry.rect.reset();
        entry.scale_known = false;
        ++entry.serial;
        std::vector<LayoutCacheEntry::Dependent> dependents = std::move(entry.dependents);
        entry.dependents.clear();
        entry.compacted_size = 0;
        for (const LayoutCacheEntry::Dependent& d : dependents) {
            // A stale registration, or a frame already forgotten in this walk.
            if (entries_[d.frame].serial != d.serial) continue;
            ++entries_[d.frame].serial;
            work_.push_back(d.frame);
        }
    }
}

}  // namespace skv
