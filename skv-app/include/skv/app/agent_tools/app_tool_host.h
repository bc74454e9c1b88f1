#pragma once
// The application object as the tool server sees it: the agent tools'
// reads and changes of the running program, and the embedded agent guide.

#include <memory>

#include "skv/app/model/app.h"
#include "skv/app/agent_tools/mcp_protocol.h"
#include "skv/app/agent_tools/tool_host.h"

namespace skv {

// The tool host over an application; the application outlives it.
std::unique_ptr<ToolHost> make_app_tool_host(App& app);

// The guide, skills and documents compiled into the program.
std::unique_ptr<AgentGuide> make_embedded_agent_guide();

}  // namespace skv
