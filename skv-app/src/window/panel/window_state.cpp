/*
 * Links the window's state with one App by a pointer each way, and makes the changes to the
 * message box and the inspected frame that must set several things together.
 */
#include "panel/window_state.h"

#include "skv/app/agent/agent.h"
#include "skv/app/model/app.h"
#include "skv/core/unicode_text.h"

namespace skv {

WindowState::~WindowState() {
    // The App may point at another window by now, so only a link that still leads here is cleared.
    if (app_ != nullptr && app_->window == this) app_->window = nullptr;
    tool_listener.reset();
}

void WindowState::attach(App& app) {
    if (app_ != nullptr && app_->window == this) app_->window = nullptr;
    app_ = &app;
    app.window = this;
}

void AgentMessageBox::add(std::string more) {
    const std::string_view kept = unicode::trim_end(text);
    // `kept` looks into `text`, so the joined string is built whole before it replaces `text`.
    text = kept.empty() ? std::move(more) : std::string(kept) + "\n\n" + more;
    focus_requested = true;
}

void AgentMessageBox::replace(std::string with) {
    text = std::move(with);
    focus_requested = true;
}

void select_frame(App& app, WindowState& window, const std::string& name) {
    if (std::as_const(app.frames).find(name) == nullptr) return;
    window.selected_frame = name;
    app.prefs.inspector_open = true;
    // Selecting the frame again offers it to the agent again.
    if (app.agent) {
        using agent_panel::ContextItem;
        app.agent->used_context_items.erase(
            agent_panel::context_item_identity(ContextItem{ContextItem::Kind::Frame, name, std::nullopt}));
    }
    app.events.record(FrameSelected{name});
    push_dev_log(app, DevLogCategory{DevLogCategory::Engine{}}, "Selected frame '" + name + "' in Frame Inspector.");
}

}  // namespace skv
