#include "platform/console.h"

namespace skv::platform {

// A Linux process inherits its parent's terminal with its standard streams.
void attach_parent_console() {}

}  // namespace skv::platform
