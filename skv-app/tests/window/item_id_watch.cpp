/*
 * Records the ids, rectangles and labels of the toolkit's items while an ItemIdWatch lives, and
 * reports ids used twice in one frame. The two wrapped toolkit functions at the end feed it: GetID
 * supplies the label behind an id, ItemAdd the item's rectangle. All of it meets in one static
 * record, which the watch resets when it begins and ends and reads for its queries. Outside a
 * watch the wrappers only pass calls through.
 */
#include "item_id_watch.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace skv::test {

namespace {

struct ItemIdRecord {
    bool watching = false;
    // No frame has the number -1, so the first item noted starts from cleared maps.
    int frame = -1;
    // Top left corner of the first item with each id in the current frame.
    std::unordered_map<ImGuiID, ImVec2> seen;
    std::unordered_map<ImGuiID, ImRect> rects;
    std::unordered_map<ImGuiID, std::string> labels;
    std::vector<ItemIdConflict> conflicts;
};

// The wrappers are free functions with no watch at hand, so they and the watch share this one
// record, created on first use.
ItemIdRecord& item_id_record() {
    static ItemIdRecord record;
    return record;
}

}  // namespace

void note_item_for_watch(const ImRect& bb, ImGuiID id) {
    ItemIdRecord& record = item_id_record();
    ImGuiContext* context = ImGui::GetCurrentContext();
    // Id 0 is every item that takes no input (text, separators).
    if (!record.watching || id == 0 || context == nullptr) return;
    // Clearing waits for the first item of a new frame, so a finished frame stays readable between
    // frames. Conflicts are kept, since they gather over the whole watch.
    if (context->FrameCount != record.frame) {
        record.frame = context->FrameCount;
        record.seen.clear();
        record.rects.clear();
        record.labels.clear();
    }
    // emplace leaves an existing entry alone, so a repeated id keeps the rectangle of its first
    // item.
    record.rects.emplace(id, bb);
    const auto [at, fresh] = record.seen.emplace(id, bb.Min);
    if (fresh) return;
    // A clash usually recurs every frame; one entry per id is enough until take_conflicts empties
    // the list.
    const bool known = std::any_of(record.conflicts.begin(), record.conflicts.end(),
                                   [id](const ItemIdConflict& conflict) { return conflict.id == id; });
    if (known) return;
    const ImGuiWindow* window = context->CurrentWindow;
    const auto label = record.labels.find(id);
    record.conflicts.push_back({window != nullptr ? window->Name : "", id,
                                label != record.labels.end() ? label->second : std::string(), at->second, bb.Min});
}

void note_label_for_watch(ImGuiID id, const char* label, const char* label_end) {
    ItemIdRecord& record = item_id_record();
    if (!record.watching || label == nullptr) return;
    // With no end given the label runs to its terminating zero. A later label for the same id
    // replaces the earlier one.
    record.labels[id] = label_end != nullptr ? std::string(label, label_end) : std::string(label);
}

ItemIdWatch::ItemIdWatch() {
    ItemIdRecord& record = item_id_record();
    record = ItemIdRecord{};
    record.watching = true;
}

ItemIdWatch::~ItemIdWatch() { item_id_record() = ItemIdRecord{}; }

// Leaves an empty list behind while watching goes on, so an id that still clashes is reported
// again.
std::vector<ItemIdConflict> ItemIdWatch::take_conflicts() { return std::exchange(item_id_record().conflicts, {}); }

std::optional<ImVec2> ItemIdWatch::centre_of(std::string_view label) const {
    if (const std::optional<ImRect> rect = rect_of(label)) return rect->GetCenter();
    return std::nullopt;
}

std::optional<ImRect> ItemIdWatch::rect_of(std::string_view label) const {
    const ItemIdRecord& record = item_id_record();
    // Several ids can carry one label, and the map has no fixed order, so any of them may be
    // returned; rects_of gives them all. Labels whose id registered no item are passed over.
    for (const auto& [id, text] : record.labels) {
        if (text != label) continue;
        if (const auto rect = record.rects.find(id); rect != record.rects.end()) return rect->second;
    }
    return std::nullopt;
}

std::vector<ImRect> ItemIdWatch::rects_of(std::string_view label) const {
    const ItemIdRecord& record = item_id_record();
    std::vector<ImRect> found;
    for (const auto& [id, text] : record.labels) {
        if (text != label) continue;
        if (const auto rect = record.rects.find(id); rect != record.rects.end()) found.push_back(rect->second);
    }
    // Gives the hash map's arbitrary order a fixed one: corners (40,10), (10,50), (10,20) come out
    // as (10,20), (10,50), (40,10).
    std::sort(found.begin(), found.end(), [](const ImRect& a, const ImRect& b) {
        return a.Min.x != b.Min.x ? a.Min.x < b.Min.x : a.Min.y < b.Min.y;
    });
    return found;
}

}  // namespace skv::test

// The linker's --wrap for ImGui::ItemAdd (see the window tests' CMake): the
// toolkit's own widgets and ours reach the real one through here.
extern "C" bool __real__ZN5ImGui7ItemAddERK6ImRectjPS1_i(const ImRect& bb, ImGuiID id, const ImRect* nav_bb,
                                                         ImGuiItemFlags extra_flags);
// The name holds the toolkit function's mangled signature, so it must change together with that
// signature or the linker will no longer redirect the calls.
extern "C" bool __wrap__ZN5ImGui7ItemAddERK6ImRectjPS1_i(const ImRect& bb, ImGuiID id, const ImRect* nav_bb,
                                                         ImGuiItemFlags extra_flags) {
    skv::test::note_item_for_watch(bb, id);
    return __real__ZN5ImGui7ItemAddERK6ImRectjPS1_i(bb, id, nav_bb, extra_flags);
}

// And for ImGuiWindow::GetID(const char*, const char*), which widgets call
// with their labels; `this` comes first, as the member function has it.
extern "C" ImGuiID __real__ZN11ImGuiWindow5GetIDEPKcS1_(ImGuiWindow* window, const char* label, const char* label_end);
extern "C" ImGuiID __wrap__ZN11ImGuiWindow5GetIDEPKcS1_(ImGuiWindow* window, const char* label, const char* label_end) {
    // The real call comes first because the id to note is its result.
    const ImGuiID id = __real__ZN11ImGuiWindow5GetIDEPKcS1_(window, label, label_end);
    skv::test::note_label_for_watch(id, label, label_end);
    return id;
}
