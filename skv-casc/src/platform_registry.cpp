#include "skv/casc/platform_registry.h"

namespace skv {

namespace {

// This platform has no registry, so there is no tool to start.
class NoRegistryQueryTool final : public RegistryQueryTool {
public:
    std::optional<std::string> run(const std::vector<std::string>&) const override { return std::nullopt; }
};

}  // namespace

const RegistryQueryTool& system_registry_query_tool() {
    static const NoRegistryQueryTool tool;
    return tool;
}

}  // namespace skv
