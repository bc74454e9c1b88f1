#pragma once
// The tool server over standard input and output: one JSON-RPC message a
// line in, one compact JSON line out per answer and notification. A reader
// thread only reads lines; every request and tool call runs on the serving
// thread, one at a time, and only that thread writes the output.

#include <cstddef>
#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include "skv/app/agent_tools/mcp_protocol.h"
#include "skv/app/agent_tools/tool_host.h"
#include "skv/app/common/json_line.h"
#include "skv/core/result.h"

namespace skv {

struct McpServerLimits {
    // A longer line is answered with an error instead of being held in memory.
    std::size_t max_line_bytes = kMaxMcpLineBytes;
    // Lines that may wait behind a running call; while a tool runs, a ping
    // beyond them is answered at once and any other request with an error.
    std::size_t max_pending_lines = 256;
    // Lines read ahead of the serving thread; the reader waits beyond them.
    std::size_t max_queued_lines = 1024;
};

// Serves until the input ends; the error when writing the output failed.
// The input is shared with the reader thread, which may outlive the call
// while it waits on a line that never comes. Diagnostics go to `diagnostics`.
Result<void, std::string> serve_mcp(ToolHost& host, const AgentGuide& guide, std::shared_ptr<std::istream> input,
                                    std::ostream& output, std::ostream& diagnostics,
                                    const McpServerLimits& limits = {});

}  // namespace skv
