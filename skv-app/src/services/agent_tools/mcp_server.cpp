#include "skv/app/agent_tools/mcp_server.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include <fmt/format.h>

#include "skv/app/agent_tools/json_rpc.h"
#include "skv/app/agent_tools/mcp_progress.h"
#include "skv/core/json_text_reader.h"
#include "skv/core/unicode_text.h"
#include "skv/lua/vm/lua_vm.h"

#include "platform/detached_thread.h"

namespace skv {

namespace {

struct InputLine {
    std::string text;
    // The line passed the length limit; its bytes were not kept.
    bool too_long = false;
};

// The lines that the reader thread hands to the serving thread, in order.
class LineChannel {
public:
    explicit LineChannel(std::size_t capacity) : capacity_(capacity) {}

    // False once the serving side has gone.
    bool send(InputLine line) {
        std::unique_lock lock(mutex_);
        has_room_.wait(lock, [&] { return lines_.size() < capacity_ || closed_; });
        if (closed_) return false;
        lines_.push_back(std::move(line));
        has_line_.notify_one();
        return true;
    }
    void finish_sending() {
        std::lock_guard lock(mutex_);
        reader_done_ = true;
        has_line_.notify_all();
    }
    // Waits for a line; nothing once the reader has ended and all is taken.
    std::optional<InputLine> receive() {
        std::unique_lock lock(mutex_);
        has_line_.wait(lock, [&] { return !lines_.empty() || reader_done_; });
        return take_locked();
    }
    std::optional<InputLine> try_receive() {
        std::lock_guard lock(mutex_);
        return take_locked();
    }
    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        has_room_.notify_all();
    }

private:
    std::optional<InputLine> take_locked() {
        if (lines_.empty()) return std::nullopt;
        InputLine line = std::move(lines_.front());
        lines_.pop_front();
        has_room_.notify_one();
        return line;
    }

    std::mutex mutex_;
    std::condition_variable has_line_;
    std::condition_variable has_room_;
    std::deque<InputLine> lines_;
    std::size_t capacity_;
    bool reader_done_ = false;
    bool closed_ = false;
};

// One line without its line feed (and a carriage return before it); nothing at
// the end of the input or on a read error. Bytes past the limit are skipped.
std::optional<InputLine> read_line(std::streambuf& input, std::size_t max_bytes) {
    InputLine line;
    bool any = false;
    while (true) {
        const int c = input.sbumpc();
        if (c == std::char_traits<char>::eof()) break;
        any = true;
        if (c == '\n') break;
        if (line.too_long) continue;
        // A carriage return right after the limit may still be the first
        // half of the line's ending, which is no part of the line.
        if (c == '\r' && line.text.size() == max_bytes) {
            line.text.push_back('\r');
            continue;
        }
        if (line.text.size() >= max_bytes) {
            line.too_long = true;
            line.text.clear();
            line.text.shrink_to_fit();
            continue;
        }
        line.text.push_back(static_cast<char>(c));
    }
    if (!any) return std::nullopt;
    if (!line.text.empty() && line.text.back() == '\r') line.text.pop_back();
    // Text that is not UTF-8 is repaired rather than ending the input: the
    // request still reaches the handler, with U+FFFD where the bytes were.
    if (!unicode::is_valid_utf8(line.text)) line.text = unicode::utf8_lossy(line.text);
    return line;
}

std::optional<JsonValue> parse_line(std::string_view line) {
    JsonResult<JsonValue> parsed = parse_json_line(line);
    if (!parsed) return std::nullopt;
    return std::move(parsed).value();
}

// The call that runs now, shared with the reader thread: the serving thread
// is inside the call and reads no lines until it ends, so the reader notes
// the call's cancellation the moment it arrives, and stops its script (a
// run_lua call's) at once.
class RunningCall {
public:
    void begin(std::string id_text, std::shared_ptr<lua::ScriptStop> stop) {
        if (stop) stop->clear();
        std::lock_guard lock(mutex_);
        id_text_ = std::move(id_text);
        stop_ = std::move(stop);
        cancelled_ = false;
    }
    void end() {
        std::shared_ptr<lua::ScriptStop> stop;
        {
            std::lock_guard lock(mutex_);
            id_text_.reset();
            cancelled_ = false;
            stop = std::move(stop_);
        }
        // After the call is gone from view, so no late cancellation can leave
        // the state stopped for whatever runs next.
        if (stop) stop->clear();
    }
    void cancel(const std::string& id_text) {
        std::lock_guard lock(mutex_);
        if (id_text_ != id_text) return;
        cancelled_ = true;
        if (stop_) stop_->request();
    }
    bool cancelled() {
        std::lock_guard lock(mutex_);
        return cancelled_;
    }

private:
    std::mutex mutex_;
    std::optional<std::string> id_text_;
    std::shared_ptr<lua::ScriptStop> stop_;
    bool cancelled_ = false;
};

void read_stdin_lines(const std::shared_ptr<LineChannel>& channel, const std::shared_ptr<std::istream>& input,
                      std::size_t max_bytes, const std::shared_ptr<RunningCall>& running) {
    std::streambuf* buffer = input->rdbuf();
    while (buffer != nullptr) {
        std::optional<InputLine> line = read_line(*buffer, max_bytes);
        if (!line) break;
        // Only a line that can be a cancellation is parsed here; the serving
        // thread still sees it, to drop a cancelled request that waits.
        if (!line->too_long && line->text.find("notifications/cancelled") != std::string::npos) {
            if (std::optional<JsonValue> message = parse_line(line->text)) {
                if (std::optional<std::string> id = cancelled_request_id(*message)) running->cancel(*id);
            }
        }
        if (!channel->send(std::move(*line))) break;
    }
    channel->finish_sending();
}

// Whether the message calls run_lua, whose script a cancellation stops.
bool is_run_lua_call(const JsonValue& message) {
    if (!message.is_object()) return false;
    const JsonValue* method = message.as_object().find("method");
    if (method == nullptr || !method->is_string() || method->as_string() != "tools/call") return false;
    const JsonValue* params = message.as_object().find("params");
    if (params == nullptr || !params->is_object()) return false;
    const JsonValue* name = params->as_object().find("name");
    return name != nullptr && name->is_string() && name->as_string() == "run_lua";
}

// The id text of a message that has both "method" and "id".
std::optional<std::string> message_id_text(const JsonValue& message) {
    if (!message.is_object()) return std::nullopt;
    const JsonValue* id = message.as_object().find("id");
    if (id == nullptr || !message.as_object().contains("method")) return std::nullopt;
    return compact_json_text(*id);
}

class Server {
public:
    Server(ToolHost& host, const AgentGuide& guide, std::ostream& output, std::ostream& diagnostics,
           const McpServerLimits& limits, std::shared_ptr<LineChannel> channel, std::shared_ptr<RunningCall> running)
        : host_(host),
          guide_(guide),
          output_(output),
          diagnostics_(diagnostics),
          limits_(limits),
          channel_(std::move(channel)),
          running_(std::move(running)) {}

    Result<void, std::string> run() {
        while (true) {
            std::optional<InputLine> line = next_line();
            if (!line) return {};
            if (!write_error_.empty()) return unexpected(write_error_);
            SKV_TRY(handle(std::move(*line)));
        }
    }

private:
    std::optional<InputLine> next_line() {
        if (!pending_.empty()) {
            InputLine line = std::move(pending_.front());
            pending_.pop_front();
            return line;
        }
        return channel_->receive();
    }

    Result<void, std::string> handle(InputLine line) {
        if (line.too_long) {
            return write_answer(jsonrpc_error_response(
                JsonValue(), -32600,
                fmt::format("Invalid request: a message line holds at most {} bytes", limits_.max_line_bytes)));
        }
        if (unicode::trim(line.text).empty()) return {};
        std::optional<std::string> id_text;
        std::optional<JsonValue> token;
        bool stoppable = false;
        bool tool_call = false;
        if (std::optional<JsonValue> message = parse_line(line.text)) {
            // A cancellation met here names a request that has been answered
            // or that hasn't come: either way there is nothing to stop, and a
            // request that comes later still runs.
            if (cancelled_request_id(*message)) return {};
            id_text = message_id_text(*message);
            token = progress_token(*message);
            stoppable = is_run_lua_call(*message);
            tool_call = is_method(*message, "tools/call");
        }
        running_id_ = id_text;
        ToolProgress progress(
            std::move(token), [this](const JsonValue& notification) { write_notification(notification); },
            [this] { return drain_input(); });
        std::shared_ptr<lua::ScriptStop> stop = stoppable && id_text ? host_.script_stop() : nullptr;
        if (id_text) running_->begin(*id_text, stop);
        // A cancellation that the reader passed on before the call began
        // waits among the lines; the script stops at its first check.
        if (id_text && progress.poll_cancelled() && stop) stop->request();
        call_running_ = true;
        std::optional<JsonValue> answer = handle_mcp_request(host_, guide_, line.text, progress);
        call_running_ = false;
        progress.poll_cancelled();
        if (id_text) running_->end();
        running_id_.reset();
        if (!write_error_.empty()) return unexpected(write_error_);
        if (!answer || progress.cancelled()) return {};
        write_text(bounded_answer_line(*answer, tool_call, limits_.max_line_bytes));
        if (!write_error_.empty()) return unexpected(write_error_);
        return {};
    }

    static bool is_method(const JsonValue& message, std::string_view name) {
        if (!message.is_object()) return false;
        const JsonValue* method = message.as_object().find("method");
        return method != nullptr && method->is_string() && method->as_string() == name;
    }

    static std::optional<JsonValue> progress_token(const JsonValue& message) {
        if (!message.is_object()) return std::nullopt;
        const JsonValue* params = message.as_object().find("params");
        if (params == nullptr || !params->is_object()) return std::nullopt;
        const JsonValue* meta = params->as_object().find("_meta");
        if (meta == nullptr || !meta->is_object()) return std::nullopt;
        const JsonValue* token = meta->as_object().find("progressToken");
        if (token == nullptr) return std::nullopt;
        return *token;
    }

    Result<void, std::string> write_answer(const JsonValue& answer) {
        write_line(answer);
        if (!write_error_.empty()) return unexpected(write_error_);
        return {};
    }

    void write_notification(const JsonValue& notification) {
        if (write_error_.empty()) write_line(notification);
    }

    void write_line(const JsonValue& value) { write_text(compact_json_text(value)); }

    void write_text(std::string text) {
        text.push_back('\n');
        output_.write(text.data(), static_cast<std::streamsize>(text.size()));
        output_.flush();
        if (!output_) write_error_ = "SKV couldn't write to standard output: the agent's end of it has closed";
    }

    // Takes the lines that arrived while a call runs; true once the running
    // call's cancellation is among them. While a tool runs, a line beyond
    // the waiting lines' bound is answered at once (a ping) or refused;
    // otherwise the lines beyond it stay in the channel until their turn,
    // since nothing then keeps them from being answered.
    bool drain_input() {
        bool cancelled = false;
        while (call_running_ || pending_.size() < limits_.max_pending_lines) {
            std::optional<InputLine> line = channel_->try_receive();
            if (!line) break;
            std::optional<JsonValue> message;
            if (!line->too_long) message = parse_line(line->text);
            if (message) {
                if (std::optional<std::string> id = cancelled_request_id(*message)) {
                    if (running_id_ && *id == *running_id_) cancelled = true;
                    else forget_waiting_request(*id);
                    continue;
                }
            }
            if (pending_.size() < limits_.max_pending_lines) {
                pending_.push_back(std::move(*line));
                continue;
            }
            if (message && is_method(*message, "ping")) {
                // A ping touches nothing the running tool holds.
                ToolProgress untracked;
                if (std::optional<JsonValue> pong = handle_mcp_request(host_, guide_, line->text, untracked))
                    write_notification(*pong);
                continue;
            }
            refuse_beyond_bound(*line, message);
        }
        return cancelled || running_->cancelled();
    }

    // A cancelled request that waits is dropped unanswered; a cancellation of
    // an id that nothing waits under changes nothing.
    void forget_waiting_request(const std::string& id_text) {
        for (auto it = pending_.begin(); it != pending_.end(); ++it) {
            if (it->too_long || it->text.find("\"method\"") == std::string::npos) continue;
            std::optional<JsonValue> waiting = parse_line(it->text);
            if (waiting && message_id_text(*waiting) == id_text) {
                pending_.erase(it);
                return;
            }
        }
    }

    // A line that finds the waiting lines full: a request is answered at
    // once; a notification, which takes no answer, is noted on the diagnostics.
    void refuse_beyond_bound(const InputLine& line, const std::optional<JsonValue>& message) {
        if (!line.too_long && unicode::trim(line.text).empty()) return;
        const std::string text = fmt::format(
            "Too many messages wait behind the running tool call (at most {}); send this one again once it has "
            "answered",
            limits_.max_pending_lines);
        if (message && message->is_object()) {
            const JsonObject& object = message->as_object();
            const JsonValue* id = object.find("id");
            if (id == nullptr || !object.contains("method")) {
                diagnostics_ << "SKV dropped a message without an id: " << text << '\n';
                return;
            }
            write_notification(jsonrpc_error_response(*id, -32000, text));
            return;
        }
        write_notification(jsonrpc_error_response(JsonValue(), -32000, text));
    }

    ToolHost& host_;
    const AgentGuide& guide_;
    std::ostream& output_;
    std::ostream& diagnostics_;
    McpServerLimits limits_;
    std::shared_ptr<LineChannel> channel_;
    std::shared_ptr<RunningCall> running_;
    std::deque<InputLine> pending_;
    std::optional<std::string> running_id_;
    bool call_running_ = false;
    std::string write_error_;
};

}  // namespace

Result<void, std::string> serve_mcp(ToolHost& host, const AgentGuide& guide, std::shared_ptr<std::istream> input,
                                    std::ostream& output, std::ostream& diagnostics, const McpServerLimits& limits) {
    auto channel = std::make_shared<LineChannel>(std::max<std::size_t>(limits.max_queued_lines, 1));
    auto running = std::make_shared<RunningCall>();
    // Nobody waits for the reader: it may be blocked on input that never comes.
    if (!platform::start_detached_thread(
            [channel, input, running, max = limits.max_line_bytes] { read_stdin_lines(channel, input, max, running); })) {
        return unexpected(std::string("SKV couldn't start the thread that reads the tool server's input."));
    }
    Server server(host, guide, output, diagnostics, limits, channel, running);
    Result<void, std::string> result = server.run();
    channel->close();
    return result;
}

}  // namespace skv
