#pragma once
// Reads the client's API documentation files (Lua files that hand table
// literals to APIDocumentation:AddDocumentationTable) into one record, by
// running them in a throw-away Lua state of their own.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "skv/core/result.h"
#include "skv/lua/vm/lua_vm.h"

namespace skv::lua {

struct ApiDocFile {
    std::string name;
    std::string text;
};

struct ApiParam {
    std::string name;
    std::string type;
    bool nilable = false;
    bool operator==(const ApiParam&) const = default;
};

struct ApiFunctionDoc {
    std::vector<ApiParam> arguments;
    std::vector<ApiParam> returns;
    bool operator==(const ApiFunctionDoc&) const = default;
};

struct ApiDocs {
    std::vector<std::string> errors;
    std::map<std::string, ApiFunctionDoc> functions;
    std::map<std::string, std::vector<ApiParam>> events;
    std::map<std::string, std::map<std::string, std::optional<std::int64_t>>> enums;
    std::map<std::string, std::vector<ApiParam>> structures;
    std::map<std::string, std::string> constants;
};

// The documentation files come from the install, so they run under the same
// budgets as addon code: each file gets its own time budget, the reading of
// what they handed over one more, and the state has a memory cap.
struct ApiDocLimits {
    std::size_t memory_bytes = LuaVm::kDefaultMemoryLimit;
    std::chrono::milliseconds script_budget = LuaVm::kDefaultScriptBudget;
};

// Runs the files in list order; a file that fails adds one line to `errors`.
// Fails only when the throw-away state cannot be set up.
Result<ApiDocs, std::string> collect_api_documentation(const std::vector<ApiDocFile>& files,
                                                       const ApiDocLimits& limits = {});

}  // namespace skv::lua
