#pragma once
// One web request, as the externals fetch and the install's mount make them:
// http and https only (a redirect too), a Depth header when given, no body.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "skv/core/result.h"

namespace skv {

// Largest body a request accepts: a longer one is an error, never cut.
inline constexpr std::uint64_t kHttpBodyCap = 268'435'456;

struct HttpReply {
    std::uint16_t status = 0;
    std::string body;
};

// One HTTP request with the given time-out for the whole request.
Result<HttpReply, std::string> http_request(const std::string& method, const std::string& url,
                                            const std::optional<std::string>& depth, std::chrono::seconds timeout);

}  // namespace skv
