#pragma once
// How a message reaches the coding agent from the window: the Agent tab's
// send, the hand-over through which other panels pass a prepared request,
// and the written form of a mention.

#include <string>
#include <vector>

#include "skv/app/agent/agent.h"
#include "skv/app/agent/agent_context.h"

namespace skv {

struct App;
class WindowState;

// Starts or continues the agent session with the message. When the agent
// can't take it, the message goes back into the message box, the chat and
// the dev log say why, and the answer is false.
bool send_agent_message(App& app, WindowState& window, const std::string& message,
                        const std::vector<Attachment>& attachments);

// Shows the Agent tab; sends the text at once when the agent is ready and
// idle, else adds it to the message box for the developer to send.
void hand_text_to_agent(App& app, WindowState& window, std::string text);

// "@{kind}:{value}", the value in double quotes when it holds white space.
std::string format_context_mention(const ContextMention& mention);

}  // namespace skv
