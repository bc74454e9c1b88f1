#pragma once
// What goes with the next message to the coding agent without being typed:
// the code view's file or selection, the inspected frame, and the error or
// crash the developer picked in the Errors tab. Each is an item with an
// identity (so that one sent or left out isn't offered again) and a label
// for its chip, and turns into an attachment when the message is sent.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace skv {

struct AgentState;
struct Attachment;
struct EditorState;
struct ErrorRows;
class FrameLayoutDag;
struct LayoutResult;
namespace lua {
struct CapturedCrash;
class World;
}  // namespace lua

namespace agent_panel {

struct ContextItem {
    enum class Kind { File, Frame, Error, Crash };
    Kind kind = Kind::Frame;
    // The file's relative path, the frame's name or the error's first line.
    std::string text;
    // The first and last selected lines of a file, 1-based.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> lines;
    bool operator==(const ContextItem&) const = default;
};

// What the items are read from: the dev log's errors, the frame store, the
// agent panel's state (none while the panel has none) and whether the
// inspector is open.
struct ContextSources {
    const ErrorRows& errors;
    const FrameLayoutDag& frames;
    const AgentState* agent = nullptr;
    bool inspector_open = false;
};

// Differs whenever a field differs.
std::string context_item_identity(const ContextItem& item);
std::string context_item_label(const ContextItem& item);

// The first and last line of the characters from `start` up to `end`
// (character indices, `end` exclusive): a selection that ends just after a
// line break ends on the line that the break closes.
std::pair<std::uint64_t, std::uint64_t> selection_lines(std::string_view text, std::size_t start, std::size_t end);

// The selected text of the code view's current file, when it has one.
std::optional<std::string> editor_selection_text(const EditorState& editor);

// The items for the next message: the code view's current file, the
// inspected frame, the pinned item; less those in the agent state's
// `used_context_items`.
std::vector<ContextItem> collect_context_items(const ContextSources& sources, const EditorState& editor,
                                               std::string_view inspected_frame);

// The frame's name and its description for the agent; none when the frame
// store has no frame of exactly that name.
std::optional<std::pair<std::string, std::string>> frame_for_message(const FrameLayoutDag& frames,
                                                                     const LayoutResult* layout, std::string_view name);

// The attachment an item gives now; none when its source is gone (the file
// closed, the error left the dev log, no crash is held, no such frame).
// `crash` is the world's captured crash, or null.
std::optional<Attachment> context_item_attachment(const ContextSources& sources, const EditorState& editor,
                                                  const lua::CapturedCrash* crash, const LayoutResult* layout,
                                                  const ContextItem& item);

// The world's captured crash, or null when it holds none or there is no
// world.
const lua::CapturedCrash* held_captured_crash(lua::World* world);

// Offers the error or the crash with the next message, even when it was
// sent or left out before; nothing without the agent panel's state.
void pin_context_item(AgentState* agent, ContextItem item);

}  // namespace agent_panel
}  // namespace skv
