#pragma once
// What goes with a message besides its text: the context items the window
// offers by itself (the code view's file or selection, the inspected frame,
// the picked error or crash), and the @-mentions the message names, each
// turned into an attachment or into the reason it couldn't be.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "skv/app/agent/agent.h"
#include "skv/app/agent/agent_context_items.h"

namespace skv {
struct App;
struct EditorState;
struct LayoutResult;
namespace lua {
class World;
}
}  // namespace skv

namespace skv::agent_panel {

struct GatheredAttachments {
    std::vector<Attachment> attachments;
    // "{mention}: {reason}" of each mention that gave none.
    std::vector<std::string> failures;
    // The identities of the items that gave an attachment.
    std::vector<std::string> sent_items;
};
// The App's sources of the context items.
ContextSources context_sources_of(const App& app);

// The items' attachments first, then the mentions' (a mention whose text an
// attachment already carries is dropped).
GatheredAttachments gather_attachments(const App& app, const EditorState& editor, const std::string& selected_frame,
                                       lua::World* world, const LayoutResult* layout, const std::string& message);

}  // namespace skv::agent_panel
