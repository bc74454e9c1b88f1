#include "skv/lua/world/bootstrap.h"

namespace skv::lua {

extern const std::string_view kBootstrapSource;

std::string_view bootstrap_source() { return kBootstrapSource; }

}  // namespace skv::lua
