#pragma once
// What goes with a message besides its text: the context items the window
// offers by itself (the inspected frame), shown as chips until sent or left
// out, and the @-mentions the message names, each turned into an attachment
// or into the reason it couldn't be.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "skv/app/agent/agent.h"

namespace skv {
struct App;
struct LayoutResult;
namespace lua {
class World;
}
}  // namespace skv

namespace skv::agent_panel {

struct ContextItem {
    enum class Kind { File, Frame, Error, Crash };
    Kind kind = Kind::Frame;
    // The file's relative path, the frame's name or the error's text.
    std::string text;
    // The first and last selected lines of a file.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> lines;
    bool operator==(const ContextItem&) const = default;
};

// Differs whenever a field differs.
std::string context_item_identity(const ContextItem& item);
std::string context_item_label(const ContextItem& item);

// The items for the next message, less those sent or left out already.
std::vector<ContextItem> collect_context_items(const App& app, const std::string& selected_frame,
                                               const std::set<std::string>& used);

// The frame's name and its description for the agent; none when the frame
// store has no frame of exactly that name.
std::optional<std::pair<std::string, std::string>> frame_for_message(const App& app, const LayoutResult* layout,
                                                                     std::string_view name);

struct GatheredAttachments {
    std::vector<Attachment> attachments;
    // "{mention}: {reason}" of each mention that gave none.
    std::vector<std::string> failures;
    // The identities of the items that gave an attachment.
    std::vector<std::string> sent_items;
};
GatheredAttachments gather_attachments(const App& app, const std::string& selected_frame, lua::World* world,
                                       const LayoutResult* layout, const std::string& message,
                                       const std::set<std::string>& used);

}  // namespace skv::agent_panel
