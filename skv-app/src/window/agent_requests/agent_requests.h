#pragma once
// The UI-thread side of the window's tool listener. Once per frame the
// frame loop takes the lines the listener's connections sent, passes each
// through the Agent panel's permission gate, queues them, and answers them
// one after another with the tool server's request handler against the
// App. A reload or a test run is spread over the frames that step its
// load, with progress notifications, and can be cancelled; screenshot calls
// wait for the picture of a drawn frame. Every answer goes back to the
// connection its request came from.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "skv/app/agent/agent.h"
#include "skv/app/agent_tools/mcp_progress.h"
#include "skv/app/agent_tools/mcp_protocol.h"
#include "skv/app/report/png_encoder.h"
#include "skv/app/tool_listener/mcp_listener.h"
#include "skv/core/json_value.h"
#include "skv/core/result.h"

struct ImGuiContext;

namespace skv {

struct App;
class WindowState;

// A screenshot call set aside until the window gives a picture.
struct PendingScreenshotCall {
    std::uint64_t connection = 0;
    JsonValue id;
};

// A reload or a test run answered once the load it started has finished.
struct PendingToolCall {
    enum class Tool { RunTests, Reload };
    std::uint64_t connection = 0;
    JsonValue id;
    Tool tool = Tool::Reload;
    std::optional<std::string> filter;
    ProgressState progress;
    // The dev-log row from which the answer reports.
    std::uint64_t mark = 0;
    bool cancelled = false;
};

// Everything the window keeps for agents' requests between frames. A
// closed connection takes its queued requests and permission cards with it;
// a call already running finishes (its answer then goes nowhere). One whose
// input ended is served on and ended once it has every answer.
struct ToolListenerState {
    std::unique_ptr<McpListener> listener;
    std::unique_ptr<AgentGuide> guide;
    std::deque<McpRequest> tool_requests;
    std::optional<PendingToolCall> pending_tool_call;
    std::vector<PendingScreenshotCall> pending_screenshot_calls;
    // The connections whose agent has sent all it will; each is ended once
    // nothing it asked for waits.
    std::vector<std::uint64_t> input_ended;
    bool screenshot_in_flight = false;
    // Seconds on the toolkit's input clock.
    double screenshot_requested_at = 0.0;
    // Where the next listener numbers its connections from: ids are never
    // given twice, whichever listener gave them.
    std::uint64_t next_connection_id = 1;
    // The workspace path that the agent state's `tools_workspace` was made
    // from; none before the first frame.
    std::optional<std::string> tools_workspace_path;
};

// Opens the tool listener unless the running session has one; its address
// is the agent state's too, for the sessions that start agents against it.
// A listener whose session has ended is closed first: the next session gets
// a port and a token of its own.
Result<ToolListenerAddress, std::string> open_tool_listener(App& app, WindowState& window);
// Opens the listener for an agent of the user's own and keeps it open past
// the Agent panel's sessions; the Agent panel's agent shares it.
Result<ToolListenerAddress, std::string> keep_tool_listener_open(App& app, WindowState& window);
// Ends the listener: every connection is shut down both ways, and lines
// still unread, queued requests and permission cards go with it. The calls
// waiting for a load or a picture finish; their answers find no connection.
void close_tool_listener(App& app, WindowState& window);

// What one frame of the request service asks of the window.
struct AgentRequestsFrame {
    bool repaint_now = false;
    std::optional<double> repaint_after;
};

// What the frame loop knows of the screen for the screenshot calls.
struct AgentScreenView {
    // The toolkit of this frame; none serves no pictures.
    ImGuiContext* toolkit = nullptr;
    // The part of the game screen in view in the last drawn frame, in
    // points; none when none was drawn (or the code view fills the centre).
    std::optional<CropRect> game_screen_view_rect;
    // The toolkit's input clock, seconds.
    double now = 0.0;
    float pixels_per_point = 1.0f;
};

// One frame of the service: closes the listener once the agent session that
// opened it has ended (the agent state then has no listener address), takes
// the listener's lines (not while the install mounts), gates, queues and
// serves them, then answers the screenshot calls.
AgentRequestsFrame serve_agent_requests(App& app, WindowState& window, const AgentScreenView& screen);

// The caption of a picture of the game screen.
std::string screenshot_caption(std::uint32_t width, std::uint32_t height, std::uint32_t physical_width,
                               std::uint32_t physical_height, float ui_scale);

}  // namespace skv
