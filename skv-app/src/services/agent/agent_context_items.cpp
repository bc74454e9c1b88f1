/*
 * Works out what the user has at hand (the open file or its selection, the inspected frame, a
 * pinned item) and turns a chosen item into text for a message. collect_context_items makes light
 * items that hold a kind, a name and perhaps a line range. context_item_attachment looks the
 * content up only when asked, so it reflects the current state and gives nothing when the source
 * is gone. The identity string links an item to the agent's used set, which hides used items until
 * pin_context_item takes them out again.
 */
#include "skv/app/agent/agent_context_items.h"

#include <algorithm>

#include "skv/app/agent/agent.h"
#include "skv/app/agent/agent_context.h"
#include "skv/app/common/texture_ref.h"
#include "skv/app/devlog/error_rows.h"
#include "skv/app/editor/editor_state.h"
#include "skv/core/unicode_text.h"
#include "skv/frame_engine/anchor_layout.h"
#include "skv/frame_engine/frame_store.h"
#include "skv/lua/world/world.h"

namespace skv::agent_panel {

namespace {

constexpr std::string_view kItemFence = "```";

// The byte offset of a character index, or the text's size past its end.
std::size_t item_byte_offset(std::string_view text, std::size_t chars) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < chars && at < text.size(); ++i) at = unicode::next_char_offset(text, at);
    return std::min(at, text.size());
}

// The selection of the current tab, as byte offsets, when it has one.
std::optional<std::pair<std::size_t, std::size_t>> current_selection_bytes(const EditorState& editor,
                                                                          const EditorTab& tab) {
    // The selection carries the path of its tab, so one made in another tab is ignored here.
    if (!editor.selection || editor.selection->path != tab.path) return std::nullopt;
    // A selection may run backwards, so its two character indexes are put in order first.
    const std::size_t start = std::min(editor.selection->start, editor.selection->end);
    const std::size_t end = std::max(editor.selection->start, editor.selection->end);
    if (start == end) return std::nullopt;
    const std::size_t from = item_byte_offset(tab.text, start);
    const std::size_t to = item_byte_offset(tab.text, end);
    // Both offsets stop at the end of the text, so a selection that lies wholly past the end comes
    // out empty and is refused.
    if (from >= to) return std::nullopt;
    return std::make_pair(from, to);
}

// An empty language leaves a plain fence. The length limit applies to the body alone, with the
// head and fences on top.
std::string fenced_item_text(std::string_view head, std::string_view language, std::string_view body) {
    return std::string(head) + ":\n" + std::string(kItemFence) + std::string(language) + "\n" +
           truncate_chars_with_note(body, kAttachmentChars) + "\n" + std::string(kItemFence);
}

std::optional<std::string> file_item_text(const EditorState& editor, const ContextItem& item) {
    // The item holds the tab's title, so the tab is looked up by title, and a closed tab gives
    // nullopt.
    const auto tab = std::find_if(editor.tabs.begin(), editor.tabs.end(),
                                  [&](const EditorTab& open) { return open.title == item.text; });
    if (tab == editor.tabs.end()) return std::nullopt;
    const std::string unsaved = tab_is_unsaved(*tab) ? ", with the user's unsaved changes" : "";
    const std::string language(code_fence_language(item.text).value_or(""));
    // The item brings only line numbers, and the text is read from the editor's current selection.
    // If nothing is selected any more, the whole file is sent with the cursor line instead.
    if (item.lines) {
        if (const std::optional<std::string> selected = editor_selection_text(editor)) {
            const auto [first, last] = *item.lines;
            const std::string lines = first == last ? "line " + std::to_string(first)
                                                    : "lines " + std::to_string(first) + "-" + std::to_string(last);
            return fenced_item_text("The user selected " + lines + " of " + item.text + " in SKV's code view" + unsaved,
                                    language, *selected);
        }
    }
    return fenced_item_text("The user has " + item.text + " open in SKV's code view" + unsaved +
                                ", with the cursor on line " + std::to_string(editor.cursor_line),
                            language, tab->text);
}

std::optional<std::string> error_item_text(const ErrorRows& errors, const ContextItem& item) {
    // The item's text is the key of the row, and a row that is no longer listed gives nullopt.
    const ErrorRow* error = find_error_row(errors, item.text);
    if (error == nullptr) return std::nullopt;
    const std::string times =
        error->occurrences >= 2 ? " (it happened " + std::to_string(error->occurrences) + " times)" : "";
    return "This script error from SKV's dev log" + times + ":\n" + std::string(kItemFence) + "\n" +
           truncate_chars_with_note(error->text, kAttachmentChars) + "\n" + std::string(kItemFence);
}

}  // namespace

std::string context_item_identity(const ContextItem& item) {
    std::string identity = std::to_string(static_cast<int>(item.kind)) + ":" + item.text;
    if (item.lines) identity += ":" + std::to_string(item.lines->first) + "-" + std::to_string(item.lines->second);
    return identity;
}

std::string context_item_label(const ContextItem& item) {
    switch (item.kind) {
    case ContextItem::Kind::File:
        if (!item.lines) return item.text;
        if (item.lines->first == item.lines->second) return item.text + ":" + std::to_string(item.lines->first);
        return item.text + ":" + std::to_string(item.lines->first) + "-" + std::to_string(item.lines->second);
    case ContextItem::Kind::Frame:
    case ContextItem::Kind::Error: return item.text;
    case ContextItem::Kind::Crash: return "Captured crash";
    }
    return item.text;
}

// Turns character indexes into line numbers that start at 1 and include both ends.
std::pair<std::uint64_t, std::uint64_t> selection_lines(std::string_view text, std::size_t start, std::size_t end) {
    const std::size_t from = item_byte_offset(text, start);
    const std::size_t to = std::max(from, item_byte_offset(text, end));
    const auto breaks = [&](std::size_t upto) {
        return static_cast<std::uint64_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(upto), '\n'));
    };
    const std::uint64_t first = 1 + breaks(from);
    const bool ends_on_break = to > 0 && text[to - 1] == '\n';
    const std::uint64_t last = breaks(to) + (ends_on_break ? 0 : 1);
    // An empty range right after a break would give a last line below the first. At offset 2 of
    // "a\nb", first is 2 and last is 1, so last is raised to 2.
    return {first, std::max(first, last)};
}

// Gives nullopt when no tab is open, when the selection belongs to another tab, or when it is
// empty.
std::optional<std::string> editor_selection_text(const EditorState& editor) {
    const EditorTab* tab = current_editor_tab(editor);
    if (tab == nullptr) return std::nullopt;
    const auto bytes = current_selection_bytes(editor, *tab);
    if (!bytes) return std::nullopt;
    return tab->text.substr(bytes->first, bytes->second - bytes->first);
}

// Items come in a fixed order: file, frame, pinned item. Without an agent there is nothing pinned
// and nothing is filtered out.
std::vector<ContextItem> collect_context_items(const ContextSources& sources, const EditorState& editor,
                                               std::string_view inspected_frame) {
    std::vector<ContextItem> items;
    if (const EditorTab* tab = current_editor_tab(editor)) {
        ContextItem file{ContextItem::Kind::File, tab->title, std::nullopt};
        if (current_selection_bytes(editor, *tab))
            file.lines = selection_lines(tab->text, editor.selection->start, editor.selection->end);
        items.push_back(std::move(file));
    }
    // The inspected name can outlive its frame, so the frame is offered only while the inspector
    // is open and the store still finds it.
    if (sources.inspector_open && sources.frames.find(inspected_frame) != nullptr)
        items.push_back(ContextItem{ContextItem::Kind::Frame, std::string(inspected_frame), std::nullopt});
    if (sources.agent && sources.agent->pinned_context_item) items.push_back(*sources.agent->pinned_context_item);
    if (sources.agent) {
        const std::set<std::string>& used = sources.agent->used_context_items;
        // This runs after the items are gathered, so it covers the pinned one too. That is why
        // pin_context_item clears the used mark.
        std::erase_if(items, [&](const ContextItem& item) { return used.contains(context_item_identity(item)); });
    }
    return items;
}

// The layout is optional. With no layout, or no rectangle for this name, the frame is still
// described but reads as not on screen.
std::optional<std::pair<std::string, std::string>> frame_for_message(const FrameLayoutDag& frames,
                                                                     const LayoutResult* layout,
                                                                     std::string_view name) {
    const FrameRecord* record = frames.find(name);
    if (record == nullptr) return std::nullopt;
    std::optional<ScreenRect> solved;
    if (layout != nullptr) {
        if (auto found = layout->rects.find(name); found != layout->rects.end())
            solved = ScreenRect{found->second.left, found->second.top, found->second.width, found->second.height};
    }
    std::optional<std::string> texture;
    if (record->texture) texture = describe_texture_ref(*record->texture);
    std::vector<std::string> children;
    for (const FrameRecord* child : frame_children(frames, name)) children.push_back(child->name);
    return std::make_pair(std::string(name),
                          std::string(unicode::trim_end(describe_frame_for_agent(*record, solved, texture, children))));
}

std::optional<Attachment> context_item_attachment(const ContextSources& sources, const EditorState& editor,
                                                  const lua::CapturedCrash* crash, const LayoutResult* layout,
                                                  const ContextItem& item) {
    // Stays empty when the source of the item can't be found, and then no attachment is made.
    std::optional<std::string> text;
    switch (item.kind) {
    case ContextItem::Kind::File: text = file_item_text(editor, item); break;
    case ContextItem::Kind::Error: text = error_item_text(sources.errors, item); break;
    case ContextItem::Kind::Crash:
        if (crash != nullptr)
            text = "This crash SKV captured, with its stack and each frame's locals:\n" +
                   format_crash_locals(crash->error_message, crash->frames);
        break;
    case ContextItem::Kind::Frame:
        if (auto frame = frame_for_message(sources.frames, layout, item.text)) text = std::move(frame->second);
        break;
    }
    if (!text) return std::nullopt;
    return Attachment{context_item_label(item), std::move(*text)};
}

// The world hands out a crash record even when it holds nothing, so a message or at least one
// frame is what marks a real crash. The pointer is borrowed from the world and must not be kept
// beyond it.
const lua::CapturedCrash* held_captured_crash(lua::World* world) {
    if (world == nullptr) return nullptr;
    const lua::CapturedCrash& crash = world->last_crash();
    return crash.error_message || !crash.frames.empty() ? &crash : nullptr;
}

void pin_context_item(AgentState* agent, ContextItem item) {
    if (agent == nullptr) return;
    // Removing the used mark lets an item that was already used show up again. The identity has to
    // be read before the item is moved below. Only one item is pinned at a time, so a new pin
    // replaces the last.
    agent->used_context_items.erase(context_item_identity(item));
    agent->pinned_context_item = std::move(item);
}

}  // namespace skv::agent_panel
