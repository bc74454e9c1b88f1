#pragma once
// The tool server's answers that need no tool: `initialize` with its version
// negotiation and instructions, the prompts built from the agent guide's
// skills, the guide's documents as resources, and the JSON-RPC error answer.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/core/json_value.h"
#include "skv/core/result.h"

namespace skv {

struct AgentSkill {
    // The prompt's name: the skill folder's name without its leading "skv-",
    // hyphens turned into underscores (explain_stub).
    std::string name;
    std::string description;
};

struct DocResource {
    std::string uri;
    std::string name;
    std::string description;
};

// The embedded agent guide, its skills and documents, as the tool server
// serves them.
class AgentGuide {
public:
    virtual ~AgentGuide() = default;
    // In the order of the embedded documents.
    virtual std::vector<AgentSkill> skills() const = 0;
    // The guide's rules section with its heading, links rewritten; empty when it has none.
    virtual std::string rules_text() const = 0;
    virtual std::string skill_prompt_text(const AgentSkill& skill, const std::optional<std::string>& request) const = 0;
    // Every document, skv://docs/agent/README.md first.
    virtual std::vector<DocResource> doc_resources() const = 0;
    // The document's text as a resource, for an exact URI.
    virtual std::optional<std::string> resource_text(std::string_view uri) const = 0;
};

struct JsonRpcError {
    std::int64_t code = 0;
    std::string message;
    bool operator==(const JsonRpcError&) const = default;
};

using MethodOutcome = Result<JsonValue, JsonRpcError>;

std::string server_instructions(const AgentGuide& guide);
JsonValue initialize(const JsonValue& params, const AgentGuide& guide);
MethodOutcome get_prompt(const JsonValue& params, const AgentGuide& guide);
MethodOutcome read_resource(const JsonValue& params, const AgentGuide& guide);
JsonValue list_prompts(const AgentGuide& guide);
JsonValue list_resources(const AgentGuide& guide);

// {"error": {"code", "message"}, "id", "jsonrpc": "2.0"}.
JsonValue jsonrpc_error_response(JsonValue id, std::int64_t code, std::string message);

}  // namespace skv
