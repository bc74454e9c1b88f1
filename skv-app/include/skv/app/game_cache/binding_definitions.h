#pragma once
// The game's key-binding definitions, read from the Blizzard UI's bindings
// file in the mounted install once per mount: the modified clicks, the
// binding rows with their headers, the binding contexts, the custom binding
// types and the Lua bodies a key press runs. Each list goes to the Lua world,
// also when it is empty.

#include <string>
#include <vector>

namespace skv {

class AddonFileSource;

namespace lua {
class World;
}

// `install` may be null (no install mounted). `client_target` names the file
// in the log lines. Answers the dev-log lines (all of the engine).
std::vector<std::string> apply_binding_definitions(lua::World& world, const AddonFileSource* install,
                                                   const std::string& client_target);

}  // namespace skv
