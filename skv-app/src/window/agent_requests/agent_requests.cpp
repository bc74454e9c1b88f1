/*
 * Serves the tool calls that agents send to the running window, a step per frame. New lines are
 * taken from the listener, refused, gated by permission or queued; the queue is then worked off in
 * order, and answers go back to the connection that asked. Most calls are answered within the
 * frame, but a reload, a test run or a screenshot can wait in ToolListenerState across frames. The
 * listener is opened and closed separately, and its address in app.agent is the switch: once that
 * is gone, the next frame closes the listener. Connection ids tie requests, approvals,
 * cancellations and answers together, so they carry on from one listener to the next.
 */
#include "agent_requests/agent_requests.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "canvas/window_input.h"
#include "skv/app/agent/agent_permissions.h"
#include "skv/app/agent_tools/app_tool_host.h"
#include "skv/app/agent_tools/dev_log_tool_rows.h"
#include "skv/app/agent_tools/json_rpc.h"
#include "skv/app/agent_tools/tool_dispatch.h"
#include "skv/app/agent_tools/tool_results.h"
#include "skv/app/loading/loading.h"
#include "skv/app/model/app.h"
#include "panel/window_state.h"
#include "skv/app/model/reload_actions.h"
#include "skv/app/model/test_run_actions.h"
#include "skv/core/json_text_reader.h"
#include "skv/core/json_writer.h"
#include "skv/lua/vm/encoding.h"
#include "skv/lua/world/world.h"

namespace skv {

namespace fs = std::filesystem;

namespace {

// The window never waits longer for its own picture.
constexpr double kScreenshotWaitSeconds = 3.0;
// How soon an idle window looks for agents' lines.
constexpr double kListenerCadenceSeconds = 0.1;

// A served call runs its own loads to completion; the frames step them
// again afterwards, whichever way the call ends.
class StepsLoadsItself {
public:
    // Keeps the former value instead of assuming true, so the flag is also right afterwards when
    // it was already off.
    explicit StepsLoadsItself(App& app) : app_(app), saved_(app.run_mode.loads_stepped_by_caller) {
        app_.run_mode.loads_stepped_by_caller = false;
    }
    ~StepsLoadsItself() { app_.run_mode.loads_stepped_by_caller = saved_; }
    // A copy would restore the flag a second time, perhaps in the middle of a later call.
    StepsLoadsItself(const StepsLoadsItself&) = delete;
    StepsLoadsItself& operator=(const StepsLoadsItself&) = delete;

private:
    App& app_;
    bool saved_;
};

std::optional<JsonValue> parse_request_line(std::string_view line) {
    JsonResult<JsonValue> parsed = parse_json_line(line);
    // Valid JSON that isn't an object, such as an array or a number, is treated like a line that
    // doesn't parse.
    if (!parsed || !parsed->is_object()) return std::nullopt;
    return std::move(parsed).value();
}

// Walks nested objects by key and gives null as soon as a step is missing or isn't an object. The
// result points into the given value, so that value must outlive it. A member that is present but
// JSON null gives a pointer, not null, and callers have to test for it.
const JsonValue* member_at(const JsonValue& value, std::initializer_list<std::string_view> path) {
    const JsonValue* at = &value;
    for (std::string_view key : path) {
        if (!at->is_object()) return nullptr;
        at = at->as_object().find(key);
        if (at == nullptr) return nullptr;
    }
    return at;
}

void send_line(ToolListenerState& state, std::uint64_t connection, const JsonValue& message) {
    // With the listener closed there is nobody to send to, and the message is dropped.
    if (state.listener) state.listener->send_to_mcp_client(connection, compact_json_text(message));
}

// An answer goes out within the line limit that the listener holds incoming
// lines to, as the tool server over standard output does.
void send_answer(ToolListenerState& state, std::uint64_t connection, const JsonValue& answer, bool tool_call) {
    if (state.listener)
        state.listener->send_to_mcp_client(connection, bounded_answer_line(answer, tool_call, kMaxMcpLineBytes));
}

bool is_tool_call_line(std::string_view line) {
    const std::optional<JsonValue> message = parse_request_line(line);
    if (!message) return false;
    const JsonValue* method = member_at(*message, {"method"});
    return method != nullptr && method->is_string() && method->as_string() == "tools/call";
}

JsonValue success_response(const JsonValue& id, JsonValue result) {
    JsonObject answer;
    answer.set("id", id);
    answer.set("jsonrpc", "2.0");
    answer.set("result", std::move(result));
    return JsonValue(std::move(answer));
}

// A reload or a test run that the frames can carry, started now: its load
// is requested and the call waits for it.
std::optional<PendingToolCall> long_running_tool_call(App& app, ToolHost& host, const JsonValue& message,
                                                      std::uint64_t connection) {
    const JsonValue* method = member_at(message, {"method"});
    const JsonValue* id = member_at(message, {"id"});
    const JsonValue* name = member_at(message, {"params", "name"});
    // Without an id there is nothing to answer later, so such a message isn't made a pending call
    // and takes the ordinary path.
    if (method == nullptr || !method->is_string() || method->as_string() != "tools/call" || id == nullptr ||
        name == nullptr || !name->is_string()) {
        return std::nullopt;
    }
    PendingToolCall call;
    if (name->as_string() == "reload") {
        call.tool = PendingToolCall::Tool::Reload;
    } else if (name->as_string() == "run_tests" && first_workspace_addon(app) != nullptr) {
        call.tool = PendingToolCall::Tool::RunTests;
    } else {
        return std::nullopt;
    }
    // One its tool refuses is the dispatcher's to answer, at once.
    const JsonValue* arguments = member_at(message, {"params", "arguments"});
    // Missing and null arguments both count as an empty object, so a bare "reload" passes the
    // object test below.
    const JsonValue args = arguments != nullptr && !arguments->is_null() ? *arguments : JsonValue(JsonObject{});
    if (!args.is_object() || !check_tool_call(host, name->as_string(), args)) return std::nullopt;
    call.connection = connection;
    call.id = *id;
    if (const JsonValue* token = member_at(message, {"params", "_meta", "progressToken"})) call.progress.token = *token;
    // An empty filter is treated as no filter at all.
    if (const JsonValue* filter = member_at(message, {"params", "arguments", "filter"});
        filter != nullptr && filter->is_string() && !filter->as_string().empty()) {
        call.filter = filter->as_string();
    }
    // The mark has to be taken before the reload is requested, so that the rows the reload logs
    // come after it and end up in the answer.
    call.mark = take_dev_log_mark(host);
    request_reload(app, call.tool == PendingToolCall::Tool::RunTests ? "CI test run" : "MCP reload");
    return call;
}

bool is_cancellation_for(const PendingToolCall& call, const McpRequest& request) {
    // Two clients may both use the id 1, so an id means something only together with its
    // connection.
    if (request.connection != call.connection) return false;
    const std::optional<JsonValue> message = parse_request_line(request.line);
    if (!message) return false;
    const std::optional<std::string> cancelled = cancelled_request_id(*message);
    // Ids are compared as JSON text, in which the string "7" keeps its quotes and the number 7 has
    // none.
    return cancelled && *cancelled == compact_json_text(call.id);
}

// Completes a reload as well as a test run, once the load it waited for is over. A cancelled call
// leaves only a log line, and for a test run that means the tests never start.
void finish_run_tests_call(App& app, ToolListenerState& state, ToolHost& host, PendingToolCall& call) {
    const std::string_view tool = call.tool == PendingToolCall::Tool::RunTests ? "run_tests" : "reload";
    if (call.cancelled) {
        push_dev_log(app, DevLogCategory{DevLogCategory::Engine{}},
                     fmt::format("The agent cancelled {} while SKV loaded; the load ran on{}, and SKV sent no answer.",
                                 tool, call.tool == PendingToolCall::Tool::RunTests ? " and ran no tests" : ""));
        return;
    }
    // Only a starting value: both branches below replace it.
    ToolOutcome outcome = unexpected(std::string());
    if (call.tool == PendingToolCall::Tool::Reload) {
        auto [rows, next] = dev_log_rows_since(host, call.mark);
        outcome = JsonValue(reload_result_json(host, rows, next));
    } else {
        ToolProgress progress(call.progress.token,
                              [&state, connection = call.connection](const JsonValue& notification) {
                                  send_line(state, connection, notification);
                              },
                              nullptr);
        // Carries over the progress state built up during the load, so the test notifications
        // continue from it under the same token.
        progress.state() = call.progress;
        TestProgress watched;
        watched.on_test = [&progress](std::uint64_t index, std::uint64_t total, const std::string& name) {
            return progress.report_test_start(index, total, name);
        };
        // The tests run inside this call, so the frame doesn't go on until they return.
        const RunReport report = run_addon_tests(app, call.mark, call.filter, watched);
        host.record_agent_test_run(report, call.filter);
        outcome = run_report_to_value(report);
    }
    send_answer(state, call.connection, success_response(call.id, call_tool_result(tool, outcome)), true);
}

void serve_request_now(App& app, ToolListenerState& state, ToolHost& host, const McpRequest& request) {
    // The call sees a fully loaded world.
    while (app.load->job && step_load(app, true) != LoadPoll::Done) {
    }
    std::optional<JsonValue> answer;
    {
        // The inner block ends the guard before the answer is sent, so the frames' way of loading
        // is back by then.
        const StepsLoadsItself guard(app);
        ToolProgress progress;
        answer = handle_mcp_request(host, *state.guide, request.line, progress);
    }
    // A message that calls for no answer yields none, and the listener may be gone by now.
    if (!answer || !state.listener) return;
    // Whether the request was a tool call matters only to an answer past
    // the limit, so the line is read again only then.
    std::string line = compact_json_text(*answer);
    if (line.size() > kMaxMcpLineBytes)
        line = bounded_answer_line(*answer, is_tool_call_line(request.line), kMaxMcpLineBytes);
    state.listener->send_to_mcp_client(request.connection, line);
}

// Gates the new lines and queues them behind the approved ones; a
// cancellation takes its request out of the queue instead.
void queue_new_requests(App& app, ToolListenerState& state) {
    AgentState& agent = *app.agent;
    // The folder is made absolute only when the workspace changes, not
    // every frame.
    if (state.tools_workspace_path != app.workspace_path) {
        // Remembered before the folder is worked out, so a path that fails isn't tried again each
        // frame; tools_workspace stays empty until the workspace changes.
        state.tools_workspace_path = app.workspace_path;
        Result<fs::path, std::string> folder = agent_session_folder(agent, app.workspace_path);
        agent.tools_workspace = folder ? std::optional<fs::path>(std::move(*folder)) : std::nullopt;
    }
    // These answers were left in the agent state since the last pass; they are sent once and the
    // list is emptied.
    for (ToolAnswer& answer : agent.tool_answers) {
        if (state.listener) state.listener->send_to_mcp_client(answer.connection, answer.line);
    }
    agent.tool_answers.clear();

    // Closed connections first: every line of one is among the requests
    // taken after, so none of them can raise a card for a connection gone.
    const std::vector<std::uint64_t> closed = state.listener->take_closed_connections();
    for (const std::uint64_t connection : closed) {
        // Anything a closed connection still has waiting is removed from the agent state, the
        // queue and the input_ended list, since no answer could arrive.
        withdraw_tool_calls_of(agent, connection);
        std::erase_if(state.tool_requests, [&](const McpRequest& queued) { return queued.connection == connection; });
        std::erase(state.input_ended, connection);
    }
    for (const std::uint64_t connection : state.listener->take_input_ended_connections()) {
        // One that said its input ended and then went is over already.
        if (std::find(closed.begin(), closed.end(), connection) == closed.end())
            state.input_ended.push_back(connection);
    }
    // Collects what may run, approved lines first. They have been through the gate already and
    // aren't sent through it again.
    std::vector<McpRequest> run;
    for (HeldToolRequest& approved : agent.held_tool_requests) run.push_back({approved.connection, std::move(approved.line)});
    agent.held_tool_requests.clear();
    // Built at the first line that needs it and reused for the rest, so a frame without tool calls
    // doesn't pay for it.
    std::unique_ptr<ToolHost> host;
    for (McpRequest& request : state.listener->take_requests()) {
        if (std::find(closed.begin(), closed.end(), request.connection) != closed.end()) continue;
        // Refused before anything holds it: a card or a refusal would
        // answer it under an id the agent can't match.
        if (const std::optional<JsonValue> refusal = unechoed_id_refusal(request.line)) {
            send_line(state, request.connection, *refusal);
            continue;
        }
        // A call whose arguments its tool refuses is answered now, before
        // a card asks to approve what can't run. Its changes are checked
        // against the world only when no call queued before it may change
        // the world first.
        if (request.line.find("tools/call") != std::string::npos) {
            if (const std::optional<JsonValue> message = parse_request_line(request.line)) {
                if (!host) host = make_app_tool_host(app);
                // If two edits arrive together, the first sees an empty run. The second finds the
                // first in it, so its changes aren't checked against a world that the first may
                // still alter.
                const bool nothing_ahead = run.empty() && state.tool_requests.empty() && !state.pending_tool_call;
                if (std::optional<JsonValue> refusal = refused_tool_call(*host, *message, nothing_ahead)) {
                    send_answer(state, request.connection, *refusal, true);
                    continue;
                }
            }
        }
        // The connection is recorded before the gate is asked, because the gate works from the
        // same agent state.
        if (state.listener->from_agent_panel(request.connection)) agent.panel_connections.insert(request.connection);
        note_tool_client(agent, request.connection, request.line);
        const ToolGateResult gate = gate_agent_tool_call(agent, request.connection, request.line);
        switch (gate.kind) {
            case ToolGateResult::Kind::Run: run.push_back(std::move(request)); break;
            // A held line isn't put in run here; it comes back through held_tool_requests once
            // approved.
            case ToolGateResult::Kind::Hold: break;
            case ToolGateResult::Kind::Answer:
                state.listener->send_to_mcp_client(request.connection, gate.answer);
                break;
        }
    }

    // Goes through the lines in order and moves each request to the queue before looking at the
    // next, so a cancellation also finds a request that came in the same frame.
    for (McpRequest& request : run) {
        if (state.pending_tool_call && is_cancellation_for(*state.pending_tool_call, request)) {
            // Only marked, not removed: the load is already under way and runs to its end, after
            // which finish_run_tests_call sees the mark.
            state.pending_tool_call->cancelled = true;
            continue;
        }
        const std::optional<JsonValue> message = parse_request_line(request.line);
        if (const std::optional<std::string> cancelled = message ? cancelled_request_id(*message) : std::nullopt) {
            // Matches both connection and id, so one agent can't take another's request out of the
            // queue. A request that has left the queue isn't found and stays as it is.
            std::erase_if(state.tool_requests, [&](const McpRequest& queued) {
                return queued.connection == request.connection && request_id_text(queued.line) == cancelled;
            });
            continue;
        }
        state.tool_requests.push_back(std::move(request));
    }
}

void serve_request_queue(App& app, ToolListenerState& state, const AgentScreenView& screen) {
    // One host serves the whole pass over the queue.
    const std::unique_ptr<ToolHost> host = make_app_tool_host(app);
    while (true) {
        // A pending call holds back everything queued behind it, so later calls see the world
        // after its reload.
        if (state.pending_tool_call) {
            PendingToolCall& call = *state.pending_tool_call;
            if (app.load->job) {
                if (!call.cancelled) {
                    const LoadProgress position = load_progress(*app.load->job);
                    if (std::optional<JsonValue> notification = report_load_progress(call.progress, std::nullopt, &position)) {
                        send_line(state, call.connection, *notification);
                    }
                }
                // The load isn't finished, so the frame goes on and the next one looks again.
                return;
            }
            // Moved out and reset before it is finished: the slot is free by the time the tests
            // run, and the reference "call" mustn't be used after the reset.
            PendingToolCall finished = std::move(call);
            state.pending_tool_call.reset();
            finish_run_tests_call(app, state, *host, finished);
        }
        if (state.tool_requests.empty()) return;
        McpRequest request = std::move(state.tool_requests.front());
        state.tool_requests.pop_front();

        // Taken over only when the game screen is in view. In the code view, or without its
        // rectangle, the call goes on to the dispatcher.
        if (std::optional<JsonValue> id = screenshot_call_id(request.line);
            id && app.prefs.center_view != CenterView::Code && screen.game_screen_view_rect) {
            state.pending_screenshot_calls.push_back({request.connection, std::move(*id)});
            // The picture is taken later, and the requests behind it don't wait for it.
            continue;
        }
        // When the frames don't step the loads, nothing would carry a pending call, so a reload is
        // then served at once like other calls.
        if (app.run_mode.loads_stepped_by_caller) {
            if (const std::optional<JsonValue> message = parse_request_line(request.line)) {
                if (auto call = long_running_tool_call(app, *host, *message, request.connection)) {
                    state.pending_tool_call = std::move(call);
                    // Back at the top, the pending call either waits for its load or, if there is
                    // no load job, is finished straight away.
                    continue;
                }
            }
        }
        serve_request_now(app, state, *host, request);
    }
}

// Builds the result by hand as two content items, the picture in base64 and then a caption that
// gives its size and scale in words.
JsonValue screenshot_answer(const JsonValue& id, const EncodedPng& png, const DisplaySettings& display) {
    JsonObject picture;
    picture.set("data", lua::encode_base64(png.bytes, lua::Base64Variant::Standard));
    picture.set("mimeType", "image/png");
    picture.set("type", "image");
    JsonObject caption;
    caption.set("text", screenshot_caption(png.width, png.height, display.physical_width, display.physical_height,
                                           display.ui_scale));
    caption.set("type", "text");
    JsonObject result;
    result.set("content", JsonArray{JsonValue(std::move(picture)), JsonValue(std::move(caption))});
    result.set("isError", false);
    return success_response(id, JsonValue(std::move(result)));
}

// Works in steps over several frames: ask the window for a picture, wait for it, then answer. A
// single picture answers all calls waiting at that moment, including those that joined after it
// was asked for.
void serve_screenshot_calls(App& app, ToolListenerState& state, const AgentScreenView& screen,
                            AgentRequestsFrame& frame) {
    if (state.pending_screenshot_calls.empty()) return;
    if (!state.screenshot_in_flight) {
        if (screen.toolkit != nullptr) request_window_screenshot(*screen.toolkit, std::string(kAgentScreenshotTag));
        // Set even without a toolkit, so such calls run into the time limit below and get an error
        // instead of waiting for ever.
        state.screenshot_in_flight = true;
        state.screenshot_requested_at = screen.now;
        // The picture comes with a later frame, so an idle window has to be made to draw one.
        frame.repaint_now = true;
        return;
    }
    const std::shared_ptr<const CapturedImage> image =
        screen.toolkit != nullptr ? take_agent_screenshot(*screen.toolkit) : nullptr;
    Result<EncodedPng, std::string> outcome = unexpected(std::string());
    if (image == nullptr) {
        // A request made at 10.0 still waits at 12.9 and gets the error at 13.0.
        if (screen.now - state.screenshot_requested_at < kScreenshotWaitSeconds) {
            frame.repaint_now = true;
            return;
        }
        outcome = unexpected(std::string("SKV's window didn't give a picture in time (is it minimized?). Try again."));
    } else {
        std::optional<EncodedPng> png;
        // The game screen may have left the view since the call was queued; without a rectangle no
        // picture is cut out and the calls get an error.
        if (screen.game_screen_view_rect) {
            const float scale = screen.pixels_per_point;
            const CropRect& rect = *screen.game_screen_view_rect;
            // The rectangle is in points and the image in pixels: at 1.5 pixels per point a left
            // edge of 100 becomes 150.
            png = encode_png(*image, {rect.min_x * scale, rect.min_y * scale, rect.max_x * scale, rect.max_y * scale});
        }
        if (png) {
            outcome = std::move(*png);
        } else {
            outcome = unexpected(screenshot_unavailable_text(true));
        }
    }
    // Cleared on success and failure alike, so the next call asks for a new picture.
    state.screenshot_in_flight = false;
    const DisplaySettings display = app.world ? app.world->get_display_metrics() : DisplaySettings{};
    // The list is taken out and emptied first; clear is needed because a moved-from vector has no
    // guaranteed content.
    std::vector<PendingScreenshotCall> calls = std::move(state.pending_screenshot_calls);
    state.pending_screenshot_calls.clear();
    for (const PendingScreenshotCall& call : calls) {
        send_answer(state, call.connection,
                    outcome ? screenshot_answer(call.id, *outcome, display) : tool_error_result(call.id, outcome.error()),
                    true);
    }
}

// Ends the connections whose input ended once nothing they asked for
// waits: no queued or running call, no card, no answer still to send.
void end_answered_connections(const AgentState& agent, ToolListenerState& state) {
    std::erase_if(state.input_ended, [&](std::uint64_t connection) {
        const auto of_it = [connection](const auto& item) { return item.connection == connection; };
        const bool waits =
            std::any_of(state.tool_requests.begin(), state.tool_requests.end(), of_it) ||
            (state.pending_tool_call && state.pending_tool_call->connection == connection) ||
            std::any_of(state.pending_screenshot_calls.begin(), state.pending_screenshot_calls.end(), of_it) ||
            std::any_of(agent.held_tool_requests.begin(), agent.held_tool_requests.end(), of_it) ||
            std::any_of(agent.tool_answers.begin(), agent.tool_answers.end(), of_it) ||
            std::any_of(agent.pending_prompts.begin(), agent.pending_prompts.end(), [&](const PermissionPrompt& prompt) {
                const auto* held = std::get_if<prompt_reply::HeldToolCall>(&prompt.reply);
                return held != nullptr && held->connection == connection;
            });
        if (waits) return false;
        state.listener->end_connection(connection);
        // Returning true takes the connection off the list, so it is ended once.
        return true;
    });
}

}  // namespace

// Can be called repeatedly: with a listener running and its address still set, it returns the same
// address. The state object is made once and outlives a closed listener, which keeps the next
// connection id.
Result<ToolListenerAddress, std::string> open_tool_listener(App& app, WindowState& window) {
    if (!window.tool_listener) {
        window.tool_listener = {new ToolListenerState(), [](ToolListenerState* state) { delete state; }};
    }
    ToolListenerState& state = *window.tool_listener;
    // The address was withdrawn, so the old listener must not be handed out again; it is closed
    // and replaced below.
    if (!app.agent->listener) close_tool_listener(app, window);
    if (!state.listener) {
        // On failure SKV_TRY returns the error from here, before a listener or an address is
        // stored.
        std::unique_ptr<McpListener> listener = SKV_TRY(start_mcp_listener({}, state.next_connection_id));
        state.listener = std::move(listener);
    }
    // Made once and kept when the listener closes. serve_request_now dereferences it, so it has to
    // exist before a line is served.
    if (!state.guide) state.guide = make_embedded_agent_guide();
    ToolListenerAddress address{state.listener->port(), state.listener->token(), state.listener->panel_token()};
    app.agent->listener = address;
    return address;
}

Result<ToolListenerAddress, std::string> keep_tool_listener_open(App& app, WindowState& window) {
    Result<ToolListenerAddress, std::string> opened = open_tool_listener(app, window);
    // Set only after a successful opening; a failure leaves the flag as it was.
    if (opened) app.agent->listener_kept_open = true;
    return opened;
}

void close_tool_listener(App& app, WindowState& window) {
    if (window.tool_listener && window.tool_listener->listener) {
        ToolListenerState& state = *window.tool_listener;
        // Read before the listener is destroyed. Since numbering goes on from here, a late answer
        // to an old connection can't reach a new one with the same number.
        state.next_connection_id = state.listener->next_connection_id();
        state.listener.reset();
        // Its connections are gone with it.
        withdraw_tool_calls_of(*app.agent, std::nullopt);
        // A pending call isn't dropped here: its load goes on and it is finished later, with its
        // answer going to a connection that no longer exists.
        state.tool_requests.clear();
        state.input_ended.clear();
    }
    // Runs even when no listener was open, so after this call no address is left in either case.
    app.agent->listener.reset();
}

// Called for a frame; the order inside matters. A withdrawn listener is closed before lines are
// taken, new lines are queued before the queue is served so they can be answered in the same
// frame, and connections are ended last, when it is known what still waits. The result tells the
// caller how soon to draw again.
AgentRequestsFrame serve_agent_requests(App& app, WindowState& window, const AgentScreenView& screen) {
    AgentRequestsFrame frame;
    // A workspace's allowance lasts across restarts, whichever agent got it:
    // the settings keep a copy, saved with them.
    if (app.prefs.agent_approvals != app.agent->workspace_approvals)
        app.prefs.agent_approvals = app.agent->workspace_approvals;
    if (!window.tool_listener) return frame;
    ToolListenerState& state = *window.tool_listener;
    // The agent runtime forgets the address when its session ends; nobody
    // is meant to reach the tools after that.
    if (state.listener && !app.agent->listener) close_tool_listener(app, window);
    // While the install mounts the lines wait in the listener.
    if (!app.install.mount_job) {
        if (state.listener) queue_new_requests(app, state);
        // Runs without a listener too, so that a pending reload or test run is still brought to
        // its end.
        serve_request_queue(app, state, screen);
    }
    // Outside the mount test, so pictures already asked for are answered or time out while an
    // install mounts.
    serve_screenshot_calls(app, state, screen, frame);
    if (state.listener) end_answered_connections(*app.agent, state);
    // Lines reach an idle window only when it draws a frame now and then.
    if (state.listener) frame.repaint_after = kListenerCadenceSeconds;
    return frame;
}

std::string screenshot_caption(std::uint32_t width, std::uint32_t height, std::uint32_t physical_width,
                               std::uint32_t physical_height, float ui_scale) {
    std::string scale = format_json_float32(ui_scale);
    // A whole scale loses its ".0", so 1.0 reads "1", while 0.75 stays as it is.
    if (scale.ends_with(".0")) scale.resize(scale.size() - 2);
    return fmt::format(
        "The game screen as SKV's canvas draws it now, {}x{} pixels on the user's monitor, of a {}x{} game screen at "
        "UI scale {}.",
        width, height, physical_width, physical_height, scale);
}

}  // namespace skv
