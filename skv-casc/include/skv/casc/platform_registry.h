#pragma once
// The system's registry query tool, which install discovery runs to learn
// where the game is installed. Only Windows has a registry: there the
// built-in tool reads the value itself and answers as `reg query` prints it,
// in UTF-8; elsewhere it answers as a tool that cannot be started, so
// discovery finds nothing and the application keeps its default install
// path. The application may hand discovery a tool of its own instead.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skv {

class RegistryQueryTool {
public:
    virtual ~RegistryQueryTool() = default;

    // Runs the tool with these arguments, waits for it to end and returns its
    // standard output as raw bytes, whatever its exit status; nothing when
    // the tool cannot be started.
    virtual std::optional<std::string> run(const std::vector<std::string>& arguments) const = 0;
};

// The registry query tool of the platform this program runs on.
const RegistryQueryTool& system_registry_query_tool();

}  // namespace skv
