#pragma once
// A name that every process of this user can see while some process holds
// it: on Windows a named mutex; here a lock file in the user's runtime
// folder on which each holder keeps a shared lock. The lock goes with the
// process that held it, so a file left behind by a process that ended
// doesn't count.

#include <string>
#include <string_view>

#include "skv/core/result.h"

namespace skv::platform {

class NamedMarker {
public:
    // Holds the marker until the process ends. Another process holding it
    // too is no error: a marker says "runs", it guards nothing.
    static Result<void, std::string> create(std::string_view name);
    // Whether any process holds the marker now.
    static bool exists(std::string_view name);
};

}  // namespace skv::platform
