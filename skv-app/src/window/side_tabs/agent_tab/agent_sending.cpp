#include "side_tabs/agent_tab/agent_sending.h"

#include <system_error>

#include "agent_requests/agent_requests.h"
#include "panel/window_state.h"
#include "platform/installer_process.h"
#include "skv/app/model/app.h"
#include "skv/core/unicode_text.h"
#include "skv/core/utf8_path.h"

namespace skv {

namespace fs = std::filesystem;

namespace {

// The workspace when it is a folder that exists. Otherwise nothing: the
// runtime then refuses to start, rather than run the agent in the data
// folder beside the user's keys, settings and chats.
std::string session_workspace(const App& app) {
    const std::string_view trimmed = unicode::trim(app.workspace_path);
    if (trimmed.empty()) return std::string();
    std::error_code ec;
    return fs::is_directory(path_from_utf8(trimmed), ec) ? std::string(trimmed) : std::string();
}

std::string tools_program() {
    const fs::path program = platform::running_program_path();
    return program.empty() ? std::string("skv-app.exe") : utf8_of_path(program);
}

}  // namespace

bool send_agent_message(App& app, WindowState& window, const std::string& message,
                        const std::vector<Attachment>& attachments) {
    AgentState& agent = *app.agent;
    // The window's tools reach the agent through the listener, which opens
    // with the first session; without it the agent still chats.
    if (!agent.listener) {
        if (auto opened = open_tool_listener(app, window); !opened) {
            push_dev_log(app, kEngineLine, "The agent won't reach SKV's tools: " + opened.error());
        }
    }
    const ToolListenerAddress listener = agent.listener.value_or(ToolListenerAddress{});
    auto sent = start_agent_session(agent, message, attachments, session_workspace(app), tools_program(), listener);
    if (sent) return true;
    window.agent_message_box.text = message;
    agent.transcript.push_back(TranscriptEntry::notice("Couldn't send: " + sent.error()));
    push_dev_log(app, kEngineLine, "Couldn't start " + agent_name(agent) + ": " + sent.error());
    return false;
}

void hand_text_to_agent(App& app, WindowState& window, std::string text) {
    app.prefs.activity = SidePanelTab::Agent;
    app.prefs.side_panel_open = true;
    AgentState& agent = *app.agent;
    if (coding_agent_ready(agent) && !agent.turn_running) {
        send_agent_message(app, window, text, {});
        return;
    }
    window.agent_message_box.add(std::move(text));
}

std::string format_context_mention(const ContextMention& mention) {
    std::string_view kind = "file";
    if (mention.kind == MentionKind::Frame) kind = "frame";
    if (mention.kind == MentionKind::Sv) kind = "sv";
    bool blank = false;
    for (std::size_t at = 0; at < mention.value.size();) {
        const auto [length, c] = unicode::next_utf8(mention.value, at);
        if (c && unicode::is_white_space(*c)) blank = true;
        at += length;
    }
    const std::string value = blank ? "\"" + mention.value + "\"" : mention.value;
    return "@" + std::string(kind) + ":" + value;
}

}  // namespace skv
