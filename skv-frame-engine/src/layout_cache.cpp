#include "layout_cache.h"

#include "skv/frame_engine/frame_store.h"

namespace skv {

LayoutInputs layout_inputs_of(const FrameRecord& record) {
    LayoutInputs inputs;
    inputs.anchors = record.anchors;
    inputs.parent = record.parent;
    inputs.width = record.width;
    inputs.height = record.height;
    inputs.scale = record.scale;
    inputs.ignore_parent_scale = record.ignore_parent_scale;
    inputs.placement = record.placement;
    inputs.clamp_insets = record.clamp_insets;
    const LayoutNode node = layout_node_from_record(record);
    if (node.text != nullptr) {
        inputs.text = *node.text;
        inputs.text_style = *node.text_style;
    }
    inputs.collapsed = node.collapsed;
    return inputs;
}

// Floats compare by value: a NaN never equals itself, so a record holding
// one always counts as changed, which only costs a resolution.
bool same_layout_inputs(const LayoutInputs& kept, const FrameRecord& record) {
    return kept == layout_inputs_of(record);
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
    if (!same_key) {
        drop_all(store.size(), measurer_revision.has_value());
        return;
    }
    for (const std::uint32_t index : queued_) {
        entries_[index].queued = false;
        if (inputs_[index] && !same_layout_inputs(*inputs_[index], store.record_at(index))) {
            inputs_[index].reset();
            forget(index);
        }
    }
    queued_.clear();
}

void LayoutCache::end_pass(bool keep) { kept_ = keep; }

void LayoutCache::drop_all(std::size_t size, bool keeping) {
    // Reuses the memory of the earlier pass: a pass whose answers are not
    // kept starts from clean entries every time.
    entries_.assign(size, LayoutCacheEntry{});
    inputs_.clear();
    if (keeping) inputs_.resize(size);
    queued_.clear();
}

void LayoutCache::note_changed(std::uint32_t index) {
    // Nothing kept read a record without remembered inputs.
    if (!kept_ || index >= inputs_.size() || !inputs_[index] || entries_[index].queued) return;
    entries_[index].queued = true;
    queued_.push_back(index);
}

void LayoutCache::note_read(std::uint32_t index, const FrameRecord& record) {
    if (!inputs_[index]) inputs_[index] = layout_inputs_of(record);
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
